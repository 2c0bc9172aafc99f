#pragma once
// The drawing tools: Pen (line colour and width), Brush (fill colour) and Font (face,
// size, angle, style), reference-counted and shared by the panes that draw with them,
// and AutoTool, which selects a tool into a context for one scope.
//
// Thread roles: UI thread only.

#include "base/Object.h"
#include "base/String.h"
#include "ui/Color.h"

namespace Zorvanta {

class GraphicsContext;

class Pen : public Object {
public:
    explicit Pen(const Color& color) : mColor(color) {}
    static Ref<Pen> Create(const Color& color) { return Ref<Pen>(new Pen(color)); }

    const Color& GetColor() const { return mColor; }
    float Width() const { return mWidth; }

private:
    Color mColor;
    float mWidth = 1.0f;
};

class Brush : public Object {
public:
    explicit Brush(const Color& color) : mColor(color) {}
    static Ref<Brush> Create(const Color& color) { return Ref<Brush>(new Brush(color)); }

    const Color& GetColor() const { return mColor; }

private:
    Color mColor;
};

class Font : public Object {
public:
    // 0 regular, 1 bold, 2 italic; any other value (the editor's standard font uses −1)
    // is laid out like regular.
    enum Style : int { kRegular = 0, kBold = 1, kItalic = 2 };
    enum Unit : int { kPixels = 0, kPoints = 1 };

    // "Helvetica", 10 pixels, upright, regular.
    Font() = default;
    Font(const char* face, float size, float angleDegrees, Style style, Unit unit);
    Font(const char* face, float size, Style style, Unit unit);

    const String& FontFace() const { return mFace; }
    // In pixels.
    double FontSize() const { return mSize; }
    // In radians.
    double FontAngle() const { return mAngle; }
    Style GetStyle() const { return mStyle; }

protected:
    String mFace{"Helvetica"};
    double mSize = 10.0;
    double mAngle = 0.0;
    Style mStyle = kRegular;
};

} // namespace Zorvanta
