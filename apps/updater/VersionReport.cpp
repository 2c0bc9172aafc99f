/*
 * Finds installed products by following preference entries to bundle folders and reading the
 * version from each manifest, then sets these versions against the server's. The product table
 * links both sides: installed versions are keyed by name and the server's by code, so BuildReport
 * translates codes to names before it compares. A product whose folder or version can't be read is
 * left out of the map and so out of the report.
 */
#include "VersionReport.h"

#include "platform/PreferenceFile.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace nortwick {

namespace {

std::string BundleFolderOf(const char* product)
{
    using Zorvanta::platform::PreferenceFile;
    using Zorvanta::platform::PreferenceScope;
    using Zorvanta::platform::PreferenceValue;
    for (PreferenceScope scope : {PreferenceScope::kCurrentUser, PreferenceScope::kAllUsers}) {
        PreferenceFile domain;
        if (!domain.Open(kProductsDomain, scope))
            continue;
        const PreferenceValue value = domain.Get({product});
        // An empty entry or one that isn't text counts as missing, so the search goes on to the
        // file for all users.
        if (value.type == PreferenceValue::kString && !value.data.empty())
            return value.data;
    }
    return std::string();
}

std::vector<std::string> Components(const std::string& version)
{
    std::vector<std::string> out;
    size_t start = 0;
    // The last component ends at size(), which moves start to size() + 1 and stops the loop.
    // "1..2" gives "1" and "2".
    while (start <= version.size()) {
        size_t dot = version.find('.', start);
        if (dot == std::string::npos)
            dot = version.size();
        if (dot > start)
            out.push_back(version.substr(start, dot - start));
        start = dot + 1;
    }
    return out;
}

// The value of the leading digits; no digits give 0, and a huge number stays huge.
unsigned long long LeadingNumber(const std::string& component)
{
    unsigned long long value = 0;
    for (char c : component) {
        if (c < '0' || c > '9')
            break;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Saturates instead of wrapping: once another digit would overflow, the value becomes the
        // 64-bit maximum and stays there, because further digits fail the same test.
        value = value > (~0ULL - digit) / 10 ? ~0ULL : value * 10 + digit;
    }
    return value;
}

} // namespace

std::string BundleVersion(const std::string& bundleFolder)
{
    std::string path = bundleFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    std::ifstream file(path + "Contents/Info.json", std::ios::binary);
    if (!file)
        return std::string();
    // Asking for one byte more than the limit makes an oversized file show itself without a
    // separate size check.
    std::string text(config::kMaxManifestBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > config::kMaxManifestBytes)
        return std::string();
    ZV_Logging::Event manifest;
    if (!manifest.fromJSON(text, nullptr) || !manifest.isObject())
        return std::string();
    const char* const key = "CFBundleVersion";
    const Json::Value* version = manifest.find(key, key + std::strlen(key));
    return version && version->isString() ? version->asString() : std::string();
}

void FindInstalledProducts(ZV_Logging::VersionMap& out)
{
    for (const Product& p : kProducts) {
        const std::string folder = BundleFolderOf(p.name);
        if (folder.empty())
            continue;
        const std::string version = BundleVersion(folder);
        if (!version.empty())
            out[p.name] = version;
    }
}

bool isNewer(const std::string& installed, const std::string& latest)
{
    const std::vector<std::string> a = Components(installed);
    const std::vector<std::string> b = Components(latest);
    // Values decide, not text, so 1.10 is newer than 1.9. The first differing pair settles it; 1.2
    // against 1.2.1 runs out of pairs and counts as not newer.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const unsigned long long x = LeadingNumber(a[i]);
        const unsigned long long y = LeadingNumber(b[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

Report BuildReport(const ZV_Logging::VersionMap& installed, const ZV_Logging::VersionMap& latestCodes)
{
    ZV_Logging::VersionMap latest;
    for (const Product& p : kProducts) {
        auto it = latestCodes.find(p.code);
        if (it != latestCodes.end())
            latest[p.name] = it->second;
    }
    Report r;
    for (const auto& [name, version] : installed) {
        r.text += name + "    \t" + version;
        auto it = latest.find(name);
        // Without a version from the server, the line holds just the name and the installed
        // version.
        if (it != latest.end() && !it->second.empty()) {
            if (isNewer(version, it->second)) {
                r.text += "\tis upgradable to\t" + it->second;
                r.updateInfo += name + "-" + version + "-" + it->second;
                r.upgradable = true;
            } else {
                r.text += "\tis the newest version\t";
            }
        }
        r.text += "\n";
    }
    r.text += "\n";
    return r;
}

} // namespace nortwick
