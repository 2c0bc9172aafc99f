#include "ui/Tools.h"

namespace Zorvanta {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

double ToPixels(float size, Font::Unit unit)
{
    // Single precision, as the size always was.
    return unit == Font::kPoints ? static_cast<double>(size * 96.0f / 72.0f) : static_cast<double>(size);
}

} // namespace

Font::Font(const char* face, float size, float angleDegrees, Style style, Unit unit)
    : mFace(face ? face : "Helvetica"), mSize(ToPixels(size, unit)), mAngle(angleDegrees * kRadiansPerDegree),
      mStyle(style)
{
}

Font::Font(const char* face, float size, Style style, Unit unit) : Font(face, size, 0.0f, style, unit) {}

} // namespace Zorvanta
