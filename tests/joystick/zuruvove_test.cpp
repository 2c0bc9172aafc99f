// The front object: host MIDI in, the queue and its filter, rendering in slices, the
// reactions to parameters, the port connection and the echo, and the state blocks.
#include "JoyKit.h"

#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

using namespace joykit;
using Zuruvove::par::kOn;
using Zuruvove::par::kPlayMode;

namespace {

// One raw MIDI message; the low four bits of the status are the channel.
struct Msg {
    int status, d1, d2;
};

} // namespace

// A note carries two things: its key picks the control and its velocity is the tilt. Key 121 with
// velocity 100 gives tilt 100, then direction 4. Velocity 64 is the level tilt, which the filter
// drops as no change, so the start button comes alone. The orange fret stands before its own tilt
// because fret buttons go first in a slice, while the back button, which is no fret, stays behind
// its tilt.
TEST(ZuruvoveMidiIn, ControllerNotesControllersAndBendBecomeTheEventsTheyStandFor)
{
    struct Case {
        const char* what;
        std::vector<Msg> in;
        // What Midi() must return for each message, in the same order. It is indexed along with
        // the messages, so both lists need the same length.
        std::vector<bool> used;
        std::vector<Event> out;
    };
    // In the bend case the data bytes 64 and 74 form 74 * 128 + 64 = 9536, which is 1344 above the
    // centre 8192, and 1344 / 64 = 21. The next bend would be 2 and comes out as 0; the last one
    // adds no event, since the whammy is at rest already.
    const std::vector<Case> cases = {
        {"down on key 121 then off", {{0x90, 121, 100}, {0x80, 121, 0}}, {true, true},
            {Ev(Event::kTilt, 100), Ev(Event::kDirection, 4), Ev(Event::kDirection, 0)}},
        {"orange fret with velocity 90", {{0x90, 123, 90}}, {true}, {Btn(4, true), Ev(Event::kTilt, 90)}},
        {"a release of another touch key than the last", {{0x90, 114, 80}, {0x80, 113, 0}, {0x90, 114, 0}},
            {true, false, true}, {Ev(Event::kTilt, 80), Ev(Event::kTouch, 2), Ev(Event::kTouch, 5)}},
        {"start and back; velocity 0 releases", {{0x91, 119, 64}, {0x90, 120, 70}, {0x90, 120, 0}},
            {true, true, true}, {Btn(6, true), Ev(Event::kTilt, 70), Btn(5, true), Btn(5, false)}},
        {"bend: whammy, small values floored to rest", {{0xE0, 64, 74}, {0xE0, 0, 65}, {0xE0, 0, 0}},
            {true, true, true}, {Ev(Event::kWhammy, 21), Ev(Event::kWhammy, 0)}},
        {"controller 93 is tilt; others unused", {{0xB0, 93, 50}, {0xB0, 7, 100}}, {true, false},
            {Ev(Event::kTilt, 50)}},
        {"low keys, and keys the mode does not play", {{0x90, 22, 100}, {0x90, 60, 100}}, {false, false}, {}},
        {"program change and pressure are used, nothing queued", {{0xC0, 5, 0}, {0xD0, 40, 0}, {0xA0, 60, 3}},
            {true, true, true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance for each case, because the filter remembers the last state of the
        // controls and would swallow events that an earlier case had already sent.
        Mode m;
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(m.Midi(c.in[i].status, c.in[i].d1, c.in[i].d2), c.used[i]) << "message " << i;
        m.Render(64);
        EXPECT_EQ(m.StrummerEvents(), c.out);
    }
}

TEST(ZuruvoveMidiIn, ControllersSetTheSoloTonalityAndStrokeKeysTheTransposition)
{
    Mode m;
    EXPECT_TRUE(m.Midi(0xB0, 91, 127));
    EXPECT_TRUE(m.Midi(0xB0, 92, 35));
    EXPECT_EQ(m.mode->parameters().GetPar(81), 0);
    EXPECT_EQ(m.mode->parameters().GetPar(82), 1);

    // The transposition is the distance from key 60, folded so that it stays near zero: 66 gives
    // 6, but 67 gives 7 - 12 = -5.
    m.synth.strokeKeys = {60, 66, 67};
    m.SetPar(kOn, 1);
    for (auto [key, transposition] : {std::pair {60, 0}, {66, 6}, {67, -5}}) {
        EXPECT_TRUE(m.Midi(0x90, key, 100));
        EXPECT_EQ(m.mode->parameters().GetPar(48), transposition) << key;
    }
    EXPECT_TRUE(m.Midi(0x90, 61, 100)) << "no stroke key: used, nothing changes";
    EXPECT_EQ(m.mode->parameters().GetPar(48), -5);
    // In play mode 3 a stroke key no longer transposes, and the message is reported as unused.
    m.SetPar(kPlayMode, 3);
    EXPECT_FALSE(m.Midi(0x90, 60, 100));
}

// The last argument of Midi() is the sample offset within the block. Rendering cuts the block
// where a later offset comes up in the queue: events at 0 are handed over first, 100 samples are
// rendered, then the events at 100 are handed over and the remaining 156 samples follow.
TEST(ZuruvoveRender, HandsEventsOverInSlicesAtTheirOffsetsFretButtonsFirst)
{
    Mode m;
    m.Midi(0xB0, 93, 10, 0);
    m.Midi(0xB0, 93, 20, 100);
    m.Midi(0x90, 126, 30, 100); // tilt 30, then the red fret
    // The queue is not sorted by time. Offset 50 arrives behind events at 100, so it cannot go
    // back and is handed over at 100 with them.
    m.Midi(0xB0, 93, 40, 50); // earlier than the slice it joins
    m.Render(256);
    EXPECT_EQ(m.strumLog.slices, (std::vector<int> {100, 156}));
    EXPECT_EQ(m.soloLog.slices, (std::vector<int> {100, 156}));
    ASSERT_EQ(m.strumLog.events.size(), 5u);
    EXPECT_EQ(m.strumLog.events[0].event, Ev(Event::kTilt, 10));
    EXPECT_EQ(m.strumLog.events[0].at, 0);
    // The red fret moves to the front of its slice, though tilts 20 and 30 were queued before it.
    // The tilts keep their order among themselves.
    const std::vector<Event> second = {Btn(1, true), Ev(Event::kTilt, 20), Ev(Event::kTilt, 30), Ev(Event::kTilt, 40)};
    for (size_t i = 0; i < second.size(); ++i) {
        EXPECT_EQ(m.strumLog.events[i + 1].event, second[i]);
        EXPECT_EQ(m.strumLog.events[i + 1].at, 100);
    }
    m.Render(128);
    EXPECT_EQ(m.strumLog.slices.back(), 128) << "an empty block is still rendered whole";
}

TEST(ZuruvoveRender, BothPerformersHearANewSampleRateAtTheNextBlock)
{
    Mode m;
    // Even a block of no samples passes the sample rate on to the performers.
    m.Render(0);
    EXPECT_EQ(m.soloist->sampleRate(), 44100);
    m.mode->SetSampleRate(96000);
    EXPECT_EQ(m.strummer->sampleRate(), 44100) << "not before the audio thread's next block";
    m.Render(64);
    EXPECT_EQ(m.strummer->sampleRate(), 96000);
    EXPECT_EQ(m.soloist->sampleRate(), 96000);
    m.mode->SetSampleRate(-1);
    m.Render(64);
    EXPECT_EQ(m.soloist->sampleRate(), 0) << "no rate is 0, never negative";
}

// The filter may remember an event only once the queue has accepted it. If it also remembered a
// dropped release, the repeated release would be filtered out and the performer would hold the
// fret for good.
TEST(ZuruvoveQueue, FiltersRepeatsButADroppedEventIsNotTakenAsTheControlsState)
{
    Mode m;
    m.Midi(0x90, 127, 64); // green, at the level tilt
    m.Midi(0x90, 127, 64);
    m.Render(16);
    EXPECT_EQ(m.StrummerEvents(), (std::vector<Event> {Btn(0, true)}));

    // Fill the queue, then release green: the release is dropped.
    m.strumLog.Clear();
    // The values alternate between 10 and 11 so that no event is a repeat. Each one therefore
    // takes a place, and the queue is exactly full when the release arrives.
    for (int i = 0; i < Zuruvove::config::kEventQueueSize; ++i)
        m.Midi(0xB0, 93, 10 + i % 2);
    m.Midi(0x80, 127, 0);
    m.Render(16);
    EXPECT_EQ(m.strumLog.events.size(), static_cast<size_t>(Zuruvove::config::kEventQueueSize));
    // The release comes again and is not filtered as a repeat of the dropped one.
    m.strumLog.Clear();
    m.Midi(0x80, 127, 0);
    m.Render(16);
    EXPECT_EQ(m.StrummerEvents(), (std::vector<Event> {Btn(0, false)}));
}

TEST(ZuruvoveQueue, ResetBringsEveryControlToRestInTheNextBlock)
{
    Mode m;
    auto pad = Zorvanta::Ref<FakeController>(new FakeController);
    m.mode->SetController(pad);
    // One fret is held through MIDI and another through the controller, to show that the reset
    // releases both.
    m.Midi(0x90, 125, 90); // tilt 90, yellow
    m.Midi(0x90, 122, 90); // up
    m.Render(16);
    pad->Press(3);
    m.Render(16);
    m.strumLog.Clear();
    // Controller 123 is MIDI's All Notes Off. Only controls away from rest get an event, so whammy
    // and touch, which were not moved, do not appear in the list.
    EXPECT_TRUE(m.Midi(0xB0, 123, 0));
    m.Render(16);
    EXPECT_EQ(m.StrummerEvents(),
        (std::vector<Event> {Btn(2, false), Btn(3, false), Ev(Event::kDirection, 0), Ev(Event::kTilt, 64)}));
    EXPECT_EQ(m.strumLog.allNotesOff, 1);
    EXPECT_FALSE(pad->button(3)) << "the controller is brought to rest too";
    m.mode->SetController(nullptr);
}

// The engine is told a joystick mode and gets parameter 321 along with it: 2 and 0 after switching
// on, 1 and 1 in play mode 5, 3 and 1 in play mode 1 once parameter 6 is 3, and 0 and 0 after
// switching off.
TEST(ZuruvoveParameters, SwitchingOnAndChangingModesTellsTheEngineAndPicksThePerformer)
{
    Mode m;
    m.synth.stdChord = Kord(2, 0, -1, 1, 0, 0);
    m.SetPar(kOn, 1);
    EXPECT_TRUE(m.mode->isActive());
    EXPECT_EQ(m.synth.joystickModes, (std::vector<int> {2}));
    EXPECT_EQ(m.synth.GetPar(321), 0);
    EXPECT_EQ(m.synth.positions, (std::vector<int> {0}));
    ASSERT_EQ(m.strumLog.chords.size(), 1u) << "the engine's chord goes to the strummer";
    EXPECT_EQ(m.strumLog.chords[0].root(), 2);

    m.SetPar(kPlayMode, 5);
    EXPECT_EQ(m.synth.joystickModes.back(), 1);
    EXPECT_EQ(m.synth.GetPar(321), 1);
    EXPECT_EQ(m.strumLog.allNotesOff, 1) << "the performer that was playing stops";
    m.Midi(0x90, 127, 100);
    m.Render(8);
    // Two events from one note: the green fret and the tilt from velocity 100.
    EXPECT_EQ(m.soloLog.events.size(), 2u) << "solo modes play the soloist";

    m.SetPar(6, 3);
    m.SetPar(kPlayMode, 1);
    EXPECT_EQ(m.synth.joystickModes.back(), 3);
    EXPECT_EQ(m.synth.GetPar(321), 1);

    m.SetPar(kOn, 0);
    EXPECT_FALSE(m.mode->isActive());
    EXPECT_EQ(m.synth.joystickModes.back(), 0);
    EXPECT_EQ(m.synth.GetPar(321), 0);
    // Both performers hear every change, on the audio thread.
    EXPECT_EQ(m.soloLog.pars.back(), (std::pair<int, int> {kOn, 0}));
    EXPECT_EQ(m.strumLog.pars.back(), (std::pair<int, int> {kOn, 0}));
}

// Chords that arrive while the mode is off are not delivered by the block that follows. Once it is
// on, a chord from the editor and a request to audition it both wait for the next block, which
// passes on one of each.
TEST(ZuruvoveParameters, AChordFromTheEngineOrTheEditorReachesThePerformerOnlyWhileOn)
{
    Mode m;
    ASSERT_EQ(m.synth.recognizeListeners.size(), 1u);
    m.synth.FireRecognised(Kord(4, 0, -1, 1, 0, 0));
    m.mode->SetChord(Kord(5, 0, -1, 1, 0, 0));
    m.Render(8);
    EXPECT_TRUE(m.strumLog.chords.empty());
    m.SetPar(kOn, 1);
    // Switching on by itself hands the engine's chord to the strummer, so the log is emptied to
    // count only what the editor sends.
    m.strumLog.chords.clear();
    m.mode->SetChord(Kord(5, 0, -1, 1, 0, 0));
    m.mode->AuditChord();
    EXPECT_TRUE(m.strumLog.chords.empty()) << "an editor's chord waits for the next block";
    m.Render(8);
    ASSERT_EQ(m.strumLog.chords.size(), 1u);
    EXPECT_EQ(m.strumLog.chords[0].root(), 5);
    EXPECT_EQ(m.strumLog.audits, 1);
}

// Parameter 47 is a signal rather than a setting: flipping it between 0 and 1 makes its value
// change each time, so listeners hear of a new tab even when the same tab is set twice.
TEST(ZuruvoveChordTab, ANewTabTogglesParameter47AndReachesTheStrummerInTheNextBlock)
{
    Mode m;
    struct Heard {
        std::vector<std::pair<int, int>> changes;
        void On(int id, int value)
        {
            if (id == 47)
                changes.emplace_back(id, value);
        }
    } heard;
    auto listener = Zorvanta::makeDelegate(&heard, &Heard::On);
    m.mode->parameters().AddParsListener(listener.get());

    Zuruvove::ChordMap tab;
    tab.setDislayName("Mine");
    tab[3] = Kord(7, 0, -1, 2, 0, 0);
    const int before = m.mode->parameters().GetPar(47);
    m.mode->SetCurrentChordMap(tab);
    m.mode->SetCurrentChordMap(tab);
    EXPECT_EQ(heard.changes, (std::vector<std::pair<int, int>> {{47, 1 - before}, {47, before}}));
    m.Render(8);
    EXPECT_EQ(m.strummer->tab[3].root(), 7);
    // The caller gets a copy of the tab and owns it, hence the unique_ptr.
    std::unique_ptr<Zuruvove::IChordMap> copy(m.mode->GetCurrentChordMap());
    EXPECT_STREQ(copy->displayName(), "Mine");
    // The listener and its target are declared after the instance and so are destroyed before it;
    // it must not be left holding a delegate to them.
    m.mode->parameters().RemoveParsListener(listener.get());
}

// Setting parameter 68 to 1 mirrors the result around 64, so a velocity v becomes 128 - v: 33
// turns into 95, 127 into 1, and 64 stays as it is.
TEST(ZuruvoveEcho, EchoVelocityFollowsTheTiltCalibration)
{
    Mode m;
    struct Case {
        int tilt, velocity, reversed;
    };
    for (const Case& c : {Case {48, 33, 95}, Case {96, 96, 32}, Case {10, 1, 127}, Case {64, 64, 64}, Case {127, 127, 1}}) {
        EXPECT_EQ(m.mode->EchoVelocity(c.tilt), c.velocity) << c.tilt;
        m.mode->parameters().SetPar(68, 1);
        EXPECT_EQ(m.mode->EchoVelocity(c.tilt), c.reversed) << c.tilt;
        m.mode->parameters().SetPar(68, 0);
    }
    // A level point not above the low point leaves everything below it at 64.
    m.mode->parameters().SetPar(67, 100);
    EXPECT_EQ(m.mode->EchoVelocity(20), 64);
}

// The connection opens with the first instance that is switched on and is counted by its holders:
// the second one opens nothing, and only when both are off does the port close.
TEST(ZuruvoveEcho, InstancesShareOneConnectionThatClosesWithTheLastHolder)
{
    RecordingTransport port;
    // Declared before the instances, so that the port outlives them: locals are destroyed in
    // reverse order.
    TransportScope installed(&port);
    Mode a, b;
    a.mode->Init(true, nullptr);
    b.mode->Init(true, nullptr);
    EXPECT_FALSE(a.mode->IsTarnelAbsent()) << "nothing tried before the first resume";
    a.SetPar(kOn, 1);
    b.SetPar(kOn, 1);
    EXPECT_EQ(port.opens, 1);
    EXPECT_TRUE(a.mode->holdsDriver());
    EXPECT_TRUE(b.mode->holdsDriver());
    a.SetPar(kOn, 0);
    EXPECT_EQ(port.closes, 0);
    b.SetPar(kOn, 0);
    EXPECT_EQ(port.closes, 1);
    EXPECT_FALSE(a.mode->IsTarnelAbsent());

    port.failOpen = true;
    a.SetPar(kOn, 1);
    EXPECT_TRUE(a.mode->IsTarnelAbsent());
    Mode forbidden;
    forbidden.mode->Init(false, nullptr);
    forbidden.SetPar(kOn, 1);
    EXPECT_FALSE(forbidden.mode->IsTarnelAbsent());
    // The failed attempt counts as the second open. The instance that was initialised with false
    // did not try at all, so it does not report the connection as absent either.
    EXPECT_EQ(port.opens, 2);
}

// While an instance holds the connection, its controller events go out to the port and are not
// queued here as well. Playing them directly too would sound them twice once the echo comes back
// as host MIDI.
TEST(ZuruvoveEcho, ControllerEventsAreQueuedUnlessThisInstanceHoldsTheConnection)
{
    RecordingTransport port;
    TransportScope installed(&port);
    port.failOpen = true;
    Mode m;
    m.mode->Init(true, nullptr);
    m.SetPar(kOn, 1);
    m.mode->onControllerEvent(Btn(2, true));
    m.Render(8);
    EXPECT_EQ(m.StrummerEvents(), (std::vector<Event> {Btn(2, true)})) << "no connection: the event is played";

    port.failOpen = false;
    // A connection is tried when the mode is switched on, so it takes an off and on to try again
    // after a failure.
    m.SetPar(kOn, 0);
    m.SetPar(kOn, 1);
    ASSERT_TRUE(m.mode->holdsDriver());
    m.strumLog.Clear();
    m.mode->onControllerEvent(Btn(2, false));
    m.Render(8);
    EXPECT_TRUE(m.strumLog.events.empty());
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].status, 0x80);
    // Fret keys count down from 127 for green, so button 2 is key 125.
    EXPECT_EQ(port.messages[0].d1, 125);
}

// What the port receives, played back into the instrument, gives the events back: for
// every event type and value, the events of an instance that receives the echo equal
// those of one that queues the controller's events directly (tilt aside: note velocities
// carry tilt of their own; tilt itself is echoed as controller 93).
TEST(ZuruvoveEcho, EchoAndHostMidiAreExactInverses)
{
    std::vector<Event> script;
    for (int b = 0; b <= 6; ++b) {
        script.push_back(Btn(b, true));
        script.push_back(Btn(b, false));
    }
    for (int d = 1; d <= 4; ++d) {
        script.push_back(Ev(Event::kDirection, d));
        // Goes straight to the next direction without passing the centre, with 4 wrapping round to
        // 1. The direction left behind must not come back as a release that cancels the new one.
        script.push_back(Ev(Event::kDirection, d % 4 + 1)); // straight to another
        script.push_back(Ev(Event::kDirection, 0));
    }
    for (int w = -128; w <= 127; ++w)
        script.push_back(Ev(Event::kWhammy, w));
    for (int t = 1; t <= 127; ++t)
        script.push_back(Ev(Event::kTilt, t));
    // Zones follow each other without a release in between, so each new zone has to take over from
    // the one before.
    for (int z = 0; z <= 4; ++z)
        script.push_back(Ev(Event::kTouch, z));
    script.push_back(Ev(Event::kTouch, 5));
    script.push_back(Ev(Event::kTouch, 2));
    script.push_back(Ev(Event::kTouch, 5));

    RecordingTransport port;
    TransportScope installed(&port);
    // Only the first of the three connects to the port. The second queues the same events directly
    // and is the reference; the third hears nothing but the recorded messages.
    Mode echo, direct, replay;
    echo.mode->Init(true, nullptr);
    echo.SetPar(kOn, 1);
    ASSERT_TRUE(echo.mode->holdsDriver());
    // Switched on before the script runs, as the last check expects each tilt value as a message
    // of its own.
    echo.mode->EnableTiltEvents(true);

    std::vector<int> tiltsEchoed;
    for (const Event& e : script) {
        const size_t before = port.messages.size();
        echo.mode->onControllerEvent(e);
        direct.mode->onControllerEvent(e);
        // One event can send more than one message, so everything recorded since it was passed in
        // is replayed.
        for (size_t i = before; i < port.messages.size(); ++i) {
            const auto& msg = port.messages[i];
            if (msg.status == 0xB0 && msg.d1 == 93)
                tiltsEchoed.push_back(msg.d2);
            // A touch note-off of a zone left earlier is not used: the next zone took over.
            const bool used = replay.Midi(msg.status, msg.d1, msg.d2);
            // Keys 112 to 116 are the touch zones 0 to 4; only their note-offs may go unused.
            EXPECT_TRUE(used || (msg.status == 0x80 && msg.d1 >= 112 && msg.d1 <= 116));
        }
        // Rendering after each event keeps the queues short. The script has 417 events, and in one
        // block frets would also overtake the other events.
        direct.Render(8);
        replay.Render(8);
    }
    auto withoutTilt = [](std::vector<Event> events) {
        std::erase_if(events, [](const Event& e) { return e.kind() == Event::kTilt; });
        return events;
    };
    const auto played = withoutTilt(direct.StrummerEvents());
    // Guards against two empty lists passing as equal.
    EXPECT_GT(played.size(), 100u);
    EXPECT_EQ(withoutTilt(replay.StrummerEvents()), played);
    std::vector<int> tilts;
    for (int t = 1; t <= 127; ++t)
        tilts.push_back(t);
    EXPECT_EQ(tiltsEchoed, tilts);
}

// The state is two blocks, each behind a tag. The first holds the parameters and the tab without
// accidentals, the second adds the accidentals and is written only when the tab has some. A reader
// that stops after the first block still gets a usable tab.
TEST(ZuruvoveState, BlocksCarryTheParametersAndTheTabWithItsAccidentalsApart)
{
    Zuruvove::ChordMap tab;
    tab.setDislayName("Sharp Ones");
    tab[1] = Kord(1, 0, -1, 1, 1, 0); // C# with an explicit sharp
    tab[2] = Kord(9, 36, -1, 2, 0, 0);

    Zorvanta::StreamBuffer buffer;
    {
        Mode a;
        a.mode->parameters().SetPar(43, 7);
        a.mode->SetCurrentChordMap(tab);
        Zorvanta::MemoryStream out(buffer);
        ASSERT_TRUE(a.mode->Save(out, Zuruvove::Zuruvove::kStateTag));
        ASSERT_TRUE(a.mode->SaveEx(out, Zuruvove::Zuruvove::kStateTag));

        Mode plain;
        Zorvanta::StreamBuffer none;
        Zorvanta::MemoryStream nothing(none);
        ASSERT_TRUE(plain.mode->SaveEx(nothing, Zuruvove::Zuruvove::kStateTag));
        EXPECT_EQ(none.GetSize(), 0u) << "no explicit accidentals: no second block";
    }
    Mode b;
    Zorvanta::MemoryStream in(buffer);
    in.Seek(0, 0);
    // Load() expects the tag to be read already, so this line also moves the stream on to the
    // block itself.
    EXPECT_EQ(in.ReadUInt32(), Zuruvove::Zuruvove::kStateTag);
    ASSERT_TRUE(b.mode->Load(in));
    EXPECT_EQ(b.mode->parameters().GetPar(43), 7);
    auto heard43 = [&] {
        for (auto& p : b.strumLog.pars)
            if (p == std::pair<int, int> {43, 7})
                return true;
        return false;
    };
    EXPECT_FALSE(heard43()) << "a state loaded on another thread plays from the next block on";
    b.Render(8);
    EXPECT_TRUE(heard43());
    std::unique_ptr<Zuruvove::IChordMap> current(b.mode->GetCurrentChordMap());
    EXPECT_EQ((*current)[1].root(), 1);
    EXPECT_EQ((*current)[1].sign(), 0) << "the parameter block's tab has no accidentals";

    // Load() must stop exactly at the end of its block, or this would not find the second tag.
    EXPECT_EQ(in.ReadUInt32(), Zuruvove::Zuruvove::kStateTag);
    ASSERT_TRUE(b.mode->LoadEx(in, Zuruvove::Zuruvove::kStateTag));
    current.reset(b.mode->GetCurrentChordMap());
    EXPECT_EQ((*current)[1].sign(), 1);
    auto* library = b.mode->parameters().getChordMapsLib();
    const int index = library->findByName("Sharp Ones");
    ASSERT_GE(index, 0);
    Zuruvove::ChordMap stored;
    ASSERT_TRUE(library->get(index, stored));
    // Loading has also put the tab into the library under its name, with its accidentals.
    EXPECT_TRUE(stored == tab);
    b.Render(8);
    EXPECT_EQ(b.strummer->tab[2].position(), 2);
}

// A saved pattern index means nothing in another library: 0 was pattern A when saved and is D
// here. The patterns are therefore matched by what they are, so D moves from 3 to 0 and A from 0
// to 2.
TEST(ZuruvoveState, AFreshInstanceWithAnotherPatternLibraryFindsTheSavedPatternsAndTab)
{
    Zorvanta::StreamBuffer buffer;
    Zuruvove::ChordMap tab;
    tab.setDislayName("Travel");
    tab[1] = Kord(2, 0, -1, 3, 0, 0);
    {
        JoyFolders folders;
        folders.Write(folders.module(), "Sequences.txt", "1-2 {A}\n2-1 {B}\n3-4 {C}\n4-3 {D}\n");
        Mode a;
        a.mode->parameters().getPatLib_WithRefresh(false);
        a.mode->parameters().SetPar(21, 3);
        a.mode->parameters().SetPar(28, 1);
        a.mode->parameters().SetPar(35, 0);
        a.mode->SetCurrentChordMap(tab);
        Zorvanta::MemoryStream out(buffer);
        ASSERT_TRUE(a.mode->Save(out, Zuruvove::Zuruvove::kStateTag));
    }
    JoyFolders folders;
    // B is left out of this library on purpose. Parameter 28 must still lead to it, which works
    // only if the saved state brings the pattern along.
    folders.Write(folders.module(), "Sequences.txt", "4-3 {D}\nb1 {Z}\n1-2 {A}\n");
    Mode b;
    Zorvanta::MemoryStream in(buffer);
    in.Seek(0, 0);
    ASSERT_EQ(in.ReadUInt32(), Zuruvove::Zuruvove::kStateTag);
    ASSERT_TRUE(b.mode->Load(in));
    auto& p = b.mode->parameters();
    auto* patterns = p.getPatLib_WithRefresh(false);
    EXPECT_STREQ(patterns->viewInfo(static_cast<size_t>(p.GetPar(21))).displayName, "D");
    EXPECT_STREQ(patterns->viewInfo(static_cast<size_t>(p.GetPar(28))).displayName, "B");
    EXPECT_STREQ(patterns->viewInfo(static_cast<size_t>(p.GetPar(35))).displayName, "A");
    EXPECT_EQ(p.GetPar(21), 0);
    EXPECT_EQ(p.GetPar(35), 2);
    std::unique_ptr<Zuruvove::IChordMap> current(b.mode->GetCurrentChordMap());
    // The tab has no accidentals, so the first block alone restores it completely.
    EXPECT_TRUE(*current == tab);
    b.Render(8);
    EXPECT_EQ(b.strummer->tab[1].position(), 3);
}
