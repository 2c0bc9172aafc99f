/*
 * Turns bank file names into base name, rate and kind and back, and ranks the bank rates that suit
 * a host rate. Parsing works inwards from the end of the name: extension, then last underscore,
 * then digits. Nothing is kept between calls.
 */
#include "sampler/BankFileName.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace Zorvanta {

namespace {

constexpr int kRateDigits = 5;

// The ranges are inclusive and do not overlap, so row order does not matter. A host at 46049 Hz
// gets 44100 first and one at 46050 gets 48000; 60000 falls between rows and gets none.
constexpr RateChoice kRateTable[] = {
    {42150, 46049, {44100, 48000, 44100}},
    {46050, 49950, {48000, 44100, 44100}},
    {84300, 92099, {88200, 96000, 44100}},
    {92100, 99900, {96000, 88200, 44100}},
    {168600, 184199, {176400, 192000, 44100}},
    {184200, 199800, {192000, 176400, 44100}},
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ParseBankFileName(const char* path, BankFileName* name)
{
    if (!path)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* file = slash ? slash + 1 : path;
    const size_t length = std::strlen(file);
    // The length is that of the file name alone, so a deep folder path does not count against the
    // limit.
    if (length >= static_cast<size_t>(kMaxBankFileNameLength))
        return false;

    const char* dot = std::strrchr(file, '.');
    if (!dot || std::strlen(dot + 1) != 3)
        return false;
    const char* ext = dot + 1;
    if (std::tolower(static_cast<unsigned char>(ext[0])) != 'z'
        || std::tolower(static_cast<unsigned char>(ext[1])) != 'v')
        return false;
    const int kind = std::tolower(static_cast<unsigned char>(ext[2]));
    if (kind != 'n' && kind != 'r')
        return false;

    // The digits run from the last "_" of the stem to the dot.
    const char* underscore = nullptr;
    for (const char* p = file; p < dot; ++p) {
        if (*p == '_')
            underscore = p;
    }
    if (!underscore || dot - underscore - 1 != kRateDigits)
        return false;
    // "0AC44" gives 0, 10, 172, 2756 and then 44100. Five digits stay below 2^20, so the sum
    // cannot overflow.
    uint32_t rate = 0;
    for (const char* p = underscore + 1; p < dot; ++p) {
        const int digit = HexValue(*p);
        if (digit < 0)
            return false;
        rate = rate * 16 + static_cast<uint32_t>(digit);
    }

    // The output is written only after every check has passed, so a rejected name leaves it
    // untouched; null asks just for the verdict.
    if (name) {
        name->base = String(file, static_cast<int>(underscore - file));
        name->rate = rate;
        name->reduced = kind == 'r';
    }
    return true;
}

bool BaseHasBankTag(const String& base, const char* tag)
{
    if (!tag || !*tag)
        return false;
    const size_t n = std::strlen(tag);
    if (static_cast<size_t>(base.GetLength()) < n || strncasecmp(base, tag, n) != 0)
        return false;
    // The length check above makes index n at most the terminator. With tag "Kavel4",
    // "Kavel4_Extra" passes and "Kavel45" does not.
    const char after = base.c_str()[n];
    return after == '\0' || after == '_';
}

String MakeBankFileName(const char* base, uint32_t rate, bool reduced)
{
    // The width is a minimum: a rate above 0xFFFFF prints six digits, which ParseBankFileName
    // rejects.
    return String::NewWithFormat("%s_%05X.%s", base ? base : "", rate, reduced ? "zvr" : "zvn");
}

const RateChoice* FindRateChoice(int rate)
{
    for (const RateChoice& row : kRateTable) {
        if (rate >= row.lowest && rate <= row.highest)
            return &row;
    }
    return nullptr;
}

String BankUseKey(int bankRate, int hostRate)
{
    return String::NewWithFormat("BankUse_%d_on_%d", bankRate, hostRate);
}

} // namespace Zorvanta
