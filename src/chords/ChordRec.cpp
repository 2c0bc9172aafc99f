#include "chords/ChordRec.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// ---- text helpers

bool _isDecor(int c)
{
    switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '\\':
        return true;
    default:
        return false;
    }
}

std::string removeDecor(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (!_isDecor(static_cast<unsigned char>(c)))
            out += c;
    }
    return out;
}

std::string skipDecor(const std::string& s)
{
    size_t i = s.find_first_not_of("()[]{}");
    return i == std::string::npos ? std::string() : s.substr(i);
}

namespace Zuruvove {

bool my::isspace(int c)
{
    return c == ' ' || c == '\t';
}

std::string ltrim(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && my::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

std::string rtrim(const std::string& s)
{
    size_t n = s.size();
    while (n > 0 && my::isspace(static_cast<unsigned char>(s[n - 1])))
        --n;
    return s.substr(0, n);
}

std::string trim(const std::string& s)
{
    return rtrim(ltrim(s));
}

} // namespace Zuruvove

// ---- the variant tree

AChordRec::ADescent::ADescent(int type)
    : m_type(type)
{
}

AChordRec::ADescent::ADescent(int type, std::initializer_list<const char*> variants)
    : m_type(type)
{
    addAlt(variants);
}

AChordRec::ADescent::~ADescent() = default;

void AChordRec::ADescent::addAlt(std::initializer_list<const char*> variants)
{
    for (const char* v : variants) {
        if (v)
            m_variants.emplace_back(v);
    }
}

AChordRec::ADescent* AChordRec::ADescent::addNext(int type)
{
    m_next.push_back(std::make_unique<ADescent>(type));
    return m_next.back().get();
}

AChordRec::ADescent* AChordRec::ADescent::addNext(int type, std::initializer_list<const char*> variants)
{
    m_next.push_back(std::make_unique<ADescent>(type, variants));
    return m_next.back().get();
}

std::pair<int, int> AChordRec::ADescent::find(const char* s, bool caseSensitive) const
{
    if (!s)
        return {-1, -1};
    std::string lowered;
    if (!caseSensitive) {
        lowered = s;
        for (char& c : lowered)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        s = lowered.c_str();
    }
    int match = -1;
    for (const std::string& v : m_variants) {
        if (static_cast<int>(v.size()) > match && std::strncmp(s, v.c_str(), v.size()) == 0)
            match = static_cast<int>(v.size());
    }
    if (match < 0)
        return {-1, -1};

    int bestType = m_type;
    int bestLen = -1;
    for (const auto& child : m_next) {
        auto r = child->find(s + match, true);
        if (r.second > bestLen) {
            bestType = r.first;
            bestLen = r.second;
        }
    }
    if (bestLen < 0)
        return {m_type, match};
    return {bestType, match + bestLen};
}

namespace {

AChordRec::Descents* BuildDescents()
{
    using D = AChordRec::ADescent;
    auto* list = new AChordRec::Descents;
    auto add = [list](int type, std::initializer_list<const char*> variants) {
        list->push_back(std::make_unique<D>(type, variants));
        return list->back().get();
    };

    add(9, {"aug+7", "augM7", "augmaj7", "augj7", "maj7+5", "augmaj", "aug#7"});
    add(68, {"5"});
    add(69, {"sus2", "2"});
    {
        D* major = add(0, {"", "ma"});
        major->addNext(1, {"6", "add13"})->addNext(12, {"9", "/9"});
        major->addNext(11, {"add9", "/2"});
        major->addNext(58, {"sus", "sus4", "4"});
    }
    add(6, {"13"});
    add(4, {"+7"});
    add(4, {"aug7", "9aug", "aug9"});
    {
        D* ninth = add(13, {"9", "11"});
        ninth->addNext(4, {"+5", "#5", "5+", "5#"});
        ninth->addNext(16, {"-5", "b5", "5-", "5b"});
    }
    add(15, {"9+", "+9"});
    {
        D* seventh = add(2, {"7", "11"});
        seventh->addNext(13, {"/9", "9", "add2", "11", "/11"});
        seventh->addNext(6, {"13", "(13)", "/13", "6", "/6"});
        seventh->addNext(4, {"aug", "#5", "+5", "5+"});
        seventh->addNext(3, {"b5", "-5"});
        seventh->addNext(15, {"#9", "+9", "b10"});
        seventh->addNext(59, {"/4", "sus", "sus4"});
        seventh->addNext(60, {"sus9"});
        seventh->addNext(14, {"b9", "-9"});
    }
    {
        D* nine = add(2, {"9"});
        nine->addNext(4, {"aug", "#5", "+5", "#11", "+11", "11#"});
        nine->addNext(60, {"/4", "sus", "sus4"});
    }
    {
        D* maj = add(7, {"M", "M7", "maj", "ma", "j", "M13", "7+", "7#"});
        maj->addNext(8, {"b5", "-5"});
        maj->addNext(9, {"#5", "+5"});
        D* maj7 = maj->addNext(7, {"7", "13"});
        maj7->addNext(8, {"b5", "-5"});
        maj7->addNext(9, {"#5", "+5"});
    }
    add(22, {"M9", "9+"});
    {
        D* minor = add(36, {"m", "mi", "min", "-"});
        minor->addNext(37, {"6", "add6"});
        minor->addNext(44, {"add9"});
        D* m7 = minor->addNext(39, {"7"});
        m7->addNext(46, {"/9"});
        m7->addNext(53, {"/11", "11"});
        minor->addNext(46, {"9"});
        minor->addNext(42, {"M7", "M9", "maj7", "maj", "+7", "7+", "#7", "7#"});
    }
    add(41, {"min7b5", "mi7b5", "m7b5", "min7-5", "mi7-5", "m7-5"});
    add(41, {"min", "mi", "m"})->addNext(41, {"9", "11"})->addNext(41, {"b5", "-5"});
    add(66, {"aug", "+", "+5", "#5", "5+", "5#"});
    add(65, {"dim", "dim7", "dim9", "dim13"});
    add(65, {"min", "mi", "m", "-"})->addNext(65, {"b5", "-5"});
    return list;
}

struct RootText {
    const char* text;
    int length;
};

// Spellings whose pitch class is not the one their letter suggests; tried first.
constexpr struct {
    RootText name;
    int value;
} kRootExceptions[] = {
    {{"Cb", 2}, 11},
    {{"B#", 2}, 0},
    {{"Fb", 2}, 4},
    {{"E#", 2}, 5},
    {{"H", 1}, 11},
};

constexpr RootText kSharpRoots[12] = {
    {"C", 1},
    {"C#", 2},
    {"D", 1},
    {"D#", 2},
    {"E", 1},
    {"F", 1},
    {"F#", 2},
    {"G", 1},
    {"G#", 2},
    {"A", 1},
    {"A#", 2},
    {"B", 1},
};

constexpr RootText kFlatRoots[12] = {
    {"C", 1},
    {"Db", 2},
    {"D", 1},
    {"Eb", 2},
    {"E", 1},
    {"F", 1},
    {"Gb", 2},
    {"G", 1},
    {"Ab", 2},
    {"A", 1},
    {"Bb", 2},
    {"B", 1},
};

bool StartsWithNoCase(const std::string& s, const RootText& t)
{
    return s.size() >= static_cast<size_t>(t.length) && strncasecmp(s.c_str(), t.text, t.length) == 0;
}

// The integer after '@' (leading blanks skipped), 0 when none is written.
int ParsePosition(const char* p)
{
    while (*p && Zuruvove::my::isspace(static_cast<unsigned char>(*p)))
        ++p;
    int sign = 1;
    if (*p == '-' || *p == '+') {
        sign = *p == '-' ? -1 : 1;
        ++p;
    }
    int value = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Anything past a few digits is out of range anyway; stop before it can overflow.
        if (digits < 6)
            value = value * 10 + (*p - '0');
        ++digits;
        ++p;
    }
    return sign * value;
}

} // namespace

const AChordRec::Descents& AChordRec::_descs()
{
    // Built once under the language's initialisation guard, so a second engine asking at
    // the same moment waits rather than reading a half-built tree. Never freed: it lives
    // as long as the process and must outlast every recogniser, static ones included.
    static const Descents* descs = BuildDescents();
    return *descs;
}

void AChordRec::_createDescs()
{
    (void)_descs();
}

// ---- recognition

AChordRec::AChordRec() = default;

AChordRec::AChordRec(const std::string& text)
    : m_text(Zuruvove::trim(text))
{
    _recognize();
}

AChordRec::AChordRec(const char* text)
    : AChordRec(std::string(text ? text : ""))
{
}

AChordRec::~AChordRec() = default;

int AChordRec::_findRoot(const char* s, unsigned long, bool& natural)
{
    natural = true;
    const std::string rest = skipDecor(s ? std::string(s) : std::string());
    if (rest.empty())
        return -1;

    int bestLen = 0;
    int value = -1;
    for (const auto& e : kRootExceptions) {
        if (e.name.length > bestLen && StartsWithNoCase(rest, e.name)) {
            bestLen = e.name.length;
            value = e.value;
        }
    }
    if (value >= 0) {
        m_matchLen = bestLen;
        return value;
    }

    for (int pc = 0; pc < 12; ++pc) {
        const int sharp = StartsWithNoCase(rest, kSharpRoots[pc]) ? kSharpRoots[pc].length : 0;
        const int flat = StartsWithNoCase(rest, kFlatRoots[pc]) ? kFlatRoots[pc].length : 0;
        const int len = sharp > flat ? sharp : flat;
        if (len > bestLen) {
            value = pc;
            natural = sharp != 0;
            bestLen = len;
        }
    }
    if (value >= 0)
        m_matchLen = bestLen;
    return value;
}

int AChordRec::_findType(const char* s, unsigned long length)
{
    if (m_root < 0)
        return -1;
    if (static_cast<unsigned long>(m_matchLen) >= length)
        return 0;

    std::string t = removeDecor(s);
    t = static_cast<size_t>(m_matchLen) < t.size() ? t.substr(m_matchLen) : std::string();
    m_typeText = t;
    if (t.empty())
        return 0;

    // "/9", "/11" and "/6" belong to the type; "/E" starts a bass.
    size_t slash = t.find('/');
    if (slash != std::string::npos
        && (slash + 1 >= t.size() || !std::isdigit(static_cast<unsigned char>(t[slash + 1]))))
        t.erase(slash);
    size_t at = t.find('@');
    if (at != std::string::npos)
        t = Zuruvove::rtrim(t.substr(0, at));
    m_typeText = t;
    if (t.empty())
        return 0;

    int bestType = -1;
    int bestLen = 0;
    for (const auto& node : _descs()) {
        auto r = node->find(t.c_str(), true);
        if (r.second > bestLen) {
            bestType = r.first;
            bestLen = r.second;
        }
    }
    if (bestType < 0)
        return -1;
    // Everything up to a blank must have been understood.
    if (static_cast<size_t>(bestLen) < t.size()
        && !Zuruvove::my::isspace(static_cast<unsigned char>(t[bestLen])))
        return -1;
    return bestType;
}

void AChordRec::_recognize()
{
    bool natural = true;
    m_root = _findRoot(m_text.c_str(), m_text.size(), natural);
    if (m_root >= 0) {
        m_rootAcc = natural ? 1 : 2;
        m_type = _findType(m_text.c_str(), m_text.size());
    }

    const size_t slash = m_text.find('/');
    if (slash != std::string::npos && m_type >= 0) {
        const std::string after = m_text.substr(slash + 1);
        m_bass = _findRoot(after.c_str(), after.size(), natural);
        m_bassAcc = natural ? 1 : 2;
    }

    if (m_root >= 0 && m_type >= 0) {
        const size_t at = m_text.find('@');
        if (at == std::string::npos) {
            m_position = 1;
        } else {
            const int p = ParsePosition(m_text.c_str() + at + 1);
            m_position = (p >= 1 && p <= 4) || (p >= -4 && p <= -1) ? p : 1;
        }
    } else {
        m_typeText = m_text;
    }
}
