#include "ui/Color.h"

#include <cmath>

namespace Zorvanta {

int Color::ToByte(float v) { return static_cast<int>(std::lround(v * 255.0f)) & 0xFF; }

} // namespace Zorvanta
