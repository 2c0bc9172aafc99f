// Following evdev devices on the HID thread: arrival from the scan and from the watch,
// reports, removal once, nodes that refuse to open until udev gives access, and timers.
// Devices come from the scripted source (socket pairs, no device node, no root).
#include "FakeEvdev.h"

#include "platform/hid/EvdevMonitor.h"
#include "platform/hid/HidThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using kvtest::Ev;
using kvtest::FakeEvdevScript;
using kvtest::FakeEvdevDescription;
using kvtest::WaitUntil;
using namespace Zorvanta::platform;

namespace {

// Runs a real EvdevMonitor over a scripted source and checks what it tells its client, line by
// line. A Rig joins the three: the script makes devices appear, send events and vanish, the
// monitor follows them on the HID thread, and the Log turns its calls into text. The tests run on
// another thread, so they wait with WaitFor when something should happen, and let the HID thread
// turn with Settle when nothing more should. The log's callbacks write under a lock for the same
// reason.
FakeEvdevDescription Pad(uint16_t vendor = 0x12BA, uint16_t product = 0x0100)
{
    FakeEvdevDescription desc;
    desc.vendor = vendor;
    desc.product = product;
    desc.name = "Pad";
    desc.keys = {BTN_SOUTH, BTN_EAST};
    // The last number is the starting value, so an arrival with no event before it logs "x=128".
    desc.axes = {{ABS_X, 0, 255, 128}};
    return desc;
}

// Writes down what the monitor tells, as text lines.
class Log : public EvdevMonitor::Client {
public:
    bool Wants(const EvdevDeviceInfo& info) override { return info.id.vendor != 0x046D; }
    void OnArrival(uint64_t serial, const EvdevDeviceInfo& info, const EvdevSnapshot& state) override
    {
        Add("arrived " + info.node + " " + info.name + " x=" + std::to_string(state.axes[ABS_X]), serial);
    }
    void OnReport(uint64_t serial, const EvdevReportReader& reader) override
    {
        // The snapshot is the whole state and not the changes alone: a report that only moves the
        // axis still prints both keys as they stand.
        const auto& s = reader.Snapshot();
        Add(std::string("report south=") + (s.keys[BTN_SOUTH] ? "1" : "0") + " east=" + (s.keys[BTN_EAST] ? "1" : "0")
                + " x=" + std::to_string(s.axes[ABS_X]),
            serial);
        // The line is added and the lock let go before Stop runs, so a test can wait for this
        // report although the monitor is stopped from within its own callback.
        if (stopInReport)
            monitor->Stop();
    }
    void OnTimer(uint64_t serial) override
    {
        std::lock_guard guard(lock);
        ++timers;
        lastSerial = serial;
    }
    void OnRemoval(uint64_t serial) override { Add("removed", serial); }

    void Add(std::string line, uint64_t serial)
    {
        std::lock_guard guard(lock);
        lines.push_back(std::move(line));
        // Written under the same lock as the line: a test that has seen the line through WaitFor
        // finds the serial there too.
        lastSerial = serial;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(lock);
        return lines;
    }
    size_t Count()
    {
        std::lock_guard guard(lock);
        return lines.size();
    }
    int Timers()
    {
        std::lock_guard guard(lock);
        return timers;
    }
    bool WaitFor(size_t n) { return WaitUntil([&] { return Count() >= n; }); }

    std::mutex lock;
    std::vector<std::string> lines;
    int timers = 0;
    uint64_t lastSerial = 0;
    bool stopInReport = false;
    EvdevMonitor* monitor = nullptr;
};

struct Rig {
    Rig()
        : script(FakeEvdevScript::Make())
    {
        HidThread::Acquire();
        monitor = std::make_unique<EvdevMonitor>(script->MakeSource());
        log.monitor = monitor.get();
    }
    ~Rig()
    {
        // The monitor has to end before the HID thread is released. Left to the member destructors
        // it would end later, since those run after this body.
        monitor.reset();
        HidThread::Release();
    }
    // A turn of the HID thread, so that what was written has been read.
    void Settle() { ASSERT_TRUE(HidThread::Call([] { })); }

    std::shared_ptr<FakeEvdevScript> script;
    Log log;
    std::unique_ptr<EvdevMonitor> monitor;
};

} // namespace

TEST(EvdevMonitorThreads, DevicesPresentAndArrivingSendReportsAndVanishingMidReportIsOneRemoval)
{
    Rig rig;
    rig.script->Appear("event3", Pad());
    // event3 was there before Start and so comes from the scan; event7 appears afterwards and
    // comes from the watch.
    ASSERT_TRUE(rig.monitor->Start(&rig.log));
    ASSERT_TRUE(rig.log.WaitFor(1));
    rig.script->Frame("event3", {{EV_KEY, BTN_SOUTH, 1}, {EV_ABS, ABS_X, 200}});
    ASSERT_TRUE(rig.log.WaitFor(2));

    FakeEvdevDescription later = Pad(0x045E, 0x028E);
    later.name = "Later";
    rig.script->Appear("event7", later);
    ASSERT_TRUE(rig.log.WaitFor(3));
    // Half a report, then the device is gone: the half is not delivered.
    rig.script->Send("event3", {{EV_KEY, BTN_EAST, 1}});
    rig.script->Vanish("event3");
    ASSERT_TRUE(rig.log.WaitFor(4));
    rig.Settle();
    EXPECT_EQ(rig.log.Lines(),
        (std::vector<std::string> {"arrived event3 Pad x=128", "report south=1 east=0 x=200", "arrived event7 Later x=128",
            "removed"}));
}

TEST(EvdevMonitorThreads, ANodeWithoutAccessIsOpenedOnceUdevChangesItsAttributes)
{
    Rig rig;
    ASSERT_TRUE(rig.monitor->Start(&rig.log));
    rig.script->Appear("event4", Pad(), /*accessible=*/false);
    rig.Settle();
    rig.Settle();
    EXPECT_EQ(rig.log.Count(), 0u);
    rig.script->Permit("event4");
    ASSERT_TRUE(rig.log.WaitFor(1));
    EXPECT_EQ(rig.log.Lines()[0], "arrived event4 Pad x=128");
    // Further attribute changes of a device already followed open nothing more.
    rig.script->Permit("event4");
    rig.Settle();
    rig.Settle();
    EXPECT_EQ(rig.script->Opens("event4"), 1);
}

TEST(EvdevMonitorThreads, UnwantedDevicesAreClosedAtOnce)
{
    Rig rig;
    rig.script->Appear("event1", Pad(0x046D, 0xC52B)); // the client's "keyboard"
    ASSERT_TRUE(rig.monitor->Start(&rig.log));
    rig.Settle();
    rig.Settle();
    // One open is needed to learn the vendor that Wants looks at. It also gives the zero readers
    // below a meaning: closed again, not never opened.
    EXPECT_EQ(rig.script->Opens("event1"), 1);
    EXPECT_EQ(rig.script->Readers("event1"), 0);
    EXPECT_EQ(rig.log.Count(), 0u);
}

TEST(EvdevMonitorThreads, AFailingDescriptorAndTheDeletedNodeGiveOneRemoval)
{
    Rig rig;
    rig.script->Appear("event5", Pad());
    ASSERT_TRUE(rig.monitor->Start(&rig.log));
    ASSERT_TRUE(rig.log.WaitFor(1));
    rig.script->CutOff("event5");
    ASSERT_TRUE(rig.log.WaitFor(2));
    // The device was already given up when its descriptor failed, so the deleted node must not
    // bring a second "removed".
    rig.script->Vanish("event5");
    rig.Settle();
    rig.Settle();
    EXPECT_EQ(rig.log.Lines(), (std::vector<std::string> {"arrived event5 Pad x=128", "removed"}));
}

TEST(EvdevMonitorThreads, AfterLostEventsTheNextReportCarriesTheStateReadFromTheNode)
{
    Rig rig;
    rig.script->Appear("event2", Pad());
    ASSERT_TRUE(rig.monitor->Start(&rig.log));
    ASSERT_TRUE(rig.log.WaitFor(1));
    rig.script->Lose("event2", {{EV_KEY, BTN_EAST, 1}, {EV_ABS, ABS_X, 9}});
    // This event names no key or axis, so east=1 and x=9 in the report can only come from the
    // state read again.
    rig.script->Send("event2", {{EV_SYN, SYN_REPORT, 0}});
    ASSERT_TRUE(rig.log.WaitFor(2));
    EXPECT_EQ(rig.log.Lines()[1], "report south=0 east=1 x=9");
}

TEST(EvdevMonitorThreads, ADeviceTimerFiresUntilItIsStoppedAndNoCallFollowsStop)
{
    Rig rig;
    rig.script->Appear("event6", Pad());
    ASSERT_TRUE(rig.monitor->Start(&rig.log));
    ASSERT_TRUE(rig.log.WaitFor(1));
    const auto link = rig.monitor->Link(rig.log.lastSerial);
    link.SetTimer(5);
    EXPECT_TRUE(WaitUntil([&] { return rig.log.Timers() >= 3; }));
    link.SetTimer(0);
    rig.Settle();
    // A tick already under way when the timer is set to 0 may still land, so the count is taken
    // after the turn above.
    const int fired = rig.log.Timers();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rig.Settle();
    EXPECT_EQ(rig.log.Timers(), fired);

    rig.log.stopInReport = true;
    rig.script->Frame("event6", {{EV_KEY, BTN_SOUTH, 1}});
    // This frame may already be waiting when Stop is called; the log still ends at two lines, the
    // arrival and the first report.
    rig.script->Frame("event6", {{EV_KEY, BTN_SOUTH, 0}});
    ASSERT_TRUE(rig.log.WaitFor(2));
    rig.script->Vanish("event6");
    rig.Settle();
    rig.Settle();
    // Stopped from inside its first report: nothing after it, not even the removal.
    EXPECT_EQ(rig.log.Count(), 2u);
    link.SetTimer(5); // a link outliving its monitor's run does nothing
    rig.Settle();
}
