#pragma once
// Readable names for table-driven cases: the case's description in CamelCase, keeping
// letters and digits only, as GoogleTest requires.
#include <cctype>
#include <ostream>
#include <string>

namespace chordtest {

inline std::string CaseName(const char* what)
{
    std::string out;
    bool upper = true;
    for (const char* p = what; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            out += static_cast<char>(upper ? std::toupper(c) : c);
            upper = false;
        } else {
            upper = true;
        }
    }
    return out.empty() ? std::string("Case") : out;
}

// Chord texts spell their symbols out, so "C+" and "C-" stay apart; the index keeps
// texts that differ only in blanks or brackets apart.
inline std::string ChordTextName(const char* text, size_t index)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '#':
            out += "Sharp";
            break;
        case '+':
            out += "Plus";
            break;
        case '-':
            out += "Minus";
            break;
        case '/':
            out += "Over";
            break;
        case '@':
            out += "At";
            break;
        default:
            if (std::isalnum(c))
                out += static_cast<char>(c);
        }
    }
    return std::to_string(index) + "_" + (out.empty() ? std::string("Empty") : out);
}

struct NameByChordText {
    template<class Info> std::string operator()(const Info& info) const
    {
        return ChordTextName(info.param.what, info.index);
    }
};

// For INSTANTIATE_TEST_SUITE_P over structs with a `what` member.
struct NameByWhat {
    template<class Info> std::string operator()(const Info& info) const { return CaseName(info.param.what); }
};

} // namespace chordtest

// Prints a case as its description rather than as raw bytes.
#define CHORDTEST_PRINT_AS_WHAT(Type)                                                                        \
    inline void PrintTo(const Type& c, std::ostream* os)                                                     \
    {                                                                                                        \
        *os << c.what;                                                                                       \
    }
