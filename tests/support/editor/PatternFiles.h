#pragma once
// Small pattern files for the library tests: one note in 4/4 at 480 ticks to the quarter,
// ending just before the given bar line.

#include "SmfKit.h"

#include <cstdint>
#include <string>

namespace kvtest {

inline std::string PatternOfBars(int bars)
{
    smfkit::Track t;
    t.meter(0, 4, 2).on(0, 0, 3, 100).off(static_cast<uint32_t>(bars * 1920 - 10), 0, 3).end();
    return smfkit::Header(0, 1, 480) + t.chunk();
}

} // namespace kvtest
