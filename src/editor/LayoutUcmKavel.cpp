// The user-chord view of this instrument: its own fretboard picture, no capo.
#include "editor/LayoutTables.h"

namespace Zorvanta::ucm::Kavel {

const int32_t fretPos[23] = {
    20, 64, 110, 154, 196, 235, 272, 306, 339, 370, 399, 426, 453, 477, 500, 522, 542, 562, 580, 597, 614, 629, 645};
const int32_t stringPos[6] = {60, 73, 87, 100, 114, 127};

// The strings do not rise here: the raised positions are the plain ones.
const MainViewDescription description = {
    "ucm-kavel.png", 23, 6, fretPos, stringPos, stringPos, 4, 659, 53, 135, nullptr};

} // namespace Zorvanta::ucm::Kavel
