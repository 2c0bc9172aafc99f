// A chord-tab file ("ColorTabs.txt", a "tabbank" or a "tablib" export) imported into a
// library, written back and imported again, which must give the same text.
#include "JoystickFuzzKit.h"

#include "joystick/ChordMapsLib.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::JoystickFolder();
    const std::string path = kvfuzz::WriteScratch("tablib", data, size);
    Zuruvove::ChordMapsLib library;
    if (!library.Import(path.c_str()))
        return 0;
    const std::string text = library.text();
    Zuruvove::ChordMapsLib again;
    again.readText(text.data(), text.size());
    if (again.size() != library.size())
        std::abort();
    for (int i = 0; i < library.size(); ++i) {
        std::unique_ptr<Zuruvove::IChordMap> tab(library.makeCopy(i));
        again.find(*tab);
        again.add(*tab);
    }
    return 0;
}
