// The library filter's state text as plug-in states and song files carry it: read into the
// fields, written again, and the written text reads back to itself.
#include "FuzzKit.h"

#include "editor/LibraryFilterState.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Zorvanta::State_t first;
    first.load(text);
    Zorvanta::State_t::treeRows(first.treeStateToApply);
    const std::string written = first.serialize();
    Zorvanta::State_t second;
    second.load(written);
    if (second.serialize() != written || second.favChords.size() != first.favChords.size())
        std::abort();
    return 0;
}
