#pragma once
// The Joystick panel in the gallery over the fakes of the Joystick mode: its three pages,
// the settings of an electric and of an acoustic instrument, and the MIDI port alert.
#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kJoystickPanelGalleryWidth = 2 * 900 + 8;
inline constexpr int kJoystickPanelGalleryHeight = 3 * 420 + 16;

void BuildJoystickPanel(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
