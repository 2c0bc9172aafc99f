// The second half of the strummer's event handling: the filter through which every
// command enters the to-do list (it keeps the low-strings, alternate-bass and sounded
// flags, sends chords, fires the chord event and lights the engaged lights), and the
// execution of the list through the stroke player, which fires the stroke events.
#include "joystick/Strummer.h"

namespace Zuruvove {

using namespace nsJoyTranslator;

namespace {

// Relies on the strum commands being numbered without a break from the first to the last named
// here.
bool IsStrumCommand(int command)
{
    return command >= cmdStrumDown && command <= cmdLowMutedStrumUp;
}

} // namespace

// Upper 32 bits the effective position, lower 32 the packed chord. setChord reads the upper half
// and _addCommand unpacks the lower.
int64_t Strummer::chordArgument(const AGTChord& chord) const
{
    return static_cast<int64_t>(static_cast<uint64_t>(_getEffectiveChordPosition(chord)) << 32
        | static_cast<uint64_t>(chord.getPacked()));
}

// State changes, the chord send and the events here happen when a command is added; its stroke
// sounds later, in _processToDoList. The order matters: a command may be replaced on the way, and
// the later steps work on the replacement.
void Strummer::_addCommand(ToDoList& list, int command, int64_t argument)
{
    if (command == cmdResetToDo) {
        list.reset();
        return;
    }
    // Commands not listed leave the low-strings flag as it was.
    switch (command) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 11:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 30:
    case 31:
        setFlag(sflag::kLowStrings, false);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
        setFlag(sflag::kLowStrings, true);
        break;
    default:
        break;
    }

    if (command == cmdSetChord) {
        // While the tab is being edited, its selected button belongs to the editor and must not
        // follow the playing.
        if (par(spar::kTabEditing) == 0)
            setPar(spar::kTabButton, mTabButton);
        // Starts from the sounding chord, so whatever Unpack does not write keeps that chord's
        // value. mSounding itself is not changed.
        AGTChord chord = mSounding;
        chord.Unpack(static_cast<uint32_t>(argument & 0xFFFFFFFF));
        setChord(chord, argument);
    }

    // False for a guessed or unmatched chord, true for open strings.
    const bool chordChosen = mPressed.valid;
    if (IsStrumCommand(command)) {
        if (!chordChosen) {
            // Plain, slow and low down-strums and the plain up-strum become muted ones. Other
            // strum commands pass unchanged, but mSounded is cleared for them too.
            if (command == cmdStrumDown || command == cmdSlowStrumDown || command == cmdLowStrumDown)
                command = cmdMutedStrumDown;
            else if (command == cmdStrumUp)
                command = cmdMutedStrumUp;
            mSounded = false;
        } else if ((command == cmdStrumDown || command == cmdStrumUp) && argument == 0 && !flag(sflag::kSustain)) {
            // Moves a plain strum to its muted partner by a fixed distance, which needs down and
            // up to be spaced alike in both pairs. It applies when the argument is 0 and sustain
            // is off.
            command += cmdMutedStrumDown - cmdStrumDown;
            mSounded = false;
        } else {
            // Depends on the muted strums being numbered last in the strum range.
            mSounded = command < cmdMutedStrumDown;
        }
    }

    // Looks at the command after the replacement above, so a strum that became muted follows the
    // muted one's case.
    switch (command) {
    case 2:
    case 3:
    case 10:
    case 11:
    case 15:
    case 17:
        setFlag(sflag::kAltBassRunning, false);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        // The pattern starts over and the next bass is the first one again, while the
        // alternate-bass timer is asked to start.
        mP.pattern.rewind();
        setFlag(sflag::kAltBassRunning, false);
        setFlag(sflag::kStartAltBassTimer, true);
        setFlag(sflag::kFirstBass, true);
        break;
    case 16:
        setFlag(sflag::kAltBassRunning, true);
        setFlag(sflag::kStartAltBassTimer, true);
        break;
    case 20:
    case 22:
    case 23:
    case 24:
    case 26:
        setFlag(sflag::kFirstBass, true);
        setFlag(sflag::kAltBassRunning, false);
        break;
    default:
        break;
    }
    if (command >= cmdPlayStroke && command <= cmdAltBass) {
        // A single stroke with no chosen chord becomes a low muted strum. The top bit of the
        // argument exempts a stroke from this.
        const bool chordModes = mChorderMode == nsJT::cmChordTab || mChorderMode == nsJT::cmSong;
        if (!chordChosen && chordModes && (argument & kArgTopBit) == 0) {
            command = cmdLowMutedStrumDown;
            mSounded = false;
        } else {
            mSounded = true;
        }
    }

    const bool sounds = CommandsArray_Sound.contains(command);
    if (sounds) {
        mHoldDelayTimer.Stop();
        // Remembers the frets behind this sound for _getChordSmart. An open strum has none and
        // leaves the earlier value.
        if (mChoiceFrets)
            mLatestFretReason = mChoiceFrets;
        fireChord();
        mLights.FlashEngaged();
        if (par(spar::kTabEditing) == 0)
            setPar(spar::kTabButton, mTabButton);
    }
    if (CommandsArray_Muted.contains(command) && par(spar::kTabEditing) == 0)
        setPar(spar::kTabButton, 0);
    // Comes after the chord event and the lights, so those still fire although the stroke will be
    // muted. It needs the accent with no kick and no frets held.
    if (sounds && flag(sflag::kAccent) && !mKick && heldFrets() == 0)
        command = cmdMutedStrumDown;
    // A blocked command never reaches the list, but it is remembered as the latest and the flags
    // it changed above stay changed.
    if (nsJT::isSoloChorderMode(mChorderMode) && CommandsArray_BlockInSolo.contains(command)) {
        mLatestCommand = command;
        return;
    }
    list.add(command, argument);
    mLatestCommand = command;
}

// With no sounding chord, Easy mode turns these commands into a muted down-strum, upward ones
// included. Others pass through.
int Strummer::_EZmodeStrumTranslate(int command) const
{
    if (mSounding.root != AChord_t::kNoChord)
        return command;
    if ((command >= 2 && command <= 9) || (command >= 15 && command <= 19) || command == 30 || command == 31)
        return cmdMutedStrumDown;
    return command;
}

// The first entry with the same root and type; the bass is not compared. 0 means no match, but is
// also the answer when entry 0 matches.
int Strummer::_getChordBulbs() const
{
    for (int i = 0; i < config::kChordTabEntries; ++i) {
        const AGTChord entry = mTab.asGTChord(static_cast<size_t>(i));
        if (entry.valid && entry.root == mSounding.root && entry.type == mSounding.type)
            return i;
    }
    return 0;
}

void Strummer::_processToDoList(ToDoList& list)
{
    constexpr int kSingle = static_cast<int>(AScreamer::kSingleLayerFlag);
    const bool easy = mChorderMode == nsJT::cmEasy;
    for (int i = 0; i < list.capacity(); ++i) {
        const uint64_t word = list.word(i);
        // Entries are filled from the front, so the first empty word ends the list.
        if (word == kEmptyToDo)
            break;
        int command = ToDoCommand(word);
        const int64_t argument = ToDoArgument(word);
        if (easy)
            command = _EZmodeStrumTranslate(command);

        // Stays -1 for commands that play nothing through the stroke player.
        int stroke = -1;
        bool fromTilt = true;
        int layers = 7;
        switch (command) {
        case cmdStrumDown:
            // The accent stroke is not used when the Easy frets select positions.
            stroke = accentEngaged() && !(easy && mEasyFretsSelectPositions) ? 23 : 19;
            break;
        case cmdStrumUp:
        case cmdSlowStrumDown:
        case cmdSlowStrumUp:
            // Gives 20, 21 and 22, which needs the three commands to be numbered in this order.
            stroke = 20 + (command - cmdStrumUp);
            break;
        case cmdLowFretStrumDown:
        case cmdLowStrumDown:
            stroke = 24 | kSingle;
            break;
        case cmdLowFretStrumUp:
        case cmdLowStrumUp:
            stroke = 25 | kSingle;
            break;
        case cmdMutedStrumDown:
            stroke = 28;
            break;
        case cmdLowMutedStrumDown:
            stroke = 28 | kSingle;
            break;
        case cmdMutedStrumUp:
            stroke = 29;
            break;
        case cmdLowMutedStrumUp:
            stroke = 29 | kSingle;
            break;
        case cmdStopAll:
            mScreamer._StopPlayingStrokes(true);
            break;
        case cmdPlayStroke:
            stroke = static_cast<int>(argument & 0xFFFFF);
            // A single-layer stroke takes its strength from the tilt only if kTiltOnSingle allows
            // it.
            fromTilt = (argument & kSingle) == 0 || flag(sflag::kTiltOnSingle);
            break;
        case cmdBass:
            stroke = 5;
            break;
        case cmdBassHarmonic:
            stroke = 11;
            break;
        case cmdAltBass:
            stroke = 6;
            break;
        case cmdPatternStep:
            if (mP.strumMode >= nsJT::gmSM_Pattern0)
                setPar(PatternIndexPar(mP.strumMode), mP.current().patternIndex() + static_cast<int>(argument));
            break;
        case cmdSelectStrumMode:
            setPar(par::kStrumMode, static_cast<int>(argument));
            break;
        case cmdThirdParam: {
            // The table holds -1 for a mode without a third parameter, and then nothing is set.
            const int id = gModePat[mP.strumMode][kThirdParam];
            if (id >= 0)
                setPar(id, argument != 0 ? 1 : 0);
            break;
        }
        case cmdMutedLayer6:
            stroke = 29;
            layers = 6;
            break;
        case cmdStopStroke:
            mScreamer.StopStroke(static_cast<int>(argument));
            break;
        case cmdHarmonic17:
            stroke = 17;
            break;
        default:
            break;
        }
        // Commands without a stroke get the fixed value 2 in place of a measured velocity.
        const int velocity = stroke >= 0 ? mScreamer._PlayPickingPatternStrokes(stroke, fromTilt, layers) : 2;

        if (command == cmdSetChord) {
            // The chord went to the guitar engine when the command was added; only the event is
            // left to send.
            fireChord();
        } else if (CommandsArray_Sound.contains(command) || CommandsArray_Muted.contains(command)) {
            // Command in bits 0 to 7, velocity in 8 to 14, sounded flag in 15. Command 2 at
            // velocity 100, sounded, packs as 0xE402.
            const int32_t a = (command & 0xFF) | (velocity & 0x7F) << 8 | (mSounded ? 0x8000 : 0);
            const int32_t b = easy ? static_cast<int32_t>(mP.velo.held & reason::kFrets) : _getChordBulbs();
            fire({2, a, b, 0});
        }
    }
    // Cleared even for an empty list, so the next takeStrictChord may move on to the song's next
    // chord.
    setFlag(sflag::kOutside, false);
}

} // namespace Zuruvove
