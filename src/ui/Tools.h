#pragma once
// The drawing tools: Pen (line colour and width), Brush (fill colour) and Font (face,
// size, angle, style), reference-counted and shared by the panes that draw with them.
// AutoTool (GraphicsContext.h) selects one into a context for a scope.
//
// Font sizes are pixels; a size given in points becomes size × 96 / 72 pixels, so the
// editor's standard "9pt" is 12 pixels. Text is laid out with Pango at that absolute
// size, with no further scaling by any resolution.
//
// Thread roles: UI thread only.

#include "base/Object.h"
#include "base/String.h"
#include "ui/Color.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace Zorvanta {

class GraphicsContext;

class Pen : public Object {
public:
    explicit Pen(const Color& color) : mColor(color) {}
    static Ref<Pen> Create(const Color& color) { return Ref<Pen>(new Pen(color)); }

    const Color& GetColor() const { return mColor; }
    float Width() const { return mWidth; }
    // Sets the stroke colour and width of the context's cairo_t, for callers that
    // stroke paths of their own.
    void SelectWithContext(GraphicsContext& gc);

private:
    Color mColor;
    float mWidth = 1.0f;
};

class Brush : public Object {
public:
    explicit Brush(const Color& color) : mColor(color) {}
    static Ref<Brush> Create(const Color& color) { return Ref<Brush>(new Brush(color)); }

    const Color& GetColor() const { return mColor; }
    // Sets the fill colour of the context's cairo_t.
    void SelectWithContext(GraphicsContext& gc);

private:
    Color mColor;
};

class Font : public Object {
public:
    // 0 regular, 1 bold, 2 italic; any other value (the editor's standard font uses −1)
    // is laid out like regular.
    enum Style : int { kRegular = 0, kBold = 1, kItalic = 2 };
    enum Unit : int { kPixels = 0, kPoints = 1 };
    // 0 "Helvetica", 1 the sans-serif "Helvetica Neue", 2 the serif "Times"; other
    // values "Helvetica".
    enum Type : int { kDefaultFace = 0, kSansSerif = 1, kSerif = 2 };

    // "Helvetica", 10 pixels, upright, regular.
    Font() = default;
    Font(const char* face, float size, float angleDegrees, Style style, Unit unit);
    Font(const char* face, float size, Style style, Unit unit);
    Font(Type type, float size, Style style, Unit unit);
    // The face and angle of the context's font (GetFont), at the given size.
    Font(GraphicsContext& gc, float size, Style style, Unit unit);
    // A copy of the context's font, with this style; "Helvetica" at 12 when it has none.
    Font(GraphicsContext& gc, Style style);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static Ref<Font> Create(GraphicsContext& gc, float size, Style style, Unit unit);
    static Ref<Font> Create(GraphicsContext& gc, Style style);
    static Ref<Font> Create(const char* face, float size, Style style, Unit unit);
    static Ref<Font> Create(Type type, float size, Style style, Unit unit);
    // The size as text, such as "9pt" or "14" (see split_font_size).
    static Ref<Font> Create(const char* face, const char* size, Style style);
    static Ref<Font> Create(Type type, const char* size, Style style);

    const String& FontFace() const { return mFace; }
    // In pixels.
    double FontSize() const { return mSize; }
    // In radians.
    double FontAngle() const { return mAngle; }
    Style GetStyle() const { return mStyle; }
    // Always none.
    void* GetFontRef() const { return nullptr; }
    // A font is not selected this way.
    void SelectWithContext(GraphicsContext&) {}

    // The platform name of face and style: "HelveticaNeue-Light", "Helvetica-Bold", ...
    String FontFaceWithStyle() const;
    // The Pango description of that name at the font's size, made on first use and kept.
    PangoFontDescription* GetPlatformFont() const;

private:
    String mFace{"Helvetica"};
    double mSize = 10.0;
    double mAngle = 0.0;
    Style mStyle = kRegular;
    mutable PangoFontDescription* mPlatformFont = nullptr;
};

// Reads "<number><word>" from text: no number gives 11 pixels; a number alone or with any
// word but "pt" gives pixels; with "pt", points. Both outputs must be given.
void split_font_size(const char* text, float* size, Font::Unit* unit);

// The family, weight and style that a platform font name stands for.
struct FontFaceParts {
    String family;
    int weight; // PangoWeight
    int style; // PangoStyle
};
FontFaceParts ParseFontFaceWithStyle(const char* name);

// A pane base for drawing with anti-aliasing; every context already does.
class GdiplusMixin {};

inline Ref<Font> Font_Create(const char* family, const char* size, Font::Style style)
{
    return Font::Create(family, size, style);
}

} // namespace Zorvanta
