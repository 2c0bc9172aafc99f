/*
 * Turns the key a note arrives with into the key of the sample to play, using byte tables worked
 * out beforehand. The tables are filled once from span lists and zone rules, at program load or by
 * the first KeyLayout constructed, whichever comes first. SetLayout picks a key table and a shift
 * table from the layout and the kind, so the kind has to be set before it, and SetLayoutPos then
 * slides a windowed key table. LayoutNote sends each note through both tables, and through a
 * random draw when its key repeats soon enough.
 */
#include "sampler/KeyLayout.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace Zorvanta {

namespace {

constexpr int kKeys = config::kKeyTableSize;
constexpr int kWide = config::kWindowedKeyTableSize;
constexpr std::uint8_t kSilent = config::kSilentKey;

KeyShiftRow gShiftYB[kKeys], gShiftGX[kKeys], gShiftEG[kKeys], gShiftQN[kKeys];

std::uint8_t g06SxPo[kKeys], g12S_Po[kKeys], g12SxPo[kKeys], g06S_Px[kKeys], g12S_Px[kKeys], g12SxPx[kKeys],
    g06S_El[kKeys], g06S_Sp[kKeys], g06S_Qn[kKeys], gElc_Po[kKeys], gE12_Po[kKeys], gE12a_Po[kKeys];
// Longer than the other tables because a window is added to the key: the largest offset, 144, plus
// key 127 reads entry 271.
std::uint8_t gElWide[kWide], gElTune[kWide];

// Keys lo..hi map to `to` onwards; keys no span names stay silent.
struct Span {
    // {33, 49, 45} sends key 33 to 45 and key 49 to 61.
    int lo, hi, to;
};

void Fill(std::uint8_t* table, int size, std::initializer_list<Span> spans) noexcept
{
    // Silence goes in first so that gaps between spans do not play, such as key 85 in g12SxPo.
    std::memset(table, kSilent, static_cast<std::size_t>(size));
    for (const Span& s : spans)
        for (int k = s.lo; k <= s.hi && k < size; ++k)
            table[k] = static_cast<std::uint8_t>(s.to + k - s.lo);
}

void FillShift(KeyShiftRow* table, const std::uint8_t* rules) noexcept
{
    // Column 0 holds the shift of -kMaxKeyShift and the middle column no shift, so readers must
    // add kMaxKeyShift to a shift before indexing.
    for (int key = 0; key < kKeys; ++key)
        for (int s = -config::kMaxKeyShift; s <= config::kMaxKeyShift; ++s)
            table[key][s + config::kMaxKeyShift] = shiftOneNote(s, key, rules);
}

bool BuildTables() noexcept
{
    FillShift(gShiftYB, nullptr);
    FillShift(gShiftGX, kGXShiftRules);
    FillShift(gShiftEG, kEGShiftRules);
    FillShift(gShiftQN, kQNShiftRules);

    Fill(g06SxPo, kKeys,
        {{12, 32, 36}, {33, 49, 45}, {50, 66, 50}, {67, 82, 55}, {83, 99, 59}, {100, 120, 64}});
    Fill(g12S_Po, kKeys, {{0, 58, 12}, {59, 146, 59}});
    Fill(g12SxPo, kKeys,
        {{0, 13, 48}, {14, 30, 50}, {31, 46, 55}, {47, 63, 59}, {64, 84, 64}, {86, 99, 62}, {100, 120, 64}});
    Fill(g06S_Px, kKeys,
        {{36, 44, 12}, {45, 49, 33}, {50, 54, 50}, {55, 58, 67}, {59, 63, 83}, {64, 84, 100}});
    Fill(g12S_Px, kKeys,
        {{24, 32, 12}, {33, 37, 33}, {38, 42, 50}, {43, 46, 67}, {47, 51, 83}, {52, 58, 100}, {59, 63, 83},
            {64, 84, 100}});
    Fill(g12SxPx, kKeys,
        {{0, 13, 24}, {14, 30, 50}, {31, 32, 79}, {33, 46, 69}, {47, 49, 95}, {50, 63, 86}, {64, 66, 112},
            {67, 82, 103}, {83, 146, 83}});
    Fill(
        g06S_El, kKeys, {{36, 44, 0}, {45, 49, 22}, {50, 54, 40}, {55, 58, 59}, {59, 63, 82}, {64, 86, 105}});
    Fill(g06S_Sp, kKeys, {{52, 81, 52}});
    Fill(g06S_Qn, kKeys, {{40, 51, 40}, {82, 87, 82}});
    Fill(gElc_Po, kKeys,
        {{0, 26, 36}, {27, 49, 45}, {50, 72, 50}, {73, 95, 55}, {96, 118, 59}, {119, 141, 64}});
    Fill(gE12_Po, kKeys,
        {{0, 1, 30}, {2, 24, 50}, {25, 26, 91}, {27, 47, 75}, {48, 49, 115}, {50, 69, 99}, {70, 72, 137},
            {73, 95, 122}, {96, 141, 96}});
    Fill(gE12a_Po, kKeys,
        {{0, 1, 30}, {2, 24, 50}, {25, 26, 91}, {27, 47, 75}, {48, 49, 115}, {50, 65, 80}, {66, 69, 115},
            {70, 72, 137}, {73, 87, 104}, {88, 95, 137}, {96, 141, 96}});
    Fill(gElWide, kWide,
        {{36, 62, 0}, {69, 91, 27}, {98, 120, 50}, {127, 149, 73}, {155, 177, 96}, {184, 206, 119}});
    Fill(gElTune, kWide,
        {{36, 56, 0}, {57, 73, 27}, {74, 90, 50}, {91, 106, 73}, {107, 123, 96}, {124, 146, 119}});
    return true;
}

void EnsureKeyTables() noexcept
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the tables are never filled twice.
    static const bool built = BuildTables();
    (void)built;
}

const bool gBuiltAtLoad = (EnsureKeyTables(), true);

} // namespace

// These rules are constant-initialised, so they already hold their values when gBuiltAtLoad above
// runs BuildTables.
const std::uint8_t kGXShiftRules[8] = {7, 15, 32, 49, 66, 82, 99, 119};
const std::uint8_t kEGShiftRules[8] = {7, 255, 26, 49, 72, 95, 118, 141};
const std::uint8_t kQNShiftRules[6] = {5, 28, 39, 51, 81, 87};

const KeyShiftRow* const xLatShiftYB = gShiftYB;
const KeyShiftRow* const xLatShiftGX = gShiftGX;
const KeyShiftRow* const xLatShiftEG = gShiftEG;
const KeyShiftRow* const xLatShiftQN = gShiftQN;

const std::uint8_t* const xLat06SxPo = g06SxPo;
const std::uint8_t* const xLat12S_Po = g12S_Po;
const std::uint8_t* const xLat12SxPo = g12SxPo;
const std::uint8_t* const xLat06S_Px = g06S_Px;
const std::uint8_t* const xLat12S_Px = g12S_Px;
const std::uint8_t* const xLat12SxPx = g12SxPx;
const std::uint8_t* const xLat06S_El = g06S_El;
const std::uint8_t* const xLat06S_Sp = g06S_Sp;
const std::uint8_t* const xLat06S_Qn = g06S_Qn;
const std::uint8_t* const xLatElc_Po = gElc_Po;
const std::uint8_t* const xLatE12_Po = gE12_Po;
const std::uint8_t* const xLatE12a_Po = gE12a_Po;
const std::uint8_t* const xLatElWide = gElWide;
const std::uint8_t* const xLatElTune = gElTune;
const int kElWideWindows[6] = {144, 108, 84, 60, 24, 0};
const int kElTuneWindows[6] = {60, 48, 36, 24, 12, 0};

std::uint8_t shiftOneNote(int shift, int key, const std::uint8_t* rules) noexcept
{
    const int target = key + shift;
    int result = target;
    if (!rules) {
        // Only the side the shift moves towards is limited: key 80 shifted by 7 gives 83, while
        // key 90 shifted by -1 gives 89.
        if (target > 83 && shift > 0)
            result = 83;
        else if (target < 38 && shift < 0)
            result = 38;
    } else if (rules[0] == 2) {
        // After a count of 2 come the low and high limits of one zone, not two borders.
        if (shift > 0 && target > rules[2])
            result = rules[2];
        else if (shift < 0 && target < rules[1])
            result = rules[1];
    } else if (rules[0] == 8) {
        // A count of 8 is followed by nine low and high pairs, so such a list needs 19 bytes. The
        // search stops at the first pair whose high end is not below the key; a key in the gap
        // before that pair stays unshifted.
        int i = 0;
        while (i < 9 && rules[2 + 2 * i] < key)
            ++i;
        if (i < 9) {
            const int lo = rules[1 + 2 * i], hi = rules[2 + 2 * i];
            if (key < lo)
                result = key;
            else if (target > hi && shift > 0)
                result = hi;
            else if (target < lo && shift < 0)
                result = lo;
        }
    } else {
        const int n = rules[0];
        // Keys up to the first border move to the key above it whatever the shift, even 0: under
        // kGXShiftRules keys 0 to 15 all give 16. A first border of 255 switches this off.
        if (n >= 1 && rules[1] < 255 && key <= rules[1]) {
            result = rules[1] + 1;
        } else if (shift > 0) {
            // The borders ascend: the first one crossed is the nearest above the key.
            for (int i = 1; i <= n; ++i) {
                const int e = rules[i] == 255 ? -1 : rules[i];
                // A border is the last key of its zone: with a border at 32, key 30 shifted by 5
                // stops at 32.
                if (key <= e && e < target) {
                    result = e;
                    break;
                }
            }
        } else if (shift < 0) {
            // Going down, the nearest border is the last one crossed; stopping at the
            // first would carry a long shift over the border just below the key when
            // two zones are narrower than the shift.
            for (int i = n; i >= 1; --i) {
                // A border of 255 counts as -1, just below key 0, so key 5 shifted by -8 under
                // kEGShiftRules stops at 0.
                const int e = rules[i] == 255 ? -1 : rules[i];
                // Under kQNShiftRules key 52 shifted by -14 aims at 38 and crosses both 51 and 39;
                // 51 is met first and gives 52, not 40.
                if (target <= e && e < key) {
                    result = e + 1;
                    break;
                }
            }
        }
    }
    // Nothing limits a target above the last border, and without the clamp 256 would wrap to 0 in
    // the byte.
    return static_cast<std::uint8_t>(std::clamp(result, 0, 255));
}

KeyLayout::KeyLayout() noexcept
{
    // A KeyLayout with static storage in another source file may be constructed before
    // gBuiltAtLoad is initialised.
    EnsureKeyTables();
    (void)gBuiltAtLoad;
    SetLayout(0);
}

const KeyShiftRow* KeyLayout::ShiftByKind() const noexcept
{
    return mKind == 1 ? xLatShiftGX : (mKind == 2 ? xLatShiftEG : xLatShiftYB);
}

void KeyLayout::SetLayout(int layout) noexcept
{
    // A layout that sets no table below leaves this null, and LayoutNote then takes the played key
    // as it is.
    mKeyTable = nullptr;
    mWindowed = false;
    mShiftTable = xLatShiftYB;
    mLayout = layout;
    const int K = mKind;
    switch (layout) {
    case 0:
        break;
    case 1:
        mKeyTable = K == 1 ? xLat06S_Px : (K == 2 ? xLat06S_El : nullptr);
        break;
    case 2:
        mKeyTable = K == 1 ? nullptr : xLat06SxPo;
        break;
    case 8:
        mKeyTable = K == 1 ? xLat12S_Px : xLat12S_Po;
        break;
    case 10:
        mKeyTable = K == 1 ? xLat12SxPx : xLat12SxPo;
        break;
    case 16:
        mKeyTable = K == 2 ? nullptr : xLatElc_Po;
        break;
    case 17:
        mKeyTable = K == 2 ? xLatE12_Po : nullptr;
        break;
    case 18:
        mKeyTable = K == 2 ? xLatE12a_Po : nullptr;
        break;
    case kWidePositions:
        // The table's start is the window of position 6, whose offset is 0, so that position
        // applies until SetLayoutPos is called.
        mKeyTable = xLatElWide;
        mWindowed = true;
        break;
    case kTunePositions:
        mKeyTable = xLatElTune;
        mWindowed = true;
        break;
    case 128:
        mKeyTable = K == 3 ? xLat06S_Sp : nullptr;
        break;
    case 129:
        mKeyTable = K == 3 ? xLat06S_Qn : nullptr;
        break;
    default:
        break;
    }
    mShiftTable = (layout == 128 || layout == 129) && K == 3 ? xLatShiftQN : ShiftByKind();
}

void KeyLayout::SetLayoutPos(int position) noexcept
{
    if (!mWindowed || position < 1 || position > 6)
        return;
    const bool tune = mLayout == kTunePositions;
    // Counted from the table's start, not from the current window, so repeated calls do not add
    // up. At wide position 1, key 40 reads entry 184 and becomes 119.
    mKeyTable = (tune ? xLatElTune : xLatElWide) + (tune ? kElTuneWindows : kElWideWindows)[position - 1];
}

void KeyLayout::ResetTimes() noexcept
{
    std::memset(mLastTime, 0, sizeof mLastTime);
}

int KeyLayout::LayoutNote(ExtNote& note, const LayoutContext& ctx) noexcept
{
    // A key outside MIDI's range can only come from a damaged record: it does not play.
    if (note.key < 0 || note.key > 127) {
        note.sampleKey = kSilent;
        return kSilent;
    }
    const int key = mKeyTable ? mKeyTable[note.key] : note.key;
    if (key == kSilent) {
        note.sampleKey = kSilent;
        return kSilent;
    }
    int base = ctx.channelShift;
    if (ctx.human)
        base += ctx.globalShift + ctx.transpose;
    // The shift row has columns only for this range; a larger sum would index outside it.
    base = std::clamp(base, -config::kMaxKeyShift, config::kMaxKeyShift);

    // Without the human option these kinds bypass the shift table and its zones, and leave the
    // key's last time untouched.
    if ((mKind == 0 || mKind == 3) && !ctx.human) {
        note.shift = 0;
        note.sampleKey = std::clamp(key + ctx.channelShift, 0, 255);
        return note.sampleKey;
    }

    // Read before the store below, which would otherwise make every note look like a repeat. The
    // unsigned difference stays right when the clock wraps; with humanBreak 2, a key last used at
    // 100 still repeats at 102 but not at 103.
    const std::uint32_t last = mLastTime[key];
    const bool alternate = ctx.human && ctx.humanRepeat
        && (ctx.humanBreak == 0 || ctx.now - last <= static_cast<std::uint32_t>(ctx.humanBreak));
    mLastTime[key] = ctx.now;
    const KeyShiftRow& row = mShiftTable[key];

    if (!alternate) {
        int shift = base;
        const int sample = row[shift + config::kMaxKeyShift];
        // The zone cut the shift short, so the shift really made is stored: key 80 shifted by 7 in
        // the default table gives sample 83 and shift 3.
        if (sample != key + shift)
            shift = sample - key;
        note.shift = shift;
        note.sampleKey = sample;
        return sample;
    }

    const int r = ctx.alternateRange;
    if (r <= 0 || !ctx.randomWords || !ctx.randomIndex) {
        note.sampleKey = key;
        return key;
    }
    int sample = key;
    int shift = base;
    for (int attempt = 0; attempt < config::kAlternateTries; ++attempt) {
        const int word = ctx.randomWords[*ctx.randomIndex];
        // The remainder spreads the word over -r to r around the base shift: with r = 2, word 7
        // gives 7 % 5 - 2 = 0.
        shift = std::clamp(base + word % (2 * r + 1) - r, -config::kMaxKeyShift, config::kMaxKeyShift);
        sample = row[shift + config::kMaxKeyShift];
        // A draw counts only if the zone did not alter it; otherwise the samples at zone edges
        // would be picked too often.
        if (sample == key + shift)
            break;
        // Moves on only after a rejected draw; the 8-bit index wraps by itself at the end of the
        // 256 words.
        ++*ctx.randomIndex;
        // The last try is accepted even when cut short, with its shift corrected so that sample
        // still equals key plus shift.
        if (attempt == config::kAlternateTries - 1)
            shift = sample - key;
    }
    note.shift = shift;
    note.sampleKey = sample;
    return sample;
}

} // namespace Zorvanta
