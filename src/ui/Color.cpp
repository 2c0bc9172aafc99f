/*
 * Conversions and arithmetic for a colour held as floats, in which out-of-range results are kept
 * until a component is read as a byte.
 */
#include "ui/Color.h"

#include <algorithm>
#include <cmath>

namespace Zorvanta {

const Color Color::Black(0, 0, 0);
const Color Color::Grey(128, 128, 128);
const Color Color::White(255, 255, 255);
const Color Color::Red(255, 0, 0);
const Color Color::Yellow(255, 255, 0);
const Color Color::Green(0, 255, 0);
const Color Color::Cyan(0, 255, 255);
const Color Color::Blue(0, 0, 255);
const Color Color::Magenta(255, 0, 255);

// The mask wraps instead of clamping: 1.01 becomes 258 and so 2.
int Color::ToByte(float v) { return static_cast<int>(std::lround(v * 255.0f)) & 0xFF; }

void Color::SetRGB(int r, int g, int b)
{
    auto unit = [](int v) { return static_cast<float>(std::clamp(v, 0, 255)) / 255.0f; };
    SetRGBA(unit(r), unit(g), unit(b), 1.0f);
}

void Color::MultiplyBrightness(float f)
{
    mRed *= f;
    mGreen *= f;
    mBlue *= f;
}

Color Color::CopyWithBrightness(float f) const
{
    Color c(*this);
    c.MultiplyBrightness(f);
    return c;
}

void Color::MixWithColor(const Color& other, float f)
{
    const float g = 1.0f - f;
    // All arguments are computed before a member is written, so mixing a colour with itself works
    // too.
    SetRGBA(f * mRed + g * other.mRed, f * mGreen + g * other.mGreen, f * mBlue + g * other.mBlue,
        f * mAlpha + g * other.mAlpha);
}

} // namespace Zorvanta
