#pragma once
// The strummer's parameter vocabulary: the tables that turn mode parameters into internal
// modes, the parameter ids of each strum mode, the per-mode descriptors, and the small
// records the strummer keeps in its parameter block (Easy-mode and strict-mode data).
//
// Thread roles: constant tables [any]; the records belong to the strummer [audio] and
// allocate nothing.
#include "joystick/Config.h"
#include "joystick/GTChord.h"
#include "joystick/JoyState.h"
#include "joystick/ModePatTable.h"
#include "joystick/PickingPattern.h"
#include "joystick/SandGlass.h"

#include <cstdint>

namespace nsJoyTranslator {

enum enStrumMode : int {
    gmSM_Struming = 0,
    gmSM_BassStrum = 1,
    gmSM_Pattern0 = 2,
    gmSM_Pattern1 = 3,
    gmSM_Pattern2 = 4,
};

// 0 chords from the chord tab, 1 chords given from outside with strict timing, 2 Easy,
// 3 song chords that the frets must match, 10 and 11 the solo modes.
enum enChorderMode : int {
    cmChordTab = 0,
    cmStrict = 1,
    cmEasy = 2,
    cmSong = 3,
    cmSolo = 10,
    cmSolo2 = 11,
};

inline bool isSoloChorderMode(int mode) { return mode == cmSolo || mode == cmSolo2; }

} // namespace nsJoyTranslator

namespace nsJT = nsJoyTranslator;

namespace nsCommonConsts {
// "Strum", "Bass & Strum", "Picking 1", "Picking 2", "Picking 3".
extern const char* const szModes[Zuruvove::config::kStrumModes];
} // namespace nsCommonConsts

namespace Zuruvove {

// Pairs of (internal mode, parameter value).
struct _translateTable_t {
    int mode;
    int value;
};

extern const _translateTable_t _ttBackButton[15];
extern const _translateTable_t _ttDirPad[6];
extern const _translateTable_t _ttWhammy[12];
extern const _translateTable_t _ttTilt[7];

// The internal mode of the first pair whose parameter value matches; with reverse the
// parameter value of the first pair whose mode matches; -1 when none.
int _enumTranslate(const _translateTable_t* table, int size, int value, bool reverse = false);

// The parameter ids of each strum mode: pattern index, pattern flag, third parameter,
// back button, back-button hold, direction pad, whammy, lowest string, highest string;
// -1 where the mode has none.
enum ModePatColumn : int {
    kPatIndex = 0,
    kPatFlag,
    kThirdParam,
    kBackButton,
    kBackButtonHold,
    kDirPad,
    kWhammyPar,
    kLowString,
    kHighString,
    kModePatColumns
};
static_assert(kStrumModeRows == config::kStrumModes && kStrumModeColumns == kModePatColumns);

// The parameter that selects the pattern of a strum mode (21, 28, 35 for the picking
// modes), or -1.
inline int PatternIndexPar(int strumMode)
{
    return strumMode >= 0 && strumMode < config::kStrumModes ? gModePat[strumMode][kPatIndex] : -1;
}

// One strum mode's settings. The pattern word holds the pattern index in its low 16 bits
// (0xFFFF none) and mode flags above: bit 16 the mode's third parameter (alternate bass,
// or the pattern's auto flag), bit 19 this picking mode serves the Easy chorder mode.
struct APickingModeDescr_t {
    static constexpr uint32_t kNoPattern = 0xFFFF;
    static constexpr uint32_t kThirdParamFlag = 1u << 16;
    static constexpr uint32_t kFlag17 = 1u << 17;
    static constexpr uint32_t kFlag18 = 1u << 18;
    static constexpr uint32_t kEasyFlag = 1u << 19;

    uint32_t pattern = kNoPattern;
    int backButtonMode = 0;
    int backButtonHoldMode = 0;
    int dirPadMode = 2;
    int whammyMode = 0;
    int lowString = 1;
    int highString = 6;

    // Back-button, hold, direction-pad and whammy modes 0, 0, 2, 0; strings 1 to 6.
    void init();
    int patternIndex() const { return static_cast<int>(pattern & 0xFFFF); }
    void setPatternIndex(int index) { pattern = (pattern & ~0xFFFFu) | (static_cast<uint32_t>(index) & 0xFFFF); }
    bool flag(uint32_t bit) const { return (pattern & bit) != 0; }
    void setFlag(uint32_t bit, bool on) { pattern = on ? (pattern | bit) : (pattern & ~bit); }
};

// A value that remembers the one before it.
template <class T>
class ASpitefull {
public:
    const T& Get() const { return mValue; }
    // The previous value; the current one while there is none (WasPrev false).
    const T& GetPrev() const { return mHasPrev ? mPrev : mValue; }
    bool WasPrev() const { return mHasPrev; }
    ASpitefull& operator=(const T& value)
    {
        mPrev = mValue;
        mValue = value;
        mHasPrev = true;
        return *this;
    }
    T& value() { return mValue; }
    // A previous value exists and differs.
    bool hasChanged() const { return mHasPrev && !(mPrev == mValue); }
    operator const T&() const { return mValue; }

private:
    T mValue {};
    T mPrev {};
    bool mHasPrev = false;
};

// The velocity buttons of the Easy chorder mode.
struct EasyMode_VeloButtons_t {
    // Velocity offsets of the fret bits 1 (green) to 16 (orange).
    static int vb(uint32_t fretBit);

    uint32_t justPressed = 0;
    uint32_t held = 0;
    bool fresh = true;
    uint32_t last = 8;

    void reset() { *this = EasyMode_VeloButtons_t(); }
    void update(const AJoyState& state);
    int velocity(int v);
};

// The Easy chorder mode's data.
struct ChorderMode_Easy_Data_t {
    ChorderMode_Easy_Data_t() { reset(); }

    // Position 1 and layer 3, each given twice (no change pending); no saved layer mask.
    void reset();
    void _onStartButtonTimer() { startButtonTimer.Stop(); }

    SandGlass startButtonTimer {static_cast<uint32_t>(-1)};
    ASpitefull<int> position;
    ASpitefull<int> layer;
    bool positionChanged = false;
    int savedLayerMask = -1;
    int spare[2] = {};
};

// The strict (song-following) mode's data.
struct StrictModeData_t {
    AGTChord nextChord;
    AGTChord fretChord;
    int64_t nextChordPos = 0;
    int64_t repeatChordPos = 0;

    bool canPlayNext(int chorderMode, int64_t position, bool strum, bool held) const;
};

struct ParamsStrummer_t {
    ParamsStrummer_t() { initPickingModeDescriptions(); }

    // Every descriptor to its start values: patterns none for modes 0 and 1, 0 for the
    // picking modes; the mode flags of each mode.
    void initPickingModeDescriptions();

    // The current strum mode's settings. A strum mode outside 0 to 4 reads mode 0's.
    const APickingModeDescr_t& current() const;
    int _bbmBackButtonMode() const { return current().backButtonMode; }
    int _bbmBackButtonHoldMode() const { return current().backButtonHoldMode; }
    int _dpmDirpadMode() const { return current().dirPadMode; }
    int _wmWamyMode() const { return current().whammyMode; }

    uint32_t flags = 0;
    int strumMode = nsJT::gmSM_Struming;
    APickingModeDescr_t modes[config::kStrumModes];
    PickingPattern pattern;
    StrictModeData_t strict;
    EasyMode_VeloButtons_t velo;
    ChorderMode_Easy_Data_t easy;
    int trailing[2] = {};
};

} // namespace Zuruvove
