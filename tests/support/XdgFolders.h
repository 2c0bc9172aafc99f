/*
 * Each variable's old value is saved before it is overwritten, and the destructor replays the
 * saved list. The environment belongs to the whole process, so create the object before the code
 * that reads these variables.
 */
#pragma once
// Points the user's and the system's data and config folders at fresh temporary folders
// for the lifetime of the object, and puts the environment back afterwards.

#include "TempDir.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

class XdgFolders {
public:
    XdgFolders()
    {
        // Only the paths are set; the folders themselves are not created here.
        Set("XDG_DATA_HOME", dir.file("data"));
        Set("XDG_CONFIG_HOME", dir.file("config"));
        Set("KAVELIN_SYSTEM_DATA_DIR", dir.file("sysdata"));
        Set("KAVELIN_SYSTEM_CONFIG_DIR", dir.file("sysconfig"));
    }
    ~XdgFolders()
    {
        // Newest first, so a name set twice ends at its original value, which was saved first.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            // A variable that was unset is removed again, not left empty.
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    XdgFolders(const XdgFolders&) = delete;
    XdgFolders& operator=(const XdgFolders&) = delete;

    void Set(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::string userData() const { return dir.file("data"); }
    std::string userConfig() const { return dir.file("config"); }
    std::string systemData() const { return dir.file("sysdata"); }
    std::string systemConfig() const { return dir.file("sysconfig"); }

    TempDir dir;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

} // namespace kvtest
