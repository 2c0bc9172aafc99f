// Files written by CMidiTrack and the file layer: a named track with notes, controllers,
// a bend and a tempo; a format-1 record of two tracks.
#include "FuzzKit.h"

#include "base/MidiFile.h"
#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    {
        CMidiTrack track;
        track.SetName("Intro");
        track.SetSecondName("Bass");
        track.mNumerator = 3;
        // Notes start every 120 ticks and last 100, leaving gaps of 20; the keys climb from 40 to
        // 61.
        for (int i = 0; i < 8; ++i) {
            MfxEvent note;
            note.mTime = i * 120;
            note.mKind = MfxEvent::Note;
            note.mKey = static_cast<uint8_t>(40 + i * 3);
            note.mVelocity = 90;
            note.mDuration = 100;
            track.insert(note);
        }
        MfxEvent pedal;
        // Inserted after all the notes, though tick 60 lies inside the first one.
        pedal.mTime = 60;
        pedal.mKind = MfxEvent::Control;
        pedal.mKey = 64;
        pedal.mVelocity = 127;
        track.insert(pedal);
        MfxEvent bend;
        bend.mTime = 300;
        bend.mKind = MfxEvent::Wheel;
        bend.mWheel = -2000;
        track.insert(bend);
        StreamBuffer buffer;
        MemoryStream out(buffer);
        track.Save(out);
        seeds.Add("track", BytesOf(buffer));
    }
    {
        MIDIFILE mf;
        mf_init(&mf);
        _track* meter = mf_add_track(&mf);
        // Four data bytes: 6 over 2 to the power 3 gives 6/8, then 24 clocks per click and 8
        // thirty-second notes per quarter.
        write_metaevent(meter, 0, 0x58, 4, 6, 3, 24, 8);
        // 0x07A120 is 500000 microseconds per quarter note, or 120 beats per minute.
        write_metaevent(meter, 0, 0x51, 3, 0x07, 0xA1, 0x20);
        // The end-of-track event has no data; each of the two tracks closes with its own.
        write_metaevent(meter, 0, 0x2F, 0);
        _track* notes = mf_add_track(&mf);
        write_midievent(notes, 0, Pkt {0x90, 60, 100});
        // A note-on with velocity 0 ends the note, 96 ticks after it began.
        write_midievent(notes, 96, Pkt {0x90, 60, 0});
        // A program change carries one data byte, so the last 0 only fills the packet.
        write_midievent(notes, 0, Pkt {0xC1, 5, 0});
        write_metaevent(notes, 0, 0x2F, 0);
        StreamBuffer buffer;
        MemoryStream out(buffer);
        mf_save(&mf, out);
        // The record can go here because its bytes are already in the buffer.
        mf_free(&mf);
        seeds.Add("format1", BytesOf(buffer));
    }
}
