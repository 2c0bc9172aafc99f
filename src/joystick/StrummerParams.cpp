/*
 * Translates mode parameters through constant tables, gives each strum mode its starting settings,
 * and holds the velocity and timing rules of the Easy and song-following modes. The settings are
 * filled when ParamsStrummer_t is built and then read through current(). Fret events must pass
 * through update() before velocity() is asked, because the offset comes from the buttons recorded
 * there.
 */
#include "joystick/StrummerParams.h"

namespace nsCommonConsts {
const char* const szModes[Zuruvove::config::kStrumModes] = {"Strum", "Bass & Strum", "Picking 1", "Picking 2", "Picking 3"};
}

namespace Zuruvove {

// A value of -1 marks a mode that no ordinary parameter value selects. Value 2 gives mode 4 here,
// and value 4 gives mode 100.
const _translateTable_t _ttBackButton[15] = {{0, -1}, {1, 1}, {2, -1}, {3, 3}, {4, 2}, {5, -1}, {6, -1}, {7, -1},
    {8, -1}, {9, -1}, {10, -1}, {11, 0}, {100, 4}, {101, 5}, {107, 8}};
const _translateTable_t _ttDirPad[6] = {{0, -1}, {1, 1}, {2, 3}, {3, 2}, {4, -1}, {100, 0}};
const _translateTable_t _ttWhammy[12] = {{0, 8}, {1, 5}, {2, 1}, {3, 3}, {4, -1}, {5, 6}, {100, 0}, {101, 2}, {102, 4},
    {103, 7}, {104, 9}, {105, 10}};
const _translateTable_t _ttTilt[7] = {{0, 0}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}, {6, 1}};

// With _ttDirPad, value 2 gives mode 3 and reverse turns 3 back into 2. In reverse, -1 can also be
// the stored value of a mode that was found. A null table gives -1.
int _enumTranslate(const _translateTable_t* table, int size, int value, bool reverse)
{
    for (int i = 0; table && i < size; ++i) {
        if (reverse ? table[i].mode == value : table[i].value == value)
            return reverse ? table[i].value : table[i].mode;
    }
    return -1;
}

// Leaves the pattern word alone; initPickingModeDescriptions sets it.
void APickingModeDescr_t::init()
{
    backButtonMode = 0;
    backButtonHoldMode = 0;
    dirPadMode = 2;
    whammyMode = 0;
    lowString = 1;
    highString = 6;
}

void ParamsStrummer_t::initPickingModeDescriptions()
{
    using D = APickingModeDescr_t;
    for (int m = 0; m < config::kStrumModes; ++m) {
        D& d = modes[m];
        d.init();
        // Overwrites the whole word, flags included, so it must come before the setFlag calls.
        d.pattern = m < 2 ? D::kNoPattern : 0;
    }
    modes[0].setFlag(D::kFlag17, false);
    modes[0].setFlag(D::kFlag18, false);
    modes[1].setFlag(D::kFlag17, true);
    modes[1].setFlag(D::kThirdParamFlag, false);
    modes[1].setFlag(D::kFlag18, false);
    for (int m = 2; m <= 3; ++m) {
        modes[m].setFlag(D::kFlag17, true);
        modes[m].setFlag(D::kFlag18, true);
        modes[m].setFlag(D::kThirdParamFlag, false);
        modes[m].setFlag(D::kEasyFlag, false);
    }
    modes[4].setFlag(D::kFlag17, true);
    modes[4].setFlag(D::kFlag18, true);
    // Only this mode serves the Easy chorder mode.
    modes[4].setFlag(D::kEasyFlag, true);
    modes[4].setFlag(D::kThirdParamFlag, false);
}

const APickingModeDescr_t& ParamsStrummer_t::current() const
{
    // The strum-mode parameter allows one value more than there are modes; reading a
    // descriptor past the table would stop the host.
    const int m = strumMode >= 0 && strumMode < config::kStrumModes ? strumMode : 0;
    return modes[m];
}

// ---- Easy mode

int EasyMode_VeloButtons_t::vb(uint32_t fretBit)
{
    switch (fretBit) {
    case 1:
        return -45;
    case 2:
        return -30;
    case 4:
        return -15;
    case 16:
        return 15;
    // Fret 8 is the neutral one, and it is also the starting value of last.
    default:
        return 0;
    }
}

void EasyMode_VeloButtons_t::update(const AJoyState& state)
{
    const Event& e = state.lastEvent;
    if (!e.isFretButton())
        return;
    // A release clears justPressed, so velocity() then falls back to the highest held fret.
    justPressed = e.pressed() ? (1u << e.buttonIndex()) : 0;
    held = state.native.buttons;
    if (held == 0)
        fresh = true;
}

// A newly pressed fret decides the offset, and with no frets held the last one still counts.
// Velocity 120 with fret 16 gives 135, limited to 127; 0 with fret 1 gives 1 - 45, raised to 1.
int EasyMode_VeloButtons_t::velocity(int v)
{
    if (v > 127)
        v = 127;
    int offset = 0;
    if (held != 0) {
        if (!fresh && justPressed != 0) {
            offset = vb(justPressed);
            last = justPressed;
        } else {
            // On the first strum after all frets were up, the highest held fret wins: frets 1 and
            // 4 together give -15.
            for (uint32_t bit = 16; bit != 0; bit >>= 1) {
                if (held & bit) {
                    offset = vb(bit);
                    last = bit;
                    break;
                }
            }
        }
        fresh = false;
    } else {
        offset = vb(last);
    }
    if (v <= 0)
        v = 1;
    const int result = v + offset;
    return result < 1 ? 1 : (result > 127 ? 127 : result);
}

void ChorderMode_Easy_Data_t::reset()
{
    // The second assignment makes the previous value equal to the current one, so no change is
    // reported.
    position = 1;
    position = 1;
    positionChanged = false;
    layer = 3;
    layer = 3;
    savedLayerMask = -1;
}

bool StrictModeData_t::canPlayNext(int chorderMode, int64_t position, bool strum, bool held) const
{
    if (chorderMode == nsJT::cmSong) {
        // A strum without held frets needs only the time. Otherwise the later repeat time must
        // have come and the fretted root and bass must match the next chord; the type is not
        // compared.
        if (strum && !held)
            return position >= nextChordPos;
        return position >= repeatChordPos && nextChord.root == fretChord.root && nextChord.bass == fretChord.bass;
    }
    if (chorderMode == nsJT::cmStrict || nsJT::isSoloChorderMode(chorderMode))
        return position >= nextChordPos;
    return false;
}

} // namespace Zuruvove
