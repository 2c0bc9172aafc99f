#include "ui/FakeTextBackend.h"
#include "ui/GraphicsContext.h"
#include "ui/Pane.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>


using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

// A caption drawn in a font of its own, centred in the pane.
struct Caption : Pane {
    const char* text;
    Ref<Font> font;
    Caption(const char* t, Ref<Font> f) : text(t), font(std::move(f)) {}
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color::Black);
        gc.DrawString(Bounds(), text, -1, font.get(), 1 | 4);
    }
};

} // namespace

TEST(GoldenImages, CaptionsInTheEditorsFacesMatchTheirGoldenImage)
{
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    kvtest::DefaultTextBackend use(kvtest::GoldenFonts());

    Caption regular("Regular caption", Font::Create("Helvetica", "9pt", Font::kRegular));
    Caption bold("Bold caption", Font::Create("Helvetica", "9pt", Font::kBold));
    Caption light("Light caption", Font::Create("Helvetica Neue", "9pt", Font::kRegular));
    Caption neueBold("Neue bold", Font::Create("Helvetica Neue", "14", Font::kBold));
    Caption serif("Times 13", Font::Create("Times", "13", Font::kRegular));
    Caption rotated("Turned", Ref<Font>(new Font("Helvetica", 12.0f, 90.0f, Font::kRegular, Font::kPixels)));
    Pane background;
    TestRootPane root(Rect(0, 0, 240, 96));
    background.Create(&root, Rect(0, 0, 240, 96));
    background.SetBackgroundColor(Color::White);
    regular.Create(&background, Rect(4, 4, 150, 20));
    bold.Create(&background, Rect(4, 26, 150, 20));
    light.Create(&background, Rect(4, 48, 150, 20));
    neueBold.Create(&background, Rect(4, 70, 100, 22));
    serif.Create(&background, Rect(106, 70, 80, 22));
    rotated.Create(&background, Rect(190, 4, 46, 88));
    light.SetBorder(true);
    light.SetBorderColor(Color(200, 200, 200));

    EXPECT_TRUE(kvtest::MatchesGolden(root.Paint(), "captions"));
}
