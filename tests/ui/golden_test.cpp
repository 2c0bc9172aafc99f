/*
 * Paints panes into a test root and compares the picture with a golden image found by name:
 * captions in several fonts, a strip of widgets in chosen states, and an alert over a list. The
 * tests are skipped when the fonts they need are not installed. The text backend, and for the
 * widgets also the folder of generated images, is set up before the first pane is built, so that
 * the pixels do not depend on what ran earlier. Any change to a size, text or value here changes
 * the picture.
 */
#include "ui/Bitmap.h"
#include "ui/Button.h"
#include "ui/ColorTable.h"
#include "ui/Combo.h"
#include "ui/FakeTextBackend.h"
#include "ui/GraphicsContext.h"
#include "ui/GroupBox.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/NumEditor.h"
#include "ui/Pane.h"
#include "ui/Popup.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>


using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

// A caption drawn in a font of its own, centred in the pane.
struct Caption : Pane {
    // Kept as a pointer and not copied, so the text must outlive the caption; the tests pass
    // string literals.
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
    // GTEST_SKIP returns from the function it stands in, so this check is repeated in the test
    // bodies and cannot move into a helper as it is.
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    // Declared ahead of the fonts and panes, so it is still there when they are destroyed at the
    // end of the test.
    kvtest::DefaultTextBackend use(kvtest::GoldenFonts());

    Caption regular("Regular caption", Font::Create("Helvetica", "9pt", Font::kRegular));
    Caption bold("Bold caption", Font::Create("Helvetica", "9pt", Font::kBold));
    Caption light("Light caption", Font::Create("Helvetica Neue", "9pt", Font::kRegular));
    Caption neueBold("Neue bold", Font::Create("Helvetica Neue", "14", Font::kBold));
    Caption serif("Times 13", Font::Create("Times", "13", Font::kRegular));
    // Built through the constructor because this one needs an angle, 90 degrees. Its 12 pixels are
    // the same height as the "9pt" of the first captions, at 96 dots to the inch: 9 * 96 / 72 =
    // 12.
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
    // The thin grey border makes the edge of this pane part of the picture, so a shifted or
    // resized pane shows up as well as shifted text.
    light.SetBorder(true);
    light.SetBorderColor(Color(200, 200, 200));

    EXPECT_TRUE(kvtest::MatchesGolden(root.Paint(), "captions"));
}

namespace {

// The generated images for the length of a test.
struct GeneratedImages {
    GeneratedImages()
    {
        // The folder is changed first and the cache cleared after it, so a bitmap that an earlier
        // test loaded from elsewhere cannot be reused under the same name.
        UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
        ClearBitmapCache();
    }
    ~GeneratedImages()
    {
        // Later tests must not find these bitmaps in the cache, so it is emptied again before the
        // folder is unset.
        ClearBitmapCache();
        UiResources::SetFolder(nullptr);
    }
};

} // namespace

TEST(GoldenImages, AStripOfWidgetsInTheirStatesMatchesItsGoldenImage)
{
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    kvtest::DefaultTextBackend use(kvtest::GoldenFonts());
    // Must be declared before the widgets: the images then stay available until the widgets have
    // been destroyed.
    GeneratedImages images;

    Pane background;
    GroupBox group;
    Button push;
    SelectableTextButton tabOff("Tab"), tabOn("Tab");
    OnOffButton lampOff("Reverb", 0), lampOn("Chorus", 0);
    Light lightOff, lightOn, lightGreyed;
    NumberEditor number;
    NoteNumEditor note;
    HSlider hslider;
    VSlider vslider;
    HSlider3 lines;
    Combo combo;
    ACombo glassCombo;
    EditCombo editCombo;
    ALabel label;
    TestRootPane root(Rect(0, 0, 420, 130));
    background.Create(&root, Rect(0, 0, 420, 130));
    background.SetBackgroundColor(colorTable.get_color(9)); // the editor's page colour

    // Positions of the buttons and lamps count from the group box, so the push button at (6, 6)
    // appears at (10, 10) on the background.
    group.Create(&background, Rect(4, 4, 150, 58));
    push.Create(&group, Rect(6, 6, 60, 22));
    push.setText("Push");
    tabOff.Create(&group, Rect(70, 6, 36, 22));
    tabOn.Create(&group, Rect(108, 6, 36, 22));
    tabOn.setSelected(true);
    lampOff.Create(&group, Rect(6, 34, 66, 14));
    lampOn.Create(&group, Rect(76, 34, 70, 14));
    lampOn.setSelected(true);

    lightOff.Create(&background, Rect(160, 8, 12, 12));
    lightOn.Create(&background, Rect(176, 8, 12, 12));
    lightOn.setSelected(true);
    lightGreyed.Create(&background, Rect(192, 8, 12, 12));
    // Selected and disabled together, so that the picture holds the greyed form of a lit lamp next
    // to the plain lit and unlit ones.
    lightGreyed.setSelected(true);
    lightGreyed.SetEnabled(false);

    number.Create(&background, Rect(160, 28, 64, 20));
    number.SetRange(0, 20);
    number.SetValue(12);
    number.SetUnits("ms");
    note.Create(&background, Rect(230, 28, 56, 20));
    note.SetRange(0, 127);
    note.SetValue(61);

    hslider.Create(&background, Rect(4, 70, 150, 20));
    hslider.SetRange(0, 100);
    hslider.SetValue(30);
    lines.Create(&background, Rect(4, 96, 150, 20));
    lines.SetRange(0, 100);
    // The default, 50, differs from the value, 75, so the picture tells the two apart.
    lines.SetDefaultValue(50);
    lines.SetValue(75);
    vslider.Create(&background, Rect(294, 8, 22, 110));
    vslider.SetRange(0, 100);
    vslider.SetValue(70);

    combo.Create(&background, Rect(160, 56, 120, 20));
    // The null pointer ends the list of strings.
    combo.AddStrings("Folk strum", "Ballad", static_cast<const char*>(nullptr));
    combo.SetSelection(0);
    combo.ShowBorder(true);
    glassCombo.Create(&background, Rect(160, 80, 120, 20));
    glassCombo.AddStrings("1/8", "1/16", static_cast<const char*>(nullptr));
    glassCombo.SetSelection(1);
    editCombo.Create(&background, Rect(160, 104, 120, 20));
    editCombo.setDefaultText("Typed name");

    label.Create(&background, Rect(324, 8, 90, 20));
    label.SetText("Embossed").SetTextColor(colorTable.get_color(10)).SetEmbossedColor(colorTable.get_color(14));

    EXPECT_TRUE(kvtest::MatchesGolden(root.Paint(), "widgets"));
}

TEST(GoldenImages, AnAlertOverAListWithAHeadingRowMatchesItsGoldenImage)
{
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    kvtest::DefaultTextBackend use(kvtest::GoldenFonts());
    GeneratedImages images;

    // A small data source for the list. Column 0 is the text and any other column the row number
    // counted from one, so "Bossa nova", at index 2, is numbered 3. The row is not checked, so it
    // must lie between 0 and NumberOfRows - 1.
    struct Patterns : ListViewDataSource {
        std::vector<const char*> rows {"Folk\t1", "Travis picking", "Bossa nova", "Rock\t1", "Power chords",
            "Eighth strum", "Palm mute", "Reggae skank", "Shuffle", "Waltz"};
        long NumberOfRows(ListView*) override { return static_cast<long>(rows.size()); }
        void* ObjectAt(ListView*, long, int) override { return nullptr; }
        String TextAt(ListView*, long row, int column) override
        {
            return column == 0 ? String(rows[static_cast<std::size_t>(row)]) : String::NewWithFormat("%ld", row + 1);
        }
    } patterns;

    // The data source is declared before the list and so outlives it.
    Pane page;
    ListView list;
    TestRootPane root(Rect(0, 0, 320, 220));
    page.Create(&root, Rect(0, 0, 320, 220));
    page.SetBackgroundColor(colorTable.get_color(9));
    list.Create(&page, Rect(10, 10, 300, 200));
    list.SetDataSource(&patterns);
    // Index 2 is a plain row under the "Folk" heading, and the same pattern that the alert names.
    list.SelectItem(2);

    // Allocated with new because its destruction also deletes it; a local variable would be
    // deleted wrongly. With no delegate for the buttons, nothing is called for an answer.
    auto* alert = new AlertPopupPane("Delete pattern?", "\"Bossa nova\" will be removed\nfrom the library.", 0);
    alert->SetWillBeDeletedOnDestroy(true);
    alert->SetButtons(nullptr, {String("Delete"), String("Keep")});
    alert->ShowAlert(&page, 220, 110);

    // EXPECT and not ASSERT: a mismatch must not leave the test before the alert is destroyed
    // below. The pointer is not to be used after that call.
    EXPECT_TRUE(kvtest::MatchesGolden(root.Paint(), "alert_over_list"));
    alert->Destroy();
}
