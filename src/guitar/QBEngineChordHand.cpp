// The chord hand of a performance engine: chords held, recognised and set from outside,
// and the user chord maps that replace the engine's own voicings.
#include "guitar/QBEngine.h"

#include "chords/Kord.h"
#include "chords/UserChordMap.h"

void CQBEngine::SetChord(const Kord& chord)
{
    if (chord.isRegularKord() && chord.root() != -1 && chord.type() != -1) {
        SetChord(chord.root(), chord.type(), chord.bass(), chord.position(), chord.sign(), chord.bassSign());
        gZuruvoveChordEvent(chord);
    } else if (chord.isFretKord()) {
        char frets[Kord::kStrings];
        for (int s = 0; s < Kord::kStrings; ++s)
            frets[s] = static_cast<char>(chord.fret(s));
        SetFretChord(frets);
    } else if (chord.kind() == Kord::kEmpty || chord.isRegularKord()) {
        SetChord(-1, 0, -1, 1, 0, 0);
    }
}

void CQBEngine::SetChord(int, int, int, int, int, int)
{
    // Not built yet: the engine has no chord to play.
}

void CQBEngine::SetFretChord(const char*)
{
    // Not built yet: the engine has no chord to play.
}

int CQBEngine::Convert(const StdChord&, UserChord& frets)
{
    frets = UserChord();
    return 0;
}

void CQBEngine::GetStdChord(Kord& chord) const
{
    chord = Kord();
}

bool CQBEngine::handleUserChord(CChordConstructor&, int, int, int, int, bool, bool) const
{
    return false;
}

void CQBEngine::allKeysUp(bool)
{
    // Not built yet: no key sounds.
}

void CQBEngine::resetVudoDed()
{
    // Not built yet: no chord is held.
}

// Not built yet: the chord hand's readers take their notes and change nothing.
void CQBEngine::serveLeftStrokeKeyChange()
{
}

void CQBEngine::readStrumming(MXMidiPkt&)
{
}

void CQBEngine::readChordChange(MXMidiPkt&, int, int, int)
{
}

void CQBEngine::readResetKey(MXMidiPkt&)
{
}

bool CQBEngine::readChord(MXMidiPkt&)
{
    return false;
}

void CQBEngine::readRecognizeChord(MXMidiPkt&)
{
}

void CQBEngine::doInputCurve(MXMidiPkt&)
{
}

// --- The voiced chord --------------------------------------------------------------------

int CQBEngine::chordVoiceCount(const CChordConstructor& cc) const
{
    return cc.gVoicesLen;
}

int CQBEngine::chordVoicePitch(const CChordConstructor& cc, int voice) const
{
    return voice >= 0 && voice < cc.gVoicesLen ? cc.gVoices[voice].pitch : -1;
}

int CQBEngine::chordVoiceString(const CChordConstructor& cc, int voice) const
{
    return voice >= 0 && voice < cc.gVoicesLen ? cc.mStrings[voice] : -1;
}

int CQBEngine::chordVoiceSlot(int voice) const
{
    return voice >= 0 && voice < gCC.gVoicesLen ? gCC.gVoices[voice].stringTag : -1;
}

void CQBEngine::setChordVoiceSlot(int voice, int slot)
{
    if (voice >= 0 && voice < gCC.gVoicesLen)
        gCC.gVoices[voice].stringTag = static_cast<int16_t>(slot);
}

int CQBEngine::chordHeldCount() const
{
    return gCC.mHeldCount;
}

int CQBEngine::chordBassNote() const
{
    return gCC.mBassNote;
}

void CQBEngine::setChordBassNote(int pitch, int shift)
{
    gCC.setBassNote(static_cast<short>(pitch), static_cast<short>(shift));
}

int CQBEngine::chordAddedBassPitch(const CChordConstructor& cc) const
{
    return cc.mAddedBassPitch;
}

bool CQBEngine::anyHeldChordKeyDown() const
{
    for (int i = 0; i < gCC.gChordLen; ++i) {
        const int key = gCC.gChord[i].pitch; // the held key's number
        if (key >= 0 && key < guitar::config::kKeys && gKeys[key].down)
            return true;
    }
    return false;
}
