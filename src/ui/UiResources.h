#pragma once
// Where the toolkit finds its resource files (images, the palette): the running module
// bundle's Contents/Resources/, unless a program or a test names another folder.
//
// Thread roles: UI thread only.

#include "base/String.h"

#include <cstddef>
#include <string>

namespace Zorvanta::UiResources {

// The folder, ending in "/"; empty when there is none.
String Folder();
// Uses path as the folder from now on; null or empty goes back to the bundle's.
void SetFolder(const char* path);
// The whole file name of the folder, if it exists, is a regular file and holds at most
// limit bytes.
bool ReadFile(const char* name, std::string& bytes, std::size_t limit);
bool Exists(const char* name);

} // namespace Zorvanta::UiResources
