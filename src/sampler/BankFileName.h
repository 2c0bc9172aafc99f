#pragma once
// Names of installed bank files and the sample rates they serve.
//
// The bank manager writes one file per bank and sample rate: the base name, "_", the
// rate in hertz as five hexadecimal digits, and "zvn" (full bank) or "zvr" (reduced
// bank) as the extension, for example "Kavel4_0AC44.zvn" for 44100 Hz. The base name
// starts with the sampler's bank tag ("Kavel4"), followed by nothing or by "_" and more
// ("Kavel4_Extra" is a bank of its own).
//
// Names are read field by field, never searched as text: only the file name counts
// (never the folders above it), the digits may be of either case, and the extension is
// one of the two.
//
// Thread roles: [any]; nothing here touches the file system.

#include "base/String.h"

#include <cstdint>

namespace Zorvanta {

// File names this long or longer are not taken as banks.
constexpr int kMaxBankFileNameLength = 62;

struct BankFileName {
    String base; // the name up to its last "_"
    uint32_t rate = 0; // hertz
    bool reduced = false; // "zvr" rather than "zvn"
};

// Reads the last "/"-separated part of path as an installed bank's name. False when it
// is not one: no "_", not exactly five hexadecimal digits between the last "_" and the
// extension, an extension other than "zvn" or "zvr" in any case, or too long a name.
bool ParseBankFileName(const char* path, BankFileName* name);

// True when the base name belongs to the bank tag: it begins with the tag (in any case)
// and has nothing or "_" right after it. An empty tag owns nothing.
bool BaseHasBankTag(const String& base, const char* tag);

// base + "_" + rate as five upper-case hexadecimal digits + ".zvn" (or ".zvr").
String MakeBankFileName(const char* base, uint32_t rate, bool reduced = false);

// The rates whose banks suit one range of host sample rates, best first.
struct RateChoice {
    int lowest;
    int highest;
    int rates[3];
};

// The row for an integer host rate, or null for a rate that no bank suits.
const RateChoice* FindRateChoice(int rate);

// The preference key that remembers that the user always wants the bank made for
// bankRate when the host runs at hostRate: "BankUse_<bankRate>_on_<hostRate>".
String BankUseKey(int bankRate, int hostRate);

} // namespace Zorvanta
