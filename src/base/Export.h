#pragma once
// Functions that a host or another bundle looks up by name (dlsym) are declared with
// ZV_EXPORT: C linkage, so the name is the plain function name, and default visibility,
// so it survives a module built with hidden symbols.
//
//   ZV_EXPORT IZorvantaSamplerEngine* createEngine(bool outputFormat, int voices);

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))
