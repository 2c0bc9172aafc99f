#pragma once
// Zorvanta::Module: where the running module lives and what it is called, its standard
// data folders, and its settings in the preference domain named after it.
//
// A module delivered as a bundle is the folder "Name.bundle" with its executable in
// "Contents/Linux/" and its resources in "Contents/Resources/". Its module path is the
// executable's folder, its Contents path the bundle's Contents folder, and its folder path
// the folder holding the bundle; every path returned here ends in "/". Paths have no
// length limit.
//
// Folder kinds: 0 the module folder (GetFolderPath), 1 and 2 the user's data folder
// ($XDG_DATA_HOME), 3 the data folder for all users (KAVELIN_SYSTEM_DATA_DIR, else
// /usr/local/share).
//
// Thread roles: [control] for everything here. The module's location is found once when
// it loads; Init is called at start-up and may be called again.

#include "base/String.h"

#include <cstddef>
#include <cstdint>

namespace Zorvanta {

// The module's own bundle, for finding resources inside it.
class Bundle_ref {
public:
    // False when the bundle folder does not exist.
    bool IsValid() const { return !m_bundlePath.IsEmpty(); }
    // The bundle folder ("/.../Name.bundle/").
    const String& GetBundlePath() const { return m_bundlePath; }
    // "Contents/Resources/" inside the bundle.
    String GetResourcesPath() const;
    // The path of a resource file or folder: the resources folder followed by name.
    String GetResourcePath(const char* name) const;

private:
    friend class Module;
    String m_bundlePath;
};

class Module {
public:
    enum AppPathType {
        kModuleFolder = 0,
        kUserAppData = 1,
        kUserCommonData = 2,
        kAllUsersData = 3,
    };

    // Stores name and version and sets the preference root to "com.zorvanta." + name,
    // followed by "." + version when version is not null. Each call replaces the last.
    static void Init(const char* name, const char* version);
    // Init(name, version), then the module path becomes the folder part of path (up to
    // and including its last "/"), or path itself when it has none.
    static void Init(const char* path, const char* name, const char* version);
    // Nothing to do: the module has no run loop of its own.
    static void Quit() {}
    // Finds the folder of the file this code was loaded from, once per process; true when
    // it is known.
    static bool InitSelfLocation();
    // Sets the module path to the folder part of filePath (up to and including its last
    // "/"). For a program that knows better where it lives.
    static void SetLocation(const char* filePath);

    static String GetModulePath();
    static String GetName();
    static String GetVersion();
    static String GetProfileRoot();
    // The module path less its last folder: the bundle's Contents folder.
    static String GetContentsPath();
    // The module path less three folders: the folder that holds the bundle; empty when
    // the module path is too short to have one.
    static String GetFolderPath();
    // The bundle folder: the module path less two folders.
    static Bundle_ref getBundleMacho();
    // The bundle's own name: the module path less "Linux/" and "Contents/", after its
    // last "/" ("Kavelin.bundle"). A path with fewer folders stops a debug build; a
    // release build answers empty.
    static String GetModuleName();
    // The bundle of the running program (its executable in "Contents/Linux/"); an
    // invalid reference, without a message, for a program outside a bundle.
    static Bundle_ref getMainBundle();
    // Makes every missing folder of the "/"-separated path: mode 0700 inside the user's
    // data folder (kinds 1 and 2), else 0755, lowered by the umask. At the first folder
    // that cannot be made it prints "mkdir error <errno>: path = "..."" and answers false.
    static bool EnsureFolderExists(const char* path);
    // 0; the module must be initialised (a debug build stops otherwise).
    static int GetProfileInt_ThrowExcept(const char* section, const char* entry, int flag);

    // "Zorvanta/", then name + "/" when a name is set.
    static String GetAppSubfolderAnyVersion();
    // The same, then version + "/" when the version is not empty.
    static String GetAppSubfolder();

    // The folder of one kind, or empty for an unknown kind or a folder that cannot be
    // made. The user's data folder is created (mode 0700) when missing.
    static String GetPath(int kind);
    // GetPath(kind) with each non-empty "/"-separated component of relative appended,
    // each followed by "/"; empty when GetPath(kind) is.
    static String GetPathSubfolder(int kind, const char* relative);
    // Like GetPathSubfolder, creating every folder on the way: mode 0755 under the
    // folder for all users and the module folder, 0700 under the user's. A folder that
    // cannot be made is reported on standard error as "mkdir error <errno>: path = "...""
    // and the user's folder is tried next; data is never put into the module folder
    // unless kind 0 is asked for. Empty when no folder could be made.
    static String GetPathCreateSubfolder(int kind, const char* relative);

    // Settings directly under the preference root, for the current user or all users. The
    // section is accepted and not used. Reads give the default when the value is missing,
    // of another type, or the domain cannot be read; writes give 0, or -1 on failure.
    // Init must have been called.
    static int GetProfileInt(const char* section, const char* entry, int defaultValue, bool allUsers = false);
    static int WriteProfileInt(const char* section, const char* entry, int value, bool allUsers = false);
    static String GetProfileString(
        const char* section, const char* entry, const char* defaultValue, bool allUsers = false);
    static int WriteProfileString(
        const char* section, const char* entry, const char* value, bool allUsers = false);
    // Bytes: see Preferences::GetProfileBinary for the size protocol.
    static bool GetProfileBinary(
        const char* section, const char* entry, void* buffer, size_t* size, bool allUsers = false);
    static int WriteProfileBinary(
        const char* section, const char* entry, const void* bytes, size_t count, bool allUsers = false);
};

} // namespace Zorvanta
