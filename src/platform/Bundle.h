#pragma once
// Code bundles on Linux: a folder "Name.bundle" whose executable is
// "Contents/Linux/Name.so" and whose resources sit in "Contents/Resources". A plain shared
// library path is accepted as well. Loaded code is never unloaded, so function pointers
// handed out stay valid for the life of the process.
//
// Thread roles: [control] for loading; BundleSymbol is [any] but may take the loader's lock.

#include <string>

namespace Zorvanta::platform {

// The executable inside the bundle folder at path, or path itself when it is not a folder.
std::string BundleExecutablePath(const char* path);

// The bundle's resources folder, ending in "/".
std::string BundleResourcesPath(const char* path);

// Loads the bundle's executable with every symbol bound now and none exported to later
// loads; null on failure.
void* LoadBundle(const char* path);

// The exported symbol of that name, or null (also for a null handle).
void* BundleSymbol(void* handle, const char* name);

} // namespace Zorvanta::platform
