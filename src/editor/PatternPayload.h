#pragma once
// The pasteboard item of a dragged pattern, which the song track reads on drops. Drag data
// comes from any X client, so the reader trusts no length in it.
//
// Thread roles: [any].

#include "ui/DragTypes.h"

#include <cstddef>
#include <string>

namespace Zorvanta {

struct PatternDragPayload {
    std::string style;
    std::string pattern;
    int tempoType = 1; // 0 half, 1 as written, 2 double
};

// Int32 length and bytes of the style, the same of the pattern, one tempo-type byte;
// little-endian.
std::string WritePatternPayload(const std::string& style, const std::string& pattern, int tempoType);
// False for anything that is not such an item: lengths negative or past the end. A
// missing tempo byte reads as 0, a tempo type outside 0-2 as 1. Never throws.
bool ReadPatternPayload(const void* data, size_t size, PatternDragPayload& out);

} // namespace Zorvanta
