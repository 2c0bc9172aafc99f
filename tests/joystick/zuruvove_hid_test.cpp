// The Joystick mode with game controllers from the device layer on the HID thread: a
// scripted PS3 guitar that arrives, plays and goes, and the echo of controller events to
// the ALSA sequencer port and back (which needs /dev/snd/seq and skips without it).
#include "PadKit.h"
#include "SeqListener.h"

#include "joystick/EchoTransport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

using namespace padkit;
using joykit::Mode;
using Zorvanta::Ref;
using Zuruvove::par::kOn;

namespace {

struct Names {
    std::mutex lock;
    std::vector<std::string> added, removed;
    void Added(Ref<Zuruvove::Controller> c)
    {
        std::lock_guard guard(lock);
        added.emplace_back(c->GetName().c_str());
    }
    void Removed(Ref<Zuruvove::Controller> c)
    {
        std::lock_guard guard(lock);
        removed.emplace_back(c->GetName().c_str());
    }
    size_t Removals()
    {
        std::lock_guard guard(lock);
        return removed.size();
    }
};

// Waits until the current controller's state passes the test (so that the events that
// led there are queued), then renders one block: what the strummer got.
template <class Test>
std::vector<Event> PlayOnce(Mode& m, Test reached)
{
    const bool ok = kvtest::WaitUntil([&] {
        Ref<Zuruvove::Controller> c = m.mode->GetController();
        if (!c || !c->TryLockState())
            return false;
        const bool done = reached(*c);
        c->UnlockState();
        return done;
    });
    EXPECT_TRUE(ok) << "the controller never reached the state";
    m.strumLog.Clear();
    m.Render(8);
    return m.StrummerEvents();
}

} // namespace

TEST(ZuruvoveHidThreads, AScriptedPs3GuitarIsFoundPlayedAndDroppedWhenItGoes)
{
    ManualClock clock;
    ScriptedDevices devices;
    Mode m;
    Names names;
    auto added = Zorvanta::MemberDelegate(&names, &Names::Added);
    auto removed = Zorvanta::MemberDelegate(&names, &Names::Removed);
    m.mode->controllerManager().AddControllerAddedListener(added.get());
    m.mode->controllerManager().AddControllerRemovedListener(removed.get());
    m.mode->Init(false, nullptr);

    devices->Appear("event3", Ps3Guitar());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return m.mode->GetController() != nullptr; }));
    {
        std::lock_guard guard(names.lock);
        EXPECT_EQ(names.added, (std::vector<std::string> {"Guitar Hero3 for PlayStation (R) 3 (Guitar)"}));
    }
    m.SetPar(kOn, 1);

    // The first report carries every control; those at rest are not played again.
    devices->Frame("event3", {{EV_KEY, BTN_EAST, 1}});
    EXPECT_EQ(PlayOnce(m, [](auto& c) { return c.button(0); }), (std::vector<Event> {Btn(0, true), Ev(Event::kTilt, 61)}));
    devices->Frame("event3", {{EV_ABS, ABS_HAT0X, 1}});
    devices->Frame("event3", {{EV_ABS, ABS_HAT0X, -1}});
    EXPECT_EQ(PlayOnce(m, [](auto& c) { return c.direction() == 2; }),
        (std::vector<Event> {Ev(Event::kDirection, 1), Ev(Event::kDirection, 0), Ev(Event::kDirection, 2)}));
    devices->Frame("event3", {{EV_ABS, ABS_Z, 255}});
    devices->Frame("event3", {{EV_ABS, ABS_RZ, 100}});
    EXPECT_EQ(PlayOnce(m, [](auto& c) { return c.touch() == 2; }),
        (std::vector<Event> {Ev(Event::kWhammy, 127), Ev(Event::kTouch, 2)}));

    // A tilt alone goes out with a report at least 50 ms after the last one.
    ManualClock::now += 10;
    devices->Frame("event3", {{EV_ABS, ABS_RY, 625}});
    ManualClock::now += 50;
    devices->Frame("event3", {{EV_ABS, ABS_X, 1}});
    EXPECT_EQ(PlayOnce(m, [](auto& c) { return c.tilt() == 1; }), (std::vector<Event> {Ev(Event::kTilt, 1)}));
    // Tilted and then held still, the guitar sends no report: the device's timer reads it.
    ManualClock::now += 10;
    devices->Frame("event3", {{EV_ABS, ABS_RY, 388}});
    ManualClock::now += 50;
    EXPECT_EQ(PlayOnce(m, [](auto& c) { return c.tilt() == 127; }), (std::vector<Event> {Ev(Event::kTilt, 127)}));

    // Unplugged in the middle of a report: removed once, and the mode lets go of it.
    Ref<Zuruvove::Controller> guitar = m.mode->GetController();
    devices->Send("event3", {{EV_KEY, BTN_C, 1}});
    devices->Vanish("event3");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !m.mode->GetController(); }));
    EXPECT_EQ(names.Removals(), 1u);
    EXPECT_EQ(m.mode->controllerManager().GetCount(), 0);
    // Its held controls came to rest, and the half report was not played.
    m.strumLog.Clear();
    m.Render(8);
    EXPECT_EQ(m.StrummerEvents(), (std::vector<Event> {Btn(0, false), Ev(Event::kDirection, 0), Ev(Event::kWhammy, 0),
                                      Ev(Event::kTilt, 64), Ev(Event::kTouch, 5)}));
    m.SetPar(kOn, 0);
    m.mode->controllerManager().RemoveControllerAddedListener(added.get());
    m.mode->controllerManager().RemoveControllerRemovedListener(removed.get());
}

TEST(ZuruvoveEcho, PortsOutsideZeroToSevenAndMissingListsAreRefusedWithNothingSent)
{
    joykit::RecordingTransport port;
    joykit::TransportScope installed(&port);
    int handle = -1;
    ASSERT_EQ(Zorvanta::_openMidiDevice(handle), 0);
    unsigned char buffer[64];
    Zorvanta::platform::MidiPacketListBuilder list(buffer, sizeof buffer);
    const uint8_t on[3] = {0x90, 127, 64};
    const uint8_t off[3] = {0x80, 127, 64};
    list.Add(1, on, 3);
    list.Add(2, off, 3);
    EXPECT_EQ(Zorvanta::_midiOutMessage(handle, 8, list.list()), 22);
    EXPECT_EQ(Zorvanta::_midiOutMessage(handle, -1, list.list()), 22);
    EXPECT_EQ(Zorvanta::_midiOutMessage(handle, 0, nullptr), 22);
    EXPECT_EQ(Zorvanta::midiOutMessage(handle, 8, 0x407F90), 22);
    EXPECT_TRUE(port.messages.empty());
    EXPECT_EQ(Zorvanta::_midiOutMessage(handle, 0, list.list()), 0);
    EXPECT_EQ(Zorvanta::midiOutMessage(handle, 0, 0x407F90), 0);
    ASSERT_EQ(port.messages.size(), 3u);
    EXPECT_EQ(port.messages[1].status, 0x80);
    EXPECT_EQ(port.messages[2].status, 0x90);
    EXPECT_EQ(port.messages[2].d1, 127);
    EXPECT_EQ(port.messages[2].d2, 64);
    EXPECT_TRUE(Zorvanta::_closeMidiDevice(handle));
}

TEST(ZuruvoveEcho, WithoutTheSequencerOpeningFailsWithItsErrorNumberAndTheHandleStaysClosed)
{
    if (kvtest::HaveSequencer())
        GTEST_SKIP() << "this machine has an ALSA sequencer, so opening succeeds";
    joykit::TransportScope installed(Zorvanta::SequencerEchoTransport());
    int handle = 5;
    EXPECT_EQ(Zorvanta::_openMidiDevice(handle), ENOENT);
    EXPECT_EQ(handle, -1);
    Mode m;
    m.mode->Init(true, nullptr);
    m.SetPar(kOn, 1);
    EXPECT_TRUE(m.mode->IsTarnelAbsent());
    EXPECT_FALSE(m.mode->holdsDriver());
    m.SetPar(kOn, 0);
}

TEST(ZuruvoveEchoThreads, TheSequencerPortEchoesControllerEventsThatPlayBackAsTheSameEvents)
{
    if (!kvtest::HaveSequencer())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";
    joykit::TransportScope installed(Zorvanta::SequencerEchoTransport());
    Mode echo, replay;
    echo.mode->Init(true, nullptr);
    echo.SetPar(kOn, 1);
    ASSERT_TRUE(echo.mode->holdsDriver());
    kvtest::SeqListener listener;
    int client = -1, port = -1;
    ASSERT_TRUE(listener.ok());
    ASSERT_TRUE(listener.Find("Kavelin", "Kavelin Joystick", client, port));
    ASSERT_TRUE(listener.Subscribe(client, port));

    const std::vector<Event> script {Btn(0, true), Ev(Event::kDirection, 3), Ev(Event::kWhammy, 40), Ev(Event::kTouch, 2),
        Ev(Event::kTouch, 5), Ev(Event::kDirection, 0), Ev(Event::kWhammy, 0), Btn(0, false)};
    for (const Event& e : script)
        echo.mode->onControllerEvent(e);
    // Each event above is one 3-byte message.
    const auto bytes = listener.Read(3 * script.size());
    ASSERT_EQ(bytes.size(), 3 * script.size());
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        replay.Midi(bytes[i], bytes[i + 1], bytes[i + 2]);
    replay.Render(8);
    EXPECT_EQ(replay.StrummerEvents(), script);
    echo.SetPar(kOn, 0);
}
