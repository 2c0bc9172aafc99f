// The acoustic set: this editor shows none of its panels, only its Joystick lists.
#include "editor/LayoutTables.h"

namespace Zorvanta::Acoustic {

const int fxsStarPower[5] = {17, 19, 21, 22, 23};
const int fxsStarPowerHold[1] = {3};
const int fxsDirPad[1] = {3};

} // namespace Zorvanta::Acoustic
