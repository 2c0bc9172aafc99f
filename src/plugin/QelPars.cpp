// The editor parameter table and its reverse map, both fixed at compile time.
#include "plugin/QelPars.h"

#include <cstddef>

using plugin::config::kKnobIndexes;
using plugin::config::kNoQelPar;
using plugin::config::kQelPars;

namespace {
// These name the last column of the table. Moving a row from one to the other also changes the
// count asserted below, 33 shared rows out of 122.
constexpr bool kShared = true;
constexpr bool kPerMode = false;
} // namespace

// Value texts are written one literal per text, so that a text starting with a digit
// never runs into the escape before it.
constexpr QelParRecord gEQelPars2PrivPars[kQelPars] = {
    {364, "Mode", "", 1, 9,
        "Solo\0"
        "Harmony\0"
        "Chords\0"
        "BassChord\0"
        "BassPick\0"
        "Direct\0"
        "Joystick\0"
        "Joystick\0"
        "MIDIGuitr\0",
        kPerMode},
    {25, "StrmTime", "ms", 20, 200, "", kShared},
    {646, "PBRange", "stps", 1, 12, "", kShared},
    {76, "KbdLeft", "key", 0, 127, "", kShared},
    {77, "KbdRight", "key", 0, 127, "", kShared},
    {637, "PBMode", "", 0, 5,
        "Off\0"
        "Slide\0"
        "Pitch\0"
        "Mono\0"
        "VeloP\0"
        "Sfz\0",
        kPerMode},
    {639, "PBSldRng", "stps", 1, 12, "", kPerMode},
    {641, "PBPtcRng", "fstp", -10, 4,
        "12\0"
        "11\0"
        "10\0"
        "9\0"
        "8\0"
        "7\0"
        "6\0"
        "5\0"
        "4\0"
        "3\0"
        "2\0"
        "1\0"
        "1/2\0"
        "1/4\0"
        "1/8\0",
        kPerMode},
    {632, "WhMode", "", 0, 4,
        "Off\0"
        "Slide\0"
        "Pitch\0"
        "Modul\0"
        "Mono\0",
        kPerMode},
    {633, "WhSldRng", "stps", 1, 12, "", kPerMode},
    {634, "WhPtcRng", "fstp", -10, 4,
        "12\0"
        "11\0"
        "10\0"
        "9\0"
        "8\0"
        "7\0"
        "6\0"
        "5\0"
        "4\0"
        "3\0"
        "2\0"
        "1\0"
        "1/2\0"
        "1/4\0"
        "1/8\0",
        kPerMode},
    {675, "AtchMode", "", 1, 5,
        "Off\0"
        "Pitch\0"
        "Modul\0"
        "Sfz\0"
        "Fdbk\0",
        kPerMode},
    {677, "AtchRng", "fstp", 0, 4,
        "2\0"
        "1\0"
        "1/2\0"
        "1/4\0"
        "1/8\0",
        kPerMode},
    {166, "VelCurve", "", 0, 3, "", kPerMode},
    {190, "FretPos", "fret", 0, 19, "", kPerMode},
    {191, "AutoFret", "", 0, 1, "off\0on\0", kPerMode},
    {365, "TmSpred", "", 0, 1, "off\0on\0", kPerMode},
    {169, "VelSlide", "", 0, 2, "off\0up\0down\0", kPerMode},
    {170, "SldUpVel", "velo", 1, 127, "", kPerMode},
    {172, "SldUpStp", "stps", 1, 12, "", kPerMode},
    {176, "SldUpTim", "ms", 40, 200, "", kPerMode},
    {171, "SldDnVel", "velo", 1, 127, "", kPerMode},
    {173, "SldDnStp", "stps", 1, 12, "", kPerMode},
    {175, "SldDnTim", "ms", 40, 200, "", kPerMode},
    {647, "VelBend", "", 0, 2, "off\0up\0down\0", kPerMode},
    {648, "BendVel", "velo", 1, 127, "", kPerMode},
    {650, "BendStep", "stps", 1, 2, "", kPerMode},
    {649, "BendTime", "ms", 100, 800, "", kPerMode},
    {652, "RBendVel", "velo", 1, 127, "", kPerMode},
    {654, "RBendStp", "stps", 1, 2, "", kPerMode},
    {653, "RBendTim", "ms", 100, 800, "", kPerMode},
    {688, "Hold", "", 0, 1, "off\0on\0", kPerMode},
    {689, "Latch", "", 0, 1, "off\0on\0", kShared},
    {1830, "_ChdType", "", -1, 70, "", kShared},
    {1831, "_ChdRoot", "", 0, 11, "", kShared},
    {1832, "_ChdBass", "", -1, 11, "", kShared},
    {1833, "_ChdPos", "", 0, 4, "", kShared},
    {1834, "_ChdSgn", "", -1, 1, "", kShared},
    {1835, "_ChdBSgn", "", -1, 1, "", kShared},
    {1836, "_ChdUser", "", 0, 3, "", kShared},
    {194, "ChordPos", "", 1, 5,
        "I\0"
        "II\0"
        "III\0"
        "IV\0"
        "Kbrd\0",
        kPerMode},
    {195, "ChdPsOpt", "", 0, 3, "", kPerMode},
    {668, "SlStrmHi", "", 0, 1, "off\0on\0", kPerMode},
    {669, "SlStrHVe", "velo", 1, 127, "", kPerMode},
    {670, "SlStrHSp", "ms", 45, 300, "", kPerMode},
    {220, "SlStrLow", "", 0, 1, "off\0on\0", kPerMode},
    {221, "SlStrLVe", "velo", 1, 127, "", kPerMode},
    {39, "SlStrLSp", "ms", 45, 300, "", kPerMode},
    {401, "ChdAltBs", "", 0, 1, "off\0on\0", kPerMode},
    {114, "DropBass", "", 0, 2, "noraml\0drop\0kbd\0", kPerMode},
    {113, "ChdMnoBs", "", 0, 1, "off\0on\0", kPerMode},
    {366, "ChdDtctT", "ms", 0, 50, "", kShared},
    {81, "Chd#Str", "", 0, 4,
        "chrom\0"
        "unison\0"
        "mute\0"
        "harmonics\0"
        "pinch\0",
        kPerMode},
    {122, "ChdStrL", "", 1, 6, "", kPerMode},
    {124, "ChdStrU", "", 1, 6, "", kPerMode},
    {119, "BnCStr#", "", 2, 5, "", kPerMode},
    {613, "BnPClos7", "", 0, 1, "off\0on\0", kPerMode},
    {367, "HrmIntrl", "", 1, 8,
        "4th down\0"
        "5th up\0"
        "Octave\0"
        "Power1\0"
        "Power2\0"
        "2 Octave\0"
        "Power1Oct\0"
        "Power2Oct\0",
        kPerMode},
    {192, "SlKeyHld", "", 0, 1, "off\0on\0", kPerMode},
    {189, "Legato", "", 0, 1, "off\0on\0", kPerMode},
    {187, "SoloLegt", "", 0, 1, "off\0on\0", kPerMode},
    {721, "SolKeyFX", "", 0, 4,
        "Off\0"
        "Harmonics\0"
        "Muted\0"
        "Palm Mute\0"
        "Smacks\0",
        kPerMode},
    {159, "Silent", "", 0, 1, "off\0on\0", kPerMode},
    {160, "SlowZone", "ms", 0, 1000, "", kPerMode},
    {224, "VeloMute", "", 0, 1, "off\0on\0", kPerMode},
    {225, "VMuteVel", "", 1, 127, "", kPerMode},
    {721, "KeySWC1 ", "", 0, 8, "", kPerMode},
    {722, "KeySWC#1", "", 0, 8, "", kPerMode},
    {723, "KeySWD1", "", 0, 8, "", kPerMode},
    {724, "KeySWD#1", "", 0, 8, "", kPerMode},
    {725, "PedalSw", "", 0, 8, "", kPerMode},
    {227, "SolFxHO", "", 0, 1, "off\0on\0", kPerMode},
    {231, "HOSteps", "", 1, 12, "", kPerMode},
    {232, "________", "", 1, 12, "", kPerMode},
    {233, "SolFxSld", "", 0, 1, "off\0on\0", kPerMode},
    {237, "SldSteps", "", 1, 12, "", kPerMode},
    {235, "SldTime", "", 30, 150, "", kPerMode},
    {242, "BassZone", "", 0, 1, "off\0on\0", kPerMode},
    {243, "BassRang", "", 40, 76, "", kPerMode},
    {155, "ChrdBass", "", 0, 1, "off\0on\0", kPerMode},
    {318, "________", "", 0, 1, "acoustic\0electric\0", kShared},
    {303, "PickPos", "", -7, 7, "", kShared},
    {638, "PBModeD", "", -1, 5,
        "As up\0"
        "Off\0"
        "Slide\0"
        "Pitch\0"
        "Mono\0"
        "VeloP\0"
        "Sfz\0",
        kPerMode},
    {640, "PBSldRnD", "stps", 0, 12, "", kPerMode},
    {642, "PBPtcRnD", "fstp", -11, 4,
        "As up\0"
        "12\0"
        "11\0"
        "10\0"
        "9\0"
        "8\0"
        "7\0"
        "6\0"
        "5\0"
        "4\0"
        "3\0"
        "2\0"
        "1\0"
        "1/2\0"
        "1/4\0"
        "1/8\0",
        kPerMode},
    {304, "ChdSust", "", 0, 8,
        "Sustain\0"
        "ChuckaFull\0"
        "ChuckaMute\0"
        "ChuckaMuteSust\0"
        "OpenOstenato\0"
        "WahWah0\0"
        "WahWah1\0"
        "WahWah2\0"
        "WahWah3\0",
        kPerMode},
    {246, "Drop", "", 0, 4, "", kPerMode},
    {299, "AdvCtrls", "", 0, 1, "off\0on\0", kPerMode},
    {298, "Sld2Capo", "", 0, 2, "Fixed\0Temp\0Move\0", kPerMode},
    {919, "SlSusOn", "", 0, 1, "off\0on\0", kShared},
    {918, "SlSusFX", "", 0, 31, "", kShared},
    {920, "SlSusLed", "", -1, 2147483647, "", kShared},
    {916, "SlVelUp", "", 1, 127, "", kShared},
    {917, "SlVelDn", "", 1, 127, "", kShared},
    {307, "WahCtrl", "", 0, 127, "", kShared},
    {676, "AtchFedb", "", 0, 5, "", kPerMode},
    {324, "GSldTime", "", 40, 500, "", kPerMode},
    {313, "KeysDown", "", -99999, 99999, "", kPerMode},
    {85, "AudTime", "", 45, 300, "", kPerMode},
    {1837, "Pattrn", "", 0, 3, "", kShared},
    {162, "TrackMod", "", 0, 1, "", kPerMode},
    {164, "SusFxNtf", "", 0, 1, "", kShared},
    {83, "Octave", "", -3, 3, "", kShared},
    {248, "BassMode", "", 0, 1, "", kShared},
    {40, "AudStrLS", "ms", 45, 300, "", kShared},
    {163, "SongVelo", "", -100, 100, "", kShared},
    {1839, "___", "", 0, 1, "", kShared},
    {123, "SngStrL", "", 1, 6, "", kShared},
    {125, "SngStrU", "", 1, 6, "", kShared},
    {120, "SngStr#", "", 2, 5, "", kShared},
    {167, "SngCurve", "", 0, 3, "", kShared},
    {249, "BartMode", "", 0, 1, "", kShared},
    {132, "VeloVc", "", 0, 3, "", kPerMode},
    {133, "VeloVcL", "", 1, 127, "", kPerMode},
    {134, "VeloVcH", "", 1, 127, "", kPerMode},
    {135, "VeloVcV", "", 1, 5, "", kPerMode},
    {182, "HmrOn", "", 0, 5, "", kPerMode},
    {183, "HmrOnVel", "", 1, 127, "", kPerMode},
    {184, "HmrOnTim", "", 40, 400, "", kPerMode},
    {185, "HmrOnStp", "", 1, 5, "", kPerMode},
    {247, "StrKeys", "", 0, 2, "", kPerMode},
    {186, "PullOff", "", 0, 3, "", kPerMode},
};

namespace {

// Every entry "no parameter", then each row's id at its knob, from row 0 up: a knob named
// by two rows maps to the later one.
constexpr std::array<int32_t, kKnobIndexes> BuildReverseMap()
{
    // The braces give zeros, which cannot stay as they are: 0 is a real id, that of row 0, so a
    // knob no row names would look bound to it. The loop below replaces them with kNoQelPar.
    std::array<int32_t, kKnobIndexes> map {};
    for (int32_t& entry : map)
        entry = kNoQelPar;
    // The ascending order decides shared knobs: knob 721 first gets 61 and then 66, which stays.
    // The same pass gives knob 364 the id 0 and knob 25 the id 1. The index has no test here, but
    // the map is evaluated at compile time, so a knob outside the array stops the build.
    for (int p = 0; p < kQelPars; ++p)
        map[static_cast<std::size_t>(gEQelPars2PrivPars[p].knob)] = p;
    return map;
}

// Serves only the assertion below, so a row that changes between shared and per-mode stops the
// build until the expected count is changed as well.
constexpr int CountShared()
{
    int n = 0;
    for (const QelParRecord& r : gEQelPars2PrivPars)
        n += r.shared ? 1 : 0;
    return n;
}

// Checks what the lookups rely on. The knob indexes the reverse map, so it must lie in 0 to
// kKnobIndexes - 1; min may equal max but not exceed it, and a name may not be empty.
constexpr bool RowsAreSound()
{
    for (const QelParRecord& r : gEQelPars2PrivPars) {
        // The name test also catches a table with too few rows: missing rows are zero-filled, so
        // their knob 0 and range 0 to 0 pass, and the empty name alone gives them away. Surplus
        // rows do not compile, as the array's size is fixed.
        if (r.knob < 0 || r.knob >= kKnobIndexes || r.min > r.max || r.name[0] == 0)
            return false;
    }
    return true;
}

} // namespace

// Being constexpr makes this const, which alone would give it internal linkage; the extern
// declaration in the header, included first, keeps it visible to other files. As it is
// constant-initialized, code that runs before main can read it too.
constexpr std::array<int32_t, kKnobIndexes> gPrivPars2EQelPars = BuildReverseMap();

static_assert(RowsAreSound());
static_assert(CountShared() == 33);
// Pins the outcome of the duplicate: the alias helpers in the header treat 66 as the row that owns
// the knob and 61 as its follower, so swapping these rows would break them.
static_assert(gPrivPars2EQelPars[721] == kQelKeySwitchC1);
// Row 0 has to remain the mode. Ids are row positions, so inserting a row shifts the ids after it
// while the enumerators stay as written.
static_assert(gPrivPars2EQelPars[364] == kQelMode);
// The alias only makes sense while both rows name the same knob.
static_assert(gEQelPars2PrivPars[kQelSoloKeyFx].knob == gEQelPars2PrivPars[kQelKeySwitchC1].knob);

// Walks the packed list from the front, as the texts have different lengths and no index. n is the
// value less the row's minimum: parameter 7 runs from -10 to 4, so value 2 is n = 12 and gives
// "1/2". The result points into the constant table, is ended by its own zero byte and needs no
// freeing.
const char* QelParText(int p, int n)
{
    const QelParRecord* r = QelPar(p);
    if (!r || n < 0)
        return nullptr;
    const char* text = r->texts;
    // texts is an array inside the row, so sizeof gives its full capacity, not the length of the
    // text in it.
    const char* end = r->texts + sizeof r->texts;
    // The bound is tested before the byte is read. For parameter 17, with the texts off, up and
    // down, the walk is at offsets 0, 4 and 7 for n = 0, 1 and 2; at offset 12 it meets the zero
    // that closes the literal, so n = 3 gives null.
    for (int i = 0; text < end && *text; ++i) {
        if (i == n)
            return text;
        while (text < end && *text)
            ++text;
        ++text; // past the terminator
    }
    // Reached when n is past the last text, and at once for a parameter whose first text is empty.
    return nullptr;
}
