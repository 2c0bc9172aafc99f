/*
 * Checks how a chord is split into separately drawn texts, where each text goes, and how the panes
 * showing chords repaint. Most checks hand a Kord to a ChordDrawer and read the strings recorded
 * by a RecordingGraphicsContext; DrawChord also writes the extent it used back into the rectangle
 * it was given. ChordView and FadePane are then painted through a root pane. The last test
 * compares real rendered text with a stored image and needs particular fonts.
 */
#include "chords/ChordName.h"
#include "ui/Bitmap.h"
#include "ui/ChordView.h"
#include "ui/FakeTextBackend.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;

namespace {

constexpr int kMinor = 36;

// The texts a drawer draws for a chord, in order.
std::vector<std::string> Texts(const Kord& chord, bool user, bool sharps, Rect r = Rect(0, 0, 200, 40))
{
    // Wider than the default area, so the names in the spelling table are not cut.
    RecordingGraphicsContext gc(Rect(0, 0, 400, 100));
    ChordDrawer drawer(true);
    drawer.SetChord(chord);
    drawer.SetChordUser(user);
    drawer.DisplayChordWithDieses(sharps);
    // DrawChord changes its rectangle, which is why r is taken by value and the caller's is
    // untouched.
    drawer.DrawChord(gc, r);
    std::vector<std::string> texts;
    for (const DrawCall& call : gc.Of(DrawCall::kString))
        texts.push_back(call.text);
    return texts;
}

} // namespace

TEST(ChordDrawer, SpellsRootAndBassByTheirStoredAccidentalOrElseTheDrawersChoice)
{
    // The suffix is read from the table the drawer uses, so the cases do not repeat its spelling.
    const std::string minor = viewChordTable(kMinor);
    struct Case {
        Kord chord;
        bool user;
        bool sharps;
        std::vector<std::string> texts;
    };
    // Kord takes root, type, bass, degree, root accidental and bass accidental. Root 1 is C# with
    // accidental 1 and Db with -1, whatever the drawer prefers; 0 leaves the choice to the sharps
    // flag. A bass of -1 draws no slash. A user chord adds "*" to the degree, and degree 5 has no
    // numeral, so only the star is left.
    const Case cases[] = {
        {Kord(1, kMinor, -1, 1, 1, 0), false, false, {"C", "#", minor, "I"}},
        {Kord(1, kMinor, -1, 1, -1, 0), false, true, {"D", "b", minor, "I"}},
        {Kord(1, kMinor, -1, 1, 0, 0), false, true, {"C", "#", minor, "I"}},
        {Kord(1, kMinor, -1, 1, 0, 0), false, false, {"D", "b", minor, "I"}},
        {Kord(0, 0, -1, 3, 0, 0), true, false, {"C", viewChordTable(0), "III*"}},
        {Kord(0, 0, -1, 5, 0, 0), true, false, {"C", viewChordTable(0), "*"}},
        {Kord(0, 0, 3, 0, 0, 0), false, false, {"C", viewChordTable(0), "/", "E", "b"}},
        {Kord(0, 0, 3, 0, 0, 0), false, true, {"C", viewChordTable(0), "/", "D", "#"}},
        {Kord(0, 0, 3, 0, 0, 1), false, false, {"C", viewChordTable(0), "/", "D", "#"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        // An empty suffix produces no draw call, so it is dropped from the expectation as well.
        for (const std::string& t : c.texts)
            if (!t.empty())
                expected.push_back(t);
        EXPECT_EQ(Texts(c.chord, c.user, c.sharps), expected) << c.texts[0] << c.texts[1];
    }
}

TEST(ChordDrawer, EmptyAndFretChordsDrawNothingAndKeepTheRectangle)
{
    Kord fret;
    const int frets[6] = {0, 2, 2, 1, 0, 0};
    fret.setFretKord(frets);
    // It has a root, but a type of -1 is enough to draw nothing.
    Kord noType(2, -1, -1, 1, 0, 0);
    for (const Kord& chord : {Kord(), fret, noType}) {
        RecordingGraphicsContext gc(Rect(0, 0, 400, 100));
        ChordDrawer drawer(false);
        drawer.SetChord(chord);
        Rect r(5, 6, 70, 30);
        drawer.DrawChord(gc, r);
        EXPECT_TRUE(gc.calls.empty());
        // With nothing drawn there is no extent to report, so the caller's rectangle must come
        // back as it was.
        EXPECT_EQ(r, Rect(5, 6, 70, 30));
    }
}

TEST(ChordDrawer, PiecesFollowEachOtherRaisedOrOnTheBaselineAndTheExtentComesBack)
{
    RecordingGraphicsContext gc(Rect(0, 0, 400, 100));
    // False aligns left: the name starts at the rectangle's x.
    ChordDrawer drawer(false);
    drawer.SetChord(Kord(1, kMinor, 3, 2, 1, -1));
    drawer.SetTextColor(Color(10, 20, 30));
    Rect r(10, 10, 300, 40);
    drawer.DrawChord(gc, r);
    const std::vector<DrawCall> calls = gc.Of(DrawCall::kString);
    ASSERT_EQ(calls.size(), 7u); // C # m / E b II
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].rect.x, calls[i - 1].rect.x + calls[i - 1].rect.width) << calls[i].text;
    // The root letter is the reference: accidentals and the degree are raised by 2, while the
    // smaller suffix shares its bottom edge.
    const int y0 = calls[0].rect.y;
    EXPECT_EQ(calls[1].rect.y, y0 - 2) << "the accidental sits higher";
    EXPECT_EQ(calls[2].rect.y + calls[2].rect.height, y0 + calls[0].rect.height) << "the suffix on the baseline";
    EXPECT_EQ(calls[3].rect.y, y0);
    EXPECT_EQ(calls[5].rect.y, y0 - 2);
    EXPECT_EQ(calls[6].rect.y, y0 - 2);
    EXPECT_EQ(calls[0].fontSize, 16);
    EXPECT_EQ(calls[0].fontStyle, Font::kBold);
    EXPECT_EQ(calls[2].fontSize, 14);
    EXPECT_EQ(calls[0].color, Color(10, 20, 30));
    EXPECT_EQ(calls[0].flags, 0);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, calls[2].rect.y);
    // The height runs from the top of the suffix to the bottom of the first accidental, not over
    // the rectangle passed in.
    EXPECT_EQ(r.height, calls[1].rect.y + calls[1].rect.height - calls[2].rect.y);
    int total = 0;
    for (const DrawCall& call : calls)
        total += call.rect.width;
    // The pieces touch without gaps, so their widths add up to the extent.
    EXPECT_EQ(r.width, total);
}

TEST(ChordDrawer, ACentredNameWiderThanTheRectangleStartsLeftOfItAndIsClippedPieceByPiece)
{
    RecordingGraphicsContext gc(Rect(0, 0, 400, 100));
    ChordDrawer drawer(true);
    drawer.SetChord(Kord(1, kMinor, 3, 2, 1, -1));
    // Only 12 wide, so the seven-piece name, centred on x 106, begins left of 100.
    const Rect area(100, 10, 12, 40);
    // Drawn with a copy, because the original area is needed for the comparisons afterwards.
    Rect r = area;
    drawer.DrawChord(gc, r);
    EXPECT_LT(r.x, area.x);
    // The start may lie outside the area, but the reported width is limited to it.
    EXPECT_EQ(r.width, area.width);
    const std::vector<DrawCall> calls = gc.Of(DrawCall::kString);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].text, "C") << "the root letter is always drawn";
    for (const DrawCall& call : calls) {
        // A piece may be drawn with an empty rectangle; it covers nothing, so its position does
        // not matter.
        if (call.rect.IsEmpty())
            continue;
        EXPECT_GE(call.rect.x, area.x) << call.text;
        EXPECT_LE(call.rect.x + call.rect.width, area.x + area.width) << call.text;
    }
    EXPECT_LT(calls.size(), 7u) << "pieces wholly outside are left out";
}

TEST(ChordView, ShowsItsChordCentredAndRepaintsOnEachChange)
{
    ChordView view; // outlives the root, which takes it off the tree when it goes
    kvtest::TestRootPane root(Rect(0, 0, 200, 60));
    view.Create(&root, Rect(10, 10, 120, 40));
    // Drops what creating the view added, so the count below belongs to the three setters alone.
    root.invalidated.clear();
    view.SetChord(Kord(9, kMinor, -1, 1, 0, 0), true);
    view.DisplayChordWithDieses(true);
    view.SetTextColor(Color(200, 0, 0));
    // One repaint request for each setter.
    EXPECT_EQ(root.invalidated.size(), 3u);
    RecordingGraphicsContext gc(Rect(0, 0, 200, 60));
    root.PaintInto(gc);
    const std::vector<DrawCall> calls = gc.Of(DrawCall::kString);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "A");
    // The degree comes last, with the star that marks a user chord.
    EXPECT_EQ(calls.back().text, "I*");
    EXPECT_EQ(calls[0].color, Color(200, 0, 0));
}

TEST(FadePane, IsTransparentAndStretchesTheFadeImageOverItself)
{
    UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
    // Empties the cache so the fade image is looked up in the folder just set. It is emptied again
    // at the end, so later tests do not find this image.
    ClearBitmapCache();
    {
        kvtest::TestRootPane root(Rect(0, 0, 200, 60));
        FadePane fade;
        // The pane reports itself as not opaque because what lies beneath has to show through the
        // fade.
        EXPECT_FALSE(fade.IsOpaque());
        fade.Create(&root, Rect(20, 5, 150, 50));
        EXPECT_FALSE(root.invalidated.empty());
        RecordingGraphicsContext gc(Rect(0, 0, 200, 60));
        root.PaintInto(gc);
        const std::vector<DrawCall> bitmaps = gc.Of(DrawCall::kBitmap);
        ASSERT_EQ(bitmaps.size(), 1u);
        EXPECT_EQ(bitmaps[0].rect, Rect(20, 5, 150, 50));
        // Unlike the view above, this pane is declared after the root and would be destroyed
        // before it, so it is taken down explicitly first.
        fade.Destroy();
        EXPECT_FALSE(fade.IsVisible());
    }
    ClearBitmapCache();
    UiResources::SetFolder(nullptr);
}

TEST(GoldenImages, TypesetChordsMatchTheirGoldenImage)
{
    // Pixels depend on the fonts, so a machine without them skips the test instead of failing it.
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    kvtest::DefaultTextBackend use(kvtest::GoldenFonts());
    ChordView sharpMinor, flatSeventh, slashUser, plain;
    Pane background;
    kvtest::TestRootPane root(Rect(0, 0, 320, 44));
    background.Create(&root, Rect(0, 0, 320, 44));
    background.SetBackgroundColor(Color::White);
    sharpMinor.Create(&background, Rect(4, 2, 74, 40));
    flatSeventh.Create(&background, Rect(82, 2, 74, 40));
    slashUser.Create(&background, Rect(160, 2, 90, 40));
    plain.Create(&background, Rect(254, 2, 62, 40));
    // The four views cover a stored sharp, a stored flat, a slash chord with a user degree, and a
    // bare chord whose degree 0 draws no numeral.
    sharpMinor.SetChord(Kord(6, kMinor, -1, 2, 1, 0), false);
    flatSeventh.SetChord(Kord(10, 1, -1, 1, -1, 0), false);
    slashUser.SetChord(Kord(0, 0, 4, 3, 0, 0), true);
    plain.SetChord(Kord(7, 0, -1, 0, 0, 0), false);
    EXPECT_TRUE(kvtest::MatchesGolden(root.Paint(), "chords"));
}
