#pragma once
// Text helpers of pattern names and the default patterns folder.
//
// Thread roles: [any] for the text helpers; DefaultPatternsFolder looks at the disk
// [control].

#include "base/String.h"

namespace looper {

// text + suffix, unless text already ends with suffix in any letter case.
Zorvanta::String AppendSuffixIfNot(const Zorvanta::String& text, const char* suffix);
// text without its end when that end is suffix in any letter case.
Zorvanta::String TrimSuffixIfAny(const Zorvanta::String& text, const char* suffix);

// The first that exists of: "Loops" beside the engine bundle, "Loops" three levels above
// the folder that holds it, "<data for all users>/Zorvanta/<module>/Loops"; else
// "<data for all users>/Zorvanta/Durnhelm/Loops", whether it exists or not.
Zorvanta::String DefaultPatternsFolder();

// [control] A folder of this process's own for files handed to other programs, made on
// first use (mode 0700); empty when none could be made.
Zorvanta::String PrivateTempFolder();
// [any] True when every "\\"- or "/"-separated component of text is a plain name (not
// empty, ".", ".." or holding a NUL), so the path stays inside the folder it is taken in.
bool IsConfinedLibraryPath(const Zorvanta::String& text);

} // namespace looper
