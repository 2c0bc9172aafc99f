// MIDI part states written by the part itself: an empty song-track block and one with
// chords, a pattern-looper block of version 7 with a pattern and a filter text, and the
// version-2 form without its flag.
#include "FuzzKit.h"
#include "MidiPartFuzzKit.h"

#include "chords/Kord.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    MidiPart part;
    const auto track = [&](OutputStream& o) { part.midi.SaveTrack(o); };
    seeds.Add("song_empty", std::string(1, '\x08') + Block(track));
    part.midi.ChordTrack()->SetChord(Kord(7, 0, -1, 1, 0, 0), 3840);
    part.midi.ChordTrack()->SetChord(Kord(9, 36, -1, 1, -1, 0), 7680);
    part.midi.PreviewLooper()->setVeloPlus(12);
    seeds.Add("song_chords", std::string(1, '\x08') + Block(track));

    CMidiTrack pattern;
    pattern.mTPQ = 480;
    for (int n = 0; n < 4; ++n) {
        MfxEvent note;
        note.mTime = n * 480;
        note.mKind = MfxEvent::Note;
        note.mKey = static_cast<uint8_t>(30 + n);
        note.mVelocity = 90;
        note.mDuration = 470;
        pattern.insert(note);
    }
    part.midi.PatternLooper()->set_track(pattern);
    part.midi.PatternLooper()->setFilterSettings("Rock");
    seeds.Add("looper_7", std::string(1, '\x07') + Block([&](OutputStream& o) { part.midi.SaveTo(o, 7); }));
    seeds.Add("looper_2", std::string(1, '\x02') + Block([&](OutputStream& o) { part.midi.SaveTo(o, 2); }));
}
