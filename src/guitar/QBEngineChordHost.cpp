// What the chord constructor asks of its performance engine, and the chord made from a
// set of pitches. The answers belong to the chord hand (interval mode, held strings) and
// the fretboard (the string of a root note, still the constructor's own stand-in).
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

int CQBEngine::countHeld(short first, short exceptKey) const
{
    // Low strings already taken: string voices that string keys play, then string keys
    // held down without notes, each run counted from string 0 without a gap.
    if (!gKnobs)
        return 0;
    int count = 0;
    bool overflow = false;
    if (KnobOn(397)) {
        for (int v = 0; v < 6 && !overflow; ++v) {
            const PlVoicesT& pv = gPlVoices[v];
            if (pv.pitch == -1 || !gKnobs->isStrings(pv.ownerKey))
                break;
            if (first + count + 1 > 6)
                overflow = true;
            else
                ++count;
        }
    }
    bool marked[6] = {};
    if (!overflow && KnobOn(398) && KnobOn(337)) {
        const int left = gKnobs->getVirtLeftStringKey();
        const int right = gKnobs->getRightStringKey();
        for (int k = left; k <= right && k < left + 13; ++k) {
            if (k < 0 || k >= guitar::config::kKeys || k == exceptKey)
                continue;
            const KeysT& r = gKeys[k];
            if (r.down != 1 || TLInList(gKeys, k) || r.playedLen != 0)
                continue;
            const int s = gStrings(k - left);
            if (s >= 0 && s < 6)
                marked[s] = true;
        }
        for (int s = 0; s < 6 && marked[s] && !overflow; ++s) {
            if (first + count + 1 > 6)
                overflow = true;
            else
                ++count;
        }
    }
    if (!overflow)
        return count;
    if (first + 1 > 6)
        return 0;
    return marked[0] || gPlVoices[0].pitch != -1 ? 1 : count;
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
