/*
 * Builds the editor's looper, library, song and form layouts and checks their pane trees, ids,
 * sizes, colours and text. One table, Views(), pairs a builder with its dump name, bounds and
 * expected ids, and three tests run over it; the others look closely at single views. CreatedView
 * takes a freshly built layout, places it under the fixture's root and offers searches and dumps.
 * Several ids occur twice in a view, so the Layouts finders are tested as the way to reach the
 * right pane. Text metrics and the image folder are set by the fixture, because sizes and dumps
 * depend on them.
 */
#include "editor/Layouts.h"
#include "editor/ModePanel.h"
#include "editor/PaneTreeDump.h"

#include "ui/Bitmap.h"
#include "ui/ColorTable.h"
#include "ui/Combo.h"
#include "ui/FakeTextBackend.h"
#include "ui/ImageFolder.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace Zorvanta;
using kvtest::CountPaneId;
using kvtest::CreatedView;
using kvtest::DrawCall;
using kvtest::MatchesDump;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;
namespace Id = Layouts::PaneId;

namespace {

// The generated images and fixed text metrics, on a root large enough for every view.
class LayoutsTest : public testing::Test {
protected:
    LayoutsTest()
        : text()
        , fonts(text)
    {
        // The bitmap cache is emptied after the folder is set, so that no image loaded from
        // another folder is used here. The destructor empties it again, so later tests do not get
        // these images.
        UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
        ClearBitmapCache();
    }
    ~LayoutsTest() override
    {
        ClearBitmapCache();
        UiResources::SetFolder(nullptr);
    }

    // The order matters: `fonts` is built from `text`, so `text` must be declared first and be
    // destroyed last.
    kvtest::FakeTextBackend text;
    kvtest::DefaultTextBackend fonts;
    TestRootPane root {Rect(0, 0, 1400, 800)};
};

// Every id in the created tree, each with how often it occurs.
void CollectIds(Pane& pane, std::map<int, int>& ids)
{
    // Only -1 counts as no id here; any other negative id would be recorded.
    if (pane.Id() != -1)
        ++ids[pane.Id()];
    // The combo itself has been counted, but the walk stops there. Panes attached inside it belong
    // to the control and would add ids that the layout did not set.
    if (dynamic_cast<Combo*>(&pane))
        return;
    for (int i = 0; i < pane.AttachedCount(); ++i)
        CollectIds(*pane.AttachedAt(i), ids);
}

std::map<int, int> Ids(Pane& root)
{
    std::map<int, int> ids;
    CollectIds(root, ids);
    return ids;
}

// The ids that both looper forms hold. Form 0 adds the latch, play-from-track and library buttons
// to them.
const std::set<int> kLooperIds = {Id::kLooperRoot, Id::kPatternName, Id::kEvents, Id::kVelocity,
    Id::kVelocityViaChord, Id::kVelocityViaPitchBend, Id::kRandomVelocity, Id::kMoreSettings, Id::kTempo,
    Id::kVelocityViaChordLabel, Id::kVelocityViaPitchBendLabel, Id::kRandomVelocityLabel};
const std::set<int> kFilterIds = {Id::kFilterBar, Id::kFilterTechnique, Id::kFilterMeter, Id::kFilterFeel,
    Id::kFilterTempo, Id::kFilterResult, Id::kStyleFilter};

// The first set is taken by value and extended, so the shared constants stay as they are and calls
// can be nested.
std::set<int> Union(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The song view adds its looper with the id 139, which replaces the looper's own 92.
std::set<int> SongLooperIds()
{
    std::set<int> ids = kLooperIds;
    ids.erase(Id::kLooperRoot);
    return ids;
}

// One row of the table. The dump name is also the trace label, and the test of the root ids
// derives the expected id from it, so a new name must fit that rule. `build` must give a new
// layout at each call, because the caller takes it over.
struct ViewCase {
    const char* dump;
    std::function<LinearLayout*()> build;
    Rect bounds; // empty: the measured size
    std::set<int> ids; // every id the view must hold
    // These ids must be listed in `ids` as well, since that set is compared with everything
    // present.
    std::set<int> repeated; // the ids that occur twice
};

const std::vector<ViewCase>& Views()
{
    // Built once, at the first call, and shared by the tests. A new row also needs its dump, and
    // any new id has to be added to the full id table in the test of repeats.
    static const std::vector<ViewCase> views = {
        {"looper_view_0", [] { return Layouts::loadLooperView(0); }, Rect(0, 0, 600, 140),
            Union(kLooperIds, {Id::kLatch, Id::kPlayFromTrack, Id::kLibraryButton}), {}},
        {"looper_view_1", [] { return Layouts::loadLooperView(1); }, Rect(), kLooperIds, {}},
        {"looper_mini_view", [] { return Layouts::loadLooperMiniView(); }, Rect(0, 0, 300, 90),
            {Id::kLooperRoot, Id::kEvents}, {}},
        {"library_filter", [] { return Layouts::new_LibraryFilterLayout(); }, Rect(), kFilterIds, {}},
        {"library_filtered_view", [] { return Layouts::loadPatternLibraryFilteredView(1000, 400); },
            Rect(0, 0, 1000, 400),
            Union(kFilterIds,
                {Id::kPatternList, Id::kStyleTree, Id::kLibrary, Id::kFavouritePatterns,
                    Id::kFavouriteChords}),
            {Id::kLibrary}},
        {"library_popup", [] { return Layouts::loadPatternLibraryView(); }, Rect(0, 0, 400, 300),
            {Id::kPatternName, Id::kLibraryButton, Id::kLibraryClose, Id::kPatternList, Id::kStyleTree,
                Id::kAddPattern, Id::kDeletePattern},
            {}},
        {"song_view_full", [] { return Layouts::loadSongView(true); }, Rect(0, 0, 1200, 320),
            Union(Union(SongLooperIds(), kFilterIds),
                {Id::kSongPlay, Id::kSongStop, Id::kLibraryButton, Id::kPatternCount, Id::kTrackArea,
                    Id::kLibrary, Id::kTrackSettings, Id::kTimeline, Id::kTimelineScroll, Id::kZoomIn,
                    Id::kZoomOut, Id::kSongLooper, Id::kAudition, Id::kUndo, Id::kRedo, Id::kSaveSong,
                    Id::kLoadSong, Id::kHumaniserSlot, Id::kPreviewStrip, Id::kPlayPattern,
                    Id::kPreviousPattern, Id::kNextPattern}),
            {Id::kEvents, Id::kVelocity, Id::kTempo, Id::kTrackSettings}},
        {"song_view_compact", [] { return Layouts::loadSongView(false); }, Rect(0, 0, 800, 200),
            Union(SongLooperIds(),
                {Id::kTrackArea, Id::kTimeline, Id::kTimelineScroll, Id::kZoomIn, Id::kZoomOut,
                    Id::kSongLooper, Id::kTrackSettings}),
            {Id::kEvents}},
        {"track_settings", [] { return Layouts::loadTrackSettingsView(false); }, Rect(),
            {Id::kUpperString, Id::kLowerString, Id::kBassChordStrings, Id::kAuditionVelocity,
                Id::kAuditionStrumTime, Id::kVelocityCurve, Id::kVelocityViaPitchBend, Id::kLegato,
                Id::kMarkersRow},
            {}},
        {"track_settings_drop_bass", [] { return Layouts::loadTrackSettingsView(true); }, Rect(),
            {Id::kUpperString, Id::kLowerString, Id::kBassChordStrings, Id::kAuditionVelocity,
                Id::kAuditionStrumTime, Id::kVelocityCurve, Id::kVelocityViaPitchBend, Id::kLegato,
                Id::kDropBass, Id::kMarkersRow},
            {}},
        {"song_length", [] { return Layouts::loadSongLengthView(); }, Rect(),
            {Id::kSongLength, Id::kTriplets}, {}},
        {"random_parameters", [] { return Layouts::loadRandomParametersView(); }, Rect(),
            {Id::kRandomVelocity, Id::kRandomMinimum, Id::kRandomMaximum, Id::kRandomStrength,
                Id::kDropRepeat},
            {}},
        {"save_export", [] { return Layouts::loadSaveExportView(); }, Rect(),
            {Id::kSaveSongFile, Id::kExportMidi, Id::kExportMarkers}, {}},
        {"chord_properties", [] { return Layouts::loadChordPropertiesView(); }, Rect(),
            {Id::kChordInfo, Id::kTransposeUp, Id::kTransposeDown, Id::kPositionUp, Id::kPositionDown}, {}},
        {"pattern_properties", [] { return Layouts::loadPatternPropertiesView(); }, Rect(),
            {Id::kPatternInfo, Id::kPatternVelocity}, {}},
    };
    return views;
}

} // namespace

TEST_F(LayoutsTest, EveryViewBuildsTheTreeOfItsDump)
{
    for (const ViewCase& v : Views()) {
        SCOPED_TRACE(v.dump);
        // The view lives for one pass of the loop, so the next one is built under a root without
        // it.
        CreatedView view(v.build(), root, v.bounds);
        EXPECT_TRUE(MatchesDump(view.Dump(), v.dump));
    }
}

TEST_F(LayoutsTest, EveryViewHoldsItsIdsOnceExceptTheKnownRepeats)
{
    std::set<int> everyId;
    for (const ViewCase& v : Views()) {
        SCOPED_TRACE(v.dump);
        CreatedView view(v.build(), root, v.bounds);
        std::set<int> present;
        std::set<int> repeated;
        // The map gives the number of occurrences: an id goes into `present` once and into
        // `repeated` when it occurs more than once. The limit of 2 catches a third copy, which the
        // set alone would hide.
        for (const auto& [id, count] : Ids(*view)) {
            present.insert(id);
            if (count > 1)
                repeated.insert(id);
            EXPECT_LE(count, 2) << "id " << id;
        }
        EXPECT_EQ(present, v.ids);
        EXPECT_EQ(repeated, v.repeated);
        everyId.insert(present.begin(), present.end());
    }
    // The whole table but 171, which the editor shell sets on the pop-up it makes.
    std::set<int> table;
    // The comparison works in both directions: an id that no view holds any more fails, and so
    // does a new one that is not listed here. Plain numbers are used, so a changed constant is
    // noticed too.
    for (int id : {92, 93, 94, 95, 96, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
             112, 113, 114, 115, 116, 117, 119, 120, 121, 122, 123, 124, 125, 128, 129, 130, 132, 133, 134,
             135, 136, 137, 139, 140, 141, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155,
             157, 158, 159, 160, 161, 162, 163, 164, 165, 168, 169, 170, 172, 173, 174, 1212, 1213, 1214})
        table.insert(id);
    EXPECT_EQ(everyId, table);
}

TEST_F(LayoutsTest, ThePatternPageLooperHasItsButtonsAndTheSongLooperIsCompact)
{
    CreatedView full(Layouts::loadLooperView(0), root, Rect(0, 0, 600, 140));
    for (int id : {Id::kLibraryButton, Id::kLatch, Id::kPlayFromTrack})
        EXPECT_NE(full.Find(id), nullptr) << id;
    // The combo fills what the fixed controls leave: 600 − 417 − 27 − 2.
    EXPECT_EQ(full.Find(Id::kTempo)->Frame(), Rect(417, 3, 154, 23));
    // The 111 is made of the 87 of the events pane and the 24 that the compact form keeps.
    EXPECT_EQ(full->Child(0)->Height(), 111);
    EXPECT_EQ(full.Find(Id::kEvents)->Height(), 87);

    CreatedView compact(Layouts::loadLooperView(1), root);
    for (int id : {Id::kLibraryButton, Id::kLatch, Id::kPlayFromTrack})
        EXPECT_EQ(compact.Find(id), nullptr) << id;
    // Without a given width the combo has its own width of 100 instead of filling the row.
    EXPECT_EQ(compact.Find(Id::kTempo)->Width(), 100);
    EXPECT_EQ(compact->Child(0)->Height(), 24);
    // The compact form still contains the events pane, so a search finds it, but its container has
    // no height and takes no room.
    EXPECT_EQ(compact.Find(Id::kEvents)->Parent()->Height(), 0);
    auto* combo = dynamic_cast<Combo*>(compact.Find(Id::kTempo));
    ASSERT_NE(combo, nullptr);
    // ASSERT stops the test here, because the three reads below need three items.
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_STREQ(combo->GetItemText(0).c_str(), "Half-tempo");
    EXPECT_STREQ(combo->GetItemText(1).c_str(), "Tempo 1:1");
    EXPECT_STREQ(combo->GetItemText(2).c_str(), "Double-tempo");
}

TEST_F(LayoutsTest, TheFilteredLibrarySplitsItsWidthBetweenTreeAndList)
{
    const struct {
        int width, library, tree, list;
    } cases[] = {{1000, 662, 364, 292}, {800, 462, 253, 203}, {345, 7, 0, 1}};
    // In all three cases the column is 338 narrower than the view, and tree, 6 pixels of gap and
    // list add up to it: 364 + 6 + 292 = 662. The numbers fit a tree of five ninths rounded down,
    // with the rest for the list: 656 * 5 / 9 gives 364. At 345 one pixel is left to share, so the
    // tree gets 0 and the list 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        CreatedView view(
            Layouts::loadPatternLibraryFilteredView(c.width, 400), root, Rect(0, 0, c.width, 400));
        EXPECT_EQ(Layouts::FindLibraryColumn(view.get())->Width(), c.library);
        EXPECT_EQ(view.Find(Id::kStyleTree)->Width(), c.tree);
        EXPECT_EQ(view.Find(Id::kPatternList)->Width(), c.list);
        // The list starts after the tree and the gap of 6 pixels, even when the tree has no width.
        EXPECT_EQ(view.Find(Id::kPatternList)->Frame().x, c.tree + 6);
    }
}

// A search from the song view's root finds the looper's 94, 100 and 108, so a controller
// searching from there would bind the looper's velocity box to the song velocity. Each
// repeated id is found from the container its finder names.
TEST_F(LayoutsTest, RepeatedIdsAreReachedFromTheirNamedContainers)
{
    CreatedView song(Layouts::loadSongView(true), root, Rect(0, 0, 1200, 320));
    Pane* looper = Layouts::FindSongLooper(song.get());
    ASSERT_NE(looper, nullptr);
    for (int id : {Id::kEvents, Id::kVelocity, Id::kTempo}) {
        EXPECT_EQ(CountPaneId(*song, id), 2) << id;
        // A plain search returns the first match, which lies inside the looper. This is the reason
        // the finders below exist.
        EXPECT_TRUE(looper->IsAncestorOf(song.Find(id))) << "a root search finds the looper's " << id;
    }
    Pane* timeline = Layouts::FindSongTimeline(song.get());
    Pane* velocity = Layouts::FindSongVelocity(song.get());
    Pane* tempo = Layouts::FindSongTempo(song.get());
    Pane* settings = Layouts::FindSongSettingsButton(song.get());
    // The finders must give panes outside the looper; a finder that fell back to a search from the
    // root would be caught here.
    for (Pane* p : {timeline, velocity, tempo, settings}) {
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(looper->IsAncestorOf(p));
    }
    EXPECT_EQ(timeline->Id(), Id::kEvents);
    // The id alone does not tell the two events panes apart, so the parent is checked as well.
    EXPECT_EQ(timeline->Parent(), song.Find(Id::kTimeline));
    EXPECT_EQ(timeline->Height(), 120);
    EXPECT_EQ(velocity->Id(), Id::kVelocity);
    EXPECT_EQ(velocity->Parent(), song.Find(Id::kHumaniserSlot)->Parent());
    EXPECT_EQ(tempo->Id(), Id::kTempo);
    // The width separates the two tempo boxes: 108 for the song's own, 100 for the looper's,
    // checked further down.
    EXPECT_EQ(tempo->Width(), 108);
    // Two buttons share the settings id. The song's has no text and sits beside Undo; the chord
    // button has a caption and is the one a search from the root finds.
    EXPECT_STREQ(static_cast<Button*>(settings)->text().c_str(), "");
    EXPECT_EQ(settings->Parent(), song.Find(Id::kUndo)->Parent());
    Pane* chordSettings = Layouts::FindChordSettingsButton(song.get());
    EXPECT_EQ(chordSettings, song.Find(Id::kTrackSettings));
    EXPECT_STREQ(static_cast<Button*>(chordSettings)->text().c_str(), "Chord settings...");
    EXPECT_EQ(looper->FindById(Id::kVelocity)->Width(), 51);
    EXPECT_EQ(looper->FindById(Id::kTempo)->Width(), 100);

    CreatedView filtered(Layouts::loadPatternLibraryFilteredView(1000, 400), root, Rect(0, 0, 1000, 400));
    Pane* column = Layouts::FindLibraryColumn(filtered.get());
    Pane* row = Layouts::FindLibraryRow(filtered.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(column, filtered.Find(Id::kLibrary));
    EXPECT_EQ(column->Parent(), filtered.get());
    // Column and row carry the same id, with the row inside the column. A search from the root
    // stops at the column, so the row needs its own finder.
    EXPECT_NE(row, column);
    EXPECT_EQ(row->Id(), Id::kLibrary);
    EXPECT_TRUE(column->IsAncestorOf(row));
    EXPECT_NE(row->FindById(Id::kStyleTree), nullptr);

    // Without the full form nothing repeats but the events pane, and the finders of the
    // left-out panes find nothing.
    CreatedView compact(Layouts::loadSongView(false), root, Rect(0, 0, 800, 200));
    // Callers of these three finders must be ready for null when the view was built in its compact
    // form.
    EXPECT_EQ(Layouts::FindSongVelocity(compact.get()), nullptr);
    EXPECT_EQ(Layouts::FindSongTempo(compact.get()), nullptr);
    EXPECT_EQ(Layouts::FindSongSettingsButton(compact.get()), nullptr);
    EXPECT_NE(Layouts::FindSongTimeline(compact.get()), nullptr);
}

TEST_F(LayoutsTest, TheTimelineScrollBarTakesTheWidthTheZoomButtonsLeave)
{
    CreatedView song(Layouts::loadSongView(false), root, Rect(0, 0, 800, 200));
    // The bar ends where the first button starts: 762 + 17 = 779 and 779 + 17 = 796. Zoom out
    // stands left of zoom in.
    EXPECT_EQ(song.Find(Id::kZoomOut)->Frame(), Rect(762, 0, 17, 17));
    EXPECT_EQ(song.Find(Id::kZoomIn)->Frame(), Rect(779, 0, 17, 17));
    EXPECT_EQ(song.Find(Id::kTimelineScroll)->Frame(), Rect(0, 0, 762, 17));
    auto* zoom = dynamic_cast<Layouts::ZoomButton*>(song.Find(Id::kZoomIn));
    ASSERT_NE(zoom, nullptr);
    // Palette indexes for the eight colour slots. Buttons and scroll bar are checked against the
    // same list, so a change to one has to be made to the other.
    const int palette[8] = {27, 2, 14, 30, 30, 30, 30, 27};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(zoom->GetColors().c[i], colorTable.get_color(palette[i])) << i;
        EXPECT_EQ(static_cast<ScrollBar*>(song.Find(Id::kTimelineScroll))->GetColors().c[i],
            colorTable.get_color(palette[i]))
            << i;
    }
}

TEST_F(LayoutsTest, AMissingToolbarImageGivesACaptionButton)
{
    // Declared after the fixture has set its folder, so this empty one is in force while the view
    // is built. It is also declared before the view and therefore outlives it.
    kvtest::ImageFolder none; // a folder without images
    CreatedView song(Layouts::loadSongView(true), root, Rect(0, 0, 1200, 320));
    auto* play = dynamic_cast<ModePanel::TheButton*>(song.Find(Id::kSongPlay));
    ASSERT_NE(play, nullptr);
    // The file name of the image serves as the caption, in bold, so the button can still be
    // recognised.
    EXPECT_STREQ(play->text().c_str(), "song-play.png");
    EXPECT_TRUE(play->buttonFlags() & Button::kBold);
    // The library button has no image either, which shows as a null normal image.
    EXPECT_EQ(
        static_cast<SelectableButton*>(song.Find(Id::kLibraryButton)->Parent()->FindById(Id::kLibraryButton))
            ->normalImage(),
        nullptr);
}

TEST_F(LayoutsTest, TheTrackSettingsPutLabelsFirstAndDropBassOnlyWhenAsked)
{
    CreatedView plain(Layouts::loadTrackSettingsView(false), root);
    CreatedView withDropBass(Layouts::loadTrackSettingsView(true), root);
    EXPECT_EQ(plain->ChildCount(), 9);
    EXPECT_EQ(plain.Find(Id::kDropBass), nullptr);
    ASSERT_EQ(withDropBass->ChildCount(), 10);
    // The extra row is at index 8 of ten, so one row still follows it and the eight before it keep
    // their places.
    EXPECT_EQ(withDropBass->Child(8)->AttachedAt(1)->Id(), Id::kDropBass);
    for (int i = 0; i < plain->ChildCount(); ++i) {
        Pane* row = plain->Child(i);
        // The row must have exactly two panes before they are read by index: the label first and
        // then the control, which carries the id.
        ASSERT_EQ(row->AttachedCount(), 2);
        EXPECT_NE(dynamic_cast<ALabel*>(row->AttachedAt(0)), nullptr) << "row " << i;
        EXPECT_NE(row->AttachedAt(1)->Id(), -1) << "row " << i;
    }
    auto* markers = dynamic_cast<ALabel*>(plain.Find(Id::kMarkersRow)->Parent()->AttachedAt(0));
    ASSERT_NE(markers, nullptr);
    EXPECT_STREQ(markers->Text().c_str(), "Chord names to Markers:");
    EXPECT_TRUE(plain->HasBorder());
    EXPECT_EQ(plain->BorderColor(), Color(80, 80, 80));
}

TEST_F(LayoutsTest, InTheRandomAndSaveFormsTheCheckMarkComesBeforeItsLabel)
{
    CreatedView random(Layouts::loadRandomParametersView(), root);
    // The order is the reverse of the track settings: the control with the id is at 0 and the
    // label at 1. Code that reaches panes by index has to know which form it has.
    Pane* dynamics = random->Child(0);
    EXPECT_NE(dynamic_cast<ModePanel::CheckMark*>(dynamics->AttachedAt(0)), nullptr);
    EXPECT_EQ(dynamics->AttachedAt(0)->Id(), Id::kRandomVelocity);
    EXPECT_STREQ(static_cast<ALabel*>(dynamics->AttachedAt(1))->Text().c_str(), "Randomize dynamics:");

    CreatedView save(Layouts::loadSaveExportView(), root);
    // The row is reached through the parent of the check mark, so its position in the form is free
    // to change.
    Pane* markers = save.Find(Id::kExportMarkers)->Parent();
    EXPECT_EQ(markers->AttachedAt(0)->Id(), Id::kExportMarkers);
    EXPECT_STREQ(static_cast<ALabel*>(markers->AttachedAt(1))->Text().c_str(), "Chord names to Markers");
}

TEST_F(LayoutsTest, FormRootsCarryNoIdAndTheViewsTheirs)
{
    for (const ViewCase& v : Views()) {
        // The layout is built but not placed under the root, so the test owns it. It is destroyed
        // as a pane before the pointer deletes it.
        std::unique_ptr<LinearLayout> built(v.build());
        const std::string name = v.dump;
        // The first test is "starts with", which takes in the three looper views. The filter is
        // compared in full, so "library_filtered_view" does not match and expects -1.
        const int expected = name.rfind("looper", 0) == 0 ? Id::kLooperRoot
            : name == "library_filter"                    ? Id::kFilterBar
                                                          : -1;
        EXPECT_EQ(built->Id(), expected) << name;
        built->Destroy();
    }
}

TEST_F(LayoutsTest, FramesSeparatorsAndZoomButtonsDrawInTheirColours)
{
    Layouts::FramedLinearLayout frame(LinearLayout::kVertical);
    Layouts::HorizontalSeparator wide;
    // At 4 pixels wide there is no room for the inset of 2 on each side that the wide separator
    // shows.
    Layouts::HorizontalSeparator narrow;
    Layouts::ZoomButton zoom;
    zoom.setText("+");
    zoom.SetColors(Layouts::TimelineColors());
    frame.Create(&root, Rect(10, 10, 50, 30));
    wide.Create(&root, Rect(100, 10, 40, 5));
    narrow.Create(&root, Rect(200, 10, 4, 6));
    zoom.Create(&root, Rect(300, 10, 17, 17));
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    // The recorded calls keep their own rectangles, colours and text, so the panes can go before
    // the calls are examined.
    frame.Destroy();
    wide.Destroy();
    narrow.Destroy();
    zoom.Destroy();

    const Color face = colorTable.get_color(3);
    // Each call of interest becomes a short text, with "other" added when its colour is wrong. One
    // comparison then checks shapes, colours and order, and a failure can be read directly.
    std::vector<std::string> seen;
    for (const DrawCall& c : gc.calls) {
        if (c.kind == DrawCall::kFillRect && c.rect == Rect(10, 10, 50, 30))
            seen.push_back(c.color == Color::Black ? "frame black" : "frame other");
        if (c.kind == DrawCall::kFrameRect && c.rect == Rect(10, 10, 50, 30))
            seen.push_back(c.color == face ? "frame edge" : "frame edge other");
        // Only the start's y is written out. Both separators draw in this branch, whatever their
        // size.
        if (c.kind == DrawCall::kLine)
            seen.push_back("line " + std::to_string(c.points[0].x) + "," + std::to_string(c.points[0].y)
                + " to " + std::to_string(c.points[1].x) + (c.color == face ? "" : " other"));
        if (c.kind == DrawCall::kFillRect && c.rect == Rect(300, 10, 17, 17))
            seen.push_back(c.color == colorTable.get_color(30) ? "zoom face" : "zoom face other");
        // The limit at x 300 selects the zoom button, the pane placed furthest right.
        if (c.kind == DrawCall::kFrameRect && c.rect.x >= 300)
            seen.push_back("zoom frame " + std::to_string(c.rect.width));
        if (c.kind == DrawCall::kString && c.rect.x >= 300)
            seen.push_back("zoom " + c.text);
    }
    // The wide separator runs from 100 + 2 to 140 - 2 at y 10 + 5 / 2 = 12. The narrow one uses
    // its full width, 200 to 204, at y 10 + 6 / 2 = 13. The zoom button fills its face, then draws
    // a frame of 17 and one of 15 inside it, and its text last, so the fill does not cover them.
    EXPECT_EQ(seen,
        (std::vector<std::string> {"frame black", "frame edge", "line 102,12 to 138", "line 200,13 to 204",
            "zoom face", "zoom frame 17", "zoom frame 15", "zoom +"}));
}

TEST_F(LayoutsTest, TheFormsAndTheSongViewDrawTheirTextInTheStandardFont)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        LinearLayout* (*build)();
        const char* text;
    };
    const Case cases[] = {
        {"song view", [] { return Layouts::loadSongView(true); }, "Drag pattern into the track"},
        {"track settings", [] { return Layouts::loadTrackSettingsView(false); }, "Upper string:"},
        {"random parameters", [] { return Layouts::loadRandomParametersView(); }, "min / max"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreatedView view(c.build(), root, Rect(0, 0, 1200, 320));
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        // The font is checked only on the string searched for, so the test must also prove that
        // this string was drawn.
        bool seen = false;
        for (const DrawCall& call : gc.Of(DrawCall::kString)) {
            if (call.text != c.text)
                continue;
            seen = true;
            EXPECT_EQ(call.fontFace, "Helvetica Neue");
            // At 96 pixels to the inch, 9 points are 9 * 96 / 72 = 12 pixels.
            EXPECT_DOUBLE_EQ(call.fontSize, 12.0) << "9 points";
        }
        EXPECT_TRUE(seen);
    }
}

// In an area lower than its own height the song view lowers only its timeline, so the
// toolbar below keeps its height inside the area; given its own height it is unchanged.
TEST_F(LayoutsTest, TheSongViewFitsALowAreaByLoweringItsTimelineOnly)
{
    // The view is given no height here; its own height comes from the measuring call that follows.
    // Taking it from there keeps the cases below valid when a row of the view changes its height.
    CreatedView own(Layouts::loadSongView(true), root, Rect(0, 0, 800, 0));
    own->measure(0, 0);
    const int height = own->MeasuredHeight();
    // Enough room, exactly or with 12 pixels to spare, must give the same tree as a view that was
    // told no height.
    for (int given : {height, height + 12}) {
        CreatedView plain(Layouts::loadSongView(true), root, Rect(0, 0, 800, given));
        CreatedView fitted(Layouts::loadSongView(true, given), root, Rect(0, 0, 800, given));
        EXPECT_EQ(fitted.Dump(), plain.Dump()) << given;
    }
    struct Case {
        int given, timeline;
    } cases[] = {{height - 24, 96}, {height - 60, 60}, {height - 100, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CreatedView song(Layouts::loadSongView(true, c.given), root, Rect(0, 0, 800, c.given));
        EXPECT_EQ(Layouts::FindSongTimeline(song.get())->Height(), c.timeline);
        // Here the view stays 20 pixels too high for its area, so the checks that the toolbar lies
        // inside cannot hold.
        if (c.timeline == 40)
            continue; // lower than the least timeline: nothing more to give
        // One button from each of three places in the view. The height of 27 shows that nothing
        // was squeezed, and the lower edge that it still lies in the area.
        for (int id : {Id::kUndo, Id::kSongPlay, Id::kTrackSettings}) {
            const Rect r = song.Find(id)->BoundsInWorld();
            EXPECT_EQ(r.height, 27) << id;
            EXPECT_LE(r.y + r.height, c.given) << id;
        }
        // The velocity box is fetched with its finder, since a search by id would give the one in
        // the looper.
        const Rect velocity = Layouts::FindSongVelocity(song.get())->BoundsInWorld();
        EXPECT_LE(velocity.y + velocity.height, c.given);
    }
}
