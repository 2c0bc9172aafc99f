#pragma once
// Fixed sizes and periods of the UI toolkit, in one place for code and tests.

#include <cstddef>

namespace Zorvanta::uiconfig {

// Every tick of a root pane's timer counts as this many milliseconds.
inline constexpr unsigned kTickMilliseconds = 10;

// Calls that other threads hand to the UI thread and that wait for its next tick; further
// ones are dropped (and counted) until it catches up.
inline constexpr std::size_t kUiTaskQueueCapacity = 4096;

} // namespace Zorvanta::uiconfig
