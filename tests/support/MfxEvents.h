#pragma once
// Events of the track model as tests build them: notes and controllers at a time.

#include "base/MfxEvent.h"

#include <cstdint>

namespace kvtest {

inline MfxEvent Note(int32_t time, int key, int velocity, uint32_t duration, int channel = 0)
{
    MfxEvent e;
    e.mTime = time;
    e.mKind = MfxEvent::Note;
    e.mChannel = static_cast<uint8_t>(channel);
    e.mKey = static_cast<uint8_t>(key);
    e.mVelocity = static_cast<uint8_t>(velocity);
    e.mDuration = duration;
    return e;
}

inline MfxEvent Controller(int32_t time, int number, int value, int channel = 0)
{
    MfxEvent e;
    e.mTime = time;
    e.mKind = MfxEvent::Control;
    e.mChannel = static_cast<uint8_t>(channel);
    e.mKey = static_cast<uint8_t>(number);
    e.mVelocity = static_cast<uint8_t>(value);
    return e;
}

} // namespace kvtest
