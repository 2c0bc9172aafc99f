#pragma once
// The Joystick panel in the gallery over the fakes of the Joystick mode, two panels a
// page: "Color Tabs" and "Smart Strums"; "Smart Strings" and the settings; the settings of
// an acoustic instrument and the MIDI port alert.
#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kJoystickPanelGalleryWidth = 900;
inline constexpr int kJoystickPanelGalleryHeight = 2 * 420 + 8;

void BuildJoystickPanelTabs(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
void BuildJoystickPanelStrings(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
void BuildJoystickPanelAlert(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
