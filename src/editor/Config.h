#pragma once
// Sizes and periods of the editor bridge, in one place so tests read the same values.
#include <cstdint>

namespace Zorvanta::editor::config {

// The period, in milliseconds, at which a UiHandOff hands collected notices to its pane.
inline constexpr unsigned kHandOffPeriodMs = 10;

// The effect notice that means "every slot and every manual effect may have changed".
inline constexpr int32_t kAllFxSlots = 2147483647;

} // namespace Zorvanta::editor::config
