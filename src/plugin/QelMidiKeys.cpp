// The MIDI part's keys: what every received message does before it reaches the event
// handler. Zone keys start and stop pattern playback (with "Latch" and the sustain pedal
// holding it), every key is remembered per channel, note velocities and the host's start
// are broadcast to the chain, and the chain may take program changes and pitch bend.
// Runs on the audio thread.
#include "plugin/QelMidi.h"

#include <algorithm>

namespace Zorvanta {

namespace {

constexpr int kPlayHeldMask = 256;

} // namespace

bool QelMidi::InZone(int key) const
{
    return key >= mLowEdge + 4 && key < mHighEdge;
}

bool QelMidi::ZoneKeyHeld() const
{
    for (int key = std::max(mLowEdge + 4, 0); key < mHighEdge && key < 128; ++key) {
        if (mKeyMasks[key])
            return true;
    }
    return false;
}

bool QelMidi::PlayHeld() const
{
    return (mKeyMasks[kPlayHeldMask] & 1u) != 0;
}

void QelMidi::ClearKeyMasks()
{
    for (uint16_t& mask : mKeyMasks)
        mask = 0;
}

void QelMidi::process_event(const uint8_t* message, int64_t frame)
{
    const uint8_t kind = message[0] & 0xF0;
    if (kind == 0x80 || (kind == 0x90 && message[2] == 0)) {
        processNoteOff(message, frame);
        return;
    }
    if (kind == 0x90) {
        processNoteOn(message, frame);
        return;
    }
    if (kind == 0xB0 && message[1] == 64) {
        const bool pedal = message[2] > 63;
        if (pedal != mPedal) {
            mPedal = pedal;
            UpdateHold();
        }
    } else if (kind == 0xB0 && message[1] == 123) {
        const uint16_t bit = static_cast<uint16_t>(1u << (message[0] & 0x0F));
        for (int key = 0; key < 256; ++key)
            mKeyMasks[key] &= static_cast<uint16_t>(~bit);
    } else if (kind == 0xC0 || kind == 0xE0) {
        mOfferQueue.clear();
        mOfferQueue.Insert(0, message[0], message[1], message[2]);
        processInput(mOfferQueue);
        const bool taken = mOfferQueue.empty();
        mOfferQueue.clear();
        if (taken)
            return;
    }
    Forward(message, frame);
}

void QelMidi::processNoteOn(const uint8_t* message, int64_t frame)
{
    const int key = message[1] & 0x7F;
    if (mPlayMode != kModeSong && mPlayMode != kModePreview && !mState && InZone(key)) {
        const bool first = !ZoneKeyHeld() && !PlayHeld();
        if (first && mOwner)
            mOwner->PatternPlayStarted();
        if (mFollowingHost) {
            if (first)
                mState |= kPlaying;
        } else {
            start_self_playing(frame);
        }
    }
    mKeyMasks[key] |= static_cast<uint16_t>(1u << (message[0] & 0x0F));
    if (mWatchVelocity)
        broadcastVelocityToAll(message[2]);
    Forward(message, frame);
    if (key == mLowEdge + 1 || key == mLowEdge + 3 || key >= mHighEdge)
        onStop();
}

void QelMidi::processNoteOff(const uint8_t* message, int64_t frame)
{
    const int key = message[1] & 0x7F;
    Forward(message, frame);
    mKeyMasks[key] &= static_cast<uint16_t>(~(1u << (message[0] & 0x0F)));
    if (ZoneKeyHeld() || PlayHeld())
        return;
    const bool kept = mHold || mPedal || mPlayMode == kModeSong || mPlayMode == kModePreview;
    if (kept)
        return;
    if (mSelfPlaying || mFollowingHost)
        onStop();
}

void QelMidi::UpdateHold()
{
    if (!mHold && !mPedal && mState && !mFollowingHost && !ZoneKeyHeld() && !PlayHeld())
        onStop();
}

void QelMidi::broadcastVelocityToAll(int velocity)
{
    mOfferQueue.clear();
    mOfferQueue.Insert(0, 0xBF, 127, velocity);
    processInput(mOfferQueue);
    mOfferQueue.clear();
}

} // namespace Zorvanta
