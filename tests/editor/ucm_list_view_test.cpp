/*
 * Drives the chord list with simulated clicks, keys and wheel steps, and checks its layout,
 * selection, texts and drawing. The List fixture holds one bank list in a root pane and logs the
 * index of its selection events; Fired() returns that log and empties it, so a check sees only
 * what happened since the previous one. Tests without the fixture build their own lists or call
 * the static text functions. Expected positions follow from a border of 2 pixels and rows of 20.
 */
#include "editor/UcmListView.h"

#include "editor/EditorPictures.h"

#include "ui/ColorTable.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <map>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

constexpr int kDown = 125;
constexpr int kUp = 126;

UcmListItem Item(int root, int type, int bass, int position, UserChord frets = UserChord(0, 0, 1, 2, 2, 0),
    const char* names = "")
{
    return UcmListItem(StdChord(root, type, bass, position), frets, names);
}

// A bank list at (10, 10, 300, 104): (104 - 4) / 20 = 5 rows fit, each at y 12 + 20 i.
struct List : ::testing::Test {
    std::vector<int> fired;
    UcmListView list {false};
    TestRootPane root {Rect(0, 0, 340, 140)};

    void SetUp() override
    {
        list.Create(&root, Rect(10, 10, 300, 104));
        list.mSelectionChanged.Add(MemberDelegate(this, &List::changed).get());
    }
    void TearDown() override { list.Destroy(); }
    void changed(int index) { fired.push_back(index); }
    std::vector<int> Fired() { return std::exchange(fired, {}); }
    void Fill(int rows)
    {
        list.SetRefreshSuspended(true);
        list.Clear();
        for (int i = 0; i < rows; ++i)
            list.AddItem(Item(i / 3, (i % 3) * 12, -1, 1));
        list.SetRefreshSuspended(false);
    }
    // Aims at the middle of the row, y 62 for row 2. The scroll position is not added, so this
    // works only while the list stands at the top.
    void ClickRow(int i) { root.Click(100, 12 + 20 * i + 10); }
    // Whether the whole row is inside the visible rows.
    bool Shows(int i) const
    {
        // The position counts pixels: row 22 covers 440 to 460 and is in full view from position
        // 360 to 440. A hidden bar counts as position 0.
        const ScrollBar& bar = *list.GetScrollBar();
        const int top = bar.IsVisible() ? bar.GetPosition() : 0;
        return 20 * i >= top && 20 * (i + 1) <= top + 100;
    }
};

} // namespace

TEST_F(List, RowsThatFitShowNoScrollBarAndOneMoreShowsItAndNarrowsRowsAndFrame)
{
    for (int rows : {0, 5, 6}) {
        SCOPED_TRACE(rows);
        Fill(rows);
        const bool bar = rows == 6;
        EXPECT_EQ(list.ScrollBarShown(), bar);
        EXPECT_EQ(list.GetScrollBar()->Frame(), Rect(279, 0, 21, 104));
        // The bar costs rows and border 20 pixels each: 300 - 2 * 2 = 296 becomes 276, and 300
        // becomes 280. The border's last column, 279, is also the bar's first.
        EXPECT_EQ(list.Viewport()->Frame(), Rect(2, 2, bar ? 276 : 296, 100));
        if (rows) {
            EXPECT_EQ(list.RowPane(rows - 1)->Frame(), Rect(0, 20 * (rows - 1), bar ? 276 : 296, 20));
        }
        RecordingGraphicsContext gc;
        list.DrawSelf(gc);
        const auto frames = gc.Of(DrawCall::kFrameRect);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].rect, Rect(0, 0, bar ? 280 : 300, 104));
        EXPECT_EQ(frames[1].rect, Rect(1, 1, bar ? 278 : 298, 102));
        EXPECT_EQ(frames[0].color, colorTable.get_color(3));

        // The wheel scrolls by rows, and only while the scroll bar shows.
        root.Wheel(100, 50, 1);
        EXPECT_EQ(list.Content()->Frame().y, bar ? -20 : 0);
    }
}

TEST_F(List, HeldArrowKeysMoveTheSelectionSilentlyAndTheReleaseFiresOnce)
{
    Fill(4);
    ClickRow(0);
    EXPECT_EQ(Fired(), std::vector<int> {0});
    EXPECT_TRUE(list.IsActive());
    // The selection walks 1, 2, 3 and stays there, while nothing is reported until the key goes
    // up.
    root.KeyDown(kDown);
    root.Key(kKeyRepeat, kDown);
    root.Key(kKeyRepeat, kDown);
    root.Key(kKeyRepeat, kDown); // past the last row: stays
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(list.GetSelection(), 3);
    root.Key(kKeyUp, kDown);
    EXPECT_EQ(Fired(), std::vector<int> {3});
    root.KeyDown(kUp);
    root.Key(kKeyUp, kUp);
    EXPECT_EQ(Fired(), std::vector<int> {2});
    EXPECT_FALSE(root.KeyDown(40)) << "other keys go on";

    // With no rows the arrows have nowhere to go, yet the release still fires, so listeners have
    // to accept -1.
    Fill(0);
    EXPECT_EQ(list.GetSelection(), -1);
    list.SetFocus();
    root.KeyDown(kDown);
    root.KeyDown(kUp);
    root.Key(kKeyUp, kDown);
    EXPECT_EQ(Fired(), std::vector<int> {-1});
}

TEST_F(List, PressingTheSelectedRowFiresAgainAndSelectingByIndexFiresNothing)
{
    Fill(3);
    list.SelectItem(7);
    EXPECT_EQ(list.GetSelection(), 2);
    list.SelectItem(-4);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(Fired().empty());
    // The second press leaves the selection as it was and still reports, so an event does not
    // imply a changed index.
    ClickRow(1);
    ClickRow(1);
    EXPECT_EQ(Fired(), (std::vector<int> {1, 1}));
    EXPECT_TRUE(list.RowPane(1)->IsSelected());

    // The selection survives a rebuild that keeps its index.
    list.EraseItem(0);
    // The selection is an index and not an item, so it now marks the row that stood at 2. Erasing
    // that row too leaves one row, and the selection drops to -1 instead of moving to row 0.
    EXPECT_EQ(list.GetSelection(), 1);
    EXPECT_TRUE(list.RowPane(1)->IsSelected());
    EXPECT_FALSE(list.RowPane(0)->IsSelected());
    list.EraseItem(1);
    EXPECT_EQ(list.GetSelection(), -1);
}

TEST_F(List, AnAbsentChordClearsTheSelectionAndScrollsToWhereItWouldStand)
{
    // Roots 0 to 9, three rows each (types 0, 12, 24), root 6 left out: 27 rows.
    list.SetRefreshSuspended(true);
    for (int root = 0; root < 10; ++root) {
        for (int type : {0, 12, 24}) {
            if (root != 6)
                list.AddItem(Item(root, type, -1, 1));
        }
    }
    list.SetRefreshSuspended(false);
    list.SelectItem(StdChord(8, 12, -1, 1));
    // Roots 0 to 5 fill rows 0 to 17 and root 7 fills 18 to 20, so root 8 starts at 21 and its
    // type 12 is row 22.
    EXPECT_EQ(list.GetSelection(), 22);
    EXPECT_TRUE(Shows(22));

    // Root 2 is there, type 13 is not: among the rows of root 2.
    list.SelectItem(StdChord(2, 13, -1, 1));
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(Shows(6) && Shows(7) && Shows(8));
    EXPECT_FALSE(list.RowPane(22)->IsSelected());

    // From the bottom: no row of root 6, so up to the first row of root 7 (index 18).
    list.ensureVisible(26);
    // With row 26 in view the position is 440, which hides row 18 at 360 to 380. The call has to
    // scroll up for the check to pass.
    list.SelectItem(StdChord(6, 0, -1, 1));
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(Shows(18));
    list.ensureVisible(40); // outside the rows: ignored
    EXPECT_TRUE(Shows(18));
}

TEST_F(List, AnOwnerRefillingTheListFromItsSelectionEventLosesNoPaneStillInUse)
{
    Fill(6);
    struct Refiller {
        UcmListView* list;
        int calls = 0;
        // Runs while the clicked row is still handling its press, and Clear() replaces that very
        // row. The old panes must live until the next Tick(), or the press would return into freed
        // memory.
        void changed(int)
        {
            ++calls;
            list->SetRefreshSuspended(true);
            list->Clear();
            for (int i = 0; i < 3; ++i)
                list->AddItem(Item(i, 0, -1, 1));
            list->SetRefreshSuspended(false);
        }
    } refiller {&list};
    list.mSelectionChanged.Add(MemberDelegate(&refiller, &Refiller::changed).get());
    ClickRow(2);
    EXPECT_EQ(refiller.calls, 1);
    EXPECT_EQ(list.ItemCount(), 3);
    EXPECT_EQ(list.GetSelection(), 2);
    root.Tick(); // the replaced rows are freed now
    ClickRow(1);
    EXPECT_EQ(refiller.calls, 2);
}

TEST(UcmListTexts, NotesFollowTheEditorsRuleInBothTuningsAndRowsAreNamedFromTheirBytes)
{
    EXPECT_EQ(UcmListView::script(10, true), "Bb");
    EXPECT_EQ(UcmListView::script(10, false), "A#");
    // The arguments are fret, string, flats and baritone. String 0 is the high E, so string 4 is A
    // and its fret 6 is Eb. On the baritone string 1 is F#, and fret 2 gives G#.
    EXPECT_EQ(UcmListView::noteText(6, 4, true, false), "Eb");
    EXPECT_EQ(UcmListView::noteText(-1, 0, false, false), "");
    EXPECT_EQ(UcmListView::noteText(2, 1, false, true), "G#");
    // The text lists the low string first, the reverse of the frets: in 0 0 1 2 2 0 the third
    // number, fret 1 on G, becomes the fourth note, G#. Baritone strings sound five semitones
    // lower.
    EXPECT_EQ(UcmListView::FingeringText(UserChord(0, 0, 0, 0, 0, 0), false, true), "[B,E,A,D,F#,B]");
    EXPECT_EQ(UcmListView::FingeringText(UserChord(0, 0, 1, 2, 2, 0), false, false), "[E,B,E,G#,B,E]");
    EXPECT_EQ(UcmListView::FingeringText(UserChord(1, 3, 3, 3, 1, -1), true, false), "[--,Bb,F,Bb,D,F]");
    EXPECT_DEATH(UcmListView::noteText(0, 6, false, false), "string <= 5");

    // Without a bass note a space stands where the slash and bass would be, and a position adds
    // its own space. That is why Bb has two spaces before (II), F#m7/C# has one before (IV), and
    // Am ends in one.
    const struct {
        StdChord chord;
        bool flats;
        const char* name;
    } names[] = {
        {StdChord(9, 36, -1, 0), false, "Am "},
        {StdChord(10, 0, -1, 2), true, "Bb  (II)"},
        {StdChord(6, 39, 1, 4), false, "F#m7/C# (IV)"},
        {StdChord(6, 39, 1, 4), true, "Gbm7/Db (IV)"},
        {StdChord(0, 0, -1, -1), false, "C "},
        // Bytes from a damaged bank name nothing rather than index past a table.
        {StdChord(15, 99, 12, 9), false, " "},
        {StdChord(-1, -1, -1, -1), false, ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(UcmListView::ChordName(n.chord, n.flats), n.name) << n.name;
}

TEST(UcmListTexts, MapKeysOrderByTheTenBytesAndIgnoreTheNames)
{
    // The second key differs from the first only in its names, so it overwrites the value with 2
    // while the map keeps the first key, names "a" included.
    std::map<MapListItem, int> keys;
    keys[Item(2, 0, -1, 1, UserChord(3, 3, 0, 0, 2, 3), "a")] = 1;
    keys[Item(2, 0, -1, 1, UserChord(3, 3, 0, 0, 2, 3), "b")] = 2;
    keys[Item(2, 0, -1, 1, UserChord(-1, 3, 0, 0, 2, 3))] = 3;
    keys[Item(1, 36, -1, 1)] = 4;
    ASSERT_EQ(keys.size(), 3u);
    auto it = keys.begin();
    EXPECT_EQ(it->second, 4);
    EXPECT_EQ((++it)->second, 3) << "fret -1 sorts first";
    EXPECT_EQ((++it)->second, 2);
    EXPECT_EQ(it->first.names, "a");
}

TEST(UcmListDrawing, LibraryRowsDrawTheFingeringAndTheBankNamesAtTheirColumns)
{
    UcmListView bank(false), library(true);
    TestRootPane root(Rect(0, 0, 700, 60));
    bank.Create(&root, Rect(0, 0, 340, 44));
    library.Create(&root, Rect(350, 0, 340, 44));
    bank.AddItem(Item(4, 0, -1, 1));
    library.AddItem(Item(4, 0, -1, 1, UserChord(0, 0, 1, 2, 2, 0), "Rock, Jazz"));
    // A name longer than its column pushes the texts after it right (6 pixels a letter).
    library.AddItem(Item(6, 42, 1, 2, UserChord(2, 2, 2, 4, 4, 2), "Jazz"));
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    std::vector<std::pair<std::string, int>> texts;
    for (const DrawCall& c : gc.Of(DrawCall::kString))
        texts.emplace_back(c.text, c.rect.x);
    // F#m(maj7)/C# (II) has 17 letters and runs from 353 to 455, past the fingering column at 433,
    // so the fingering starts at 455 + 6 = 461. Its 18 letters end at 569 and push Jazz from 543
    // to 575.
    const std::vector<std::pair<std::string, int>> expected {{"E  (I)", 3}, {"[E,B,E,G#,B,E]", 2 + 101},
        {"E  (I)", 353}, {"[E,B,E,G#,B,E]", 352 + 81}, {"Rock, Jazz", 352 + 191}, {"F#m(maj7)/C# (II)", 353},
        {"[F#,C#,F#,A,C#,F#]", 352 + 1 + 17 * 6 + 6}, {"Jazz", 352 + 109 + 18 * 6 + 6}};
    EXPECT_EQ(texts, expected);
    // Locals are destroyed in reverse order, root before the lists, so the lists have to leave it
    // first.
    bank.Destroy();
    library.Destroy();
}

TEST_F(List, AnActiveSelectionIsFilledAndAnInactiveOneOnlyFramed)
{
    kvtest::GeneratedImages images;
    Fill(3);
    list.SelectItem(1);
    const Color fill = colorTable.get_color(27);
    // A pixel of row 1 right of its texts, and one of its outline.
    const int x = 10 + 2 + 290, y = 12 + 20 + 10;
    // The row spans x 12 to 307 and y 32 to 51, so (302, 42) is inside it and y 32 is its top
    // line.
    list.SetActive(false);
    kvtest::TestImage image = root.Paint();
    EXPECT_NE(image.ColorAt(x, y), fill);
    EXPECT_EQ(image.ColorAt(x, 12 + 20), fill);
    list.SetActive(true);
    image = root.Paint();
    EXPECT_EQ(image.ColorAt(x, y), fill);
}

TEST(UcmListPictures, ABankListAndALibraryListAreWrittenToAPicture)
{
    kvtest::GeneratedImages images;
    Pane page;
    UcmListView bank(false), library(true);
    TestRootPane root(Rect(0, 0, 720, 140));
    page.Create(&root, root.Bounds());
    page.SetBackgroundColor(colorTable.get_color(9));
    // Only (124 - 4) / 20 = 6 of the seven rows fit, which brings the scroll bar into the picture.
    bank.Create(&page, Rect(10, 10, 300, 124));
    library.Create(&page, Rect(320, 10, 390, 124));
    // The same item now reads F#m(maj7)/C# (II) in the bank and Gbm(maj7)/Db (II) in the library.
    library.SetFlats(true);
    library.SetBaritone(true);
    const UcmListItem rows[] = {Item(0, 0, -1, 1, UserChord(0, 1, 0, 2, 3, -1), "Rock"),
        Item(2, 36, -1, 1, UserChord(1, 3, 2, 0, -1, -1), "Rock, Jazz"),
        Item(4, 0, -1, 1, UserChord(0, 0, 1, 2, 2, 0), "Folk"),
        Item(6, 42, 1, 2, UserChord(2, 2, 2, 4, 4, 2), "Jazz"),
        Item(7, 0, -1, 1, UserChord(3, 0, 0, 0, 2, 3), "Rock"),
        Item(9, 36, -1, 1, UserChord(0, 1, 2, 2, 0, -1), "Folk"),
        Item(10, 7, 3, 3, UserChord(6, 6, 7, 6, 8, 6), "Jazz")};
    for (const UcmListItem& row : rows) {
        bank.AddItem(row);
        library.AddItem(row);
    }
    bank.SetActive(true);
    bank.SelectItem(2);
    library.SelectItem(3);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "chord-lists"));
    page.Destroy();
}
