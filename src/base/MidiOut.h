#pragma once
// IMidiOut: a host's MIDI output, as the engine asks its host for it by the name
// "IMidiOut". The engine sends what it plays there as well as to its sampler, and the
// Joystick mode echoes controller events through it. The slot order is shared with hosts
// in other deliverables: never reorder.
#include "base/MfxEvent.h"

class IMidiOut {
public:
    // 0 [audio] One short message (status, two data bytes, the fourth byte 0) at a frame
    // of the block being rendered. Implementations must not block or allocate.
    virtual void SendEvent(const MXMidiPkt& packet, int frame) = 0;

protected:
    ~IMidiOut() = default;
};
