/*
 * Converts events to and from the 4-byte message packet and scales 32-bit integers through a wider
 * product. Assign switches on the event kind and fills the packet in place, while ToEvent switches
 * on the high four bits of the first byte and builds a fresh event. The two are not exact
 * inverses: a program change goes out as its own status but comes back as a short message holding
 * the raw bytes.
 */
#include "base/MfxEvent.h"

#include <cstdint>
#include <limits>

// Bytes that a kind does not use keep their old contents, so a reused packet can carry a stale
// mData2 after a program change.
bool MXMidiPkt::Assign(const MfxEvent& event)
{
    const uint8_t channel = event.mChannel & 0x0F;
    switch (event.mKind) {
    case MfxEvent::Note:
        mStatus = 0x90 | channel;
        mData1 = event.mKey;
        mData2 = event.mVelocity;
        return true;
    case MfxEvent::KeyAft:
        mStatus = 0xA0 | channel;
        mData1 = event.mKey;
        mData2 = event.mPressure;
        return true;
    case MfxEvent::Control:
        mStatus = 0xB0 | channel;
        mData1 = event.mKey;
        mData2 = event.mVelocity;
        return true;
    case MfxEvent::Patch:
        mStatus = 0xC0 | channel;
        mData1 = event.mKey;
        return true;
    case MfxEvent::ChanAft:
        mStatus = 0xD0 | channel;
        mData1 = event.mPressure;
        return true;
    case MfxEvent::Wheel: {
        // Moves the signed bend to 0..16383 and splits it into 7-bit halves, low half first: 0
        // becomes 8192, sent as 0 and 64.
        int v = event.mWheel + 8192;
        v = v < 0 ? 0 : (v > 16383 ? 16383 : v);
        mStatus = 0xE0 | channel;
        mData1 = static_cast<uint8_t>(v & 0x7F);
        mData2 = static_cast<uint8_t>(v >> 7);
        return true;
    }
    case MfxEvent::ShortMsg:
        mStatus = static_cast<uint8_t>(event.mShortMsg);
        mData1 = static_cast<uint8_t>(event.mShortMsg >> 8);
        mData2 = static_cast<uint8_t>(event.mShortMsg >> 16);
        mData3 = static_cast<uint8_t>(event.mShortMsg >> 24);
        return true;
    default:
        return false;
    }
}

MfxEvent MXMidiPkt::ToEvent() const
{
    MfxEvent e;
    e.mChannel = mStatus & 0x0F;
    switch (mStatus & 0xF0) {
    case 0x80:
        e.mKind = MfxEvent::Note;
        e.mKey = mData1;
        e.mVelocity = 0;
        e.mReleaseVelocity = mData2;
        break;
    case 0x90:
        e.mKind = MfxEvent::Note;
        e.mKey = mData1;
        e.mVelocity = mData2;
        break;
    case 0xA0:
        e.mKind = MfxEvent::KeyAft;
        e.mKey = mData1;
        e.mPressure = mData2;
        break;
    case 0xB0:
        e.mKind = MfxEvent::Control;
        e.mKey = mData1;
        e.mVelocity = mData2;
        break;
    case 0xD0:
        e.mKind = MfxEvent::ChanAft;
        e.mPressure = mData1;
        break;
    case 0xE0:
        e.mKind = MfxEvent::Wheel;
        e.mWheel = static_cast<int16_t>(mData1 + 128 * mData2 - 8192);
        break;
    default:
        e.mKind = MfxEvent::ShortMsg;
        e.mShortMsg = static_cast<uint32_t>(mStatus) | static_cast<uint32_t>(mData1) << 8
            | static_cast<uint32_t>(mData2) << 16 | static_cast<uint32_t>(mData3) << 24;
        break;
    }
    return e;
}

int32_t MyMulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    // Widening a before the multiplication keeps the product exact: 2000000 * 3000 / 1000 passes
    // through 6000000000 and still gives 6000000.
    const int64_t q = static_cast<int64_t>(a) * b / c;
    if (q > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (q < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}
