/*
 * Turns a node's event stream into whole snapshots. Feed gathers key and axis changes in mNext,
 * and SYN_REPORT copies them to mCurrent, so Snapshot never shows half a report. After
 * SYN_DROPPED, events are ignored until the next SYN_REPORT yields kResync. The owner then passes
 * freshly read state to Resync, which sets both copies alike.
 */
#include "platform/hid/EvdevReport.h"

namespace Zorvanta::platform {

void EvdevReportReader::Reset(const EvdevCapabilities& caps, const EvdevSnapshot& state)
{
    mDeclaredKeys = caps.keys;
    mDeclaredAxes = caps.axes;
    mScans.fill(0);
    Resync(state.keys, state.axes);
}

void EvdevReportReader::Resync(const std::bitset<KEY_CNT>& keys, const std::array<int32_t, ABS_CNT>& axes)
{
    // Masking keeps undeclared controls at zero, which Feed relies on because it skips their
    // events.
    mCurrent.keys = keys & mDeclaredKeys;
    for (size_t i = 0; i < ABS_CNT; ++i)
        mCurrent.axes[i] = mDeclaredAxes[i] ? axes[i] : 0;
    mNext = mCurrent;
    mPendingScan = 0;
    mDropping = false;
    mPendingEvents = false;
}

EvdevReportReader::Result EvdevReportReader::Feed(const input_event& event)
{
    switch (event.type) {
    case EV_SYN:
        if (event.code == SYN_DROPPED) {
            // The events of this report and up to the next SYN_REPORT are lost.
            mDropping = true;
            mNext = mCurrent;
            mPendingScan = 0;
            mPendingEvents = false;
            return kNothing;
        }
        if (event.code != SYN_REPORT)
            return kNothing;
        mPendingScan = 0;
        mPendingEvents = false;
        if (mDropping) {
            mDropping = false;
            mNext = mCurrent;
            return kResync;
        }
        // mNext is not cleared: events carry changes only, so a held key must stay set for later
        // reports.
        mCurrent = mNext;
        return kReport;
    case EV_MSC:
        if (!mDropping && event.code == MSC_SCAN) {
            mPendingScan = static_cast<uint32_t>(event.value);
            mPendingEvents = true;
        }
        return kNothing;
    case EV_KEY:
        if (mDropping || event.code >= KEY_CNT || !mDeclaredKeys[event.code])
            return kNothing;
        // 2 is the kernel's auto-repeat of a held key.
        mNext.keys[event.code] = event.value != 0;
        if (mPendingScan != 0)
            mScans[event.code] = mPendingScan;
        // A scan code belongs to the next declared key event only. MSC_SCAN 0x90001, key A, key B
        // stores 0x90001 for A and leaves B's entry alone.
        mPendingScan = 0;
        mPendingEvents = true;
        return kNothing;
    case EV_ABS:
        if (mDropping || event.code >= ABS_CNT || !mDeclaredAxes[event.code])
            return kNothing;
        mNext.axes[event.code] = event.value;
        mPendingEvents = true;
        return kNothing;
    default:
        return kNothing;
    }
}

} // namespace Zorvanta::platform
