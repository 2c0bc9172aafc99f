// Standard MIDI Files as the project's own MIDI track writes them.
#include "FuzzKit.h"

#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"

#include <string>

namespace {

MfxEvent Event(int32_t kind, uint32_t time, int key, int value, uint32_t duration = 0)
{
    MfxEvent e;
    e.mKind = kind;
    e.mTime = time;
    e.mChannel = 0;
    e.mKey = static_cast<uint8_t>(key);
    e.mVelocity = static_cast<uint8_t>(value);
    // For other kinds the duration argument is ignored and the field stays as MfxEvent set it up.
    if (kind == MfxEvent::Note)
        e.mDuration = duration;
    return e;
}

std::string Saved(Zorvanta::CMidiTrack& track)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    track.Save(out);
    return kvfuzz::BytesOf(buffer);
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    Zorvanta::CMidiTrack strum;
    strum.mTPQ = 480;
    // Six notes start 10 ticks apart, at 0 to 50, on keys 40 to 65. Each lasts 960 ticks, two
    // quarter notes at 480 per quarter, so all of them overlap.
    for (int i = 0; i < 6; ++i)
        strum.insert(Event(MfxEvent::Note, 10u * static_cast<uint32_t>(i), 40 + 5 * i, 100, 960));
    seeds.Add("chord", Saved(strum));

    Zorvanta::CMidiTrack controls;
    // At 96 ticks per quarter the note starts half a beat in, and the pedal goes down at 0 and up
    // at 192, two beats later.
    controls.mTPQ = 96;
    controls.insert(Event(MfxEvent::Control, 0, 64, 127));
    controls.insert(Event(MfxEvent::Note, 48, 60, 90, 48));
    MfxEvent wheel = Event(MfxEvent::Wheel, 72, 0, 0);
    // The bend is signed and has its own field, so the helper gets zeros for key and value.
    wheel.mWheel = -4096;
    controls.insert(wheel);
    controls.insert(Event(MfxEvent::Control, 192, 64, 0));
    seeds.Add("pedal_and_wheel", Saved(controls));
}
