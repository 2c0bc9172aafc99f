#pragma once
// Where data and settings live on Linux: the XDG base directories for the current user,
// and system-wide folders for all users. The system folders can be moved through the
// environment (KAVELIN_SYSTEM_DATA_DIR, KAVELIN_SYSTEM_CONFIG_DIR), which installs into a
// prefix and the tests use. Variables holding a relative path are ignored, as the XDG
// rules ask.
//
// Every folder is returned without a trailing "/" and may not exist yet; empty when it
// cannot be known (no home folder).
//
// Thread roles: [control].

#include <string>
#include <sys/types.h>

namespace Zorvanta::platform {

// $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataFolder();
// $KAVELIN_SYSTEM_DATA_DIR, else /usr/local/share.
std::string SystemDataFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string UserConfigFolder();
// $KAVELIN_SYSTEM_CONFIG_DIR, else /etc/xdg.
std::string SystemConfigFolder();

// Creates one folder with mode (less the umask). 0 when a folder stands at path
// afterwards, whether made now or before; else the errno value (ENOTDIR when something
// other than a folder is in the way).
int MakeFolder(const char* path, mode_t mode);
// The same, creating missing parents with the same mode.
int MakeFolders(const char* path, mode_t mode);

} // namespace Zorvanta::platform
