// The strummer's chords. The pressed chord is what the fret buttons (through the chord
// tab: the exact entry, a subset, or the nearest entry), a chord from outside or the song
// chose; the sounding chord is the one last sent to the guitar engine. This file chooses
// the pressed chord, sends chords at their effective position, and takes new tabs; when
// the pressed chord replaces the sounding one is decided by the translation
// (_processPOVup_down, StrummerTranslate.cpp).
#include "joystick/Strummer.h"

#include "chords/Kord.h"
#include "joystick/TextHelpers.h"

#include <algorithm>

namespace Zuruvove {

namespace {

// Anything other than sharp or flat, natural included, gives 0. toGChord uses this to hand a Kord
// its signs, and ModOf goes the other way.
int SignOf(AChord_t::enChordMod mod)
{
    return mod == AChord_t::kSharp ? 1 : (mod == AChord_t::kFlat ? -1 : 0);
}

// Only the sign of the number counts, so any positive value becomes a sharp and any negative one a
// flat.
AChord_t::enChordMod ModOf(int sign)
{
    return sign > 0 ? AChord_t::kSharp : (sign < 0 ? AChord_t::kFlat : AChord_t::kNatural);
}

// A regular chord's root, type, bass and accidentals as a chord name at position 1.
AGTChord NameOf(const Kord& kord)
{
    AGTChord chord;
    chord.setChord(kord.root(), kord.type(), kord.bass(), 1);
    chord.rootMod = ModOf(kord.sign());
    chord.bassMod = ModOf(kord.bassSign());
    return chord;
}

// Marked valid on purpose: open strings count as a chosen chord, so _addCommand does not turn
// their strums into muted ones as it does for a guess.
AGTChord NoChord()
{
    AGTChord chord;
    chord.root = AChord_t::kNoChord;
    chord.valid = true;
    return chord;
}

// Position and accidentals are left out, so the same chord at another position still compares
// equal.
bool SameRootTypeBass(const AGTChord& a, const AGTChord& b)
{
    return a.root == b.root && a.type == b.type && a.bass == b.bass;
}

} // namespace

// The position comes from the caller and chord.position is ignored, because setChord passes a
// position it has already worked out.
Kord Strummer::toGChord(const AGTChord& chord, int position)
{
    return Kord(chord.root, chord.type, chord.bass, position, SignOf(chord.rootMod), SignOf(chord.bassMod));
}

// Play mode 2 uses the chord's own position. Otherwise mChordPosition acts like a capo with
// position 1 as its base: with mChordPosition 3, a chord at 1 gives 3 and a chord at 3 gives 3 + 3
// - 1 = 5. The result can exceed 4; setChord clamps it.
int Strummer::_getEffectiveChordPosition(const AGTChord& chord) const
{
    if (par(par::kPlayMode) == 2)
        return chord.position;
    const int c = chord.position;
    const int p = mChordPosition;
    return c >= p ? c + p - 1 : p;
}

// ---- the tab

bool Strummer::tabHas(uint32_t combination) const
{
    // Only regular chords of a known name count; anything else in a tab is never a chord.
    return combination > 0 && combination < static_cast<uint32_t>(config::kChordTabEntries)
        && mTab.isValidEx(combination) && mTab.asGTChord(combination).valid;
}

// Does no check of its own; callers here ask tabHas first.
AGTChord Strummer::tabChord(uint32_t combination) const
{
    return mTab.asGTChord(combination);
}

// Works on a copy, so the tab keeps its untransposed names. The transposition field is zeroed once
// the shift has been applied.
AGTChord Strummer::transposed(AGTChord chord) const
{
    chord.Transpose(mTransposition);
    chord.transposition = 0;
    return chord;
}

// Replaces the tab and forgets the pressed chord, since it may name an entry of the old tab.
// mSounding is left alone, so a chord already sent stays until something replaces it.
void Strummer::SetCurrentChordMap(const ChordMap& tab)
{
    mTab.assignEntries(tab);
    // Root of entry 4, or -1 when that entry is not in use.
    mTabRoot4 = ChordMap::inUse(mTab[4]) ? mTab[4].root() : -1;
    setFlag(sflag::kFirstBass, true);
    setFlag(sflag::kAltBassRunning, false);
    mPressed = AGTChord();
    // Makes the next takeStrictChord keep mPressed instead of moving on to the next song chord.
    setFlag(sflag::kOutside, true);
}

// ---- choosing from the frets

AGTChord Strummer::_getChordSmart(uint32_t buttons, int* out, uint32_t latest, int& tabButton) const
{
    AGTChord chord;
    buttons &= reason::kFrets;
    // With fewer than two frets there is nothing to take away, so the caller gets -1 through out
    // and tabButton keeps its value.
    if (_bitCount(buttons) <= 1) {
        if (out)
            *out = -1;
        return chord;
    }
    if (latest) {
        // Removes the frets behind the last sound and looks up what is left. Holding frets 1 and 2
        // (combination 3) after 1 has sounded leaves 2, so entry 2 is chosen. If the rest is not
        // in the tab, an unfilled chord is returned without trying subsets.
        const uint32_t fresh = buttons & ~latest;
        if (tabHas(fresh)) {
            chord = tabChord(fresh);
            chord.valid = true;
            chord.extraButtons = 0;
            tabButton = static_cast<int>(fresh);
            if (out)
                *out = tabButton;
        }
        return chord;
    }
    // Counting m upwards visits the subsets from the lowest number. For buttons 6 the order is 2,
    // 4, 6, so the full combination is reached only when no smaller subset has an entry.
    for (uint32_t m = 1; m < static_cast<uint32_t>(config::kChordTabEntries); ++m) {
        const uint32_t subset = buttons & m;
        if (!tabHas(subset))
            continue;
        chord = tabChord(subset);
        // A partial match is only a guess. Its extraButtons counts the held frets that the entry
        // does not use: 2 when buttons 7 match entry 1.
        chord.valid = subset == buttons;
        chord.extraButtons = chord.valid ? 0 : _bitCount(buttons & ~m);
        tabButton = static_cast<int>(subset);
        if (out)
            *out = tabButton;
        return chord;
    }
    return chord;
}

void Strummer::_processDIMchord(AGTChord& chord, int tabButton) const
{
    // Taken again from its name; one from the tab is voiced at the first position. A
    // nearest-entry guess stays a guess.
    chord.extraButtons = 0;
    // With this mark cleared, the chord counts as one chosen here and not given from outside.
    chord.outside = 0;
    if (tabButton >= 0)
        chord.position = 1;
    else if (chord.position < 1)
        chord.position = 1;
}

// Tries the exact entry, then the frets added since the last sound, then the nearest entry. The
// top bit of modeWord selects timer behaviour, where an uncertain result must not replace
// mPressed; its fret bits limit which entries the nearest search may use.
AGTChord Strummer::_getChord(uint32_t buttons, int* out, uint32_t modeWord)
{
    const bool timers = (modeWord & kModeTopBit) != 0;
    // Refreshed before the test below, which reads the flag to decide whether the direction pad
    // blocks a new choice.
    if (_isFlageoletNeededByControllers())
        setFlag(sflag::kPadNotStrings, !(padEngaged() && mP._dpmDirpadMode() == 100));
    const bool tabModes = mChorderMode == nsJT::cmChordTab || mChorderMode == nsJT::cmSong;
    if (!tabModes || _isFlageoletByStrumBarHold() || _isFlageoletByBackHold() || _isFlageoletByWhammy()
        || (_isFlageoletByDirPad() && flag(sflag::kPadNotStrings)))
        return mPressed;

    const uint32_t frets = buttons & reason::kFrets;
    mTabButton = -1;
    // _addCommand copies this to mLatestFretReason when a command sounds, which is how a later
    // call knows the frets behind the last sound.
    mChoiceFrets = frets;
    AGTChord chord;
    if (frets) {
        if (tabHas(frets)) {
            chord = transposed(tabChord(frets));
            chord.valid = true;
            mTabButton = static_cast<int>(frets);
            if (out)
                *out = mTabButton;
        }
        if (mChorderMode == nsJT::cmSong) {
            // Stored before canPlayNext, which compares it with the next song chord. In song mode
            // the frets never replace mPressed; they only decide whether it is valid, by matching
            // its root and bass or by matching the next chord once its repeat time has come.
            mP.strict.fretChord = chord;
            mPressed.valid = (chord.root == mPressed.root && chord.bass == mPressed.bass)
                || mP.strict.canPlayNext(nsJT::cmSong, samplePosition(), false, true);
            return mPressed;
        }
        const uint32_t word = modeWord & ~kModeTopBit;
        if (!chord.valid && word != 0 && !timers && mLatestFretReason != 0) {
            chord = transposed(_getChordSmart(frets, out, mLatestFretReason, mTabButton));
        }
        if (!chord.valid && modeWord != 0 && flag(sflag::kNearest)) {
            int best = -1;
            int bestShared = -1;
            int bestMissing = 0;
            int bestExtra = 0;
            for (uint32_t c = 1; c < static_cast<uint32_t>(config::kChordTabEntries); ++c) {
                // Outside timer calls an entry must contain at least one fret named in modeWord,
                // so the guess relates to what triggered it.
                if (!tabHas(c) || (!timers && (c & word & reason::kFrets) == 0))
                    continue;
                const int shared = _bitCount(frets & c);
                const int missing = _bitCount(c & ~frets);
                const int extra = _bitCount(frets & ~c);
                // Most shared frets win, then fewest missing, then fewest extra. For frets 3,
                // entry 7 (2 shared, 1 missing) beats entry 1 (1 shared, 0 missing). On a full tie
                // the lower entry stays, because the comparisons are strict.
                const bool better = shared > bestShared || (shared == bestShared && missing < bestMissing)
                    || (shared == bestShared && missing == bestMissing && extra < bestExtra);
                if (better) {
                    best = static_cast<int>(c);
                    bestShared = shared;
                    bestMissing = missing;
                    bestExtra = extra;
                }
            }
            if (best >= 0) {
                chord = transposed(tabChord(static_cast<uint32_t>(best)));
                // A nearest entry stays invalid, so strums on it are muted in _addCommand. Here
                // extraButtons holds the frets the entry needs but the player does not hold.
                chord.valid = false;
                chord.extraButtons = bestMissing;
                mTabButton = best;
                if (out)
                    *out = best;
            }
        }
    } else {
        // Letting go of the frets means open strings, except in song mode, where the song's chord
        // stays.
        chord = mChorderMode == nsJT::cmSong ? mPressed : NoChord();
    }
    if (chord.type == kDiminished)
        _processDIMchord(chord, mTabButton);
    // A timer call keeps the earlier chord unless the new choice is certain.
    if (timers && !chord.valid)
        return mPressed;
    mPressed = chord;
    return mPressed;
}

// ---- sending

void Strummer::setChord(const AGTChord& chord, int64_t argument)
{
    setFlag(sflag::kFirstAfterChange, true);
    if (mChorderMode == nsJT::cmEasy) {
        // Easy mode ignores the argument and reads its own position, so a pending position change
        // is settled by this send.
        mP.easy.positionChanged = false;
        mEffectivePosition = mP.easy.position.Get();
        const Kord kord = toGChord(chord, mEffectivePosition);
        mScreamer.SetChord(chord.root, chord.type, chord.bass, _processNoFirstPositionChords(kord));
        applyStringRange();
        return;
    }
    applyStringRange();
    // The position byte of the Kord cannot hold more than a small range: clamp first.
    const int position = std::clamp(static_cast<int>(argument >> 32), 1, 4);
    mEffectivePosition = _processNoFirstPositionChords(toGChord(chord, position));
    mScreamer.SetChord(chord.root, chord.type, chord.bass, mEffectivePosition);
}

void Strummer::SetChord(const Kord& kord)
{
    if (!kord.isRegularKord())
        return;
    // Irregular chords have returned before any state changes. Pressed and sounding are set
    // together, so this chord does not wait for the translation.
    mPressed = NameOf(kord);
    mPressed.outside = 1;
    mSounding = mPressed;
    setFlag(sflag::kAltBassRunning, false);
    setFlag(sflag::kBassPlayed, false);
    setFlag(sflag::kResend24, false);
    setFlag(sflag::kFirstBass, true);
    // Must come before setChord, which reads this position in Easy mode. It is skipped when the
    // Easy frets choose positions, so the player's choice survives.
    if (!(mChorderMode == nsJT::cmEasy && mEasyFretsSelectPositions))
        mP.easy.position = mChordPosition;
    setChord(mPressed, chordArgument(mPressed));
    setFlag(sflag::kOutside, true);
}

void Strummer::AuditChord()
{
    // The valid flag alone does not prove a real root, since NoChord() sets it too.
    if (mSounding.valid && mSounding.root >= 0)
        mScreamer._PlayStroke(21, 40);
    else
        mScreamer._PlayStroke(28, 60);
}

// ---- song chords

void Strummer::OnTransportEvent(ITransport::TransportE event)
{
    if (!mScore || event < ITransport::kStopped || event > ITransport::kSongChord)
        return;
    const int index = mScore->GetChordIndex(event);
    if (index < 0)
        return;
    Kord kord;
    uint32_t position = 0;
    if (!mScore->GetChord(index, kord, position) || !kord.isRegularKord())
        return;
    Kord nextKord;
    // Starts at this chord's own position, so the timing below has a defined value even if no
    // chord follows.
    uint32_t nextPosition = position;
    AGTChord next;
    if (mScore->GetChord(index + 1, nextKord, nextPosition) && nextKord.isRegularKord())
        next = NameOf(nextKord);
    _SetPressedChord(NameOf(kord), next, nextPosition, event);
}

void Strummer::_SetPressedChord(const AGTChord& chord, const AGTChord& next, uint32_t nextPosition, int event)
{
    // In chord-tab mode the frets choose, so song chords are taken only for the default-position
    // event.
    if (mChorderMode == nsJT::cmChordTab && event != ITransport::kDefaultPosition)
        return;
    // Widened to 64 bits before adding, so a negative offset cannot wrap. With nextPosition 1000,
    // kAcceptAfter -100 and kAcceptRepeat 50, the next chord is accepted from 900 and the repeat
    // case from 950.
    mP.strict.nextChordPos = static_cast<int64_t>(nextPosition) + par(spar::kAcceptAfter);
    mP.strict.repeatChordPos = mP.strict.nextChordPos + par(spar::kAcceptRepeat);
    mP.strict.nextChord = next;
    mP.strict.nextChord.outside = 1;
    // Keeps the current position; the song gives only the chord's name.
    mPressed.setChord(chord.root, chord.type, chord.bass, mPressed.position);
    mPressed.rootMod = chord.rootMod;
    mPressed.bassMod = chord.bassMod;
    // With the transport stopped nothing has to be timed, so the sounding chord follows at once.
    if (!transportPlaying())
        mSounding = mPressed;
    // Must be taken before the default-position branch overwrites mSounding, which would make the
    // two equal.
    const bool same = mSounding.valid && SameRootTypeBass(mSounding, mPressed);
    mPressed.outside = 1;
    if (event == ITransport::kDefaultPosition) {
        mSounding = mPressed;
        // Only the upper half is filled, because setChord reads just the position there and takes
        // the name from the chord.
        setChord(mSounding, static_cast<int64_t>(mChordPosition) << 32);
        // Assigned twice so that the remembered previous value is also 3 and hasChanged() reports
        // no change.
        mP.easy.layer = 3;
        mP.easy.layer = 3;
        setFlag(sflag::kOutside, true);
    }
    if (mChorderMode != nsJT::cmSong) {
        mP.pattern.rewind();
        setFlag(sflag::kAltBassRunning, true);
        setFlag(sflag::kStartAltBassTimer, true);
        setFlag(sflag::kFirstBass, false);
    } else {
        // Checks the held frets against the new chord. The strict data above must already be in
        // place, because canPlayNext reads it.
        _getChord(held(), nullptr, kModeTopBit);
    }
    // Set last, because setChord clears it in Easy mode.
    if (mChorderMode == nsJT::cmEasy && !same)
        mP.easy.positionChanged = true;
}

// kOutside means mPressed has not yet had its turn: one call uses up the flag and keeps the chord,
// and the next takes the song's next chord and raises the flag again.
void Strummer::takeStrictChord()
{
    if (flag(sflag::kOutside)) {
        setFlag(sflag::kOutside, false);
        return;
    }
    if (!mP.strict.nextChord.valid)
        return;
    mPressed = mP.strict.nextChord;
    setFlag(sflag::kOutside, true);
}

} // namespace Zuruvove
