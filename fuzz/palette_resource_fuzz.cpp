// The palette resource, read as the widgets' first colour lookup reads it, then every
// index it may have set looked up.
#include "FuzzKit.h"

#include "ui/ColorTable.h"
#include "ui/UiResources.h"

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::WriteScratch("Clr!300", data, size);
    UiResources::SetFolder(kvfuzz::Scratch().c_str());
    colorTable.clear();
    int sum = 0;
    for (int i = -1; i < 70; ++i)
        sum += colorTable.get_color(i).R();
    return sum < 0; // always 0; keeps the lookups
}
