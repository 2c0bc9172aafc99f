#pragma once
// The host's musical time as the plug-in asks for it by the name "Zorvanta::MidiContext":
// ticks per quarter note, tempo, meter and the arithmetic between bars and ticks. The slot
// order is shared with implementers in other deliverables: never reorder.
//
// Thread roles: every operation is [audio] (the MIDI scheduler reads it once per block)
// and must not block; implementers make Tempo safe against the host's own writer.

namespace Zorvanta {

class MidiContext {
public:
    // 0 Ticks per quarter note.
    virtual int QuarterNoteLength() = 0;
    // 1 Quarter notes per minute.
    virtual double Tempo() = 0;
    // 2 The tick at which a 1-based bar and beat start, plus tick.
    virtual long BarPosition(int bar, int beat, int tick) = 0;
    // 3 The 1-based bar and beat of tick and the ticks into that beat; any output may
    // be null.
    virtual void GetBar(long tick, int* bar, int* beat, int* tickInBeat) = 0;
    // 4
    virtual int TimeSigNumerator() = 0;
    // 5
    virtual int TimeSigDenominator() = 0;

protected:
    // Not virtual: a context is never deleted through this interface.
    ~MidiContext() = default;
};

} // namespace Zorvanta
