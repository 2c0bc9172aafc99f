#pragma once
// What the running system says about itself, for the usage log's start event.
//
// Thread roles: [control].

#include <map>
#include <string>

namespace Zorvanta::platform {

// The kernel's name and release as uname reports them ("Linux", "6.1.0-18-amd64").
struct KernelInfo {
    std::string name;
    std::string release;
};
// False (info unchanged) when uname fails.
bool GetKernelInfo(KernelInfo& info);

// The absolute path of the running program's executable; empty when it cannot be read.
std::string ExecutablePath();

// The assignments of an os-release file: KEY=value lines, values optionally quoted, with
// the shell escapes that the format allows; comments and malformed lines are skipped.
std::map<std::string, std::string> ParseOsRelease(const std::string& text);

// The distribution's own description of itself: PRETTY_NAME of the first os-release file
// found (/etc/os-release, else /usr/lib/os-release), else NAME and VERSION; empty when
// neither file can be read.
std::string DistributionName();
// The same from the os-release file at path.
std::string DistributionName(const char* path);

} // namespace Zorvanta::platform
