#pragma once
// Folders laid out as an installation: bundles the build made, copied into a folder of
// the test's, so that code which finds its neighbours by its own location finds these. A
// copy (not a link) is a library of its own to the loader, with statics of its own.
#include <filesystem>
#include <string>

namespace kvtest {

// Copies the bundle folder into folder (made when missing); the copy's path.
inline std::string CopyBundle(const std::string& bundle, const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path from(bundle);
    const fs::path to = fs::path(folder) / from.filename();
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return to.string();
}

// The executable of a bundle folder: Contents/Linux/<name without ".bundle">.so.
inline std::string BundleExecutable(const std::string& bundle)
{
    const std::filesystem::path p(bundle);
    return (p / "Contents" / "Linux" / (p.stem().string() + ".so")).string();
}

} // namespace kvtest
