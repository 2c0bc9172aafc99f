#pragma once
// The version report: which of the maker's products are installed here, in which
// versions, and which of them the statistics server knows a newer version of.
//
// A product is installed when the preference domain "com.zorvanta.softsynth" names a
// bundle folder under the product's name (the user's file first, then the one for all
// users) and that bundle's manifest "Contents/Info.json" holds a text "CFBundleVersion".
// Nothing of the bundle's code is loaded.
//
// Thread roles: [control].

#include "StatsExchange.h"

#include <string>

namespace nortwick {

struct Product {
    const char* name; // also the product's key in "com.zorvanta.softsynth"
    const char* code; // what the server calls it
};

// In the order they are looked up.
constexpr Product kProducts[] = {
    {"Durnhelm", "WV"},
    {"Kavelin", "KV"},
    {"Midrane", "MD"},
    {"Holtspur", "HS"},
    {"Pasquor", "PQ"},
};

constexpr const char* kProductsDomain = "com.zorvanta.softsynth";

// Fills out with the installed products, name to version.
void FindInstalledProducts(ZV_Logging::VersionMap& out);
// The "CFBundleVersion" text of the bundle folder's manifest; empty when there is none.
std::string BundleVersion(const std::string& bundleFolder);

// Whether latest is newer than installed: dot components (empty ones dropped) compared
// pairwise by the value of their leading digits, as far as both have components.
bool isNewer(const std::string& installed, const std::string& latest);

struct Report {
    std::string text; // one line per installed product, then one more line feed
    std::string updateInfo; // name-installed-latest of every upgradable product, joined
    bool upgradable = false;
};

// The report of installed products against the server's versions (by product code).
Report BuildReport(const ZV_Logging::VersionMap& installed, const ZV_Logging::VersionMap& latestCodes);

} // namespace nortwick
