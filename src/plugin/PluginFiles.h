#pragma once
// Small file helpers of the plug-in's knob and preset files.
//
// Thread roles: [control]; these touch the file system.
#include "base/String.h"

namespace plugin {

// True when path names a regular file that opens for reading.
bool IsReadableFile(const Zorvanta::String& path);
// folder followed by name; empty when folder is empty, so that a missing folder never
// turns into a path relative to the working folder.
Zorvanta::String FileIn(const Zorvanta::String& folder, const char* name);

} // namespace plugin
