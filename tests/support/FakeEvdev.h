#pragma once
// A scripted evdev source for tests: devices appear and vanish and send frames of events,
// with no device node and no root. Each opening of a device gets its own socket pair, the
// way each open file of an evdev node gets every event; the ioctl queries are answered
// from the script's record of the device. The test keeps the script; the source it makes
// belongs to a monitor and is used on the HID thread.
#include "platform/hid/EvdevSource.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <linux/input.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kvtest {

struct FakeEvdevDescription {
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string name = "Fake Pad";
    std::vector<uint16_t> keys; // key codes it declares
    struct Axis {
        uint16_t code;
        int32_t minimum;
        int32_t maximum;
        int32_t value;
    };
    std::vector<Axis> axes;
    bool scans = false; // declares MSC_SCAN
};

// One event as a test writes it.
struct Ev {
    uint16_t type;
    uint16_t code;
    int32_t value;
};

class FakeEvdevScript : public std::enable_shared_from_this<FakeEvdevScript> {
public:
    static std::shared_ptr<FakeEvdevScript> Make() { return std::shared_ptr<FakeEvdevScript>(new FakeEvdevScript); }

    // A source over this script, for one monitor.
    std::unique_ptr<Zorvanta::platform::IEvdevSource> MakeSource();

    // The device's node appears; with accessible false it refuses to open (EACCES) until
    // Permit.
    void Appear(const std::string& node, FakeEvdevDescription desc, bool accessible = true)
    {
        std::lock_guard lock(mLock);
        Node& n = mNodes[node];
        n.desc = std::move(desc);
        n.accessible = accessible;
        n.device = makedev(13, 64 + static_cast<unsigned>(mNodes.size()));
        n.keys.clear();
        n.axes.clear();
        for (auto& a : n.desc.axes)
            n.axes[a.code] = a.value;
        Broadcast(Zorvanta::platform::IEvdevSource::Change::kCreated, node);
    }
    // udev gives access: the node's attributes change.
    void Permit(const std::string& node)
    {
        std::lock_guard lock(mLock);
        mNodes[node].accessible = true;
        Broadcast(Zorvanta::platform::IEvdevSource::Change::kAttributes, node);
    }
    // The device is unplugged: its node is deleted and every opening reads its end.
    void Vanish(const std::string& node)
    {
        std::lock_guard lock(mLock);
        if (!CloseWritersLocked(node))
            return;
        mNodes.erase(node);
        Broadcast(Zorvanta::platform::IEvdevSource::Change::kDeleted, node);
    }
    // The device's descriptors fail (its end is read) but its node is not deleted.
    void CutOff(const std::string& node)
    {
        std::lock_guard lock(mLock);
        CloseWritersLocked(node);
    }
    // Events as they are, with no SYN_REPORT added; the record follows them.
    void Send(const std::string& node, std::initializer_list<Ev> events) { Write(node, std::vector<Ev>(events)); }
    // One report: the events and a SYN_REPORT.
    void Frame(const std::string& node, std::initializer_list<Ev> events)
    {
        std::vector<Ev> all(events);
        all.push_back({EV_SYN, SYN_REPORT, 0});
        Write(node, all);
    }
    // Events the kernel lost: the record changes, the openings read SYN_DROPPED only.
    void Lose(const std::string& node, std::initializer_list<Ev> events)
    {
        std::lock_guard lock(mLock);
        auto it = mNodes.find(node);
        if (it == mNodes.end())
            return;
        for (const Ev& e : events)
            Apply(it->second, e);
        const std::vector<Ev> dropped {{EV_SYN, SYN_DROPPED, 0}};
        WriteLocked(it->second, dropped);
    }
    // Openings of the node so far.
    int Opens(const std::string& node)
    {
        std::lock_guard lock(mLock);
        auto it = mNodes.find(node);
        return it == mNodes.end() ? 0 : it->second.opens;
    }
    // Openings still open.
    int Readers(const std::string& node)
    {
        std::lock_guard lock(mLock);
        auto it = mNodes.find(node);
        if (it == mNodes.end())
            return 0;
        int open = 0;
        for (int fd : it->second.writers) {
            pollfd p {fd, 0, 0};
            if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR)))
                ++open;
        }
        return open;
    }

private:
    FakeEvdevScript() = default;

    struct Node {
        FakeEvdevDescription desc;
        bool accessible = true;
        dev_t device = 0;
        int opens = 0;
        std::vector<uint16_t> keys; // held now
        std::map<uint16_t, int32_t> axes;
        std::vector<int> writers;
    };

    class Source;
    class OpenNode;
    friend class Source;
    friend class OpenNode;

    static void Apply(Node& n, const Ev& e)
    {
        if (e.type == EV_KEY) {
            auto at = std::find(n.keys.begin(), n.keys.end(), e.code);
            if (e.value && at == n.keys.end())
                n.keys.push_back(e.code);
            else if (!e.value && at != n.keys.end())
                n.keys.erase(at);
        } else if (e.type == EV_ABS) {
            n.axes[e.code] = e.value;
        }
    }

    void Write(const std::string& node, const std::vector<Ev>& events)
    {
        std::lock_guard lock(mLock);
        auto it = mNodes.find(node);
        if (it == mNodes.end())
            return;
        for (const Ev& e : events)
            Apply(it->second, e);
        WriteLocked(it->second, events);
    }

    static void WriteLocked(Node& n, const std::vector<Ev>& events)
    {
        std::vector<input_event> raw(events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            raw[i] = {};
            raw[i].type = events[i].type;
            raw[i].code = events[i].code;
            raw[i].value = events[i].value;
        }
        for (size_t i = 0; i < n.writers.size();) {
            const ssize_t sent = ::send(n.writers[i], raw.data(), raw.size() * sizeof(input_event), MSG_NOSIGNAL);
            if (sent < 0) {
                ::close(n.writers[i]);
                n.writers.erase(n.writers.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }

    // Every opening of the node reads its end; false when there is no such node.
    bool CloseWritersLocked(const std::string& node)
    {
        auto it = mNodes.find(node);
        if (it == mNodes.end())
            return false;
        for (int fd : it->second.writers)
            ::close(fd);
        it->second.writers.clear();
        return true;
    }

    void Broadcast(Zorvanta::platform::IEvdevSource::Change::Kind kind, const std::string& node);

    std::mutex mLock;
    std::map<std::string, Node> mNodes;
    std::vector<Source*> mSources;
};

class FakeEvdevScript::OpenNode final : public Zorvanta::platform::IEvdevNode {
public:
    OpenNode(std::shared_ptr<FakeEvdevScript> script, std::string name, int fd, dev_t device)
        : mScript(std::move(script))
        , mName(std::move(name))
        , mFd(fd)
        , mDevice(device)
    {
    }
    ~OpenNode() override { ::close(mFd); }
    int Fd() const override { return mFd; }
    dev_t Device() const override { return mDevice; }
    bool Id(input_id& id) override
    {
        std::lock_guard lock(mScript->mLock);
        Node* n = Find();
        if (!n)
            return false;
        id = {};
        id.bustype = BUS_USB;
        id.vendor = n->desc.vendor;
        id.product = n->desc.product;
        id.version = 1;
        return true;
    }
    int Name(char* buffer, size_t size) override
    {
        std::lock_guard lock(mScript->mLock);
        Node* n = Find();
        if (!n || size == 0)
            return -1;
        // As the kernel does: as much as fits, the zero only when there is room.
        const size_t length = std::min(size, n->desc.name.size() + 1);
        std::memcpy(buffer, n->desc.name.c_str(), length);
        return static_cast<int>(length);
    }
    int Bits(unsigned type, uint8_t* bits, size_t size) override
    {
        std::lock_guard lock(mScript->mLock);
        Node* n = Find();
        if (!n)
            return -1;
        std::memset(bits, 0, size);
        auto set = [&](unsigned bit) {
            if (bit / 8 < size)
                bits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        };
        if (type == EV_KEY)
            for (uint16_t k : n->desc.keys)
                set(k);
        if (type == EV_ABS)
            for (auto& a : n->desc.axes)
                set(a.code);
        if (type == EV_MSC && n->desc.scans)
            set(MSC_SCAN);
        return static_cast<int>(size);
    }
    bool Abs(unsigned code, input_absinfo& info) override
    {
        std::lock_guard lock(mScript->mLock);
        Node* n = Find();
        if (!n)
            return false;
        for (auto& a : n->desc.axes) {
            if (a.code == code) {
                info = {};
                info.minimum = a.minimum;
                info.maximum = a.maximum;
                info.value = n->axes[a.code];
                return true;
            }
        }
        return false;
    }
    int Keys(uint8_t* bits, size_t size) override
    {
        std::lock_guard lock(mScript->mLock);
        Node* n = Find();
        if (!n)
            return -1;
        std::memset(bits, 0, size);
        for (uint16_t k : n->keys) {
            if (k / 8u < size)
                bits[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
        }
        return static_cast<int>(size);
    }

private:
    Node* Find()
    {
        auto it = mScript->mNodes.find(mName);
        return it == mScript->mNodes.end() ? nullptr : &it->second;
    }

    std::shared_ptr<FakeEvdevScript> mScript;
    std::string mName;
    int mFd;
    dev_t mDevice;
};

class FakeEvdevScript::Source final : public Zorvanta::platform::IEvdevSource {
public:
    explicit Source(std::shared_ptr<FakeEvdevScript> script)
        : mScript(std::move(script))
        , mWake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        std::lock_guard lock(mScript->mLock);
        mScript->mSources.push_back(this);
    }
    ~Source() override
    {
        {
            std::lock_guard lock(mScript->mLock);
            auto& all = mScript->mSources;
            all.erase(std::remove(all.begin(), all.end(), this), all.end());
        }
        ::close(mWake);
    }
    bool Watch() override { return true; }
    int WatchFd() const override { return mWake; }
    std::vector<std::string> List() override
    {
        std::lock_guard lock(mScript->mLock);
        std::vector<std::string> names;
        for (auto& [name, node] : mScript->mNodes)
            names.push_back(name);
        return names;
    }
    void ReadChanges(std::vector<Change>& changes) override
    {
        uint64_t n = 0;
        [[maybe_unused]] ssize_t r = ::read(mWake, &n, sizeof n);
        std::lock_guard lock(mScript->mLock);
        changes.insert(changes.end(), mPending.begin(), mPending.end());
        mPending.clear();
    }
    std::unique_ptr<Zorvanta::platform::IEvdevNode> Open(const std::string& name, int& error) override
    {
        std::lock_guard lock(mScript->mLock);
        auto it = mScript->mNodes.find(name);
        if (it == mScript->mNodes.end()) {
            error = ENOENT;
            return nullptr;
        }
        if (!it->second.accessible) {
            error = EACCES;
            return nullptr;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            error = errno;
            return nullptr;
        }
        ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
        ++it->second.opens;
        it->second.writers.push_back(pair[1]);
        error = 0;
        return std::make_unique<OpenNode>(mScript, name, pair[0], it->second.device);
    }

    void Tell(Change::Kind kind, const std::string& name)
    {
        mPending.push_back({kind, name});
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(mWake, &one, sizeof one);
    }

private:
    std::shared_ptr<FakeEvdevScript> mScript;
    int mWake;
    std::vector<Change> mPending; // under the script's lock
};

inline std::unique_ptr<Zorvanta::platform::IEvdevSource> FakeEvdevScript::MakeSource()
{
    return std::make_unique<Source>(shared_from_this());
}

inline void FakeEvdevScript::Broadcast(Zorvanta::platform::IEvdevSource::Change::Kind kind, const std::string& node)
{
    for (Source* s : mSources)
        s->Tell(kind, node);
}

// Waits for a condition that another thread makes true, at most timeoutMs.
template <class Predicate>
bool WaitUntil(Predicate done, int timeoutMs = 5000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace kvtest
