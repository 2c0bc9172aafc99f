// The host-parameter table, its long and group names, and the lookups built once.
#include "plugin/HostParams.h"

#include <cstddef>
#include <mutex>

namespace plugin {

namespace {

// Row shorthands for the table below. Their values 0, 1 and 3 also feed the keys of kLongNames, so
// a changed HostParKind value means changed keys there too.
constexpr int32_t S = kHostSamplerPar;
constexpr int32_t Q = kHostQelPar;
constexpr int32_t M = kHostManualFx;

} // namespace

// kind, group, target, controller, switch, name, texts, overrides, minimum, default, maximum
const HostParRecord gPars[config::kHostParams] = {
    {S, 1, 0, 7, 0, "", nullptr, 0, 0, 0, 0},
    {S, 1, 17, 29, 0, "", nullptr, 0, 0, 0, 0},
    {S, 1, 18, 30, 0, "", nullptr, 0, 0, 0, 0},
    {S, 1, 1, 12, 0, "", nullptr, 0, 0, 0, 0},
    {S, 1, 2, 13, 0, "", nullptr, 0, 0, 0, 0},
    {S, 1, 3, 14, 0, "", nullptr, 0, 0, 0, 0},
    {S, 1, 4, 15, 0, "", nullptr, 0, 0, 0, 0},
    {S, 2, 7, 20, 0, "", nullptr, 0, 0, 0, 0},
    {S, 2, 8, 21, 0, "", nullptr, 0, 0, 0, 0},
    {S, 2, 9, 22, 0, "MxFx", nullptr, 0, 0, 0, 0},
    {S, 2, 10, 23, 1, "MxFrtN_", nullptr, 0, 0, 0, 0},
    {S, 2, 10, 24, 0, "", nullptr, 0, 0, 0, 0},
    {S, 2, 11, 25, 1, "MxRelN_", nullptr, 0, 0, 0, 0},
    {S, 2, 11, 26, 0, "", nullptr, 0, 0, 0, 0},
    {S, 2, 12, 27, 1, "MxPckN_", nullptr, 0, 0, 0, 0},
    {S, 2, 12, 28, 0, "MxPckNse", nullptr, 0, 0, 0, 0},
    {M, 4, 32, 47, 1, "WahOnOff", nullptr, 0, 0, 0, 0},
    {M, 4, 32, 46, 0, "WahMode", nullptr, 0, 0, 0, 0},
    {S, 5, 33, 52, 0, "", nullptr, 0, 0, 0, 0},
    {S, 5, 6, 51, 0, "VelTrshH", nullptr, 0, 0, 0, 0},
    {S, 5, 5, 53, 0, "VelTrshL", nullptr, 0, 0, 0, 0},
    {Q, 8, 0, 54, 0, "", nullptr, kOverrideMax, 0, 0, 6},
    {S, 5, 15, 55, 0, "", nullptr, 0, 0, 0, 0},
    {S, 5, 13, 49, 0, "AtckTime", nullptr, kOverrideMin | kOverrideDef | kOverrideMax, 0, 100, 100},
    {Q, 5, 1, 56, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 5, 81, 50, 0, "PickPos", nullptr, 0, 0, 0, 0},
    {Q, 5, 14, 78, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 5, 15, 79, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 5, 31, 64, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 6, 5, 57, 0, "PBupMode", "Off,Slide,Pitch,MonoBend,VeloAdd,Sustainer", 0, 0, 0, 0},
    {Q, 6, 82, 48, 0, "PBdnMode", "As up, Off,Slide,Pitch,MonoBend,VeloAdd,Sustainer", kOverrideDef, 0, 2, 0},
    {Q, 6, 6, 58, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 6, 7, 59, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 6, 8, 60, 0, "", "Off,Slide,Pitch,Modul,MonoBend", 0, 0, 0, 0},
    {Q, 6, 9, 61, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 6, 10, 62, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 6, 11, 75, 0, "", "Off,Pitch,Modul,Sustainer,Feedbacker", kOverrideMin | kOverrideDef | kOverrideMax, 0, 0, 4},
    {Q, 6, 12, 76, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 6, 13, 77, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 17, 85, 0, "", "Off,Up,Down", 0, 0, 0, 0},
    {Q, 7, 18, 86, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 19, 87, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 20, 88, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 21, 89, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 22, 90, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 23, 102, 0, "", nullptr, kOverrideDef, 0, 120, 0},
    {Q, 7, 42, 112, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 43, 113, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 44, 114, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 45, 115, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 46, 116, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 7, 47, 117, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 40, 111, 0, "", nullptr, kOverrideMin | kOverrideDef | kOverrideMax, 0, 0, 4},
    {Q, 8, 79, 80, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 48, 118, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 50, 119, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 54, 6, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 53, 3, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 55, 9, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 57, 31, 0, "HrmIntrl", nullptr, 0, 0, 0, 0},
    {Q, 8, 71, 35, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 72, 36, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 77, 40, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 78, 41, 0, "BasRngUp", nullptr, 0, 0, 0, 0},
    {Q, 8, 86, 44, 0, "BasRngDn", "E1,D1", 0, 0, 0, 0},
    {Q, 8, 63, 120, 0, "SlowZone", nullptr, 0, 0, 0, 0},
    {Q, 8, 62, 110, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 99, 16, 0, "", nullptr, kOverrideMin | kOverrideDef | kOverrideMax, 0, 0, 1},
    {Q, 8, 100, 17, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 8, 59, 18, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 5, 81, 43, 0, "PickPos", nullptr, 0, 0, 0, 0},
    {Q, 8, 105, 122, 0, "", nullptr, 0, 0, 0, 0},
    {Q, 6, 83, 63, 0, "PBdnSlRn", nullptr, 0, 0, 0, 0},
};

namespace {

// The long-name table: key (the kind, plus 16 for a switch record), target, name.
struct LongName {
    // A target can have both a switch and a level record, and each needs its own name, so a switch
    // adds 16. With kinds 0, 1 and 3 no sum can meet another kind's key: the wah-wah switch is 3 +
    // 16 = 19, its mode record plain 3.
    int32_t key;
    // Not unique alone: target 10 is the fret noise under key 0 and the modulation wheel's pitch
    // steps under key 1.
    int32_t target;
    // HostParLongName hands this pointer out as it is, so it must point to text that lives as long
    // as the program, as a literal does.
    const char* name;
};

// Rows are found by key and target, not by position: the second Pick Position row stands last
// here, while its record is number 70 of 0..72. A new or renumbered record in gPars needs a row
// where both values match, or it has no long name.
constexpr LongName kLongNames[config::kHostParams] = {
    {0, 0, "Volume"},
    {0, 17, "EQ - High"},
    {0, 18, "EQ - Low"},
    {0, 1, "Pitch Coarse"},
    {0, 2, "Pitch Fine Tune"},
    {0, 3, "Modulation Depth"},
    {0, 4, "Modulation Frequency"},
    {0, 7, "Mute Volume"},
    {0, 8, "Slow Strum Volume"},
    {0, 9, "Switch Fx Volume"},
    {16, 10, "Fret Noise On/Off"},
    {0, 10, "Fret Noise Volume"},
    {16, 11, "Release Noise On/Off"},
    {0, 11, "Release Noise Volume"},
    {16, 12, "Pick On/Off"},
    {0, 12, "Pick Volume"},
    {19, 32, "Wah-Wah On/Off"},
    {3, 32, "Wah-Wah Mode"},
    {0, 33, "Alter samples"},
    {0, 6, "Accent Hi, Velocity"},
    {0, 5, "Accent Lo, Velocity"},
    {1, 0, "Mode Select"},
    {0, 15, "Release Time"},
    {0, 13, "Attack Time"},
    {1, 1, "Strum Time"},
    {1, 81, "Pick Position"},
    {1, 14, "Fret Position"},
    {1, 15, "Auto Fret Position On/Off"},
    {1, 31, "Hold Mode On/Off"},
    {1, 5, "Pitch Bend Up, Mode"},
    {1, 82, "Pitch Bend Down, Mode"},
    {1, 6, "Pitch Bend Up, Slide Steps"},
    {1, 7, "Pitch Bend, Pitch Steps"},
    {1, 8, "Modulation Wheel Mode"},
    {1, 9, "Modulation Wheel Slide Steps"},
    {1, 10, "Modulation Wheel Pitch Steps"},
    {1, 11, "Aftertouch Mode"},
    {1, 12, "Aftertouch Pitch Steps"},
    {1, 13, "Velocity Curve"},
    {1, 17, "Velo Slide, mode"},
    {1, 18, "Velo Slide Up, velocity"},
    {1, 19, "Velo Slide Up, steps"},
    {1, 20, "Velo Slide Up, time"},
    {1, 21, "Velo Slide Down, velocity"},
    {1, 22, "Velo Slide Down, steps"},
    {1, 23, "Velo Slide Down, time"},
    {1, 42, "SlowStrum HiVelo, select"},
    {1, 43, "SlowStrum HiVelo, velocity"},
    {1, 44, "SlowStrum HiVelo, time"},
    {1, 45, "SlowStrum LoVelo, select"},
    {1, 46, "SlowStrum LoVelo, velocity"},
    {1, 47, "SlowStrum LoVelo, time"},
    {1, 40, "Chord Position"},
    {1, 79, "Slash Bass On/Off"},
    {1, 48, "Alter Bass On/Off"},
    {1, 50, "Bass Mono On/Off"},
    {1, 54, "Chords, Upper String"},
    {1, 53, "Chords, Lower String"},
    {1, 55, "B'n'Chords, Strings#"},
    {1, 57, "Harmony, interval"},
    {1, 71, "Solo, Hammer-On On/Off"},
    {1, 72, "Solo, Hammer-On steps"},
    {1, 77, "Solo, Bass Zone On/Off"},
    {1, 78, "Solo, Bass Zone Upper Key"},
    {1, 86, "Solo, Bass Zone Lower Key"},
    {1, 63, "Slow Strum time zone"},
    {1, 62, "Silent Mode"},
    {1, 99, "Pattern Mode On/Off"},
    {1, 100, "Pattern, Track Mode On/Off"},
    {1, 59, "Solo, Legato On/Off"},
    {1, 105, "Song Mode, Velo+"},
    {1, 83, "Pitch Bend Down, Slide Steps"},
    {1, 81, "Pick Position"},
};

} // namespace

// Searches kLongNames on each call and caches nothing. Null means either a bad index or a record
// without a matching row, so callers can't tell the two apart.
const char* HostParLongName(int i)
{
    const HostParRecord* r = HostPar(i);
    if (!r)
        return nullptr;
    // Record 10 is the fret noise switch, key 0 + 16 = 16, and gets "Fret Noise On/Off"; record 11
    // has the same target but key 0 and gets "Fret Noise Volume".
    const int32_t key = r->kind + (r->isSwitch ? 16 : 0);
    // The first match wins. Key 1 with target 81 has two rows, so records 25 and 70 both take the
    // earlier one; the rows must keep the same text or the later one would never show.
    for (const LongName& n : kLongNames)
        if (n.key == key && n.target == r->target)
            return n.name;
    return nullptr;
}

namespace {

// Entry i of a name table, or otherwise where there is none.
template <size_t N>
const char* NameAt(const char* const (&names)[N], int i, const char* otherwise)
{
    // The sign test has to come before the cast, which would turn a negative index into a huge
    // size_t. A null entry inside the table counts as missing too: group 9 gives the fallback just
    // as group 11 does.
    return i >= 0 && static_cast<size_t>(i) < N && names[i] ? names[i] : otherwise;
}

// Indexed by the group number in gPars, so the nulls at 0 and 9 hold places. No record uses group
// 3, yet its entry must stay or "Wah-Wah" would move away from 4.
const char* const kGroupNames[] = {nullptr, "Master", "Mixer", "Audio FX", "Wah-Wah", "Common", "Controllers",
    "Velocity FX (non-Solo)", "Mode Controls", nullptr, "Old version"};
// Mode numbers start at 1; the null at 0 makes PlayModeLogName answer "Unknown". Modes 6 and 10
// share the text "Direct", so a logged name can't be turned back into a single mode.
const char* const kPlayModeLogNames[] = {nullptr, "Solo", "Interval", "SmartStrum", "BassNChord", "BassNPick",
    "Direct", "Vantorix", "VantorixSolo", "MIDIGuitar", "Direct"};
// Stored texts: the usage log has always called the preview mode "Library".
const char* const kPatternModeLogNames[] = {"Off", "Pattern", "Song", "Library"};

} // namespace

const char* HostParGroupName(int group)
{
    return NameAt(kGroupNames, group, nullptr);
}

const char* PlayModeLogName(int mode)
{
    return NameAt(kPlayModeLogNames, mode, "Unknown");
}

// Unlike the play modes, 0 is a real mode here and gives "Off"; the fallback is for values outside
// 0..3.
const char* PatternModeLogName(int mode)
{
    return NameAt(kPatternModeLogNames, mode, "Unknown");
}

// The result is a reference to one object with static storage, so it stays valid and callers may
// keep it. Nothing changes the arrays after the first call has filled them, which lets any thread
// read them without a lock.
const HostParLookups& HostLookups()
{
    static HostParLookups lookups;
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the arrays are full, so none sees
    // a half-built table.
    std::call_once(once, [] {
        // Static storage starts as zeros, and 0 is a real host parameter (Volume), so empty
        // entries need -1 before the table is read.
        for (auto& v : lookups.byController)
            v = -1;
        for (auto& v : lookups.bySamplerPar)
            v = -1;
        for (auto& v : lookups.byQelPar)
            v = -1;
        for (int i = 0; i < config::kHostParams; ++i) {
            const HostParRecord& r = gPars[i];
            // The range test keeps -1 (no controller) and anything past 127 out of the array.
            // Indexes 0..72 fit an int8_t. Records of the manual-effect kind are reached through
            // this array alone, for example record 16 by controller 47.
            if (r.controller >= 0 && r.controller < 128)
                lookups.byController[r.controller] = static_cast<int8_t>(i);
            // The test for a still empty entry makes the first record win. Target 10 keeps record
            // 10, the switch, and its level is the record after it; without the test the level
            // would replace the switch.
            if (r.kind == kHostSamplerPar && r.target >= 0 && r.target < config::kSamplerPars
                && lookups.bySamplerPar[r.target] < 0)
                lookups.bySamplerPar[r.target] = static_cast<int8_t>(i);
            // Here the last record wins, as nothing tests for an earlier entry. Target 81 is named
            // by records 25 and 70 and ends as 70, while controllers 50 and 43 still lead to their
            // own records.
            if (r.kind == kHostQelPar && r.target >= 0 && r.target < config::kQelPars)
                lookups.byQelPar[r.target] = static_cast<int8_t>(i);
        }
    });
    return lookups;
}

} // namespace plugin
