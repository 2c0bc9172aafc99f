#pragma once
// The chord wheel's page of the gallery: the wheel opened anchored over a pane, on a
// seventh chord with its type cell open, turned to a sharp key.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kChordWheelWidth = 420;
inline constexpr int kChordWheelHeight = 380;

void BuildChordWheel(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
