// The timeline's clipboard, the pattern drag, drops of patterns and chords (foreign bytes
// included), and the song files handed to the engine.
#include "SongEditorKit.h"

#include "editor/PaneIds.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::Chord;
using kvtest::DragPayload;
using kvtest::kRock;
using kvtest::SongEditorKit;
using Ed = SongTrackEditor;
namespace Id = Layouts::PaneId;

namespace {

// Ticks in this file are written as multiples of this bar, and a position inside a bar is an
// offset on top, such as kBar + 960.
constexpr long kBar = SongEditorKit::kBar;
// Keys under which a drag payload carries a chord or a clip track. The timeline recognises both
// while hovering, but a drop is carried out for the chord only.
constexpr const char* kChordType = "com.zorvanta.durnhelm.chord";
constexpr const char* kClipType = "com.zorvanta.durnhelm.cliptrack";

// Packs a length the way the pattern item stores it, lowest byte first. The shift runs on the
// unsigned value, so a negative length keeps its two's complement bits: 1000 gives E8 03 00 00 and
// -1 gives four FF bytes.
std::string Le32(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// Reduces each fragment to its begin tick, the first element of its tuple, in the order the fake
// song lists them.
std::vector<long> Starts(const kvtest::FakeSongTrack& song)
{
    std::vector<long> out;
    for (const auto& f : song.Fragments())
        out.push_back(std::get<0>(f));
    return out;
}

} // namespace

// --- Clipboard --------------------------------------------------------------------------------

TEST(SongTrackClipboard, CopyThenPasteAtTwoTicksGivesTwoCopiesAndOneUndoRemovesOnlyTheSecond)
{
    SongEditorKit kit;
    // Content placed directly in the fakes bypasses the controller and leaves no undo step, which
    // is why CanUndo can still be false after the copy below.
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.chords.SetChord(Chord(5), 960);
    kit.e().handleCommand(Ed::kSelectAll, 0, -1, -1, nullptr);
    kit.e().handleCommand(Ed::kCopy, 0, -1, -1, nullptr);
    ASSERT_FALSE(kit.c().Clipboard().empty());
    EXPECT_FALSE(kit.c().History().CanUndo()) << "copying changes nothing";

    // The second argument of the command is the paste tick. Clipboard content moves by that tick
    // less the clipboard's begin time, so the chord copied from 960 lands at 4 * kBar + 960 on the
    // second paste.
    kit.e().handleCommand(Ed::kPaste, static_cast<int>(2 * kBar), -1, -1, nullptr);
    kit.e().handleCommand(Ed::kPaste, static_cast<int>(4 * kBar), -1, -1, nullptr);
    EXPECT_EQ(Starts(kit.song), (std::vector<long> {0, 2 * kBar, 4 * kBar}));
    ASSERT_EQ(kit.chords.All().size(), 3u);
    EXPECT_EQ(kit.chords.All()[2].first, 4 * kBar + 960);
    EXPECT_EQ(kit.c().Clipboard().Fragments().size(), 1u);
    // Pasting must leave the clipboard as it was copied. Were its begin time moved to the first
    // paste, the second one would land at the wrong tick.
    EXPECT_EQ(kit.c().Clipboard().BeginTime(), 0);

    // One paste is one undo step covering fragments and chords together, so a single undo takes
    // both lists from three entries to two.
    kit.e().handleCommand(Ed::kUndo, 0, -1, -1, nullptr);
    EXPECT_EQ(Starts(kit.song), (std::vector<long> {0, 2 * kBar}));
    EXPECT_EQ(kit.chords.All().size(), 2u);
}

TEST(SongTrackClipboard, CutTakesTheSelectionOutAndPasteBringsItBack)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.song.Place(kit.library, kRock, "Two.mid", kBar, 2 * kBar);
    // The selection holds fragment indexes, and 1 is Two.mid. Its last Place argument is a length:
    // it starts at bar 1 and is two bars long, so the paste at 5 bars ends at 7.
    kit.c().PatternSelection().insert(1);
    kit.e().handleCommand(Ed::kCut, 0, -1, -1, nullptr);
    EXPECT_EQ(Starts(kit.song), (std::vector<long> {0}));
    kit.e().handleCommand(Ed::kPaste, static_cast<int>(5 * kBar), -1, -1, nullptr);
    EXPECT_EQ(kit.song.Fragments().at(1), std::make_tuple(5 * kBar, 7 * kBar, 0));
}

// --- Drops ------------------------------------------------------------------------------------

TEST(SongTrackDrops, APatternDraggedFromTheLibraryLandsOnTheGridTickAndSwitchesToSong)
{
    SongEditorKit kit;
    kit.part.preview.LoadBars(1, kRock, "One.mid");
    kit.part.preview.SetTempFileAnswer(std::string("/tmp/kavelin-drag/One.mid"));
    // Starts from library mode so that the switch to song mode checked at the end can only come
    // from the drop.
    kit.qel.SetPar(kQelPatternMode, PatternController::kLibraryPlayMode);

    // What the library list's drag hands over.
    kit.c().DoPatternDrag();
    // The test root records the clip data of a started drag. Its files and items are copied into a
    // payload, so the drop below reads exactly the bytes the drag produced.
    ASSERT_EQ(kit.root.drags.size(), 1u);
    auto* clip = dynamic_cast<kvtest::RecordingClipData*>(kit.root.drags[0].get());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->files, (std::vector<std::string> {"/tmp/kavelin-drag/One.mid"}));
    ASSERT_EQ(clip->items.count(ZV_FMT_PATT), 1u);
    DragPayload payload;
    payload.files = clip->files;
    payload.data = clip->items;

    // The offset of 100 ticks must be snapped away: the hover mark and the inserted fragment both
    // use 2 * kBar.
    const long dropTick = 2 * kBar + 100; // the grid tick is 2 bars
    EXPECT_FALSE(kit.Drop(kDragEntered, dropTick, payload)) << "enter is refused, over still works";
    EXPECT_TRUE(kit.Drop(kDragMoved, dropTick, payload));
    EXPECT_EQ(kit.c().FlyingTickX(), kit.c().tickToX(2 * kBar));
    EXPECT_TRUE(kit.Drop(kDragDropped, dropTick, payload));
    ASSERT_EQ(kit.song.Fragments().size(), 1u);
    // The preview was loaded with one bar, so the fragment runs from 2 bars to 3.
    EXPECT_EQ(kit.song.Fragments()[0], std::make_tuple(2 * kBar, 3 * kBar, 0));
    EXPECT_EQ(kit.qel.GetPar(kQelPatternMode), PatternController::kSongPlayMode);
    // Tempo type 1 arrives through the dragged item; an item that lacks its tempo byte gives 0, as
    // the malformed-item test shows.
    EXPECT_EQ(kit.song.GetFragmentInfo(0).tempoType, 1);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the undo name is left open.
    EXPECT_EQ(kit.UndoName().rfind("Paste", 0), 0u) << kit.UndoName();
}

TEST(SongTrackDrops, AChordDroppedOnAChordChangesIt)
{
    SongEditorKit kit;
    // Set directly in the fake, so the single history entry expected at the end belongs to the
    // drop. The drop uses the same tick and must replace this chord, not add a second one.
    kit.chords.SetChord(Chord(0), kBar);
    DragPayload payload;
    payload.data[kChordType] = checkedchord::KordBytes(Chord(7, 36));
    EXPECT_TRUE(kit.Drop(kDragMoved, kBar, payload));
    EXPECT_TRUE(kit.Drop(kDragDropped, kBar, payload));
    ASSERT_EQ(kit.chords.All().size(), 1u);
    EXPECT_EQ(kit.chords.All()[0].second.root(), 7);
    EXPECT_EQ(kit.chords.All()[0].second.type(), 36);
    EXPECT_EQ(kit.UndoName(), "Change Chord");
    EXPECT_EQ(kit.c().History().size(), 1u);
}

TEST(SongTrackDrops, MalformedPatternAndChordItemsAreRefusedWithoutACrash)
{
    const std::string one = "One.mid";
    const std::string style = kRock;
    // A pattern item is the style and then the pattern name, each behind its 32-bit length. The
    // tempo byte that may follow is left off here.
    const std::string good = Le32(int32_t(style.size())) + style + Le32(int32_t(one.size())) + one;
    struct Case {
        const char* name;
        std::string pattern; // the pattern item, absent when empty
        std::string chord; // the chord item, absent when empty
    };
    // Each case breaks one check. 0x7FFFFFFF overflows a signed 32-bit sum as soon as an offset is
    // added to it, so a bounds test must not add first. Three bytes are fewer than the length
    // field itself; that string is built with an explicit size because its zero bytes would
    // otherwise end it early. The last chord has well-formed bytes and a root outside the twelve
    // notes, so it has to be refused by value, not by size.
    const Case cases[] = {
        {"negative style length", Le32(-1) + style, ""},
        {"style length past the end", Le32(0x7FFFFFFF) + style, ""},
        {"pattern length past the end", Le32(int32_t(style.size())) + style + Le32(1000) + one, ""},
        {"negative pattern length", Le32(int32_t(style.size())) + style + Le32(INT32_MIN), ""},
        {"three bytes", std::string("\x05\x00\x00", 3), ""},
        {"chord bytes of no chord", "", std::string("\x07\xFF\xFF\xFF\xFF\xFF", 6)},
        {"a chord header only", "", std::string(1, '\x02')},
        {"a regular chord with root 40", "", checkedchord::KordBytes(Kord(40, 0, -1, 1, 0, 0))},
    };
    // A fresh kit for each case keeps one case's song, chords and history from hiding what the
    // next one does.
    for (const Case& k : cases) {
        SongEditorKit kit;
        DragPayload payload;
        if (!k.pattern.empty())
            payload.data[ZV_FMT_PATT] = k.pattern;
        if (!k.chord.empty())
            payload.data[kChordType] = k.chord;
        // A hover answers from the offered types alone; the bytes are read only on the drop, which
        // is where the refusal shows.
        EXPECT_TRUE(kit.Drop(kDragMoved, kBar, payload)) << k.name << ": offered types are hovered";
        EXPECT_FALSE(kit.Drop(kDragDropped, kBar, payload)) << k.name;
        EXPECT_TRUE(kit.song.Fragments().empty()) << k.name;
        EXPECT_TRUE(kit.chords.All().empty()) << k.name;
        EXPECT_FALSE(kit.c().History().CanUndo()) << k.name;
        // -1 means no tick is marked. The hover above set one, so a refused drop has to clear it
        // as well.
        EXPECT_EQ(kit.c().FlyingTickX(), -1) << k.name;
    }

    // Without its tempo byte the item still reads, as tempo type 0.
    {
        SongEditorKit kit;
        DragPayload payload;
        payload.data[ZV_FMT_PATT] = good;
        EXPECT_TRUE(kit.Drop(kDragDropped, kBar, payload));
        ASSERT_EQ(kit.song.Fragments().size(), 1u);
        EXPECT_EQ(kit.song.GetFragmentInfo(0).tempoType, 0);
    }
    // A refused pattern item falls through to the chord item beside it.
    {
        SongEditorKit kit;
        DragPayload payload;
        // A negative style length makes the pattern item unreadable, and the drop then succeeds
        // through the chord, at the tick it was dropped on.
        payload.data[ZV_FMT_PATT] = Le32(-5);
        payload.data[kChordType] = checkedchord::KordBytes(Chord(2));
        EXPECT_TRUE(kit.Drop(kDragDropped, kBar, payload));
        EXPECT_TRUE(kit.song.Fragments().empty());
        ASSERT_EQ(kit.chords.All().size(), 1u);
        EXPECT_EQ(kit.chords.All()[0].first, kBar);
    }
    // A pattern the library does not hold is accepted and inserts nothing.
    {
        SongEditorKit kit;
        DragPayload payload;
        // The item is well formed, so the drop returns true, but the library lookup finds nothing.
        // No undo step may remain for an insertion that did not happen.
        payload.data[ZV_FMT_PATT] = WritePatternPayload(kRock, "Gone.mid", 1);
        EXPECT_TRUE(kit.Drop(kDragDropped, kBar, payload));
        EXPECT_TRUE(kit.song.Fragments().empty());
        EXPECT_FALSE(kit.c().History().CanUndo());
    }
}

TEST(SongTrackDrops, AClipTrackHoverShowsTheFlyingTickAndItsDropIsRefused)
{
    SongEditorKit kit;
    DragPayload payload;
    payload.data[kClipType] = "";
    // Ten ticks past the bar snap back to it, so the mark sits at kBar.
    EXPECT_TRUE(kit.Drop(kDragMoved, kBar + 10, payload));
    EXPECT_EQ(kit.c().FlyingTickX(), kit.c().tickToX(kBar));
    EXPECT_FALSE(kit.Drop(kDragDropped, kBar, payload));
    EXPECT_EQ(kit.c().FlyingTickX(), -1);
    EXPECT_TRUE(kit.song.Fragments().empty());
    EXPECT_TRUE(kit.chords.All().empty());

    // Plain text matches none of the types the timeline takes, so even the hover is refused,
    // unlike the malformed items above whose type was known.
    DragPayload text;
    text.text = "Am";
    EXPECT_FALSE(kit.Drop(kDragMoved, kBar, text)) << "nothing of ours";
}

// --- Song files -------------------------------------------------------------------------------

TEST(SongTrackFiles, TheSaveMenuHandsTheChosenPathToTheEngineAndExportsSetTheMarkerKnobFirst)
{
    SongEditorKit kit;
    // The file and menu answers are queued before the command, because the menu and the dialog are
    // both answered while it runs.
    kit.files.answers = {"/tmp/a.wvtrack"};
    kit.root.menuAnswers.push_back(Ed::kSaveSong);
    kit.Command(Id::kSaveSong);
    ASSERT_FALSE(kit.root.menus.empty());
    const auto& items = kit.root.menus.back().items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Text(), String("Save song file (*.wvtrack)"));
    EXPECT_EQ(items[1].Text(), String("Export song as MIDI file (*.mid)"));
    EXPECT_EQ(items[2].Text(), String("Export song as MIDI file with Markers (*.mid)"));
    ASSERT_EQ(kit.files.asked.size(), 1u);
    EXPECT_FALSE(kit.files.asked[0].open);
    EXPECT_EQ(kit.files.asked[0].title, "Guitar Track");
    EXPECT_EQ(kit.files.asked[0].extension, "wvtrack");
    EXPECT_EQ(kit.files.asked[0].defaultName, "");
    // Take returns the recorded calls with the given names and removes them, so each later check
    // sees only the calls made since.
    EXPECT_EQ(kit.qel.Take({"SaveTrack", "ExportTrackToMidi", "LoadTrack"}),
        (std::vector<std::string> {"SaveTrack /tmp/a.wvtrack"}));

    struct Case {
        int id;
        long knob;
    };
    // The order matters: the export with markers sets the knob to 1, so the plain export after it
    // has to write 0 and cannot pass by leaving the knob alone.
    for (const Case& k : {Case {Ed::kExportMidiWithMarkers, 1}, Case {Ed::kExportMidi, 0}}) {
        kit.files.answers = {"/tmp/b.mid"};
        kit.e().onSaveMenu(k.id);
        EXPECT_EQ(kit.files.asked.back().title, "MIDI File");
        EXPECT_EQ(kit.files.asked.back().extension, "mid");
        EXPECT_EQ(kit.knobs.Par(Ed::kKnobChordMarkers), k.knob) << k.id;
        EXPECT_EQ(kit.qel.Take({"SaveTrack", "ExportTrackToMidi", "LoadTrack"}),
            (std::vector<std::string> {"ExportTrackToMidi /tmp/b.mid"}));
    }

    // A cancelled dialog does nothing, the knob included.
    kit.knobs.Store(Ed::kKnobChordMarkers, 1);
    // An empty answer stands for a cancelled dialog. A plain export would set the knob to 0, so
    // the 1 stored above survives only if the cancel is noticed before the knob is written.
    for (int id : {Ed::kSaveSong, Ed::kExportMidi}) {
        kit.files.answers = {""};
        kit.e().onSaveMenu(id);
    }
    EXPECT_TRUE(kit.qel.Take({"SaveTrack", "ExportTrackToMidi", "LoadTrack"}).empty());
    EXPECT_EQ(kit.knobs.Par(Ed::kKnobChordMarkers), 1);
}

TEST(SongTrackFiles, LoadingASongClearsTheHistoryAndBothSelections)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.chords.SetChord(Chord(0), 0);
    auto* undo = dynamic_cast<Button*>(kit.Find(Id::kUndo));
    ASSERT_NE(undo, nullptr);

    kit.files.answers = {""};
    kit.e().handleCommand(Ed::kSelectAll, 0, -1, -1, nullptr);
    // The chord was placed without history, so this command on the selection supplies the undo
    // step. The cancelled load must keep it and the real load must drop it.
    kit.e().handleCommand(Ed::kEnharmonic, 0, -1, -1, nullptr);
    kit.Command(Id::kLoadSong);
    EXPECT_TRUE(kit.qel.Take({"LoadTrack"}).empty()) << "cancelled";
    EXPECT_TRUE(kit.c().History().CanUndo());

    kit.files.answers = {"/tmp/c.wvtrack"};
    kit.Command(Id::kLoadSong);
    EXPECT_TRUE(kit.files.asked.back().open);
    EXPECT_EQ(kit.files.asked.back().title, "Guitar Track");
    EXPECT_EQ(kit.files.asked.back().extension, "wvtrack");
    EXPECT_EQ(kit.qel.Take({"LoadTrack"}), (std::vector<std::string> {"LoadTrack /tmp/c.wvtrack"}));
    EXPECT_FALSE(kit.c().History().CanUndo());
    EXPECT_TRUE(kit.Fragments().empty() && kit.Chords().empty());
    // The button was found before the load and is still the same pane, so it has to follow the
    // cleared history by itself.
    EXPECT_FALSE(undo->IsEnabled());
}

TEST(SongTrackFiles, AStateLoadedFromASaveClearsTheHistory)
{
    SongEditorKit kit;
    kit.chords.SetChord(Chord(0), 0);
    // Inserting through the controller records an undo step, which SetChord on the fake does not.
    kit.c().InsertChord(960, Chord(2));
    ASSERT_TRUE(kit.c().History().CanUndo());
    kit.c().stateLoadedFromSave();
    EXPECT_FALSE(kit.c().History().CanUndo());
    EXPECT_TRUE(kit.Chords().empty());
}

TEST(SongTrackFiles, WithoutAChooserOrEngineControlTheButtonsDoNothing)
{
    SongEditorKit kit;
    // With no chooser there is no path to ask for, so neither the save entry nor the load button
    // may reach the engine.
    kit.c().SetFileChooser(nullptr);
    kit.e().onSaveMenu(Ed::kSaveSong);
    kit.Command(Id::kLoadSong);
    EXPECT_TRUE(kit.qel.Take({"SaveTrack", "LoadTrack"}).empty());
}
