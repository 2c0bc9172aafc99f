/*
 * Turns pen, brush and font settings into Cairo and Pango state. Pens and brushes write their
 * colour straight into a context's cairo_t, while a font reaches Pango by way of a name.
 * FontFaceWithStyle folds face and style into one string, ParseFontFaceWithStyle splits it into
 * family, weight and style, and GetPlatformFont builds a description from those parts. The
 * suffixes the first writes and the second recognises must therefore stay in step. Sizes are
 * turned into pixels on construction, so later steps need no unit.
 */
#include "ui/Tools.h"

#include "base/Assert.h"
#include "ui/GraphicsContext.h"

#include <cairo.h>
#include <pango/pango.h>

#include <cstdio>
#include <cstring>

namespace Zorvanta {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

double ToPixels(float size, Font::Unit unit)
{
    // Single precision, as the size always was.
    return unit == Font::kPoints ? static_cast<double>(size * 96.0f / 72.0f) : static_cast<double>(size);
}

const char* FaceOf(Font::Type type)
{
    switch (type) {
    case Font::kSansSerif:
        return "Helvetica Neue";
    case Font::kSerif:
        return "Times";
    default:
        return "Helvetica";
    }
}

bool EndsWith(const std::string& s, const char* suffix)
{
    // The length test must come first: s.size() - n is unsigned and would wrap for a string
    // shorter than the suffix.
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

} // namespace

void Pen::SelectWithContext(GraphicsContext& gc)
{
    if (cairo_t* cr = gc.PlatformContext()) {
        cairo_set_source_rgba(cr, mColor.RedValue(), mColor.GreenValue(), mColor.BlueValue(), mColor.AlphaValue());
        cairo_set_line_width(cr, mWidth);
    }
}

void Brush::SelectWithContext(GraphicsContext& gc)
{
    if (cairo_t* cr = gc.PlatformContext())
        cairo_set_source_rgba(cr, mColor.RedValue(), mColor.GreenValue(), mColor.BlueValue(), mColor.AlphaValue());
}

Font::Font(const char* face, float size, float angleDegrees, Style style, Unit unit)
    : mFace(face ? face : "Helvetica"), mSize(ToPixels(size, unit)), mAngle(angleDegrees * kRadiansPerDegree),
      mStyle(style)
{
}

Font::Font(const char* face, float size, Style style, Unit unit) : Font(face, size, 0.0f, style, unit) {}

Font::Font(Type type, float size, Style style, Unit unit) : Font(FaceOf(type), size, 0.0f, style, unit) {}

// The context must have a font, since the result of GetFont is used without a test; the other
// context constructor accepts one without.
Font::Font(GraphicsContext& gc, float size, Style style, Unit unit) : mSize(ToPixels(size, unit)), mStyle(style)
{
    Ref<Font> current = gc.GetFont();
    mFace = current->mFace;
    mAngle = current->mAngle;
}

Font::Font(GraphicsContext& gc, Style style) : mSize(12.0), mStyle(style)
{
    // Stays null when the context has no font, and the initial 12 pixels and the member defaults
    // then stand. The style is not copied, as the caller's replaces it.
    Font* current = nullptr;
    gc.GetTool(current);
    if (current) {
        mFace = current->mFace;
        mSize = current->mSize;
        mAngle = current->mAngle;
    }
}

Font::~Font()
{
    if (mPlatformFont)
        pango_font_description_free(mPlatformFont);
}

Ref<Font> Font::Create(GraphicsContext& gc, float size, Style style, Unit unit)
{
    return Ref<Font>(new Font(gc, size, style, unit));
}

Ref<Font> Font::Create(GraphicsContext& gc, Style style) { return Ref<Font>(new Font(gc, style)); }

Ref<Font> Font::Create(const char* face, float size, Style style, Unit unit)
{
    return Ref<Font>(new Font(face, size, style, unit));
}

Ref<Font> Font::Create(Type type, float size, Style style, Unit unit)
{
    return Ref<Font>(new Font(type, size, style, unit));
}

// "9pt" is read as 9 and kPoints, and the constructor then makes it 12 pixels.
Ref<Font> Font::Create(const char* face, const char* size, Style style)
{
    float value = 0;
    Unit unit = kPixels;
    split_font_size(size, &value, &unit);
    return Create(face, value, style, unit);
}

Ref<Font> Font::Create(Type type, const char* size, Style style) { return Create(FaceOf(type), size, style); }

// Regular "Helvetica Neue" gives "HelveticaNeue-Light", and bold "Tahoma" gives "Tahoma Negreta".
// Italic adds no weight suffix, so an italic "Helvetica Neue" ends up at normal weight, not light.
String Font::FontFaceWithStyle() const
{
    const bool neue = mFace.Compare("Helvetica Neue") == 0;
    String name = neue ? String("HelveticaNeue") : mFace;
    switch (mStyle) {
    case kBold:
        if (neue)
            name += "-Medium";
        else if (mFace.Compare("Helvetica") == 0)
            name += "-Bold";
        else if (mFace.Compare("Tahoma") == 0)
            name += " Negreta";
        else
            name += " Bold";
        break;
    case kItalic:
        name += " Oblique";
        break;
    default:
        if (neue)
            name += "-Light";
        break;
    }
    return name;
}

PangoFontDescription* Font::GetPlatformFont() const
{
    // Face, size and style have no setters, so the kept description cannot go stale. The font owns
    // it and frees it in its destructor, so callers must not. The angle is not part of it.
    if (!mPlatformFont) {
        const FontFaceParts parts = ParseFontFaceWithStyle(FontFaceWithStyle().c_str());
        mPlatformFont = pango_font_description_new();
        pango_font_description_set_family(mPlatformFont, parts.family.c_str());
        pango_font_description_set_weight(mPlatformFont, static_cast<PangoWeight>(parts.weight));
        pango_font_description_set_style(mPlatformFont, static_cast<PangoStyle>(parts.style));
        // Pango counts in 1/PANGO_SCALE units; with a scale of 1024, 12 pixels become 12288.
        pango_font_description_set_absolute_size(mPlatformFont, mSize * PANGO_SCALE);
    }
    return mPlatformFont;
}

void split_font_size(const char* text, float* fsize, Font::Unit* unit)
{
    ZV_ASSERT(fsize != 0);
    ZV_ASSERT(unit != 0);
    float value = 0;
    char word[16] = {};
    // "14" yields 1 and "9pt" yields 2; text without a leading number yields 0, or EOF when empty,
    // and takes the default below. The width 15 leaves room for the terminator in word.
    const int got = text ? std::sscanf(text, "%f%15s", &value, word) : 0;
    if (got < 1) {
        *fsize = 11;
        *unit = Font::kPixels;
        return;
    }
    *fsize = value;
    *unit = (got == 2 && std::strcmp(word, "pt") == 0) ? Font::kPoints : Font::kPixels;
}

FontFaceParts ParseFontFaceWithStyle(const char* name)
{
    std::string family = name ? name : "";
    FontFaceParts parts {String(), PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL};
    // The slant is stripped first because it stands last in the name; a weight suffix before it
    // would otherwise not be at the end.
    if (EndsWith(family, " Oblique")) {
        parts.style = PANGO_STYLE_OBLIQUE;
        family.resize(family.size() - std::strlen(" Oblique"));
    }
    struct Suffix {
        const char* text;
        int weight;
    };
    const Suffix weights[] = {{"-Light", PANGO_WEIGHT_LIGHT}, {"-Medium", PANGO_WEIGHT_MEDIUM},
        {"-Bold", PANGO_WEIGHT_BOLD}, {" Bold", PANGO_WEIGHT_BOLD}, {" Negreta", PANGO_WEIGHT_BOLD}};
    for (const Suffix& s : weights) {
        if (EndsWith(family, s.text)) {
            parts.weight = s.weight;
            family.resize(family.size() - std::strlen(s.text));
            break;
        }
    }
    // Undoes the joined spelling from FontFaceWithStyle, and must follow the suffix removal to
    // match: "HelveticaNeue-Light" is first cut to "HelveticaNeue".
    if (family == "HelveticaNeue")
        family = "Helvetica Neue";
    parts.family = family.c_str();
    return parts;
}

} // namespace Zorvanta
