// A "Defaults.gp" in the user's folder as the mode loads its factory defaults; then saved
// and loaded again.
#include "JoystickFuzzKit.h"

#include "joystick/Parameters.h"
#include "platform/StandardFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = kvfuzz::JoystickFolder() + "appdata/";
    Zorvanta::platform::MakeFolders(folder.c_str(), 0700);
    kvfuzz::WriteScratch("joystick/appdata/Defaults.gp", data, size);
    Zuruvove::Parameters parameters;
    parameters.LoadFactoryDefaults();
    parameters.GetPar(43);
    parameters.SaveFactoryDefaults();
    Zuruvove::Parameters again;
    again.LoadFactoryDefaults();
    return 0;
}
