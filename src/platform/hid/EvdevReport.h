#pragma once
// Input reports from an evdev node. The kernel sends a device's changes as events closed
// by SYN_REPORT; one report is the events up to it, and the snapshot is the state of every
// control after the last whole report. When the kernel's buffer overflowed it sends
// SYN_DROPPED: everything up to the next SYN_REPORT is dropped and the state must be read
// again from the node (EVIOCGKEY, EVIOCGABS), which the reader's owner does on kResync.
//
// Only controls that the node declared are kept; events of other types and codes are
// ignored. A key's MSC_SCAN (the HID usage the kernel sends before a key event) is
// remembered per key.
//
// Thread roles: one reader belongs to one thread (the HID thread).
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include <linux/input.h>

namespace Zorvanta::platform {

// What a node offers, read once when it is opened.
struct EvdevCapabilities {
    std::bitset<KEY_CNT> keys;
    std::bitset<ABS_CNT> axes;
    bool scans = false; // the node sends MSC_SCAN
    std::array<input_absinfo, ABS_CNT> absinfo {};
};

// The controls as the last whole report left them.
struct EvdevSnapshot {
    std::bitset<KEY_CNT> keys;
    std::array<int32_t, ABS_CNT> axes {};
};

// Capability bits as the kernel lays them out (bit n of byte n / 8), into a bitset.
template <size_t N>
void BitsFromBytes(const uint8_t* bytes, size_t size, std::bitset<N>& bits)
{
    bits.reset();
    for (size_t i = 0; i < N && i / 8 < size; ++i)
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
}

class EvdevReportReader {
public:
    enum Result { kNothing, kReport, kResync };

    // Starts over for a node with these controls in this state.
    void Reset(const EvdevCapabilities& caps, const EvdevSnapshot& state);

    // Takes one event. kReport: a report is complete and Snapshot() holds it. kResync: a
    // report after lost events is complete; the owner reads the state and calls Resync.
    Result Feed(const input_event& event);

    // The state read from the node after kResync (only declared controls are taken).
    void Resync(const std::bitset<KEY_CNT>& keys, const std::array<int32_t, ABS_CNT>& axes);

    const EvdevSnapshot& Snapshot() const { return mCurrent; }
    // The last MSC_SCAN value sent with a key; 0 when none was.
    uint32_t ScanOf(unsigned code) const { return code < KEY_CNT ? mScans[code] : 0; }
    // Inside a report, events were taken since the last SYN_REPORT.
    bool InsideReport() const { return mPendingEvents; }

private:
    std::bitset<KEY_CNT> mDeclaredKeys;
    std::bitset<ABS_CNT> mDeclaredAxes;
    EvdevSnapshot mCurrent;
    EvdevSnapshot mNext;
    std::array<uint32_t, KEY_CNT> mScans {};
    uint32_t mPendingScan = 0;
    bool mDropping = false;
    bool mPendingEvents = false;
};

} // namespace Zorvanta::platform
