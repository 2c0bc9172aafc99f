// The chord-type records, the known-chord lookup built from them, the one-finger table
// and the interval modes: all compile-time constants.
//
// Fixed by the engine's rules: the record layout, the type numbers and their display
// suffixes, the 29 known types and their priority, the lookup's variants, the one-finger
// table and the interval modes. Chosen, as a guitarist reads chords, for every record:
//   name      the type's display suffix (type 70, empty, ends the table);
//   tones     the chord tones the suffix names (type 6 "7(add13)" without its fifth, the
//             way it is fingered; the lookup adds the fifth as a variant), with degrees
//             that spell them (b9 and #9 as ninths, b5 and #5 as fifths, b13 as a sixth);
//   codes     typeCode1 the pitch-class set of the tones, typeCode2 their count,
//             typeCode3 the type number;
//   steps     the tones in close position above the root; the perfect fifth may be
//             missing in the major and minor triads and in every chord of three or more
//             tones above the root that has no other fifth (b5, #5) beside it. Types that
//             only respell another (24 as 1, 32 as 62, 34 as 63) have no steps, so held
//             keys always read as the common spelling;
//   voicings  the close voicing of the type and its inversions, lowest note first: at
//             most five notes (the fifth, then the ninth, left out of larger chords, and
//             the third of the elevenths, as guitarists leave it out), six for the
//             richest altered chords; the thirteenths without their root, as guitarists
//             voice them over a bass; the power chord as root, fifth and octave, type
//             67 as the root alone;
//   rootBass  set where the voicings leave the root out, so that it is played as the
//             bass; the others find their bass in the voicing rules' doublings.
#include "guitar/ChordTypes.h"

#include <cstring>
#include <initializer_list>

namespace {

using IL = std::initializer_list<int>;

constexpr uint16_t U16(int v)
{
    return static_cast<uint16_t>(v);
}

constexpr ChordTypeT Blank()
{
    ChordTypeT r {};
    for (char& c : r.name)
        c = 0;
    return r;
}

// The record's fixed fields; voicings are left empty.
constexpr ChordTypeT Fields(int index, const char* name, IL tones, IL degrees, IL steps, IL optional, bool rootBass)
{
    ChordTypeT r = Blank();
    for (int i = 0; name[i] && i < 23; ++i)
        r.name[i] = name[i];
    int n = 0;
    int32_t set = 0;
    for (int t : tones) {
        r.tones[n++] = U16(t == 0 ? 12 : t);
        set |= 1 << (t % 12);
    }
    n = 0;
    for (int d : degrees)
        r.degrees[n++] = U16(d);
    r.typeCode1 = set;
    r.typeCode2 = static_cast<int32_t>(tones.size());
    r.typeCode3 = U16(index);
    n = 0;
    for (int s : steps) {
        for (int o : optional)
            if (o == s)
                r.optional[n] = 1;
        r.steps[n++] = U16(s);
    }
    r.rootBassFlag = rootBass ? 1 : 0;
    return r;
}

// A type voiced from its close voicing (ascending from the root, 0) and its inversions.
constexpr ChordTypeT Rec(int index, const char* name, IL tones, IL degrees, IL steps, IL optional, IL voiced)
{
    // Voiced without its root, the chord needs the root as its bass.
    bool rootless = true;
    for (int v : voiced)
        rootless = rootless && v % 12 != 0;
    ChordTypeT r = Fields(index, name, tones, degrees, steps, optional, rootless);
    const int n = static_cast<int>(voiced.size());
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            r.voicings[k][j] = U16(voiced.begin()[(k + j) % n] + 12 * ((k + j) / n) + 12);
    return r;
}

// A type with its voicing rows written out.
constexpr ChordTypeT RecRows(int index, const char* name, IL tones, IL degrees, IL steps, bool rootBass,
    std::initializer_list<IL> rows)
{
    ChordTypeT r = Fields(index, name, tones, degrees, steps, {}, rootBass);
    int k = 0;
    for (IL row : rows) {
        int j = 0;
        for (int v : row)
            r.voicings[k][j++] = U16(v);
        ++k;
    }
    return r;
}

} // namespace

// clang-format off
constexpr ChordTypeT gChordTable[kChordTableLen] = {
    //   type, name, tones, degrees, steps, steps that may be missing, close voicing
    Rec( 0, " ",           {0, 4, 7},            {1, 3, 5},            {4, 7},            {7}, {0, 4, 7}),
    Rec( 1, "6",           {0, 4, 7, 9},         {1, 3, 5, 6},         {4, 7, 9},         {7}, {0, 4, 7, 9}),
    Rec( 2, "7",           {0, 4, 7, 10},        {1, 3, 5, 7},         {4, 7, 10},        {7}, {0, 4, 7, 10}),
    Rec( 3, "7(b5)",       {0, 4, 6, 10},        {1, 3, 5, 7},         {4, 6, 10},        {},  {0, 4, 6, 10}),
    Rec( 4, "7(#5)",       {0, 4, 8, 10},        {1, 3, 5, 7},         {4, 8, 10},        {},  {0, 4, 8, 10}),
    Rec( 5, "7(b5/b13)",   {0, 4, 6, 10, 8},     {1, 3, 5, 7, 13},     {4, 6, 8, 10},     {},  {0, 4, 6, 8, 10}),
    Rec( 6, "7(add13)",    {0, 4, 10, 9},        {1, 3, 7, 13},        {4, 7, 9, 10},     {7}, {0, 4, 9, 10}),
    Rec( 7, "maj7",        {0, 4, 7, 11},        {1, 3, 5, 7},         {4, 7, 11},        {7}, {0, 4, 7, 11}),
    Rec( 8, "maj7(b5)",    {0, 4, 6, 11},        {1, 3, 5, 7},         {4, 6, 11},        {},  {0, 4, 6, 11}),
    Rec( 9, "maj7(#5)",    {0, 4, 8, 11},        {1, 3, 5, 7},         {4, 8, 11},        {},  {0, 4, 8, 11}),
    Rec(10, "maj7(add13)", {0, 4, 7, 11, 9},     {1, 3, 5, 7, 13},     {4, 7, 9, 11},     {7}, {0, 4, 7, 9, 11}),
    Rec(11, "add9",        {0, 4, 7, 2},         {1, 3, 5, 9},         {2, 4, 7},         {7}, {0, 2, 4, 7}),
    Rec(12, "6,9",         {0, 4, 7, 9, 2},      {1, 3, 5, 6, 9},      {2, 4, 7, 9},      {7}, {0, 2, 4, 7, 9}),
    Rec(13, "9",           {0, 4, 7, 10, 2},     {1, 3, 5, 7, 9},      {2, 4, 7, 10},     {7}, {0, 2, 4, 7, 10}),
    Rec(14, "7(b9)",       {0, 4, 7, 10, 1},     {1, 3, 5, 7, 9},      {1, 4, 7, 10},     {7}, {0, 1, 4, 7, 10}),
    Rec(15, "7(#9)",       {0, 4, 7, 10, 3},     {1, 3, 5, 7, 9},      {3, 4, 7, 10},     {7}, {0, 3, 4, 7, 10}),
    Rec(16, "9(b5)",       {0, 4, 6, 10, 2},     {1, 3, 5, 7, 9},      {2, 4, 6, 10},     {},  {0, 2, 4, 6, 10}),
    Rec(17, "7(b5/b9)",    {0, 4, 6, 10, 1},     {1, 3, 5, 7, 9},      {1, 4, 6, 10},     {},  {0, 1, 4, 6, 10}),
    Rec(18, "7(b5/#9)",    {0, 4, 6, 10, 3},     {1, 3, 5, 7, 9},      {3, 4, 6, 10},     {},  {0, 3, 4, 6, 10}),
    Rec(19, "9(#5)",       {0, 4, 8, 10, 2},     {1, 3, 5, 7, 9},      {2, 4, 8, 10},     {},  {0, 2, 4, 8, 10}),
    Rec(20, "7(#5/b9)",    {0, 4, 8, 10, 1},     {1, 3, 5, 7, 9},      {1, 4, 8, 10},     {},  {0, 1, 4, 8, 10}),
    Rec(21, "7(#5/#9)",    {0, 4, 8, 10, 3},     {1, 3, 5, 7, 9},      {3, 4, 8, 10},     {},  {0, 3, 4, 8, 10}),
    Rec(22, "maj9",        {0, 4, 7, 11, 2},     {1, 3, 5, 7, 9},      {2, 4, 7, 11},     {7}, {0, 2, 4, 7, 11}),
    Rec(23, "maj7(#9)",    {0, 4, 7, 11, 3},     {1, 3, 5, 7, 9},      {3, 4, 7, 11},     {7}, {0, 3, 4, 7, 11}),
    Rec(24, "maj(add13)",  {0, 4, 7, 9},         {1, 3, 5, 13},        {},                {},  {0, 4, 7, 9}),
    Rec(25, "11",          {0, 4, 7, 10, 2, 5},  {1, 3, 5, 7, 9, 11},  {2, 4, 5, 7, 10},  {7}, {0, 2, 5, 7, 10}),
    Rec(26, "9(#11)",      {0, 4, 7, 10, 2, 6},  {1, 3, 5, 7, 9, 11},  {2, 4, 6, 7, 10},  {},  {0, 2, 4, 6, 10}),
    Rec(27, "11(b9)",      {0, 4, 7, 10, 1, 5},  {1, 3, 5, 7, 9, 11},  {1, 4, 5, 7, 10},  {7}, {0, 1, 5, 7, 10}),
    Rec(28, "7(b9/#11)",   {0, 4, 7, 10, 1, 6},  {1, 3, 5, 7, 9, 11},  {1, 4, 6, 7, 10},  {},  {0, 1, 4, 6, 10}),
    Rec(29, "7(#9/#11)",   {0, 4, 7, 10, 3, 6},  {1, 3, 5, 7, 9, 11},  {3, 4, 6, 7, 10},  {},  {0, 3, 4, 6, 10}),
    Rec(30, "13",          {0, 4, 7, 10, 2, 9},  {1, 3, 5, 7, 9, 13},  {2, 4, 7, 9, 10},  {7}, {2, 4, 9, 10}),
    Rec(31, "13(b9)",      {0, 4, 7, 10, 1, 9},  {1, 3, 5, 7, 9, 13},  {1, 4, 7, 9, 10},  {7}, {1, 4, 9, 10}),
    Rec(32, "13,sus",      {0, 5, 7, 10, 2, 9},  {1, 11, 5, 7, 9, 13}, {},                {},  {2, 5, 9, 10}),
    Rec(33, "13(#11)",     {0, 4, 7, 10, 2, 6, 9}, {1, 3, 5, 7, 9, 11, 13}, {2, 4, 6, 7, 9, 10}, {}, {4, 6, 9, 10}),
    Rec(34, "13,sus-(b9)", {0, 5, 7, 10, 1, 9},  {1, 11, 5, 7, 9, 13}, {},                {},  {1, 5, 9, 10}),
    Rec(35, "13(b9/#11)",  {0, 4, 7, 10, 1, 6, 9}, {1, 3, 5, 7, 9, 11, 13}, {1, 4, 6, 7, 9, 10}, {}, {1, 4, 6, 9, 10}),
    Rec(36, "m",           {0, 3, 7},            {1, 3, 5},            {3, 7},            {7}, {0, 3, 7}),
    Rec(37, "m6",          {0, 3, 7, 9},         {1, 3, 5, 6},         {3, 7, 9},         {7}, {0, 3, 7, 9}),
    Rec(38, "m-(b6)",      {0, 3, 7, 8},         {1, 3, 5, 6},         {3, 7, 8},         {},  {0, 3, 7, 8}),
    Rec(39, "m7",          {0, 3, 7, 10},        {1, 3, 5, 7},         {3, 7, 10},        {7}, {0, 3, 7, 10}),
    Rec(40, "m7(13)",      {0, 3, 7, 10, 9},     {1, 3, 5, 7, 13},     {3, 7, 9, 10},     {7}, {0, 3, 7, 9, 10}),
    Rec(41, "m7(b5)",      {0, 3, 6, 10},        {1, 3, 5, 7},         {3, 6, 10},        {},  {0, 3, 6, 10}),
    Rec(42, "m(maj7)",     {0, 3, 7, 11},        {1, 3, 5, 7},         {3, 7, 11},        {7}, {0, 3, 7, 11}),
    Rec(43, "m(maj7)13",   {0, 3, 7, 11, 9},     {1, 3, 5, 7, 13},     {3, 7, 9, 11},     {7}, {0, 3, 7, 9, 11}),
    Rec(44, "m(add9)",     {0, 3, 7, 2},         {1, 3, 5, 9},         {2, 3, 7},         {7}, {0, 2, 3, 7}),
    Rec(45, "m6,9",        {0, 3, 7, 9, 2},      {1, 3, 5, 6, 9},      {2, 3, 7, 9},      {7}, {0, 2, 3, 7, 9}),
    Rec(46, "m9",          {0, 3, 7, 10, 2},     {1, 3, 5, 7, 9},      {2, 3, 7, 10},     {7}, {0, 2, 3, 7, 10}),
    Rec(47, "m13",         {0, 3, 7, 10, 2, 9},  {1, 3, 5, 7, 9, 13},  {2, 3, 7, 9, 10},  {7}, {2, 3, 9, 10}),
    Rec(48, "m9(maj7)",    {0, 3, 7, 11, 2},     {1, 3, 5, 7, 9},      {2, 3, 7, 11},     {7}, {0, 2, 3, 7, 11}),
    Rec(49, "m13(maj7)",   {0, 3, 7, 11, 2, 9},  {1, 3, 5, 7, 9, 13},  {2, 3, 7, 9, 11},  {7}, {2, 3, 9, 11}),
    Rec(50, "m9(b5)",      {0, 3, 6, 10, 2},     {1, 3, 5, 7, 9},      {2, 3, 6, 10},     {},  {0, 2, 3, 6, 10}),
    Rec(51, "m7(b9/b5)",   {0, 3, 6, 10, 1},     {1, 3, 5, 7, 9},      {1, 3, 6, 10},     {},  {0, 1, 3, 6, 10}),
    Rec(52, "m(add11)",    {0, 3, 7, 5},         {1, 3, 5, 11},        {3, 5, 7},         {7}, {0, 3, 5, 7}),
    Rec(53, "m7(11)",      {0, 3, 7, 10, 5},     {1, 3, 5, 7, 11},     {3, 5, 7, 10},     {7}, {0, 3, 5, 7, 10}),
    Rec(54, "m11",         {0, 3, 7, 10, 2, 5},  {1, 3, 5, 7, 9, 11},  {2, 3, 5, 7, 10},  {7}, {0, 2, 3, 5, 10}),
    Rec(55, "m7(b5/b13)",  {0, 3, 6, 10, 8},     {1, 3, 5, 7, 13},     {3, 6, 8, 10},     {},  {0, 3, 6, 8, 10}),
    Rec(56, "m7(b5/11)",   {0, 3, 6, 10, 5},     {1, 3, 5, 7, 11},     {3, 5, 6, 10},     {},  {0, 3, 5, 6, 10}),
    Rec(57, "m11(b5)",     {0, 3, 6, 10, 2, 5},  {1, 3, 5, 7, 9, 11},  {2, 3, 5, 6, 10},  {},  {0, 2, 3, 5, 6, 10}),
    Rec(58, "sus4",        {0, 5, 7},            {1, 4, 5},            {5, 7},            {},  {0, 5, 7}),
    Rec(59, "7sus4",       {0, 5, 7, 10},        {1, 4, 5, 7},         {5, 7, 10},        {7}, {0, 5, 7, 10}),
    Rec(60, "9sus4",       {0, 5, 7, 10, 2},     {1, 4, 5, 7, 9},      {2, 5, 7, 10},     {7}, {0, 2, 5, 7, 10}),
    Rec(61, "7sus4-(b9)",  {0, 5, 7, 10, 1},     {1, 4, 5, 7, 9},      {1, 5, 7, 10},     {7}, {0, 1, 5, 7, 10}),
    Rec(62, "13sus4",      {0, 5, 7, 10, 2, 9},  {1, 4, 5, 7, 9, 13},  {2, 5, 7, 9, 10},  {7}, {2, 5, 9, 10}),
    Rec(63, "13sus4-(b9)", {0, 5, 7, 10, 1, 9},  {1, 4, 5, 7, 9, 13},  {1, 5, 7, 9, 10},  {7}, {1, 5, 9, 10}),
    Rec(64, "maj7sus4",    {0, 5, 7, 11},        {1, 4, 5, 7},         {5, 7, 11},        {7}, {0, 5, 7, 11}),
    Rec(65, "dim7",        {0, 3, 6, 9},         {1, 3, 5, 7},         {3, 6, 9},         {},  {0, 3, 6, 9}),
    Rec(66, "aug",         {0, 4, 8},            {1, 3, 5},            {4, 8},            {},  {0, 4, 8}),
    RecRows(67, " ",       {0},                  {1},                  {},                false, {{12}}),
    RecRows(68, "5",       {0, 7},               {1, 5},               {7},               false, {{12, 19, 24}}),
    Rec(69, "sus2",        {0, 2, 7},            {1, 2, 5},            {2, 7},            {},  {0, 2, 7}),
    Blank(),
};
// clang-format on

namespace {

constexpr void PutLE(uint8_t* out, int& at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at++] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr ChordTableImage PackImage()
{
    ChordTableImage image {};
    for (int t = 0; t < kChordTableLen; ++t) {
        const ChordTypeT& r = gChordTable[t];
        uint8_t* out = image.bytes + t * kChordRecordBytes;
        int at = 0;
        for (char c : r.name)
            out[at++] = static_cast<uint8_t>(c);
        PutLE(out, at, r.reserved24, 4);
        PutLE(out, at, r.reserved28, 2);
        PutLE(out, at, r.reserved30, 2);
        for (uint16_t v : r.tones)
            PutLE(out, at, v, 2);
        for (uint16_t v : r.degrees)
            PutLE(out, at, v, 2);
        PutLE(out, at, static_cast<uint32_t>(r.typeCode1), 4);
        PutLE(out, at, static_cast<uint32_t>(r.typeCode2), 4);
        PutLE(out, at, r.typeCode3, 2);
        PutLE(out, at, r.reserved74, 2);
        for (uint16_t v : r.steps)
            PutLE(out, at, v, 2);
        for (uint16_t v : r.optional)
            PutLE(out, at, v, 2);
        PutLE(out, at, r.reserved104, 2);
        PutLE(out, at, r.rootBassFlag, 2);
        for (const auto& row : r.voicings)
            for (uint16_t v : row)
                PutLE(out, at, v, 2);
        out[at++] = r.reserved206[0];
        out[at++] = r.reserved206[1];
    }
    return image;
}

} // namespace

extern "C" constexpr ChordTableImage gChordTableBytes = PackImage();

const ChordTypeT* ChordTypeRecord(int t)
{
    return t >= 0 && t < kChordTableLen ? &gChordTable[t] : nullptr;
}

namespace {

uint32_t GetLE(const uint8_t* in, int& at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(in[at++]) << (8 * i);
    return v;
}

} // namespace

void convertUnpackedChordTable(void* image, int count)
{
    auto* bytes = static_cast<uint8_t*>(image);
    for (int t = count - 1; t >= 0; --t) {
        uint8_t in[kChordRecordBytes];
        std::memcpy(in, bytes + t * kChordRecordBytes, sizeof in);
        ChordTypeT r;
        int at = 0;
        std::memcpy(r.name, in, sizeof r.name);
        at += static_cast<int>(sizeof r.name);
        r.reserved24 = GetLE(in, at, 4);
        r.reserved28 = static_cast<uint16_t>(GetLE(in, at, 2));
        r.reserved30 = static_cast<uint16_t>(GetLE(in, at, 2));
        for (uint16_t& v : r.tones)
            v = static_cast<uint16_t>(GetLE(in, at, 2));
        for (uint16_t& v : r.degrees)
            v = static_cast<uint16_t>(GetLE(in, at, 2));
        r.typeCode1 = static_cast<int32_t>(GetLE(in, at, 4));
        r.typeCode2 = static_cast<int32_t>(GetLE(in, at, 4));
        r.typeCode3 = static_cast<uint16_t>(GetLE(in, at, 2));
        r.reserved74 = static_cast<uint16_t>(GetLE(in, at, 2));
        for (uint16_t& v : r.steps)
            v = static_cast<uint16_t>(GetLE(in, at, 2));
        for (uint16_t& v : r.optional)
            v = static_cast<uint16_t>(GetLE(in, at, 2));
        r.reserved104 = static_cast<uint16_t>(GetLE(in, at, 2));
        r.rootBassFlag = static_cast<uint16_t>(GetLE(in, at, 2));
        for (auto& row : r.voicings)
            for (uint16_t& v : row)
                v = static_cast<uint16_t>(GetLE(in, at, 2));
        r.reserved206[0] = in[at++];
        r.reserved206[1] = in[at++];
        std::memcpy(bytes + t * kChordRecordBytes, &r, sizeof r);
    }
}

// --- Known chords --------------------------------------------------------------------------

constexpr int16_t gKnownChordsIdx[kKnownChordCountIdx]
    = {0, 1, 2, 3, 6, 4, 7, 8, 9, 11, 13, 14, 15, 16, 36, 37, 39, 41, 42, 44, 46, 58, 59, 60, 65, 66, 12, 22, 53};

namespace {

// Types that also read without their fifth.
constexpr uint64_t kWithoutFifth = 0x44900240F085ull;

constexpr KnownChordsLookupT BuildKnownLookup()
{
    KnownChordsLookupT lut {};
    for (int16_t t : gKnownChordsIdx) {
        int s = 0;
        for (uint16_t tone : gChordTable[t].tones) {
            if (tone == 0)
                break;
            s |= 1 << (tone % 12);
        }
        for (int r = 0; r < 12; ++r) {
            auto put = [&](int x) {
                const int rot = ((x << r) | (x << r >> 12)) & 0xFFF;
                if (lut.entry[rot] == 0)
                    lut.entry[rot] = static_cast<uint16_t>((t << 8) | (r + 1));
            };
            auto bit = [](int b) { return 1 << b; };
            put(s);
            if (t < 47 && (kWithoutFifth >> t & 1))
                put(s & ~bit(7));
            if (t == 0)
                put(s & ~bit(4)); // root and fifth alone
            if (t == 65) {
                put(s & ~bit(9)); // the diminished triad
                put(s & ~(bit(3) | bit(9))); // a lone tritone
            }
            if (t == 41)
                put(s & ~bit(3));
            if (t == 6)
                put(s | bit(7));
            if (t == 2 || t == 7)
                put(s & ~(bit(4) | bit(7))); // root and seventh alone
            if (t == 53)
                put(s & ~(bit(2) | bit(7) | bit(10)));
        }
    }
    return lut;
}

} // namespace

constexpr KnownChordsLookupT gKnownChordsLookup = BuildKnownLookup();

const uint16_t* prepareKnownChordsLookup()
{
    return gKnownChordsLookup.entry;
}

// --- One-finger chords and interval modes --------------------------------------------------

// clang-format off
constexpr OneFingerChordT gChords[kOneFingerChords] = {
    { 0, 0, {{60, 64, 67}, {55, 60, 64}, {52, 55, 60}}},
    {36, 0, {{60, 63, 67}, {55, 60, 63}, {51, 55, 60}}},
    {66, 0, {{36, 40, 44}, {36, 52, 56, 60}, {36, 56, 60, 64}, {36, 68, 72, 76}}},
    {58, 0, {{36, 41, 43}, {41, 43, 48}, {43, 48, 53}}},
    { 2, 0, {{40, 43, 46, 48}, {43, 46, 48, 52}, {46, 48, 52, 55}}},
    { 6, 0, {{60, 64, 69, 70, 72}, {52, 57, 58, 60, 64}, {58, 60, 64, 69}}},
    { 1, 0, {{60, 64, 67, 69}, {57, 60, 64, 67}, {52, 57, 59, 60}}},
    {37, 0, {{60, 63, 67, 69}, {57, 60, 62, 63, 67}, {51, 57, 59, 60, 62}}},
    {39, 0, {{39, 46, 48}, {46, 48, 51, 55}, {43, 46, 48, 51}}},
    { 7, 0, {{60, 64, 67, 71}, {52, 59, 60}, {55, 59, 60, 64}, {59, 60, 64, 67}}},
    {42, 0, {{60, 63, 67, 71}, {51, 59, 60}, {55, 59, 60, 63}, {59, 60, 63, 67}}},
    {65, 0, {{45, 48, 51, 54}, {36, 51, 54, 57, 60}, {36, 54, 57, 60, 63}}},
    {41, 0, {{60, 63, 66, 70}, {54, 58, 60, 63}, {58, 60, 63, 66}}},
    { 3, 0, {{54, 58, 60, 64}, {58, 60, 64, 66}}},
    {15, 0, {{52, 58, 60, 63}, {58, 60, 63, 64, 67}}},
    {59, 0, {{41, 43, 46, 48}, {43, 46, 48, 53}, {46, 48, 53, 55}}},
    { 9, 0, {{60, 64, 68, 70}, {58, 60, 64, 68}}},
    {20, 0, {{52, 56, 58, 60, 61}, {58, 60, 61, 64, 68}}},
    {30, 0, {{52, 57, 58, 60, 62}, {58, 60, 62, 64, 69}}},
};

extern "C" constexpr int32_t gIntervalModeData[kIntervalModes][7] = {
    {},
    {-5},
    {7},
    {12},
    {7, 12},
    {5, 12},
    {12, 24},
    {7, 12, 19, 24},
    {5, 12, 17, 24},
    {5},
    {6},
    {6, 12},
};

extern "C" constexpr const char* const gIntervalModeNames[kIntervalModes] = {
    "Mono Bend", "4th down", "5th up", "Octave", "Power", "Power 2", "Two Octaves", "Power Octave",
    "Power 2 Octave", "4th up", "b5 up", "Power (b5+octave)",
};
// clang-format on
