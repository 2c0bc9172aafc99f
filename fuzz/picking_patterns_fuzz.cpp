// A "Sequences.txt" read into a pattern library; the library and a record of used
// patterns go through their stream forms and back.
#include "JoystickFuzzKit.h"

#include "base/StreamBuffer.h"
#include "joystick/PatLib.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::JoystickFolder();
    Zuruvove::PatLib library;
    library.readText(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < library.size(); ++i) {
        const auto info = library.viewInfo(i);
        (void)info;
    }
    Zuruvove::UsedPickingPatternsIdx used;
    for (int m = 0; m < 5; ++m)
        used.idx[m] = library.size() ? static_cast<int>((m * 7) % library.size()) : -1;
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    if (!library.Save(out) || !library.Save(out, used))
        std::abort();
    out.Seek(0, 0);
    Zuruvove::PatLib whole;
    whole.add(Zuruvove::PickingPattern()); // not empty: no file is read first
    // The whole library's form, then the used patterns' form.
    if (!whole.Load(out) || !whole.Load(out))
        std::abort();
    return 0;
}
