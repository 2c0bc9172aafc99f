#pragma once
// Fixed sizes and periods of the UI toolkit, in one place for code and tests.

#include <cstddef>

namespace Zorvanta::uiconfig {

// Every tick of a root pane's timer counts as this many milliseconds.
inline constexpr unsigned kTickMilliseconds = 10;

// Calls that other threads hand to the UI thread and that wait for its next tick; further
// ones are dropped (and counted) until it catches up.
inline constexpr std::size_t kUiTaskQueueCapacity = 4096;

// Stroke names the engine posts for the status line and that wait for the UI thread's
// next drain; a name beyond them is dropped. Each keeps at most this many bytes, the
// terminating zero included (a longer name is cut at a character boundary).
inline constexpr std::size_t kStrokeNameSlots = 64;
inline constexpr std::size_t kStrokeNameBytes = 64;
// How often the UI thread drains them.
inline constexpr unsigned kStrokeDrainMilliseconds = 10;

} // namespace Zorvanta::uiconfig
