#pragma once
// Where evdev device nodes come from. The real source lists and watches a folder of
// nodes ("/dev/input") with inotify and opens them read-only and non-blocking; tests put
// a scripted source in its place whose nodes are pipes, so that no test needs a device or
// root. Everything above this interface is the same for both.
//
// Thread roles: a source and its nodes are used on the HID thread only, after creation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <linux/input.h>
#include <sys/types.h>

namespace Zorvanta::platform {

// One opened device node: a descriptor that delivers struct input_event records, and
// the queries the kernel answers with ioctls.
class IEvdevNode {
public:
    virtual ~IEvdevNode() = default;
    // Readable when events wait; a read of 0 bytes or ENODEV means the device is gone.
    virtual int Fd() const = 0;
    // The node's device number: what tells two devices apart.
    virtual dev_t Device() const = 0;
    // EVIOCGID.
    virtual bool Id(input_id& id) = 0;
    // EVIOCGNAME: the bytes written (the zero included), or -1.
    virtual int Name(char* buffer, size_t size) = 0;
    // EVIOCGBIT(type): the bytes of the capability bits written, or -1. Type 0 gives the
    // event types.
    virtual int Bits(unsigned type, uint8_t* bits, size_t size) = 0;
    // EVIOCGABS(code).
    virtual bool Abs(unsigned code, input_absinfo& info) = 0;
    // EVIOCGKEY: the keys held now; the bytes written, or -1.
    virtual int Keys(uint8_t* bits, size_t size) = 0;
};

class IEvdevSource {
public:
    struct Change {
        enum Kind { kCreated, kAttributes, kDeleted };
        Kind kind;
        std::string name;
    };

    virtual ~IEvdevSource() = default;
    // Starts watching for changes; false when the folder cannot be watched (the source
    // then reports no changes). Called once, before List, so that nothing created in
    // between is missed.
    virtual bool Watch() = 0;
    // Readable when changes wait; -1 while there is no watch.
    virtual int WatchFd() const = 0;
    // The names of the device nodes ("event3") present now.
    virtual std::vector<std::string> List() = 0;
    // The changes to device nodes since the last call (after WatchFd became readable).
    virtual void ReadChanges(std::vector<Change>& changes) = 0;
    // Opens a node read-only and non-blocking; null and the error number (EACCES while
    // udev has not yet given access) on failure.
    virtual std::unique_ptr<IEvdevNode> Open(const std::string& name, int& error) = 0;
};

// True for the names of evdev device nodes: "event" and a number.
bool IsEventNodeName(const char* name);

// The nodes of a folder, watched with inotify (IN_CREATE, IN_ATTRIB, IN_DELETE). When the
// folder does not exist yet, its parent is watched until it appears.
std::unique_ptr<IEvdevSource> MakeFolderEvdevSource(const std::string& folder = "/dev/input");

} // namespace Zorvanta::platform
