// The bank manager's command line: a mode text of any bytes selects one of the four modes
// and, for create, one of the six rates; the size texts stay short for any number.
#include "bankmanager/program/DozEziDlg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Zorvanta::GuiMode mode = Zorvanta::ParseGuiMode(text.c_str());
    if (mode.type < Zorvanta::kGuiManager || mode.type > Zorvanta::kGuiCreate || mode.rateIndex < 0
        || mode.rateIndex > 5)
        __builtin_trap();
    if (size >= sizeof(int)) {
        int megabytes = 0;
        std::memcpy(&megabytes, data, sizeof megabytes);
        if (Zorvanta::SizeText(megabytes).size() > 24)
            __builtin_trap();
    }
    return 0;
}
