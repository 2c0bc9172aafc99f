/*
 * Checks how fonts are described and resolved. Size texts are split into a number and a unit and
 * turned into pixels, then a face and a style give a platform name and a Pango description. Fonts
 * can also be made from a type or from the font set in a GraphicsContext. The last test measures
 * real text through Pango and is skipped when the expected fonts are not installed.
 */
#include "ui/FakeTextBackend.h"
#include "ui/GraphicsContext.h"
#include "ui/TestImage.h"
#include "ui/TextBackend.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <numbers>

using namespace Zorvanta;

TEST(Font, SizeTextsGivePixelsAndPointsBecomeFourThirds)
{
    struct Case {
        const char* text;
        float size;
        Font::Unit unit;
        double pixels;
    };
    // A point is 4/3 of a pixel, so 9pt gives 12 and 7.5pt gives 10. A text without a number,
    // empty or not, falls back to 11 pixels.
    const Case cases[] = {
        {"9pt", 9, Font::kPoints, 12},
        {"14", 14, Font::kPixels, 14},
        {"", 11, Font::kPixels, 11},
        {"abc", 11, Font::kPixels, 11},
        {"10px", 10, Font::kPixels, 10},
        {"7.5pt", 7.5f, Font::kPoints, 10},
    };
    for (const Case& c : cases) {
        // Starts from a size and a unit that the pixel cases do not expect, so a result left
        // unwritten would fail them.
        float size = 0;
        Font::Unit unit = Font::kPoints;
        split_font_size(c.text, &size, &unit);
        EXPECT_FLOAT_EQ(size, c.size) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
        EXPECT_DOUBLE_EQ(Font::Create("Helvetica", c.text, Font::kRegular)->FontSize(), c.pixels) << c.text;
    }
    float size = 0;
    // Both results are required; a null unit stops at the assertion.
    EXPECT_DEATH(split_font_size("9pt", &size, nullptr), "unit != 0");
}

TEST(Font, PlatformNamesFollowFaceAndStyle)
{
    struct Case {
        const char* face;
        int style;
        const char* name;
        const char* family;
        int weight;
        int slant;
    };
    // Helvetica Neue maps regular to Light and bold to Medium, while the other faces keep normal
    // and bold weights. Style -1 counts as regular, and italic becomes oblique without a change of
    // weight.
    const Case cases[] = {
        {"Helvetica Neue", Font::kRegular, "HelveticaNeue-Light", "Helvetica Neue", PANGO_WEIGHT_LIGHT, PANGO_STYLE_NORMAL},
        {"Helvetica Neue", -1, "HelveticaNeue-Light", "Helvetica Neue", PANGO_WEIGHT_LIGHT, PANGO_STYLE_NORMAL},
        {"Helvetica Neue", Font::kBold, "HelveticaNeue-Medium", "Helvetica Neue", PANGO_WEIGHT_MEDIUM, PANGO_STYLE_NORMAL},
        {"Helvetica Neue", Font::kItalic, "HelveticaNeue Oblique", "Helvetica Neue", PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE},
        {"Helvetica", Font::kBold, "Helvetica-Bold", "Helvetica", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
        {"Helvetica", Font::kRegular, "Helvetica", "Helvetica", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
        {"Tahoma", Font::kBold, "Tahoma Negreta", "Tahoma", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
        {"Times", Font::kBold, "Times Bold", "Times", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
        {"Times", Font::kItalic, "Times Oblique", "Times", PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE},
    };
    for (const Case& c : cases) {
        Ref<Font> f = Font::Create(c.face, 12.0f, Font::Style(c.style), Font::kPixels);
        EXPECT_STREQ(f->FontFaceWithStyle().c_str(), c.name);
        // The description stays with the font, which returns the same pointer again below, so the
        // test does not free it.
        PangoFontDescription* d = f->GetPlatformFont();
        EXPECT_STREQ(pango_font_description_get_family(d), c.family) << c.name;
        EXPECT_EQ(pango_font_description_get_weight(d), c.weight) << c.name;
        EXPECT_EQ(pango_font_description_get_style(d), c.slant) << c.name;
        // Pango counts in units of PANGO_SCALE, and an absolute size is in device units, not
        // points, so 12 pixels are not scaled by the resolution.
        EXPECT_EQ(pango_font_description_get_size(d), 12 * PANGO_SCALE);
        EXPECT_TRUE(pango_font_description_get_size_is_absolute(d));
        EXPECT_EQ(f->GetPlatformFont(), d); // made once
    }
}

TEST(Font, ConstructorsTakeFacesFromTypesAndContextsAndAnglesInDegrees)
{
    EXPECT_EQ(Font::Create(Font::kSansSerif, 10.0f, Font::kRegular, Font::kPixels)->FontFace(), "Helvetica Neue");
    EXPECT_EQ(Font::Create(Font::kSerif, "9pt", Font::kRegular)->FontFace(), "Times");
    // A type outside the known ones falls back to Helvetica.
    EXPECT_EQ(Font::Create(Font::Type(7), 10.0f, Font::kRegular, Font::kPixels)->FontFace(), "Helvetica");
    Ref<Font> turned(new Font("Times", 10.0f, 180.0f, Font::kRegular, Font::kPixels));
    // The angle goes in as degrees and comes out as radians, 180 becoming pi; the tolerance allows
    // for float rounding.
    EXPECT_NEAR(turned->FontAngle(), std::numbers::pi, 1e-6);

    // No drawing happens here, so the context needs no cairo target; it just carries the current
    // font.
    GraphicsContext gc(nullptr, false);
    EXPECT_EQ(Font::Create(gc, Font::kBold)->FontSize(), 12.0); // no font in the context
    gc.SetFont(turned.get());
    Ref<Font> like = Font::Create(gc, Font::kBold);
    EXPECT_EQ(like->FontFace(), "Times");
    EXPECT_EQ(like->FontSize(), 10.0);
    EXPECT_EQ(like->GetStyle(), Font::kBold);
    // The size given replaces the context font's 10 pixels, 9 points being 12, while the angle is
    // still taken over from it.
    Ref<Font> sized = Font::Create(gc, 9.0f, Font::kRegular, Font::kPoints);
    EXPECT_EQ(sized->FontSize(), 12.0);
    EXPECT_NEAR(sized->FontAngle(), std::numbers::pi, 1e-6);
    gc.SetFont(nullptr);
    EXPECT_EQ(Font_Create("Tahoma", "14", Font::kRegular)->FontSize(), 14.0);
}

TEST(PangoText, TheEditorsFacesResolveToTheirLiberationStandIns)
{
    // Which family a face resolves to depends on the fonts of the machine, so without these the
    // results would mean nothing.
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    PangoTextBackend pango;
    struct Case {
        const char* face;
        Font::Style style;
        const char* family;
    };
    const Case cases[] = {{"Helvetica", Font::kRegular, "Liberation Sans"},
        {"Helvetica Neue", Font::kBold, "Liberation Sans"}, {"Tahoma", Font::kRegular, "Liberation Sans"},
        {"Times", Font::kRegular, "Liberation Serif"}};
    for (const Case& c : cases) {
        Ref<Font> f = Font::Create(c.face, 12.0f, c.style, Font::kPixels);
        EXPECT_EQ(pango.ResolvedFamily(*f), c.family) << c.face;
    }
    Ref<Font> f = Font::Create("Helvetica", 12.0f, Font::kRegular, Font::kPixels);
    double a = 0, d = 0;
    // Stops here on failure, because the checks below would otherwise compare the zeros set above.
    ASSERT_TRUE(pango.Metrics(*f, a, d));
    EXPECT_GT(a, d);
    // 12 × 1.15 is 13.8, so a sum from 12.3 to 15.3 passes.
    EXPECT_NEAR(a + d, 12 * 1.15, 1.5); // Liberation Sans: about 1.15 em
    // Both texts have four letters, so the difference comes from the glyph widths and shows that
    // the font is proportional.
    const double wide = pango.Advance(*f, "WWWW"), narrow = pango.Advance(*f, "iiii");
    EXPECT_GT(wide, narrow);
    EXPECT_DOUBLE_EQ(pango.Advance(*f, ""), 0.0);
    // These bytes are U+FFFD in UTF-8, the replacement character, which has to take up room on the
    // line.
    EXPECT_GT(pango.Advance(*f, "\xEF\xBF\xBD"), 0.0);
}
