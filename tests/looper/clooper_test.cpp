/*
 * Checks the pattern player CLooper as its host uses it: by named facets, by slices of playback
 * and input, by listeners and observers, and by its exported track and saved state. Rig loads a
 * pattern through a Standard MIDI File, connects the player to a context of 960 ticks per quarter
 * note and collects the events of a slice. The patterns mostly use 480 ticks, so positions are
 * converted between the two scales by a factor of two. The state tests build blocks by hand with
 * BlockWriter, because older versions and damaged data cannot come from the player itself. The
 * last test plays and edits from two threads at once.
 */
#include "LooperKit.h"
#include "TempDir.h"

#include "base/StreamBuffer.h"
#include "looper/CLooper.h"
#include "looper/PatternTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace Zorvanta;
using lkit::Note;

namespace {

// A connected, enabled player in the front object's context with a pattern loaded from
// a Standard MIDI File, velocities left alone.
struct Rig {
    // With no folder given, the player uses the Rig's own temporary directory, which outlives it
    // because it is declared first.
    explicit Rig(const CMidiTrack& pattern = lkit::Quarters(480, 1), const char* folder = nullptr)
    {
        player.InitWithPath(folder ? folder : dir.path().c_str());
        // A new player adds -10 to velocities and has random velocity on, so both are neutralized
        // to make the played values predictable.
        player.setRandomVelo(false);
        player.setVeloPlus(0);
        const std::string smf = lkit::Smf(pattern);
        StreamBuffer buffer(smf.data(), smf.size());
        MemoryStream in(buffer);
        EXPECT_TRUE(player.LoadTrack(in, "Strum 1"));
        player.Initialize(&front);
        player.Enable();
        // Added last, so the notifications of loading and enabling are not in the record a test
        // starts with.
        player.AddLooperListener(&listener);
    }
    // Terminate runs here while the listener and the context still exist; the listener, declared
    // last, is destroyed before the player.
    ~Rig() { player.Terminate(); }

    std::vector<MidiEvent> play(long from, long to)
    {
        lkit::VectorQueue q;
        player.process(from, to, q);
        return q.events;
    }

    kvtest::TempDir dir;
    lkit::FrontContext front;
    CLooper player;
    lkit::RecordingListener listener;
};

} // namespace

TEST(PatternPlayerFacets, NamesGiveDistinctFacetsOfOnePlayerAndOthersNothing)
{
    CLooper player;
    void* self = player.get_interface("CLooper");
    // The pointer comes back as void, so it must already be adjusted to the base that was named;
    // the cast here cannot correct it. Different bases can lie at different addresses in one
    // object, as the comparison of looper and abstract shows.
    auto* looper = static_cast<ILooper*>(player.get_interface("Zorvanta::ILooper"));
    auto* init = static_cast<ILooperInit*>(player.get_interface("Zorvanta::ILooperInit"));
    auto* abstract = static_cast<AbstractLooper*>(player.get_interface("AbstractLooper"));
    EXPECT_EQ(self, static_cast<void*>(&player));
    EXPECT_EQ(looper, static_cast<ILooper*>(&player));
    EXPECT_EQ(init, static_cast<ILooperInit*>(&player));
    EXPECT_EQ(abstract, static_cast<AbstractLooper*>(&player));
    EXPECT_NE(static_cast<void*>(looper), static_cast<void*>(abstract));
    EXPECT_NE(player.get_interface("BasicPatternPlayer"), nullptr);
    // Names are compared exactly: a change of case, an extra character or an empty name gives
    // null.
    for (const char* name : {"clooper", "PreviewLooper", "Zorvanta::ILooper2", ""})
        EXPECT_EQ(player.get_interface(name), nullptr) << name;
}

TEST(PatternPlayer, TempoTypesOutsideTheirRangeBecomeNormal)
{
    CLooper player;
    for (auto [given, stored] : {std::pair{0, 0}, {2, 2}, {7, 1}, {-1, 1}, {3, 1}}) {
        player.TempoType(given);
        EXPECT_EQ(player.TempoType(), stored) << given;
    }
}

TEST(PatternPlayer, PlaysItsPatternInTheContextsTicksAndReportsTheLoopPosition)
{
    Rig rig;
    auto events = rig.play(0, 3839);
    ASSERT_EQ(events.size(), 4u);
    // The second quarter is at 480 in the pattern and at 960 in the context. Its duration of 240
    // doubles to 480 in the same way.
    EXPECT_EQ(events[1].time, 960);
    EXPECT_EQ(events[1].duration, 480);
    EXPECT_EQ(rig.listener.lastTick.load(), 0) << "3840 context ticks are one whole bar of 480-tick quarters";
    EXPECT_EQ(rig.play(3840, 3840 + 959).size(), 1u);
    // Both positions are in pattern ticks: 4800 context ticks are 2400, and 2400 - 1920 = 480
    // within the one-bar loop.
    EXPECT_EQ(rig.player.getCurrentTick(), 2400);
    EXPECT_EQ(rig.player.getCurrentLoopTick(), 480);
    EXPECT_EQ(rig.player.GetLastTick(nullptr), 1920);
    EXPECT_EQ(rig.player.GetMeasures(nullptr), 1);
    EXPECT_EQ(rig.player.PatternName(), String("Strum 1"));
    rig.player.TempoType(0);
    // Tempo type 0 stretches the pattern to twice its length, from 1920 to 3840 ticks.
    EXPECT_EQ(rig.player.GetLastTick(nullptr), 3840);
}

TEST(PatternPlayer, ThruKeepsThePlaceSilentlyAndADisabledPlayerDoesNothing)
{
    Rig rig;
    rig.player.setThru(true);
    EXPECT_TRUE(rig.play(0, 1919).empty());
    EXPECT_EQ(rig.listener.seen().back(), "stateChanged");
    rig.player.setThru(false);
    auto events = rig.play(1920, 3839);
    // The first two beats passed in silence, so the next slice brings beats three and four. A
    // player that had paused would start again from the first beat.
    ASSERT_EQ(events.size(), 2u) << "the pattern went on while thru";
    EXPECT_EQ(events[0].time, 1920);

    rig.listener.forget();
    rig.player.Disable();
    rig.player.Disable();
    EXPECT_TRUE(rig.play(3840, 7679).empty());
    rig.player.Enable();
    rig.player.Enable();
    EXPECT_EQ(rig.listener.seen(), (std::vector<std::string>{"update", "update"})) << "one per real change";

    rig.player.SilentPlay(true);
    EXPECT_TRUE(rig.play(7680, 11519).empty());
    // Silent play sends nothing but still moves on: the slice ends at 11520 context ticks, which
    // are 5760 pattern ticks.
    EXPECT_EQ(rig.player.getCurrentTick(), 5760);
}

TEST(PatternPlayerInput, ConsumesTheWheelControllerAndProgramChangesWhileActive)
{
    struct Case {
        // The expected offsets fit one step per three below 100 and one per two above, cut toward
        // zero: 50 gives -50 / 3 = -16, and 127 gives 27 / 2 = 13. Value 0 is an exception and
        // gives no offset, where the rule would give -33.
        int value, offset;
    } controller[] = {{127, 13}, {0, 0}, {100, 0}, {1, -33}, {99, 0}, {50, -16}, {101, 0}, {102, 1}};
    for (const Case& c : controller) {
        Rig rig;
        lkit::VectorQueue in;
        // Status 0xBF is a control change on channel 16; the same controller on channel 1 is left
        // in the queue further down.
        in.Insert(5, 0xBF, 127, c.value);
        rig.player.processInput(in);
        EXPECT_EQ(in.size(), 0);
        EXPECT_EQ(rig.player.loopEngine()->veloAdd(), c.offset) << c.value;
    }

    Rig rig;
    rig.player.RemoveLooperListener(&rig.listener);
    lkit::VectorQueue in;
    in.Insert(1, 0xE0, 0, 64);  // wheel, not used yet
    in.Insert(2, 0xC3, 17, 0);  // program change with no listener
    in.Insert(3, 0xB0, 127, 5); // controller 127 on another channel
    in.Insert(4, 0x90, 60, 100);
    rig.player.processInput(in);
    // Only the program change is gone: it is consumed even when nobody listens. The unused wheel,
    // the controller on channel 1 and the note pass through.
    ASSERT_EQ(in.size(), 3);
    EXPECT_EQ(in.at(0).status, 0xE0);
    EXPECT_EQ(in.at(1).status, 0xB0);

    rig.player.usePitchWheel(true);
    lkit::VectorQueue wheel;
    // The wheel is accepted on channel 6 as well. At its top it reads 16383 against a centre of
    // 8192, which becomes an offset of 63 in steps of 128.
    wheel.Insert(1, 0xE5, 127, 127);
    rig.player.processInput(wheel);
    EXPECT_EQ(wheel.size(), 0);
    EXPECT_EQ(rig.player.loopEngine()->wheelOffset(), 63);

    // The order of registration matters here: the Rig's listener is added again before the second
    // one, so it is the first.
    rig.player.AddLooperListener(&rig.listener);
    lkit::RecordingListener second;
    rig.player.AddLooperListener(&second);
    lkit::VectorQueue program;
    program.Insert(1, 0xC0, 42, 0);
    rig.player.processInput(program);
    EXPECT_EQ(rig.listener.seen().back(), "program 42");
    EXPECT_TRUE(second.seen().empty()) << "only the first listener hears it";
    // second is destroyed before the Rig, so it has to be taken off the player while it still
    // exists.
    rig.player.RemoveLooperListener(&second);

    // Thru makes the player inactive for input too, so even a program change stays in the queue.
    rig.player.setThru(true);
    lkit::VectorQueue inactive;
    inactive.Insert(1, 0xC0, 42, 0);
    rig.player.processInput(inactive);
    EXPECT_EQ(inactive.size(), 1) << "an inactive player consumes nothing";
}

TEST(PatternPlayerObservers, TheBridgeIsRegisteredWhileObserversExist)
{
    // Declared before the Rig, the observer is still there when the player is terminated at the
    // end of the test.
    struct Observer : IZVSSExDurnhelm::PatternObserver {
        void PatternChanged() override { ++calls; }
        int calls = 0;
    } observer;
    Rig rig;
    EXPECT_FALSE(rig.player.AddObserver(nullptr));
    EXPECT_TRUE(rig.player.AddObserver(&observer));
    rig.player.ChangePattern(Zorvanta::Pattern(), 0);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_TRUE(rig.player.RemoveObserver(&observer));
    rig.player.ChangePattern(Zorvanta::Pattern(), 0);
    EXPECT_EQ(observer.calls, 1);
    rig.player.AddObserver(&observer);
    rig.player.ChangePattern(Zorvanta::Pattern(), 0);
    // Registering again after the last observer has left brings one call per change, so the count
    // goes from 1 to 2; a doubled registration would make it 3.
    EXPECT_EQ(observer.calls, 2);
}

TEST(PatternPlayerTrees, PlayersOfOneFolderShareATreeThatGoesWithTheLastOfThem)
{
    kvtest::TempDir dir;
    lkit::FrontContext front;
    // The count covers the live trees of the whole process, so the checks compare with its value
    // at the start rather than with zero.
    const int before = PatternTree::LiveCount();
    {
        CLooper a, b, other;
        a.InitWithPath(dir.path().c_str());
        b.InitWithPath(dir.path().c_str());
        other.InitWithPath((dir.path() + "/elsewhere").c_str());
        // A player has no tree until Initialize; setting the path alone creates none.
        EXPECT_EQ(a.GetPatternTree(), nullptr);
        a.Initialize(&front);
        b.Initialize(&front);
        other.Initialize(&front);
        ASSERT_NE(a.GetPatternTree(), nullptr);
        EXPECT_EQ(a.GetPatternTree(), b.GetPatternTree());
        EXPECT_NE(a.GetPatternTree(), other.GetPatternTree());
        // Three players hold two trees, since a and b have the same folder. Terminating a leaves
        // the count alone because b still uses the shared one.
        EXPECT_EQ(PatternTree::LiveCount(), before + 2);
        a.Terminate();
        EXPECT_EQ(PatternTree::LiveCount(), before + 2);
        b.SetPatternsDir("/moved/since"); // the tree is still found by its players
        b.Terminate();
        EXPECT_EQ(PatternTree::LiveCount(), before + 1);
    }
    // other was not terminated explicitly; its destruction at the end of the block must give up
    // the last tree.
    EXPECT_EQ(PatternTree::LiveCount(), before);
}

TEST(PatternPlayer, ClearEmptiesBothTracksAndTheName)
{
    Rig rig;
    EXPECT_FALSE(rig.player.IsEmpty());
    rig.player.Clear();
    EXPECT_TRUE(rig.player.IsEmpty());
    EXPECT_TRUE(rig.player.getPattern().IsEmpty());
    // The slices cover two bars, so a note left over in either pass of the old loop would show.
    EXPECT_TRUE(rig.play(0, 7679).empty());
}

TEST(PatternPlayerExport, SaveTrackRepeatsTheLoopAndCutsNotesAtTheEnd)
{
    // One bar whose last note reaches the bar end, so it is tied into the next pass.
    Rig rig(lkit::Pattern(480, {Note(60, 1, 100, 100), Note(1800, 2, 100, 120)}));
    rig.player.setVeloPlus(-10);
    auto saved = [&](int bars) {
        StreamBuffer buffer;
        MemoryStream out(buffer);
        EXPECT_TRUE(rig.player.SaveTrack(out, bars));
        // SaveTrack leaves the stream behind the written data, so it is rewound before the track
        // is read back.
        out.Seek(0, 0);
        CMidiTrack t;
        EXPECT_EQ(t.Load(out, nullptr, nullptr), 0);
        return t;
    };
    CMidiTrack four = saved(4);
    ASSERT_EQ(four.mEvents.size(), 8u);
    // The pattern's two notes repeat four times, so index 6 is the first note of the fourth pass:
    // 3 * 1920 + 60.
    EXPECT_EQ(four.mEvents[6].mTime, 1920 * 3 + 60);
    EXPECT_EQ(four.mEvents[7].mTime, 1920 * 3 + 1800);
    EXPECT_EQ(four.mEvents[7].mDuration, 119u) << "ends one tick before the end of bar four";
    // The note starts at 1800 and reaches the bar end at 1920. The tie carries it 60 ticks on, to
    // the first note of the next pass, so 120 becomes 180. In the last bar nothing follows, and it
    // is cut to 119.
    EXPECT_EQ(four.mEvents[1].mDuration, 180u) << "inside the render the tie holds it to the next pass";
    EXPECT_EQ(four.mEvents[0].mVelocity, 90) << "play parameters apply";
    EXPECT_EQ(four.numberOfBars(), 4);
    EXPECT_EQ(saved(0).mEvents.size(), 2u) << "0 bars: the pattern's own length";
}

namespace {

// The byte image of a block, written field by field.
struct BlockWriter {
    // Each writer returns the object itself, so a chain of calls lists the fields in the order in
    // which they are stored.
    BlockWriter& i32(int32_t v) { out.WriteInt32(v); return *this; }
    BlockWriter& i16(int16_t v) { out.WriteInt16(v); return *this; }
    BlockWriter& i8(int8_t v) { out.WriteInt8(v); return *this; }
    BlockWriter& text(const char* s) { out.Write(String(s)); return *this; }
    // The file's bytes go in without a length before them, so a reader has to find the end of the
    // track from the data itself.
    BlockWriter& smf(const CMidiTrack& t)
    {
        const std::string s = lkit::Smf(t);
        out.Write(s.data(), s.size());
        return *this;
    }
    // The parameters are preceded by their size in bytes, four for each value. This lets a test
    // write a list shorter or longer than the usual five.
    BlockWriter& params(std::initializer_list<int32_t> values)
    {
        i32(static_cast<int32_t>(4 * values.size()));
        for (int32_t v : values)
            i32(v);
        return *this;
    }
    std::string bytes() { return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize()); }

    // The buffer must come before the stream, which is constructed on it; members are initialized
    // in the order of declaration.
    StreamBuffer buffer;
    MemoryStream out{buffer};
};

std::string Saved(CLooper& player)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    EXPECT_TRUE(player.SaveTo(out));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

bool Load(CLooper& player, const std::string& block)
{
    return player.LoadFrom(block.data(), block.size());
}

} // namespace

TEST(PatternPlayerState, ADefaultPlayerWritesItsDefaultsAndAnEmptyFilterText)
{
    CLooper player;
    player.InitWithPath("/lib/Loops");
    BlockWriter expected;
    // The order is version, folder, style, track, channel and port. A new player has channel -1
    // and port 0.
    expected.i32(7).text("/lib/Loops").text("").smf(CMidiTrack()).i32(-1).i32(0);
    // The five parameters are velocity offset, random minimum, random maximum, strength and flags.
    // After them come thru, tempo type, drag repeat and the filter text, which version 7 writes
    // even when it is empty.
    expected.params({-10, -15, 10, 100, 4}).i8(0).i8(1).i16(1).text("");
    EXPECT_EQ(Saved(player), expected.bytes());
}

TEST(PatternPlayerState, OlderVersionsSetWhatTheyHoldAndLeaveTheRest)
{
    CLooper player;
    player.setDnDRepeat(5);
    player.TempoType(2);
    player.setVeloPlus(33);
    lkit::RecordingListener listener;
    player.AddLooperListener(&listener);

    BlockWriter v3;
    // A version 3 block ends with the port, so the velocity offset 33, the repeat count 5 and
    // tempo type 2 set above must survive. Its folder is read but not adopted.
    v3.i32(3).text("/ignored").text("Rock").smf(lkit::Quarters(480, 2)).i32(4).i32(2);
    ASSERT_TRUE(Load(player, v3.bytes()));
    EXPECT_EQ(player.GetCh(), 4);
    EXPECT_EQ(player.GetPort(), 2);
    EXPECT_EQ(player.CurrentStyle(), String("Rock"));
    EXPECT_NE(player.PatternsDir(), String("/ignored"));
    EXPECT_EQ(player.GetMeasures(nullptr), 2);
    EXPECT_EQ(player.getVeloPlus().value, 33);
    EXPECT_EQ(player.dragRepeat(), 5);
    EXPECT_EQ(player.TempoType(), 2);
    EXPECT_EQ(listener.seen(), (std::vector<std::string>{"chport", "loaded", "stateLoaded"}));

    BlockWriter v1;
    v1.i32(1).text("x");
    // A version 1 block counts as a success although nothing is taken from it, so a true result
    // does not mean that the state changed.
    EXPECT_TRUE(Load(player, v1.bytes()));
    EXPECT_EQ(player.GetMeasures(nullptr), 2) << "version 1 changes nothing";

    BlockWriter v6;
    // Only two parameters are stored, 8 bytes in all. The bytes after them are thru on, a tempo
    // type of 3, which falls back to 1, and a repeat count of 0, which is raised to 1.
    v6.i32(6).text("").text("").smf(CMidiTrack()).i32(0).i32(0).params({-5, -20}).i8(1).i8(3).i16(0);
    ASSERT_TRUE(Load(player, v6.bytes()));
    EXPECT_EQ(player.getVeloPlus().value, -5);
    EXPECT_EQ(player.getRandomVeloMin().value, -20);
    EXPECT_EQ(player.getRandomVeloMax().value, 10) << "a short parameter block leaves defaults";
    EXPECT_EQ(player.getRandomVeloStrength().value, 100);
    EXPECT_TRUE(player.isRandomVelo());
    EXPECT_TRUE(player.isThru());
    EXPECT_EQ(player.TempoType(), 1) << "stored 3";
    EXPECT_EQ(player.dragRepeat(), 1) << "stored 0";

    BlockWriter big;
    // Seven values are stored where five are known. The surplus 77 and 78 must be skipped by size,
    // or the fields behind them would be read from the wrong place. Flags 0xFF are masked to 15,
    // and a repeat count of 5000 is held at 999.
    big.i32(6).text("").text("").smf(CMidiTrack()).i32(0).i32(0).params({1, 2, 3, 4, 0xFF, 77, 78}).i8(0).i8(0).i16(5000);
    ASSERT_TRUE(Load(player, big.bytes()));
    EXPECT_EQ(player.dragRepeat(), 999);
    EXPECT_EQ(player.parameters().flags(), 15u) << "only the four known flags";
    EXPECT_EQ(player.getRandomVeloStrength().value, 4);
}

TEST(PatternPlayerState, RoundTripsWithAndWithoutAFilterTextFollowedByMoreState)
{
    for (const char* filter : {"", "style=Rock;tempo>100"}) {
        Rig source(lkit::Quarters(480, 3));
        source.player.SetChPort(3, 1);
        source.player.setThru(true);
        source.player.TempoType(0);
        source.player.setDnDRepeat(12);
        source.player.setFilterSettings(filter);

        // The block inside a longer state: a marker follows it.
        StreamBuffer buffer;
        MemoryStream state(buffer);
        ASSERT_TRUE(source.player.SaveTo(state));
        // Reading the marker back shows that the load stopped exactly at the end of the block; a
        // byte too many or too few would yield another number.
        state.WriteInt32(0x454E445F);
        state.Seek(0, 0);

        CLooper direct;
        ASSERT_TRUE(direct.LoadFrom(state));
        EXPECT_EQ(state.ReadInt32(), 0x454E445F) << "'" << filter << "': the block reads to its own end";
        EXPECT_EQ(direct.GetCh(), 3);
        EXPECT_TRUE(direct.isThru());
        EXPECT_EQ(direct.TempoType(), 0);
        EXPECT_EQ(direct.dragRepeat(), 12);
        EXPECT_EQ(direct.GetMeasures(nullptr), 3);
        String text;
        // The result tells whether there is any text, so an empty filter gives false.
        EXPECT_EQ(direct.getFilterSettings(text, false), *filter != '\0');
        EXPECT_EQ(text, String(filter));

        // The front object's way: copy the block out of its state, load the copy.
        state.Seek(0, 0);
        StreamBuffer copyBuffer;
        MemoryStream copy(copyBuffer);
        ASSERT_TRUE(CLooper::CopyStateBlock(state, copy));
        // The copy has to leave the source stream just behind the block, as a direct load does, so
        // that whatever follows can still be read.
        EXPECT_EQ(state.ReadInt32(), 0x454E445F);
        copy.Seek(0, 0);
        CLooper viaCopy;
        ASSERT_TRUE(viaCopy.LoadFrom(copy));
        // Comparing the saved bytes covers the stored fields at once, including those not checked
        // one by one above.
        EXPECT_EQ(Saved(viaCopy), Saved(direct));
    }
}

TEST(PatternPlayerState, AVersionSixBlockReadsItsFilterTextOnlyWhenDataIsLeft)
{
    BlockWriter bare;
    bare.i32(6).text("").text("").smf(CMidiTrack()).i32(0).i32(0).params({0, 0, 0, 0, 0}).i8(0).i8(1).i16(1);
    CLooper player;
    ASSERT_TRUE(Load(player, bare.bytes()));
    String text = "untouched";
    EXPECT_FALSE(player.getFilterSettings(text, false));
    // The writer keeps what it has, so this adds the filter text to the same version 6 block and
    // nothing else differs between the two loads.
    bare.text("kept");
    ASSERT_TRUE(Load(player, bare.bytes()));
    EXPECT_TRUE(player.getFilterSettings(text, false));
    EXPECT_EQ(text, String("kept"));

    // A loaded text and a newly set one are held side by side: with false the query gives the
    // loaded "kept", with true the new "new". setFilterSettingsPermanent makes the new text the
    // answer for false as well.
    player.setFilterSettings("new");
    EXPECT_TRUE(player.getFilterSettings(text, false));
    EXPECT_EQ(text, String("kept")) << "the loaded text stays until made permanent";
    EXPECT_TRUE(player.getFilterSettings(text, true));
    EXPECT_EQ(text, String("new"));
    player.setFilterSettingsPermanent();
    player.getFilterSettings(text, false);
    EXPECT_EQ(text, String("new"));

    // Without a loaded text there is nothing to protect, so the newly set one is returned even
    // with false.
    CLooper fresh;
    fresh.setFilterSettings("typed");
    EXPECT_TRUE(fresh.getFilterSettings(text, false));
    EXPECT_EQ(text, String("typed"));
}

TEST(PatternPlayerState, DamagedBlocksAreRefusedAndLeaveThePlayerAsItWas)
{
    Rig rig(lkit::Quarters(480, 2));
    rig.player.SetChPort(5, 0);
    const std::string good = Saved(rig.player);
    BlockWriter hugeText;
    // The text claims a length of 0x7FFFFFF0 with no characters behind it; the other block makes
    // the same kind of claim for the size of its parameters.
    hugeText.i32(7).i32(0x7FFFFFF0);
    BlockWriter hugeParams;
    hugeParams.i32(7).text("").text("").smf(CMidiTrack()).i32(0).i32(0).i32(0x7FFFFFFF);
    // The shortened block is the strictest case: all its fields are intact but the last, so a
    // player that applied fields while reading would already have channel 5 and two bars of notes.
    for (const std::string& bad : {hugeText.bytes(), hugeParams.bytes(), good.substr(0, good.size() - 1)}) {
        CLooper target;
        // Channel 9 occurs in none of the blocks, so finding it afterwards shows that nothing was
        // applied.
        target.SetChPort(9, 9);
        EXPECT_FALSE(Load(target, bad));
        EXPECT_EQ(target.GetCh(), 9);
        EXPECT_TRUE(target.IsEmpty());
    }
}

TEST(PatternPlayerThreads, TheAudioThreadNeverWaitsWhileTheEditorLoadsPatterns)
{
    Rig rig;
    std::atomic<bool> stop{false};
    std::atomic<long> slices{0}, notes{0};
    std::thread audio([&] {
        lkit::VectorQueue q(4096);
        long from = 0;
        while (!stop.load()) {
            q.clear();
            lkit::VectorQueue in;
            // The player also handles input in each slice while it is being edited; value 120
            // stands for a velocity offset of 10.
            in.Insert(from, 0xBF, 127, 120);
            rig.player.processInput(in);
            rig.player.process(from, from + 255, q);
            notes += q.size();
            from += 256;
            ++slices;
        }
    });
    for (int i = 0; i < 300; ++i) {
        rig.player.set_track(lkit::Quarters(480, 1 + i % 4));
        rig.player.TempoType(i % 3);
        // The last Clear is at i = 294, and later passes set a track again. The final pass, i =
        // 299, leaves a four-bar pattern with thru off, so there is something to hear at the end.
        if (i % 7 == 0)
            rig.player.Clear();
        rig.player.setVeloPlus(i % 20);
        rig.player.setThru(i % 5 == 0);
    }
    // The last track set stays: slices run after the editor is done must play it, however
    // many of the earlier ones found the player busy.
    const long settled = std::max(200L, slices.load() + 64);
    while (slices.load() < settled)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    // The 64 or more slices after the edits span at least 16384 ticks, many quarter notes long, so
    // the final pattern must have sounded.
    EXPECT_GT(notes.load(), 0);
}
