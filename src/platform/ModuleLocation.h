#pragma once
// Finds the file that a piece of loaded code came from: the program itself or the shared
// object (a bundle's executable) that holds a given address.
//
// Thread roles: [control].

#include <string>

namespace Zorvanta::platform {

// The absolute path, links resolved, of the program or shared object whose image holds
// address (the address of any function or variable of that module); empty when no loaded
// image holds it.
std::string ModuleFilePath(const void* address);

} // namespace Zorvanta::platform
