/*
 * Converts chords between typed text and numbers (root, type, bass, with C as 0) and transposes
 * them. The text constructor lets AChordRec do the recognising and keeps unrecognised text in
 * m_text, which sayRoot then returns whole. For recognised chords the say functions build the name
 * afresh from the numbers, the accidentals and _KnownChords. A type without a row in that table
 * therefore makes a chord invalid, even if viewChordTable has a name for it.
 */
#include "chords/ChordName.h"

#include "chords/ChordRec.h"

#include <array>
#include <cstring>
#include <strings.h>

// The first field is the type, which is also the index into kViewChordTable: type 41 is "m7(b5)"
// in both. Rows need not be in type order, but where a type appears twice the first row is the one
// printed. The suffix " " stands for the plain chord and is printed as nothing.
extern "C" constexpr AKnownChord _KnownChords[kKnownChordCount] = {
    {0, " ", 1},
    {1, "6", 1},
    {2, "7", 1},
    {3, "7(b5)", 5},
    {4, "7(#5)", 5},
    {6, "7(add13)", 8},
    {7, "maj7", 4},
    {8, "maj7(b5)", 8},
    {9, "maj7(#5)", 8},
    {11, "add9", 4},
    {13, "9", 1},
    {14, "7(b9)", 5},
    {15, "7(#9)", 5},
    {16, "9(b5)", 5},
    {36, "m", 1},
    {37, "m6", 2},
    {39, "m7", 2},
    {41, "m7(b5)", 6},
    {42, "m(maj7)", 7},
    {44, "m(add9)", 7},
    {46, "m9", 2},
    {58, "sus4", 4},
    {59, "7sus4", 5},
    {60, "9sus4", 5},
    // Diminished twice: "dim7" is what gets printed, "dim" only where the text said so.
    {65, "dim7", 4},
    {65, "dim", 4},
    {66, "aug", 3},
    {68, "5", 1},
    {69, "sus2", 4},
    {22, "maj9", 4},
    {53, "m7(11)", 6},
    {12, "6,9", 4},
};

namespace {

// clang-format off
constexpr char kViewChordTable[kChordTypeCount][16] = {
    /*  0 */ " ", "6", "7", "7(b5)", "7(#5)", "7(b5/b13)", "7(add13)",
    /*  7 */ "maj7", "maj7(b5)", "maj7(#5)", "maj7(add13)", "add9", "6,9", "9",
    /* 14 */ "7(b9)", "7(#9)", "9(b5)", "7(b5/b9)", "7(b5/#9)", "9(#5)", "7(#5/b9)",
    /* 21 */ "7(#5/#9)", "maj9", "maj7(#9)", "maj(add13)", "11", "9(#11)", "11(b9)",
    /* 28 */ "7(b9/#11)", "7(#9/#11)", "13", "13(b9)", "13,sus", "13(#11)", "13,sus-(b9)",
    /* 35 */ "13(b9/#11)", "m", "m6", "m-(b6)", "m7", "m7(13)", "m7(b5)",
    /* 42 */ "m(maj7)", "m(maj7)13", "m(add9)", "m6,9", "m9", "m13", "m9(maj7)",
    /* 49 */ "m13(maj7)", "m9(b5)", "m7(b9/b5)", "m(add11)", "m7(11)", "m11", "m7(b5/b13)",
    /* 56 */ "m7(b5/11)", "m11(b5)", "sus4", "7sus4", "9sus4", "7sus4-(b9)", "13sus4",
    /* 63 */ "13sus4-(b9)", "maj7sus4", "dim7", "aug", " ", "5", "sus2",
    /* 70 */ "",
};
// clang-format on

constexpr const char* kSharpNames[13] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", ""};
// Both tables spell the white keys alike and end with an empty name, so index 12 is accepted as a
// root but prints as nothing.
constexpr const char* kFlatNames[13] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B", ""};

constexpr bool IsNameDecoration(char c)
{
    return c == '(' || c == ',' || c == ')';
}

// The known suffixes with '(' ',' ')' taken out, for matching typed text.
struct PlainSuffix {
    char text[36] = {};
    int length = 0;
};

// Entry i belongs to row i of _KnownChords, which lets _findType use one index for both. "7(b5)"
// becomes "7b5" with length 3. The zeroed array supplies the closing NUL, and since kPlain is
// evaluated at compile time, a suffix too long for text would not compile.
constexpr std::array<PlainSuffix, kKnownChordCount> MakePlainSuffixes()
{
    std::array<PlainSuffix, kKnownChordCount> out {};
    for (int i = 0; i < kKnownChordCount; ++i) {
        int n = 0;
        for (const char* p = _KnownChords[i].suffix; *p; ++p) {
            if (!IsNameDecoration(*p))
                out[i].text[n++] = *p;
        }
        out[i].length = n;
    }
    return out;
}

// Returns the first row of that type, so 65 gives "dim7", or null for a type without a row, such
// as 5.
const AKnownChord* FindKnown(int type)
{
    for (const auto& k : _KnownChords) {
        if (k.type == type)
            return &k;
    }
    return nullptr;
}

bool IsBlackKey(int pc)
{
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

const char* NoteName(int pc, AChord_t::enChordMod mod)
{
    if (pc < 0 || pc > 12)
        return "";
    // Natural shares the sharp table: 10 prints as "A#" unless the mod is kFlat, which gives "Bb".
    return mod == AChord_t::kFlat ? kFlatNames[pc] : kSharpNames[pc];
}

AChord_t::enChordMod ToMod(int v)
{
    return v == 1 ? AChord_t::kSharp : v == 2 ? AChord_t::kFlat : AChord_t::kNatural;
}

} // namespace

const char* viewChordTable(int i)
{
    if (i < 0 || i >= kChordTypeCount)
        return "";
    return kViewChordTable[i];
}

bool nsChords::isMinor(int type)
{
    switch (type) {
    case 36:
    case 37:
    case 39:
    case 41:
    case 42:
    case 44:
    case 46:
        return true;
    default:
        return false;
    }
}

bool nsChords::isMajor(int type)
{
    // Major is whatever remains, so suspended chords such as 58 and the bare "5" (68) count as
    // well.
    return !isMinor(type) && type != 65 && type != 66;
}

Zorvanta::String _q(Zorvanta::String s)
{
    // Backslashes go first; otherwise the ones put before the braces would be doubled too.
    s.Replace("\\", "\\\\");
    s.Replace("{", "\\{");
    s.Replace("}", "\\}");
    return s;
}

Zorvanta::String _uq(Zorvanta::String s)
{
    // In text from _q each brace has one backslash of its own. Removing it leaves only doubled
    // backslashes, which the last step halves.
    s.Replace("\\{", "{");
    s.Replace("\\}", "}");
    s.Replace("\\\\", "\\");
    return s;
}

// ---- construction

AChord_t::AChord_t() = default;

AChord_t::AChord_t(const AChord_t& other) = default;

AChord_t::AChord_t(int root, int type, int bass, enChordMod rootMod, enChordMod bassMod)
    : m_root(root)
    , m_type(type)
    , m_bass(bass)
    , m_rootLen(_getRootLen(root))
    , m_rootMod(rootMod)
    , m_bassMod(bassMod)
{
    // say reads the members, so they must be set by now. Root 0, type 14 and bass 4 give "C7b9/E",
    // the brackets being dropped.
    m_text = say(true);
}

AChord_t::AChord_t(int root, int type, int bass, enChordMod mod)
    : AChord_t(root, type, bass, mod, mod)
{
}

AChord_t::AChord_t(const Zorvanta::String& text)
    : m_text(text)
{
    if (text.IsEmpty())
        return;
    AChordRec rec(text.c_str());
    // Both root and type must be recognised; then m_text keeps the text exactly as typed.
    if (rec.root() >= 0 && rec.type() >= 0) {
        m_root = rec.root();
        m_type = rec.type();
        m_bass = rec.bass();
        m_rootLen = rec.matchLength();
        // The typed spelling is kept because "dim" and "dim7" share type 65, and say needs it to
        // tell them apart.
        m_typeText = Zorvanta::String(rec.typeText().c_str(), static_cast<int>(rec.typeText().size()));
        m_typeLen = m_typeText.GetLength();
        m_rootMod = ToMod(rec.rootAccidental());
        m_bassMod = ToMod(rec.bassAccidental());
        m_position = rec.position();
        return;
    }
    // Stripping comes before the comparison, so "(N.C.)" also counts as no chord. Any other text
    // stays here for sayRoot to return.
    m_text = _RemoveDecorations(text.c_str());
    if (m_text.CompareNoCase("nc") == 0 || m_text.CompareNoCase("n.c.") == 0) {
        m_root = kNoChord;
        m_type = -1;
        m_bass = -1;
        m_transposition = 0;
        m_typeText.Empty();
    }
}

AChord_t::~AChord_t() = default;

AChord_t& AChord_t::operator=(const AChord_t& other)
{
    if (this == &other)
        return *this;
    m_root = other.m_root;
    m_type = other.m_type;
    m_bass = other.m_bass;
    m_rootMod = other.m_rootMod;
    m_bassMod = other.m_bassMod;
    m_typeLen = other.m_typeLen;
    m_transposition = other.m_transposition;
    m_rootLen = other.m_rootLen;
    m_position = other.m_position;
    m_typeText = other.m_typeText;
    // The text is rebuilt, not copied as the copy constructor does, so a recognised chord takes
    // its standard spelling here.
    m_text = other.say(true);
    return *this;
}

// ---- texts

bool AChord_t::HasKnownRoot() const
{
    return m_root >= 0 && m_root <= 12 && FindKnown(m_type) != nullptr;
}

bool AChord_t::isValid() const
{
    return m_root == kNoChord || HasKnownRoot();
}

Zorvanta::String AChord_t::sayRoot() const
{
    if (m_root == kNoChord)
        return "N.C.";
    if (HasKnownRoot())
        return NoteName(m_root, m_rootMod);
    return m_text;
}

Zorvanta::String AChord_t::sayType() const
{
    const AKnownChord* k = FindKnown(m_type);
    if (!k || k->suffix[0] == ' ')
        return {};
    return k->suffix;
}

Zorvanta::String AChord_t::sayBass() const
{
    if (m_bass == -1 || m_bass < 0 || m_bass > 12)
        return {};
    // Without a known root, sayRoot has already returned the whole text, and a bass added here
    // would appear twice. A no-chord may still carry one, as in "N.C./G".
    if (m_root != kNoChord && !HasKnownRoot())
        return {};
    return Zorvanta::String("/") + NoteName(m_bass, m_bassMod);
}

Zorvanta::String AChord_t::sayOriginal() const
{
    return _RemoveDecorations((sayRoot() + m_typeText + sayBass()).c_str());
}

Zorvanta::String AChord_t::say(bool compact) const
{
    // Only a typed "dim" takes this path and prints "Cdim" instead of "Cdim7". It comes out
    // without decorations whatever compact says.
    if (m_type == 65 && m_typeText.CompareNoCase("dim") == 0)
        return sayOriginal();
    Zorvanta::String s = sayRoot() + sayType() + sayBass();
    return compact ? _RemoveDecorations(s.c_str()) : s;
}

Zorvanta::String AChord_t::sayNB() const
{
    // A typed "dim" prints as typed here too, still without its bass.
    if (m_type == 65 && m_typeText.CompareNoCase("dim") == 0)
        return _RemoveDecorations((sayRoot() + m_typeText).c_str());
    return _RemoveDecorations((sayRoot() + sayType()).c_str());
}

Zorvanta::String AChord_t::sayPos() const
{
    switch (m_position) {
    case 1:
        return " I";
    case 2:
        return " II";
    case 3:
        return " III";
    case 4:
        return " IV";
    default:
        return {};
    }
}

bool AChord_t::isEnhChangeRootAvail() const
{
    return IsBlackKey(m_root);
}

bool AChord_t::isEnhChangeBassAvail() const
{
    return IsBlackKey(m_bass);
}

// ---- changes

int AChord_t::Transpose(int n)
{
    // The remainder keeps the sign of n and lies in -11 .. 11, so adding 12 below keeps the sum
    // from going negative: root 2 moved by -15 has s = -3 and becomes 11.
    const int s = n % 12;
    if (m_root != -1 && m_root != kNoChord)
        m_root = (m_root + s + 12) % 12;
    if (m_bass != -1)
        m_bass = (m_bass + s + 12) % 12;
    // A signed running total within -11 .. 11: 7 and then 7 again gives 2.
    m_transposition = (m_transposition + s) % 12;
    if (m_root != -1)
        m_text = say(true);
    return m_transposition;
}

void AChord_t::EnhChangeRoot()
{
    // White keys have a single spelling in the name tables, so they are left alone.
    if (IsBlackKey(m_root))
        m_rootMod = m_rootMod == kSharp ? kFlat : kSharp;
}

void AChord_t::EnhChangeBass()
{
    if (IsBlackKey(m_bass))
        m_bassMod = m_bassMod == kSharp ? kFlat : kSharp;
}

// ---- helpers

Zorvanta::String AChord_t::_RemoveDecorations(const char* s)
{
    Zorvanta::String out;
    if (!s)
        return out;
    for (const char* p = s; *p; ++p) {
        if (!IsNameDecoration(*p))
            out += *p;
    }
    return out;
}

int AChord_t::_findNote(char c)
{
    switch (c) {
    case 'A':
    case 'a':
        return 9;
    case 'B':
    case 'b':
    case 'H':
    case 'h':
        return 11;
    case 'C':
    case 'c':
        return 0;
    case 'D':
    case 'd':
        return 2;
    case 'E':
    case 'e':
        return 4;
    case 'F':
    case 'f':
        return 5;
    case 'G':
    case 'g':
        return 7;
    default:
        return -1;
    }
}

// Reads a note letter and an optional accidental, ignoring case. Only black keys are accepted with
// an accidental: "Bb" and "Hb" give 10, while "Cb" and "E#" give -1. mod is already set in that
// last case, but stays untouched when s is null or does not start with a note letter.
int AChord_t::_findRoot(const char* s, enChordMod& mod)
{
    if (!s)
        return -1;
    const char first = s[0];
    const char letter = static_cast<char>(first >= 'a' && first <= 'h' ? first - 'a' + 'A' : first);
    if (letter < 'A' || letter > 'H')
        return -1;
    const char second = first ? s[1] : 0;
    if (second == 'b' || second == 'B') {
        mod = kFlat;
        switch (letter) {
        case 'A':
            return 8;
        case 'B':
        case 'H':
            return 10;
        case 'D':
            return 1;
        case 'E':
            return 3;
        case 'G':
            return 6;
        default:
            return -1;
        }
    }
    if (second == '#') {
        mod = kSharp;
        switch (letter) {
        case 'A':
            return 10;
        case 'C':
            return 1;
        case 'D':
            return 3;
        case 'F':
            return 6;
        case 'G':
            return 8;
        default:
            return -1;
        }
    }
    mod = kNatural;
    return _findNote(first);
}

int AChord_t::_getRootLen(int root)
{
    if (IsBlackKey(root))
        return 2;
    return root >= 0 && root <= 12 ? 1 : 0;
}

// Returns the type of a typed suffix and leaves its length in m_typeLen, counted without
// decorations. "m7(b5)/G" is reduced to "m7b5", giving type 41 and length 4. Nothing before the
// bass means the plain chord, type 0 with length 0; an unknown suffix sets both to -1.
int AChord_t::_findType(const char* s)
{
    if (!s || s[0] == '\0' || s[0] == ' ' || s[0] == '/') {
        m_typeLen = 0;
        return 0;
    }
    Zorvanta::String rest = _RemoveDecorations(s);
    const int slash = rest.Find('/');
    if (slash >= 0)
        rest = rest.Left(slash);

    static constexpr auto kPlain = MakePlainSuffixes();
    int best = -1;
    for (int i = 0; i < kKnownChordCount; ++i) {
        // The whole remaining text must match, not just its beginning, so "m7" followed by stray
        // letters is unknown.
        if (strcasecmp(rest.c_str(), kPlain[i].text) == 0
            && (best < 0 || kPlain[i].length > kPlain[best].length))
            best = i;
    }
    if (best < 0) {
        m_typeLen = -1;
        return -1;
    }
    m_typeLen = kPlain[best].length;
    return _KnownChords[best].type;
}
