/*
 * Lists, watches and opens the event nodes of one folder through inotify and ioctl. Watch creates
 * the inotify descriptor and watches the folder, or its parent while the folder cannot be watched.
 * ReadChanges drains that descriptor, turns records into changes and moves between the two watches
 * as the folder goes and comes back. Open hands out a node that owns its descriptor, independent
 * of the source that made it.
 */
#include "platform/hid/EvdevSource.h"

#include "platform/hid/HidConfig.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvanta::platform {

// Accepts "event" followed by decimal digits only: "event12" passes, while "event", "event1a" and
// "mouse0" do not. Null is refused.
bool IsEventNodeName(const char* name)
{
    if (!name || std::strncmp(name, "event", 5) != 0 || name[5] == '\0')
        return false;
    for (const char* p = name + 5; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

namespace {

// Owns the descriptor from construction to destruction, so whoever watches Fd() must stop before
// the node is destroyed.
class DeviceNode final : public IEvdevNode {
public:
    DeviceNode(int fd, dev_t device)
        : mFd(fd)
        , mDevice(device)
    {
    }
    ~DeviceNode() override { ::close(mFd); }

    int Fd() const override { return mFd; }
    dev_t Device() const override { return mDevice; }
    bool Id(input_id& id) override { return ::ioctl(mFd, EVIOCGID, &id) == 0; }
    int Name(char* buffer, size_t size) override
    {
        // The buffer size is encoded in the ioctl request itself, so the kernel writes no more
        // than size bytes and returns how many it wrote.
        return ::ioctl(mFd, EVIOCGNAME(static_cast<unsigned>(size)), buffer);
    }
    int Bits(unsigned type, uint8_t* bits, size_t size) override
    {
        return ::ioctl(mFd, EVIOCGBIT(type, static_cast<unsigned>(size)), bits);
    }
    bool Abs(unsigned code, input_absinfo& info) override { return ::ioctl(mFd, EVIOCGABS(code), &info) == 0; }
    int Keys(uint8_t* bits, size_t size) override
    {
        return ::ioctl(mFd, EVIOCGKEY(static_cast<unsigned>(size)), bits);
    }

private:
    int mFd;
    dev_t mDevice;
};

constexpr uint32_t kNodeEvents = IN_CREATE | IN_ATTRIB | IN_DELETE;

class FolderSource final : public IEvdevSource {
public:
    explicit FolderSource(std::string folder)
        : mFolder(std::move(folder))
    {
        // Trailing slashes would leave an empty leaf. "/dev/input/" becomes "/dev/input", giving
        // parent "/dev" and leaf "input"; "/input" gives parent "/", and a bare "input" gives ".".
        // A lone "/" is kept.
        while (mFolder.size() > 1 && mFolder.back() == '/')
            mFolder.pop_back();
        const size_t slash = mFolder.rfind('/');
        mParent = slash == std::string::npos ? "." : (slash == 0 ? "/" : mFolder.substr(0, slash));
        mLeaf = slash == std::string::npos ? mFolder : mFolder.substr(slash + 1);
    }
    ~FolderSource() override
    {
        if (mInotify >= 0)
            ::close(mInotify);
    }

    bool Watch() override
    {
        if (mInotify < 0)
            mInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mInotify < 0)
            return false;
        // The parent is tried only when the folder watch fails, so at most one of the two is set
        // up here.
        return WatchFolder() || WatchParent();
    }

    int WatchFd() const override { return mInotify; }

    std::vector<std::string> List() override
    {
        std::vector<std::string> names;
        DIR* dir = ::opendir(mFolder.c_str());
        if (!dir)
            return names;
        while (dirent* entry = ::readdir(dir)) {
            if (IsEventNodeName(entry->d_name))
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        return names;
    }

    void ReadChanges(std::vector<Change>& changes) override
    {
        if (mInotify < 0)
            return;
        // The records are read in place through a cast, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[hidconfig::kInotifyBuffer];
        for (;;) {
            const ssize_t n = ::read(mInotify, buffer, sizeof buffer);
            if (n <= 0) {
                // A signal only interrupts the read. Any other error, EAGAIN on the drained
                // non-blocking descriptor included, ends the loop.
                if (n < 0 && errno == EINTR)
                    continue;
                return;
            }
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in size, as the padded name follows the fixed part. Stepping
                // forward before the record is handled lets the continue statements below go on to
                // the next one.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                const char* name = e->len > 0 ? e->name : "";
                if (e->wd == mFolderWatch) {
                    if (e->mask & IN_IGNORED) {
                        // The folder went away: wait for it to come back.
                        mFolderWatch = -1;
                        WatchParent();
                        continue;
                    }
                    if (!IsEventNodeName(name))
                        continue;
                    if (e->mask & IN_CREATE)
                        changes.push_back({Change::kCreated, name});
                    else if (e->mask & IN_ATTRIB)
                        changes.push_back({Change::kAttributes, name});
                    else if (e->mask & IN_DELETE)
                        changes.push_back({Change::kDeleted, name});
                } else if (e->wd == mParentWatch && (e->mask & IN_CREATE) && mLeaf == name) {
                    ::inotify_rm_watch(mInotify, mParentWatch);
                    // Removing the watch makes the kernel queue IN_IGNORED for the old number.
                    // With mParentWatch at -1 that record matches neither branch and is passed
                    // over.
                    mParentWatch = -1;
                    // The watch comes before the listing so that no node slips in between. A node
                    // created in that gap can be reported twice, once from List and once from its
                    // own IN_CREATE.
                    if (WatchFolder()) {
                        // Nodes made before the watch was in place.
                        for (auto& node : List())
                            changes.push_back({Change::kCreated, std::move(node)});
                    }
                }
            }
        }
    }

    std::unique_ptr<IEvdevNode> Open(const std::string& name, int& error) override
    {
        error = 0;
        // Digits-only names also keep a slash out of the path, so the result stays directly inside
        // mFolder.
        if (!IsEventNodeName(name.c_str())) {
            error = EINVAL;
            return nullptr;
        }
        const std::string path = mFolder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return nullptr;
        }
        // fstat looks at the opened descriptor rather than the path, so the answer holds for this
        // node even if the name is replaced meanwhile.
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            error = errno;
        else if (!S_ISCHR(st.st_mode))
            error = ENOTTY; // not a device node
        // No DeviceNode owns the descriptor yet, so it must be closed by hand here.
        if (error != 0) {
            ::close(fd);
            return nullptr;
        }
        // st_rdev is the number of the device the node stands for; st_dev would be that of the
        // file system holding it, the same for every node in the folder.
        return std::make_unique<DeviceNode>(fd, st.st_rdev);
    }

private:
    bool WatchFolder()
    {
        // IN_ONLYDIR makes the call fail when the path is not a directory.
        mFolderWatch = ::inotify_add_watch(mInotify, mFolder.c_str(), kNodeEvents | IN_ONLYDIR);
        return mFolderWatch >= 0;
    }
    bool WatchParent()
    {
        mParentWatch = ::inotify_add_watch(mInotify, mParent.c_str(), IN_CREATE | IN_ONLYDIR);
        return mParentWatch >= 0;
    }

    std::string mFolder;
    std::string mParent;
    std::string mLeaf;
    int mInotify = -1;
    int mFolderWatch = -1;
    int mParentWatch = -1;
};

} // namespace

std::unique_ptr<IEvdevSource> MakeFolderEvdevSource(const std::string& folder)
{
    return std::make_unique<FolderSource>(folder);
}

} // namespace Zorvanta::platform
