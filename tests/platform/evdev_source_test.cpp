// The real source of device nodes: a folder watched with inotify (shown on a folder of
// plain files, which it lists and watches but will not open as devices), and a game pad
// made with uinput where the machine allows it.
#include "FakeEvdev.h"
#include "TempDir.h"

#include "platform/hid/EvdevMonitor.h"
#include "platform/hid/EvdevSource.h"
#include "platform/hid/HidThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zorvanta::platform;
using Change = IEvdevSource::Change;

namespace {

// Tries the folder source and the monitor on the real file system and kernel. The first tests
// change files in a temporary folder and gather what the source reports through ChangesWithin,
// which polls because the news may come some time after the change. The last one sends a pad's key
// presses from uinput through the kernel, the source and the monitor to NamedPadLog, whose lines
// are compared. Its callbacks and the test run on different threads, so the lines are kept under a
// lock.
std::vector<Change> ChangesWithin(IEvdevSource& source, size_t atLeast)
{
    std::vector<Change> all;
    kvtest::WaitUntil([&] {
        source.ReadChanges(all);
        // On a timeout the changes gathered so far are returned all the same, so a missing one
        // shows up in the caller's own check.
        return all.size() >= atLeast;
    });
    return all;
}

bool Has(const std::vector<Change>& changes, Change::Kind kind, const std::string& name)
{
    return std::any_of(
        changes.begin(), changes.end(), [&](const Change& c) { return c.kind == kind && c.name == name; });
}

} // namespace

TEST(EvdevFolderSource, ListsAndWatchesOnlyEventNodesAndOpensNoPlainFile)
{
    EXPECT_TRUE(IsEventNodeName("event12"));
    for (const char* name : {"event", "mouse0", "js0", "event1a", "", "by-id"})
        EXPECT_FALSE(IsEventNodeName(name)) << name;

    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.file("event0"), "");
    auto source = MakeFolderEvdevSource(dir.path());
    ASSERT_TRUE(source->Watch());
    ASSERT_GE(source->WatchFd(), 0);
    EXPECT_EQ(source->List(), (std::vector<std::string> {"event0"}));

    kvtest::WriteFileBytes(dir.file("event1"), "");
    // inotify keeps the order of events, so news of mouse0 would be in the list before that of
    // event0's deletion, which is checked below.
    kvtest::WriteFileBytes(dir.file("mouse0"), "");
    ::chmod(dir.file("event0").c_str(), 0600);
    ::unlink(dir.file("event0").c_str());
    const auto changes = ChangesWithin(*source, 3);
    EXPECT_TRUE(Has(changes, Change::kCreated, "event1"));
    EXPECT_TRUE(Has(changes, Change::kAttributes, "event0"));
    EXPECT_TRUE(Has(changes, Change::kDeleted, "event0"));
    EXPECT_FALSE(std::any_of(changes.begin(), changes.end(), [](const Change& c) { return c.name == "mouse0"; }));

    int error = 0;
    EXPECT_FALSE(source->Open("event1", error));
    // The plain file can be opened, but device requests on it fail with ENOTTY, and that is the
    // error handed back.
    EXPECT_EQ(error, ENOTTY);
    EXPECT_FALSE(source->Open("../event1", error));
    // EINVAL and not ENOENT: the name is refused for its form, before a file is looked for.
    EXPECT_EQ(error, EINVAL);
}

TEST(EvdevFolderSource, AFolderThatDoesNotExistYetIsWatchedFromItsParent)
{
    kvtest::TempDir dir;
    const std::string folder = dir.file("input");
    auto source = MakeFolderEvdevSource(folder);
    // Must succeed while the folder is still missing; the source then notices the folder being
    // made.
    ASSERT_TRUE(source->Watch());
    EXPECT_TRUE(source->List().empty());
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    kvtest::WriteFileBytes(folder + "/event4", "");
    // Made before or after the folder's own watch: either way it is reported created.
    EXPECT_TRUE(Has(ChangesWithin(*source, 1), Change::kCreated, "event4"));
}

namespace {

// A game pad made with uinput, removed at destruction.
class UinputPad {
public:
    explicit UinputPad(const char* name)
    {
        mFd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (mFd < 0)
            return;
        // uinput wants each event type, key and axis declared before UI_DEV_CREATE. The && chain
        // stops at the first refusal, and ok then skips the later steps.
        bool ok = ::ioctl(mFd, UI_SET_EVBIT, EV_KEY) == 0 && ::ioctl(mFd, UI_SET_KEYBIT, BTN_SOUTH) == 0
            && ::ioctl(mFd, UI_SET_KEYBIT, BTN_EAST) == 0 && ::ioctl(mFd, UI_SET_EVBIT, EV_ABS) == 0
            && ::ioctl(mFd, UI_SET_ABSBIT, ABS_X) == 0;
        uinput_abs_setup abs {};
        abs.code = ABS_X;
        abs.absinfo.minimum = 0;
        abs.absinfo.maximum = 255;
        ok = ok && ::ioctl(mFd, UI_ABS_SETUP, &abs) == 0;
        uinput_setup setup {};
        setup.id.bustype = BUS_USB;
        setup.id.vendor = 0x1209;
        setup.id.product = 0x0001;
        // Copies at most one byte less than the field holds; as setup starts zeroed, a long name
        // still ends in a zero.
        std::strncpy(setup.name, name, UINPUT_MAX_NAME_SIZE - 1);
        ok = ok && ::ioctl(mFd, UI_DEV_SETUP, &setup) == 0 && ::ioctl(mFd, UI_DEV_CREATE) == 0;
        if (!ok) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~UinputPad() { Destroy(); }
    bool ok() const { return mFd >= 0; }
    void Press(uint16_t code, bool down)
    {
        input_event events[2] = {};
        events[0].type = EV_KEY;
        events[0].code = code;
        events[0].value = down ? 1 : 0;
        // Without this SYN_REPORT the key event would wait in the kernel as part of an unfinished
        // report.
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        [[maybe_unused]] ssize_t n = ::write(mFd, events, sizeof events);
    }
    void Destroy()
    {
        // Lets the test destroy the pad early: the destructor calls this again and finds -1.
        if (mFd >= 0) {
            ::ioctl(mFd, UI_DEV_DESTROY);
            ::close(mFd);
            mFd = -1;
        }
    }

private:
    int mFd = -1;
};

class NamedPadLog : public EvdevMonitor::Client {
public:
    explicit NamedPadLog(std::string name)
        : mName(std::move(name))
    {
    }
    // The real input folder holds the machine's own devices too, and only the test's pad may reach
    // the log.
    bool Wants(const EvdevDeviceInfo& info) override { return info.name == mName; }
    void OnArrival(uint64_t, const EvdevDeviceInfo&, const EvdevSnapshot&) override { Add("arrived"); }
    void OnReport(uint64_t, const EvdevReportReader& reader) override
    {
        Add(reader.Snapshot().keys[BTN_SOUTH] ? "south down" : "south up");
    }
    void OnTimer(uint64_t) override { }
    void OnRemoval(uint64_t) override { Add("removed"); }
    void Add(const char* line)
    {
        std::lock_guard guard(mLock);
        mLines.emplace_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(mLock);
        return mLines;
    }
    bool WaitFor(size_t n)
    {
        return kvtest::WaitUntil([&] { return Lines().size() >= n; });
    }

private:
    std::string mName;
    std::mutex mLock;
    std::vector<std::string> mLines;
};

} // namespace

TEST(EvdevUinputThreads, AGamePadMadeWithUinputIsFoundItsPressesArriveAndItsRemovalIsSeen)
{
    if (::access("/dev/uinput", W_OK) != 0)
        GTEST_SKIP() << "/dev/uinput is not writable here, so no real game pad can be made";
    const std::string name = "Kavelin test pad " + std::to_string(::getpid());
    NamedPadLog log(name);
    HidThread::Acquire();
    {
        EvdevMonitor monitor(MakeFolderEvdevSource());
        ASSERT_TRUE(monitor.Start(&log));
        // Made after Start, so its node has to be found through the watch and not the first scan.
        UinputPad pad(name.c_str());
        ASSERT_TRUE(pad.ok()) << "uinput refused to make the pad";
        // udev may take a moment to give the node its mode: the attribute change retries.
        ASSERT_TRUE(log.WaitFor(1)) << "the pad's node was not found through inotify";
        pad.Press(BTN_SOUTH, true);
        pad.Press(BTN_SOUTH, false);
        ASSERT_TRUE(log.WaitFor(3));
        // Destroyed by hand while the monitor still runs, so that the removal can be waited for;
        // the scope then ends the monitor before Release.
        pad.Destroy();
        ASSERT_TRUE(log.WaitFor(4));
        EXPECT_EQ(log.Lines(), (std::vector<std::string> {"arrived", "south down", "south up", "removed"}));
    }
    HidThread::Release();
}
