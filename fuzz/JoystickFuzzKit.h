#pragma once
// Shared by the Joystick-mode fuzz targets: the mode's folders inside the scratch folder,
// so no target reads or writes the user's files.
#include "FuzzKit.h"

#include "joystick/Folders.h"

namespace kvfuzz {

inline std::string JoystickFolder()
{
    static const std::string folder = [] {
        const std::string base = Scratch() + "/joystick/";
        Zuruvove::SetFoldersForTesting((base + "appdata/").c_str(), (base + "module/").c_str(), (base + "res/").c_str());
        return base;
    }();
    return folder;
}

} // namespace kvfuzz
