// Game-controller devices as the controllers see them: names and attributes, what a
// report shows of the controls, and the managers' share of the one HID thread.
#include "PadKit.h"

#include "joystick/InputDeviceManager.h"
#include "platform/hid/HidThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <cstring>

using namespace padkit;
using Zorvanta::Ref;
using Zuruvove::InputCallbackContext;
using Zuruvove::InputDeviceAttributes;
using Zuruvove::InputDeviceEvdev;

namespace {

// Builds a device from its description alone, with no manager or HID thread involved.
Ref<InputDeviceEvdev> DeviceOf(const FakeEvdevDescription& desc)
{
    return Ref<InputDeviceEvdev>(new InputDeviceEvdev(InfoOf(desc), {}, {}));
}

} // namespace

TEST(InputDevice, KnownDevicesGetTheirSuffixAndANameThatDoesNotFitIsEmpty)
{
    struct Case {
        uint16_t vendor, product;
        const char* name;
    };
    // The suffix depends on vendor and product together: 0x12BA with product 0x0200 gets none,
    // although two other products of that vendor do.
    const Case cases[] = {
        {0x12BA, 0x0100, "Pad (Guitar)"},
        {0x12BA, 0x0120, "Pad (Drums)"},
        {0x12BA, 0x0200, "Pad"},
        {0x045E, 0x028E, "Pad"},
    };
    for (const Case& c : cases) {
        FakeEvdevDescription desc;
        desc.vendor = c.vendor;
        desc.product = c.product;
        desc.name = "Pad";
        auto device = DeviceOf(desc);
        EXPECT_STREQ(device->name(), c.name);
        // Widening character by character is enough because these names are plain ASCII.
        EXPECT_EQ(device->wname(), std::wstring(c.name, c.name + std::strlen(c.name)));
    }
    FakeEvdevDescription desc;
    desc.vendor = 0x12BA;
    desc.product = 0x0100;
    desc.name = "Guitar";
    auto device = DeviceOf(desc);
    // "Guitar" has 6 characters and " (Guitar)" has 9, so the name needs 15 plus the terminator;
    // this buffer is one short.
    char buffer[15];
    // Filled so that the empty string found afterwards must have been written by the call. A name
    // that does not fit is not cut short.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(device->productName(buffer, 15), 0u) << "\"Guitar (Guitar)\" needs 16";
    EXPECT_STREQ(buffer, "");
    // A null buffer of size 0 asks for the length, which leaves out the terminator: a caller has
    // to allocate one more than the result.
    EXPECT_EQ(device->productName(static_cast<char*>(nullptr), 0), 15u);
    char room[16];
    EXPECT_EQ(device->productName(room, 16), 15u);
    EXPECT_STREQ(room, "Guitar (Guitar)");
}

TEST(InputDevice, AttributesNeedTwentyBytesAndNameTheDeviceItself)
{
    auto device = DeviceOf(Ps3Guitar());
    // Called with null, it returns the size a caller has to provide.
    EXPECT_EQ(device->getAttributes(nullptr, 0), 20u);
    unsigned char small[20];
    std::memset(small, 0xA5, sizeof small);
    // One byte too few gives 0, and the 0xA5 pattern shows that not even part of the structure was
    // filled in.
    EXPECT_EQ(device->getAttributes(reinterpret_cast<InputDeviceAttributes*>(small), 19), 0u);
    for (unsigned char b : small)
        ASSERT_EQ(b, 0xA5) << "nothing written";

    InputDeviceAttributes mine {};
    ASSERT_EQ(device->getAttributes(&mine, sizeof mine), 20u);
    EXPECT_EQ(mine.vendorId, 0x12BAu);
    EXPECT_EQ(mine.productId, 0x0100u);
    EXPECT_EQ(mine.size, 8u);
    EXPECT_TRUE(device->hasAttributes(mine));
    InputDeviceAttributes other = mine;
    // Flips one bit of the reference and leaves vendor and product equal, so the match has to
    // compare the reference too.
    other.deviceRef[0] ^= 1;
    EXPECT_FALSE(device->hasAttributes(other)) << "another device of the same model";
    other = mine;
    other.size = 7;
    EXPECT_FALSE(device->hasAttributes(other));
    // Product 0 stands for any product of the vendor; any other number has to be equal.
    EXPECT_TRUE(device->hasAttributes(0x12BA, 0));
    EXPECT_FALSE(device->hasAttributes(0x12BA, 0x0120));
}

TEST(InputDevice, OnlyDevicesWithPadButtonsAndAnAxisAreGamePads)
{
    // Each of the two rejected descriptions lacks one half of the condition: the keyboard has an
    // axis but no pad buttons, the other has pad buttons but no axis.
    FakeEvdevDescription keyboard;
    keyboard.keys = {KEY_A, KEY_B, KEY_ENTER};
    keyboard.axes = {{ABS_X, 0, 10, 0}};
    FakeEvdevDescription buttonsOnly = GenericPad();
    buttonsOnly.axes.clear();
    EXPECT_TRUE(DeviceOf(Ps3Guitar())->conformsToUsage(1, 5));
    EXPECT_TRUE(DeviceOf(GenericPad())->conformsToUsage(1, 5));
    // Page 1, usage 6 is the HID keyboard: a game pad conforms to its own usage and not to the
    // whole page.
    EXPECT_FALSE(DeviceOf(Ps3Guitar())->conformsToUsage(1, 6));
    EXPECT_FALSE(DeviceOf(keyboard)->conformsToUsage(1, 5));
    EXPECT_FALSE(DeviceOf(buttonsOnly)->conformsToUsage(1, 5));
}

namespace {

// What the input callback saw of each report.
struct Seen {
    std::vector<int> changedToPressed; // buttonChangedTo(true, 1)
    std::vector<double> scaled; // of X
    std::vector<int> scanned; // button(3) on a key that sends usage 3
    // Each report adds one entry to each of the three vectors, so the same index means the same
    // report in all of them.
    void On(InputCallbackContext* c)
    {
        changedToPressed.push_back(c->buttonChangedTo(true, 1));
        scaled.push_back(c->getUsageScaled(1, 0x30));
        scanned.push_back(c->button(3));
    }
};

} // namespace

TEST(InputDevice, AReportShowsWhatChangedSinceTheLastAndReadsScaledOverUnsignedRanges)
{
    FakeEvdevDescription desc = XpadGuitar(0x045E, 0x028E);
    desc.vendor = 0x0F0D; // no model: buttons by place and scan
    desc.scans = true;
    Pad pad(desc);
    pad.joystick->Suspend(); // the test listens itself
    Seen seen;
    auto callback = Zorvanta::MemberDelegate(&seen, &Seen::On);
    pad.device->setInputCallback(callback);
    pad.device->open();
    // This button goes from up to down, so the change to pressed is seen here and not in the next
    // two frames, where it is held and then released. X runs from -32768 to 32767 and is read from
    // 0 up: 0 becomes 32768 of 65535.
    pad.Frame({{EV_KEY, BTN_SOUTH, 1}, {EV_ABS, ABS_X, 0}});
    pad.Frame({{EV_ABS, ABS_X, -32768}}); // still pressed
    pad.Frame({{EV_KEY, BTN_SOUTH, 0}, {EV_ABS, ABS_X, 32767}});
    // BTN_START's place is 12; the scan it sends says it is usage 3.
    pad.Frame({{EV_MSC, MSC_SCAN, 0x90003}, {EV_KEY, BTN_START, 1}});
    pad.device->close();
    pad.Frame({{EV_KEY, BTN_SOUTH, 1}}); // closed: not seen
    // Four entries for five frames: the frame after close reached no callback.
    EXPECT_EQ(seen.changedToPressed, (std::vector<int> {1, 0, 0, 0}));
    ASSERT_EQ(seen.scaled.size(), 4u);
    EXPECT_NEAR(seen.scaled[0], 32768.0 / 65535.0, 1e-12);
    EXPECT_EQ(seen.scaled[1], 0.0);
    EXPECT_EQ(seen.scaled[2], 1.0);
    EXPECT_EQ(seen.scanned, (std::vector<int> {0, 0, 0, 1}));
    // The callback points at seen, which is destroyed before pad, so it is taken off the device
    // while seen still exists.
    pad.device->setInputCallback(nullptr);
}

TEST(InputDevice, AnAxisDeclaringTheWholeIntegerRangeIsReadWithoutOverflow)
{
    // Found by fuzzing: the Windows layouts move xpad's axes to start at 0, and a range
    // from the lowest integer overflowed the offset.
    FakeEvdevDescription desc = XpadGuitar(0x1430, 0x4748);
    // Moving the lowest value to 0 would take an offset of 2147483648, one more than an int32_t
    // holds. With the offset held at 2147483647, the minimum becomes -2147483648 + 2147483647 =
    // -1.
    desc.axes = {{ABS_X, INT32_MIN, INT32_MAX, INT32_MAX}};
    const auto map = Zuruvove::EvdevUsageMap::For(InfoOf(desc));
    const auto* x = map.Find(1, 0x30);
    ASSERT_TRUE(x);
    Zorvanta::platform::EvdevSnapshot state;
    state.axes[ABS_X] = INT32_MAX;
    // The offset stops at the largest integer, and so do the sums.
    EXPECT_EQ(x->minimum, -1);
    EXPECT_EQ(x->maximum, INT32_MAX);
    // INT32_MAX plus the offset would overflow, so the sum stays at INT32_MAX; the lowest reading
    // gives -1, the minimum itself. Readings therefore stay inside the declared range.
    EXPECT_EQ(map.Value(*x, state), INT32_MAX);
    state.axes[ABS_X] = INT32_MIN;
    EXPECT_EQ(map.Value(*x, state), -1);
}

TEST(InputDeviceManagerThreads, ManagersShareOneHidThreadThatTheLastOneStops)
{
    // A thread left running by an earlier test would make the start count below meaningless, so
    // the test stops here.
    ASSERT_FALSE(Zorvanta::platform::HidThread::IsRunning());
    auto script = kvtest::FakeEvdevScript::Make();
    // The counter runs on across tests, so the check is on the difference: two managers opened,
    // one start.
    const uint64_t starts = Zorvanta::platform::HidThread::Starts();
    {
        // Held by pointer so that it can be destroyed while the second manager is still open.
        auto first = std::make_unique<Zuruvove::InputDeviceManager>(script->MakeSource());
        Zuruvove::InputDeviceManager second(script->MakeSource());
        EXPECT_TRUE(first->open());
        EXPECT_TRUE(second.open());
        EXPECT_EQ(Zorvanta::platform::HidThread::Starts(), starts + 1);
        // The thread has to outlive the manager that was opened first, since the second still uses
        // it; it stops at the end of the block.
        first.reset();
        EXPECT_TRUE(Zorvanta::platform::HidThread::IsRunning());
    }
    EXPECT_FALSE(Zorvanta::platform::HidThread::IsRunning());
    // Made and destroyed before the thread got any work: the stop is not lost.
    for (int i = 0; i < 50; ++i)
        Zuruvove::InputDeviceManager idle(script->MakeSource());
    EXPECT_FALSE(Zorvanta::platform::HidThread::IsRunning());
}

namespace {

// The callbacks fill this while the test's thread waits and reads, so lines and last are guarded
// by the mutex and ticks is atomic.
struct ManagerLog {
    std::mutex lock;
    std::vector<std::string> lines;
    std::atomic<int> ticks {0};
    Ref<Zuruvove::InputDevice> last;
    // The manager takes a plain function and a context pointer, so the log comes back through
    // self.
    static void Arrived(void* self, Zuruvove::InputDevice* d)
    {
        auto* log = static_cast<ManagerLog*>(self);
        std::lock_guard guard(log->lock);
        log->lines.push_back("arrived " + std::string(d->name().c_str()));
        // The Ref keeps the device alive after the callback returns, so the test can open it
        // later.
        log->last = d;
    }
    static void Removed(void* self, Zuruvove::InputDevice* d)
    {
        auto* log = static_cast<ManagerLog*>(self);
        std::lock_guard guard(log->lock);
        log->lines.push_back("removed " + std::string(d->name().c_str()));
    }
    void Tick() { ++ticks; }
    size_t Count()
    {
        std::lock_guard guard(lock);
        return lines.size();
    }
};

} // namespace

TEST(InputDeviceManagerThreads, GamePadsArriveAndGoAndTheirTimerRunsWhileTheyAreOpen)
{
    auto script = kvtest::FakeEvdevScript::Make();
    FakeEvdevDescription keyboard;
    keyboard.name = "Keyboard";
    keyboard.keys = {KEY_A, KEY_B};
    script->Appear("event1", keyboard);
    script->Appear("event2", Ps3Guitar());
    // Declared before the manager, so the log is still there when the manager is destroyed.
    ManagerLog log;
    Zuruvove::InputDeviceManager manager(script->MakeSource());
    // Set before open, so that the keyboard already present is filtered out and only one arrival
    // is logged.
    manager.setDeviceMatching(1, 5);
    manager.setDeviceArrivalCallback(&ManagerLog::Arrived, &log);
    manager.setDeviceRemovalCallback(&ManagerLog::Removed, &log);
    ASSERT_TRUE(manager.open());
    // Arrivals come asynchronously, so the test waits for the first line instead of checking at
    // once.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return log.Count() == 1; }));
    EXPECT_EQ(manager.devices().size(), 1u);
    EXPECT_EQ(script->Readers("event1"), 0) << "not a game pad: closed again";

    Ref<Zuruvove::InputDevice> guitar;
    {
        std::lock_guard guard(log.lock);
        guitar = log.last;
    }
    auto tick = Zorvanta::MemberDelegate(&log, &ManagerLog::Tick);
    guitar->setTimerCallback(tick, 5);
    guitar->open();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return log.ticks.load() >= 2; }));
    guitar->close();
    // The empty call returns after the HID thread has run it, so a tick that was under way when
    // the device closed is finished and counted before ticks is read.
    ASSERT_TRUE(Zorvanta::platform::HidThread::Call([] { }));
    const int ticks = log.ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The same barrier again: a tick still being delivered after the sleep would be counted before
    // the comparison.
    ASSERT_TRUE(Zorvanta::platform::HidThread::Call([] { }));
    EXPECT_EQ(log.ticks.load(), ticks) << "closed: the timer stopped";

    script->Vanish("event2");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return log.Count() == 2; }));
    EXPECT_TRUE(manager.devices().empty());
    // This is the last local and so the first destroyed: the mutex is free again before the
    // manager's destructor runs.
    std::lock_guard guard(log.lock);
    EXPECT_EQ(log.lines, (std::vector<std::string> {"arrived Guitar Hero3 for PlayStation (R) 3 (Guitar)",
                             "removed Guitar Hero3 for PlayStation (R) 3 (Guitar)"}));
    log.last = nullptr;
}
