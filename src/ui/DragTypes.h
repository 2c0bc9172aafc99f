#pragma once
// The private data types in which the editor drags patterns, chords and clip tracks
// between its panes (their bytes are the editors' business).

namespace Zorvanta {

inline constexpr const char* ZV_FMT_PATT = "com.zorvanta.durnhelm.pattern";
inline constexpr const char* ZV_FMT_CHORD = "com.zorvanta.durnhelm.chord";
inline constexpr const char* ZV_FMT_CLIPTRACK = "com.zorvanta.durnhelm.cliptrack";

} // namespace Zorvanta
