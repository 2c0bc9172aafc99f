/*
 * Follows the input nodes that a source lists, opens those the client wants and turns their raw
 * events into reports. Core holds the state and works on the HID thread, where the source's watch,
 * the nodes and the timers all wake OnReady. Start, Stop and DeviceLink::SetTimer hand their work
 * to that thread. Each opened device gets a new serial, so a late request for one that has gone
 * finds nothing. A client call may stop the monitor, which is why the loops check again after
 * calling out.
 */
#include "platform/hid/EvdevMonitor.h"

#include "platform/hid/HidConfig.h"
#include "platform/hid/HidThread.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace Zorvanta::platform {

namespace {

struct Device {
    EvdevDeviceInfo info;
    std::unique_ptr<IEvdevNode> node;
    EvdevReportReader reader;
    int timerFd = -1;
    // Bytes of an event that a read cut short (never from the kernel; a pipe may).
    uint8_t carry[sizeof(input_event)] = {};
    // Stays below the size of one input_event, since ReadEvents takes out every whole event.
    size_t carried = 0;
};

// Reads what a node offers and holds now; false when it does not answer as an evdev node.
bool Identify(IEvdevNode& node, EvdevDeviceInfo& info, EvdevSnapshot& state)
{
    // Only a failing Id rejects the node; a later query that fails just leaves its part empty or
    // drops an axis.
    if (!node.Id(info.id))
        return false;
    // The last byte is kept back so that the zeroed array ends the string.
    char name[hidconfig::kNameSize] = {};
    if (node.Name(name, sizeof name - 1) < 0)
        name[0] = '\0';
    info.name = name;

    // Sized for the key bits and reused for the other queries, so it is cleared before each one;
    // otherwise old key bits could pass for axes.
    uint8_t bits[KEY_CNT / 8 + 1] = {};
    if (node.Bits(EV_KEY, bits, sizeof bits) >= 0)
        BitsFromBytes(bits, sizeof bits, info.caps.keys);
    std::memset(bits, 0, sizeof bits);
    if (node.Bits(EV_ABS, bits, sizeof bits) >= 0)
        BitsFromBytes(bits, sizeof bits, info.caps.axes);
    std::memset(bits, 0, sizeof bits);
    // MSC_SCAN is 4, so this tests bit 4 of byte 0.
    if (node.Bits(EV_MSC, bits, sizeof bits) >= 0)
        info.caps.scans = (bits[MSC_SCAN / 8] >> (MSC_SCAN % 8)) & 1;

    for (unsigned code = 0; code < ABS_CNT; ++code) {
        if (!info.caps.axes[code])
            continue;
        input_absinfo abs {};
        if (!node.Abs(code, abs)) {
            // An axis that does not give its range is withdrawn, so Reread will not ask for it
            // either.
            info.caps.axes[code] = false;
            continue;
        }
        info.caps.absinfo[code] = abs;
        state.axes[code] = abs.value;
    }
    std::memset(bits, 0, sizeof bits);
    if (node.Keys(bits, sizeof bits) >= 0)
        BitsFromBytes(bits, sizeof bits, state.keys);
    // Drops held keys that the node does not list among its capabilities.
    state.keys &= info.caps.keys;
    info.device = node.Device();
    return true;
}

} // namespace

// Held by shared pointer, so a task queued on the HID thread can outlive the EvdevMonitor that
// posted it.
struct EvdevMonitor::Core final : HidThread::Watcher, std::enable_shared_from_this<EvdevMonitor::Core> {
    explicit Core(std::unique_ptr<IEvdevSource> s)
        : source(std::move(s))
    {
    }
    // Closes timers still open when End never ran. Forget sets timerFd to -1, so devices that went
    // through it are not closed twice.
    ~Core()
    {
        for (auto& [serial, device] : devices) {
            if (device.timerFd >= 0)
                ::close(device.timerFd);
        }
    }

    std::unique_ptr<IEvdevSource> source;
    // Atomic because Start and Stop may write these while the HID thread reads them.
    std::atomic<Client*> client {nullptr};
    std::atomic<bool> running {false};

    // HID thread only.
    std::map<uint64_t, Device> devices;
    // Devices forgotten by End, kept until the next Begin: End may run inside a client
    // call that still reads its device's info.
    std::map<uint64_t, Device> retired;
    std::map<std::string, uint64_t> byName;
    std::map<int, uint64_t> byFd; // node and timer descriptors
    std::set<std::string> denied; // EACCES: waiting for udev to give access
    std::set<std::string> passedOver; // opened and not wanted, until the node goes
    int watchFd = -1;
    // Incremented before use: the first device gets 1. It is not reset by End, so serials from
    // before a restart do not come back.
    uint64_t nextSerial = 0;

    // Null as soon as Stop clears running, even before End has run. Ask again before every client
    // call and do not keep the result across one.
    Client* Live() const { return running.load() ? client.load() : nullptr; }

    void Begin()
    {
        retired.clear();
        if (!Live())
            return;
        // Watching starts before listing, so a node that appears in between is not missed; if it
        // turns up in both, TryOpen ignores the second mention.
        if (source->Watch()) {
            watchFd = source->WatchFd();
            if (watchFd >= 0 && !HidThread::Watch(watchFd, this))
                watchFd = -1;
        }
        for (const std::string& name : source->List()) {
            if (!Live())
                return;
            TryOpen(name);
        }
    }

    void End()
    {
        if (watchFd >= 0)
            HidThread::Unwatch(watchFd);
        watchFd = -1;
        for (auto& [serial, device] : devices)
            Forget(device);
        // merge relinks the map's entries without moving the Device objects, so references held by
        // a client call or by ReadEvents stay valid.
        retired.merge(devices);
        devices.clear();
        byName.clear();
        byFd.clear();
        denied.clear();
        passedOver.clear();
    }

    // Lets go of the descriptors but leaves info and reader in place for calls that still use
    // them. Watching ends before closing, since a closed number may be given out again. The caller
    // clears the lookup maps.
    void Forget(Device& device)
    {
        if (device.node)
            HidThread::Unwatch(device.node->Fd());
        if (device.timerFd >= 0) {
            HidThread::Unwatch(device.timerFd);
            ::close(device.timerFd);
            device.timerFd = -1;
        }
        device.node.reset();
    }

    // Runs for listed, created and changed nodes alike, so it must bear repeats. A node that fails
    // to open or identify is not remembered as passed over, and a later change tries it again.
    void TryOpen(const std::string& name)
    {
        if (byName.count(name) || passedOver.count(name))
            return;
        int error = 0;
        std::unique_ptr<IEvdevNode> node = source->Open(name, error);
        if (!node) {
            if (error == EACCES || error == EPERM)
                denied.insert(name);
            return;
        }
        denied.erase(name);
        Device device;
        device.info.node = name;
        EvdevSnapshot state;
        if (!Identify(*node, device.info, state))
            return;
        Client* c = Live();
        if (!c)
            return;
        // The client judges by info alone, before the node is watched. A refusal is remembered by
        // name until the node is deleted, so attribute changes do not reopen it.
        if (!c->Wants(device.info)) {
            passedOver.insert(name);
            return;
        }
        const int fd = node->Fd();
        if (!HidThread::Watch(fd, this))
            return;
        device.node = std::move(node);
        // The reader starts from the state that Identify read, before any event is fed to it.
        device.reader.Reset(device.info.caps, state);
        const uint64_t serial = ++nextSerial;
        auto [it, fresh] = devices.emplace(serial, std::move(device));
        byName[name] = serial;
        byFd[fd] = serial;
        // The maps are filled before the client hears of the device, so a stop from inside this
        // call finds it and can forget it.
        if (Client* now = Live())
            now->OnArrival(serial, it->second.info, it->second.reader.Snapshot());
    }

    // Takes the serial by value, because OnChanges passes it from a byName entry that is erased
    // here. Descriptors leave byFd while their numbers are still known, and the client is told
    // last, when the device is no longer found.
    void Remove(uint64_t serial)
    {
        auto it = devices.find(serial);
        if (it == devices.end())
            return;
        Device& device = it->second;
        if (device.node)
            byFd.erase(device.node->Fd());
        if (device.timerFd >= 0)
            byFd.erase(device.timerFd);
        byName.erase(device.info.node);
        Forget(device);
        devices.erase(it);
        if (Client* c = Live())
            c->OnRemoval(serial);
    }

    void OnReady(int fd, uint32_t events) override
    {
        if (fd == watchFd) {
            OnChanges();
            return;
        }
        auto at = byFd.find(fd);
        // A descriptor that was dropped in the meantime has no entry, and its event is ignored.
        if (at == byFd.end())
            return;
        const uint64_t serial = at->second;
        auto it = devices.find(serial);
        if (it == devices.end())
            return;
        if (fd == it->second.timerFd) {
            uint64_t expirations = 0;
            // Takes the expiry count off the timer. However many periods have passed, the client
            // gets one OnTimer.
            [[maybe_unused]] ssize_t n = ::read(fd, &expirations, sizeof expirations);
            if (Client* c = Live())
                c->OnTimer(serial);
            return;
        }
        ReadEvents(serial, it->second, events);
    }

    void OnChanges()
    {
        std::vector<IEvdevSource::Change> changes;
        source->ReadChanges(changes);
        for (const auto& change : changes) {
            if (!Live())
                return;
            switch (change.kind) {
            case IEvdevSource::Change::kCreated:
            // Changed attributes may mean that access has been granted, so a node refused earlier
            // gets another try.
            case IEvdevSource::Change::kAttributes:
                TryOpen(change.name);
                break;
            case IEvdevSource::Change::kDeleted: {
                denied.erase(change.name);
                passedOver.erase(change.name);
                auto it = byName.find(change.name);
                if (it != byName.end())
                    Remove(it->second);
                break;
            }
            }
        }
    }

    // Does one read per wake-up, puts the bytes left from the last read in front, and feeds the
    // whole events to the reader one by one. A report goes to the client as soon as the reader
    // completes it.
    void ReadEvents(uint64_t serial, Device& device, uint32_t events)
    {
        alignas(input_event) uint8_t buffer[sizeof(input_event) * hidconfig::kEventsPerRead];
        const size_t carried = device.carried;
        std::memcpy(buffer, device.carry, carried);
        ssize_t n;
        do
            n = ::read(device.node->Fd(), buffer + carried, sizeof buffer - carried);
        while (n < 0 && errno == EINTR);
        // A hang-up counts only once nothing is left to read, so events queued before it are still
        // delivered.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (events & (EPOLLHUP | EPOLLERR))
                Remove(serial);
            return;
        }
        if (n <= 0) {
            // Gone (ENODEV from the kernel, the end of a pipe), perhaps inside a report:
            // the report's events are dropped with the device.
            Remove(serial);
            return;
        }
        const size_t total = carried + static_cast<size_t>(n);
        // With 24-byte events, 10 carried bytes and a read of 50 make 60: two whole events, and 12
        // bytes carried on.
        const size_t whole = total / sizeof(input_event);
        device.carried = total - whole * sizeof(input_event);
        // Saved before the loop, which may return early.
        std::memcpy(device.carry, buffer + whole * sizeof(input_event), device.carried);
        for (size_t i = 0; i < whole; ++i) {
            input_event event;
            std::memcpy(&event, buffer + i * sizeof(input_event), sizeof event);
            const auto result = device.reader.Feed(event);
            if (result == EvdevReportReader::kNothing)
                continue;
            // The reader's state can no longer be trusted here, so it is refreshed from the node
            // before the client sees the report.
            if (result == EvdevReportReader::kResync)
                Reread(device);
            Client* c = Live();
            if (!c)
                return;
            c->OnReport(serial, device.reader);
            // The client may have stopped the monitor; the device is then forgotten.
            if (!devices.count(serial))
                return;
        }
    }

    static void Reread(Device& device)
    {
        // Starting from the reader's own state means that a query that fails keeps the last known
        // value.
        EvdevSnapshot state = device.reader.Snapshot();
        uint8_t bits[KEY_CNT / 8 + 1] = {};
        if (device.node->Keys(bits, sizeof bits) >= 0)
            BitsFromBytes(bits, sizeof bits, state.keys);
        for (unsigned code = 0; code < ABS_CNT; ++code) {
            input_absinfo abs {};
            if (device.info.caps.axes[code] && device.node->Abs(code, abs))
                state.axes[code] = abs.value;
        }
        device.reader.Resync(state.keys, state.axes);
    }

    // Zero or less removes the timer. Any other period creates it on first use and afterwards
    // rearms the same descriptor.
    void SetTimer(uint64_t serial, int periodMs)
    {
        auto it = devices.find(serial);
        if (it == devices.end())
            return;
        Device& device = it->second;
        if (periodMs <= 0) {
            if (device.timerFd >= 0) {
                // Erased before the close, as the number may soon belong to another descriptor.
                byFd.erase(device.timerFd);
                HidThread::Unwatch(device.timerFd);
                ::close(device.timerFd);
                device.timerFd = -1;
            }
            return;
        }
        if (device.timerFd < 0) {
            const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            if (fd < 0)
                return;
            if (!HidThread::Watch(fd, this)) {
                ::close(fd);
                // The device does not own the descriptor yet, so it had to be closed here.
                return;
            }
            device.timerFd = fd;
            byFd[fd] = serial;
        }
        itimerspec spec {};
        // 1500 ms becomes 1 s and 500000000 ns. The first expiry comes one full period from now; a
        // zero it_value would disarm the timer.
        spec.it_interval.tv_sec = periodMs / 1000;
        spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
        spec.it_value = spec.it_interval;
        ::timerfd_settime(device.timerFd, 0, &spec, nullptr);
    }
};

void EvdevMonitor::DeviceLink::SetTimer(int periodMs) const
{
    // A weak pointer, so a link does not keep the core alive. The task locks it again, because the
    // core may go while the task is queued.
    std::weak_ptr<Core> weak = mCore;
    const uint64_t serial = mSerial;
    if (weak.expired())
        return;
    HidThread::Post([weak, serial, periodMs] {
        if (auto core = weak.lock())
            core->SetTimer(serial, periodMs);
    });
}

EvdevMonitor::EvdevMonitor(std::unique_ptr<IEvdevSource> source)
    : mCore(std::make_shared<Core>(std::move(source)))
{
}

EvdevMonitor::~EvdevMonitor()
{
    Stop();
}

bool EvdevMonitor::Start(Client* client)
{
    if (!client || !mCore->source || mCore->running.load())
        return false;
    // Stored before running is set, so Live cannot see a running monitor without its client.
    mCore->client.store(client);
    mCore->running.store(true);
    std::shared_ptr<Core> core = mCore;
    if (!HidThread::Post([core] { core->Begin(); })) {
        // Undone so that Start can be tried again.
        mCore->running.store(false);
        mCore->client.store(nullptr);
        return false;
    }
    return true;
}

void EvdevMonitor::Stop()
{
    // The exchange lets only one caller go on; a second Stop, such as the destructor's, returns at
    // once.
    if (!mCore->running.exchange(false))
        return;
    // The task's copy keeps the core alive if the call times out and the monitor is destroyed
    // first.
    std::shared_ptr<Core> core = mCore;
    // The client is told nothing from here on; End runs after any call under way. A call
    // that timed out stays queued and ends the core later.
    if (!HidThread::Call([core] { core->End(); }) && !HidThread::IsRunning())
        core->End(); // no thread runs, so nothing else touches the core
    mCore->client.store(nullptr);
}

} // namespace Zorvanta::platform
