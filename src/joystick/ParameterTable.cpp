// The Joystick mode's parameter table: 201 knob records in id order (ids 0 to 201, no 86).
// Flag bit 0 puts a parameter into the presets, the factory file and the state block.
#include "joystick/Parameters.h"

namespace Zuruvove {

namespace {

// Builds one number knob. The array reference takes exactly four characters and the closing zero,
// so a code literal of another length does not compile. The id also serves as mIndex, and fields
// not set here stay zero. The default is not checked against the range, so each record must keep
// it between min and max.
constexpr MXKnobType K(const char (&code)[5], long id, long min, long max, long def, bool inPresets)
{
    MXKnobType t {};
    t.mType = MXKNOB_NUMBER;
    t.mID = MXFourCC(code);
    t.mIndex = id;
    t.mMin = min;
    t.mMax = max;
    t.mDef = def;
    t.mFlags = inPresets ? static_cast<uint32_t>(MXKNOB_F_USER) : 0u;
    return t;
}

// Records stand in id order, but position and id part at the gap: up to 85 they are equal, while
// id 87 sits at position 86 and id 92 at position 91. Ids 8 to 41 are the ones gModePat in
// ModePatTable.h refers to by number, so renumbering them means changing that table as well.
constexpr MXKnobType kFixed[] = {
    K("GkOn", 0, 0, 1, 0, true), K("GMod", 1, 1, 7, 2, true), K("SoMd", 2, 0, 7, 0, true),
    K("MMut", 3, 0, 1, 0, true), K("MAnB", 4, 0, 1, 0, true), K("MAdL", 5, 0, 1, 1, true),
    K("SMod", 6, 0, 5, 0, true), K("SSus", 7, 0, 1, 0, true),
    K("_S01", 8, 0, 8, 1, true), K("_S02", 9, 0, 5, 4, true), K("_S03", 10, 0, 3, 3, true),
    K("_S04", 11, 0, 10, 8, true), K("_S05", 12, 1, 6, 1, true), K("_S06", 13, 1, 6, 6, true),
    K("SABs", 14, 0, 1, 1, true),
    K("_B01", 15, 0, 8, 1, true), K("_B02", 16, 0, 5, 4, true), K("_B03", 17, 0, 3, 3, true),
    K("_B04", 18, 0, 10, 8, true), K("_B05", 19, 1, 6, 1, true), K("_B06", 20, 1, 6, 6, true),
    K("Sp1i", 21, 0, 999, 0, true), K("Sp1e", 22, 0, 1, 0, true), K("Sp1a", 23, 0, 1, 0, true),
    K("1P01", 24, 0, 8, 1, true), K("1P02", 25, 0, 5, 4, true), K("1P03", 26, 0, 3, 3, true),
    K("1P04", 27, 0, 10, 8, true),
    K("Sp2i", 28, 0, 999, 0, true), K("Sp2e", 29, 0, 1, 0, true), K("Sp2a", 30, 0, 1, 0, true),
    K("2P01", 31, 0, 8, 1, true), K("2P02", 32, 0, 5, 4, true), K("2P03", 33, 0, 3, 3, true),
    K("2P04", 34, 0, 10, 8, true),
    K("Sp3i", 35, 0, 999, 0, true), K("Sp3e", 36, 0, 1, 0, true), K("Sp3a", 37, 0, 1, 0, true),
    K("3P01", 38, 0, 8, 1, true), K("3P02", 39, 0, 5, 4, true), K("3P03", 40, 0, 3, 3, true),
    K("3P04", 41, 0, 10, 8, true),
    K("RndO", 42, 0, 1, 1, true), K("RndI", 43, -127, 127, -10, true), K("Rndm", 44, -100, 0, -20, true),
    K("RndM", 45, 0, 100, 20, true), K("RndS", 46, 0, 100, 99, true),
    K("CmId", 47, 0, 1, 0, false), K("CmTr", 48, -11, 11, 0, true), K("CmPs", 49, 1, 4, 1, true),
    K("CBkB", 50, 0, 8, 1, true), K("CBhM", 51, 0, 5, 4, true), K("CShM", 52, 0, 2, 0, true),
    K("CBkS", 53, 0, 1, 0, true), K("CWhB", 54, 0, 10, 8, true), K("CDrP", 55, 0, 3, 3, true),
    K("CTlt", 56, 0, 1, 0, true), K("CSns", 57, 0, 1, 0, true), K("SoHo", 58, 0, 1, 1, true),
    K("HoHl", 59, 0, 1, 1, true), K("TpHl", 60, 0, 1, 1, true),
    K("Tlt1", 61, 0, 127, 19, true), K("Tlt2", 62, 0, 127, 38, true), K("Tlt3", 63, 0, 127, 89, true),
    K("Tlt4", 64, 0, 127, 108, true), K("TltX", 65, 1, 127, 127, true), K("TltM", 66, 1, 127, 64, true),
    K("Tltm", 67, 1, 127, 32, true), K("TltR", 68, 0, 1, 0, true), K("WvHd", 69, 0, 1, 1, true),
    K("AcAu", 70, 0, 5000, 0, true), K("AcMa", 71, 0, 5000, 0, true), K("MeRa", 72, 0, 5000, 2000, true),
    K("MeAc", 73, 0, 5000, 0, true), K("MeCi", 74, 0, 5000, 1000, true), K("SlPs", 75, 1, 4, 1, true),
    K("SsUp", 76, 1, 6, 1, true), K("SsLo", 77, 1, 6, 6, true), K("V+BB", 78, 0, 99, 0, true),
    K("EmPs", 79, 0, 1, 1, true), K("EmCP", 80, 0, 1, 1, true), K("SlTr", 81, -1, 11, -1, true),
    K("SlTt", 82, 0, 2, 0, true), K("SlCp", 83, 0, 1, 1, true),
    K("Lbbt", 84, 0, 1, 0, false), K("Lbbh", 85, 0, 1, 0, false), K("Lbbk", 87, 0, 1, 0, false),
    K("Lwbr", 88, 0, 1, 0, false), K("Ldrp", 89, 0, 1, 0, false), K("Ctbp", 90, 0, 31, 0, false),
    K("CtEd", 91, 0, 1, 0, false), K("UcEd", 92, 0, 1, 0, false),
};

// One slot parameter: code "C", two digits of the slot, the letter of the value.
constexpr MXKnobType SlotRecord(int k, int j)
{
    // Letters and ranges are both indexed by j, so their order must stay the same and match the
    // value order of par::Slot.
    constexpr char kLetters[] = "FOTGDKPQR";
    struct Range {
        long min, max;
        bool inPresets;
    };
    constexpr Range kRanges[] = {{-2, 41, true}, {0, 1, true}, {-1, 2147483647, false}, {0, 1, true}, {0, 1, true},
        {0, 1, true}, {-9999, 9999, true}, {-9999, 9999, true}, {-9999, 9999, true}};
    // Slot 11 with j = 2 gives "C11T". Two digits are enough for slots below 100, and the closing
    // zero makes up the five characters K takes.
    const char code[5] = {'C', static_cast<char>('0' + k / 10), static_cast<char>('0' + k % 10), kLetters[j], 0};
    long def = 0;
    // The value with j = 2 starts at its minimum, -1. The one with j = 4 starts at 1 in slot 0 and
    // at 0 in the other slots; the one with j = 5 starts at 1 in every slot.
    if (j == 2)
        def = -1;
    else if (j == 4)
        def = k == 0 ? 1 : 0;
    else if (j == 5)
        def = 1;
    return K(code, par::Slot(k, j), kRanges[j].min, kRanges[j].max, def, kRanges[j].inPresets);
}

// Joins the fixed records, the CTRL record and the slot records, slot by slot. Their number must
// equal kParameterCount: 92 + 1 + 12 * 9 = 201. A record added to any group needs that constant
// changed with it.
constexpr std::array<MXKnobType, config::kParameterCount> MakeTable()
{
    std::array<MXKnobType, config::kParameterCount> table {};
    size_t n = 0;
    for (const MXKnobType& t : kFixed)
        table[n++] = t;
    // K makes number knobs only, so the type is replaced afterwards; the range of 0 to 0 leaves no
    // number to set.
    MXKnobType ctrl = K("CTRL", par::kCtrlPreset, 0, 0, 0, true);
    ctrl.mType = MXKNOB_PRESET;
    table[n++] = ctrl;
    for (int k = 0; k < config::kCtrlSlots; ++k)
        for (int j = 0; j < config::kSlotPars; ++j)
            table[n++] = SlotRecord(k, j);
    return table;
}

// Lists the slot parameter ids in table order without the j = 2 value, the one slot value kept out
// of the presets. That leaves 8 of 9 values for each of 12 slots, hence 96 entries; a change to
// either count must change the array size too.
constexpr std::array<long, 96> MakeCtrlIds()
{
    std::array<long, 96> ids {};
    size_t n = 0;
    for (int k = 0; k < config::kCtrlSlots; ++k)
        for (int j = 0; j < config::kSlotPars; ++j)
            if (j != 2)
                ids[n++] = par::Slot(k, j);
    return ids;
}

// Catches a record added or lost in kFixed, but compares only the count: a repeated id or a wrong
// order would still pass.
static_assert(sizeof kFixed / sizeof kFixed[0] == 92, "ids 0 to 92 less 86");

} // namespace

// The constant copy keeps the built-in ranges and defaults whatever is written to the array below.
const std::array<MXKnobType, config::kParameterCount> kBuiltInKnobs = MakeTable();
// Starts out equal to kBuiltInKnobs but can be changed at run time, so code that needs the
// original values must read the constant one.
std::array<MXKnobType, config::kParameterCount> zuruvoveKnobsArr = MakeTable();
const std::array<long, 96> gPctrlsPArr = MakeCtrlIds();

} // namespace Zuruvove
