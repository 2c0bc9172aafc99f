#pragma once
// The Joystick panel's widgets in the gallery, bound to the editor tests' fakes of the
// Joystick mode: the strum-mode group in "Picking 1", the hand radio pair, a number and
// slider pair, the star-power group and the settings button.

#include "editor/JoystickWidgetsPage.h"
#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

void BuildJoystickWidgets(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
