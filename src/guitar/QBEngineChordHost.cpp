// What the chord constructor asks of its performance engine, and the chord made from a
// set of pitches. The answers belong to the chord hand (interval mode, held strings) and
// the fretboard (the string of a root note); those not built yet give the constructor's
// own stand-ins.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"

int CQBEngine::GetIntervalMode() const
{
    // In the guitarist-solo state the interval effect's mode holds, unless solo intervals
    // follow the knob.
    if (isGuitaristSolo() && !KnobOn(241))
        return isFxActive(29) ? fxParameter(29, 0) : 0;
    return static_cast<int>(Knob(367));
}

int CQBEngine::countHeld(short, short) const
{
    // Not built yet: string keys hold no strings.
    return 0;
}

int CQBEngine::chordRootString(int, int) const
{
    // Not built yet: the fretboard's string search; the lowest string's neighbourhood.
    return 5;
}

const FixedVoicingT* CQBEngine::fixedVoicing() const
{
    return nullptr;
}

std::unique_ptr<CChord> CQBEngine::findChord(short* pitches, short n, CChord&)
{
    mysort6(n, pitches);
    auto chord = std::make_unique<CChord>();
    chord->notesGiven = true;
    chord->notes.count = 0;
    for (int i = 0; i < n && i < ChordNotes::kMaxVoices; ++i)
        chord->notes.pitch[chord->notes.count++] = pitches[i];
    if (n > 0) {
        chord->root.SetPitch(chord->notes.GetLowestVoice());
        chord->melody.SetPitch(chord->notes.GetHighestVoice());
    }
    chord->name = "user";
    return chord;
}
