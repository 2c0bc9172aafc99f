#pragma once
// Where the Joystick mode's files live, and the whole-file reads and writes its libraries
// and factory files use.
//
//   application data: the user's data folder + "Zorvanta/Kavelin/4/" (the module's
//                     application subfolder), read first and the only place written;
//   module folder:    the folder that holds the engine bundle;
//   resources:        the engine bundle's Contents/Resources.
// Each path ends with "/", or is empty when it cannot be known.
//
// Thread roles: [control] (file I/O).
#include "base/String.h"

#include <cstddef>
#include <string>

namespace Zuruvove {

struct JoyFolders {
    Zorvanta::String appData;
    Zorvanta::String module;
    Zorvanta::String resources;
};

// The folders of the running module, or those set for a test.
JoyFolders Folders();
// The application-data folder, created when missing; empty when it cannot be made.
Zorvanta::String MadeAppDataFolder();
// Replaces the folders for a test (each ending with "/", or null for none); Reset puts
// the module's own back.
void SetFoldersForTesting(const char* appData, const char* module, const char* resources);
void ResetFoldersForTesting();

// The whole file; false when it cannot be opened or read or is longer than maxBytes.
bool ReadWholeFile(const Zorvanta::String& path, std::string& bytes, size_t maxBytes);
// Writes a file (created or truncated); false when any write fails.
bool WriteWholeFile(const char* path, const std::string& bytes);
// Writes the bytes to the file "~" + name in folder, flushes it to the disk and renames
// it over folder + name, so the old file stays whole until the new one is complete. On
// failure the "~" file is removed and false returned.
bool ReplaceFile(const Zorvanta::String& folder, const char* name, const std::string& bytes);

} // namespace Zuruvove
