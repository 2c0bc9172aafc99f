// The private item of a pattern drag, as any X client may offer it.
#include "editor/PatternPayload.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Zorvanta::PatternDragPayload payload;
    if (!Zorvanta::ReadPatternPayload(data, size, payload))
        return 0;
    if (payload.tempoType < 0 || payload.tempoType > 2 || payload.style.size() + payload.pattern.size() + 8 > size)
        __builtin_trap();
    // What was read is written back to the same leading bytes.
    const std::string again = Zorvanta::WritePatternPayload(payload.style, payload.pattern, payload.tempoType);
    if (again.compare(0, again.size() - 1, reinterpret_cast<const char*>(data), again.size() - 1) != 0)
        __builtin_trap();
    return 0;
}
