// KavelinDozEzi: the bank manager program. Its starters (the sampler's runner, the
// standalone's menu, a script) meet it only through its arguments (mode, source bank,
// target folder, each one argument: no shell ever parses them), its exit status, the bank
// files and "zvsmple.ini".
//
// Without a display (no DISPLAY, or it cannot be opened) create mode runs headless; the
// other modes need a user and end with -1 (status 255).
#include "bankmanager/program/DozEzi.h"
#include "base/Module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Zorvanta;

namespace {

std::string OwnPath()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? path.substr(0, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string self = OwnPath();
    Module::Init(self.empty() ? nullptr : self.c_str(), "DozEzi", "1.0");
    // A first argument naming the process serial number (a launch from a desktop) means
    // there are no arguments.
    const bool taken = argc > 1 && std::strstr(argv[1], "-psn") == nullptr;
    const char* mode = taken ? argv[1] : "";
    const char* source = taken && argc > 2 ? argv[2] : "";
    const char* target = taken && argc > 3 ? argv[3] : "";

    // The windowed dialog is not built into this program yet: every run is headless.
    if (ParseGuiMode(mode).type != kGuiCreate) {
        std::fprintf(stderr, "KavelinDozEzi: no display\n");
        return -1; // 255 to the starter
    }
    int status = -1;
    {
        DozEzi manager(mode, source, target, MakeBankCreator(),
            [](IDozEzi* controller, const char* text, String& src, String& dst) -> std::unique_ptr<DozEziDlg> {
                return std::make_unique<HeadlessDozEziDlg>(controller, text, src, dst);
            });
        status = manager.Routine();
    }
    return status; // -1 is 255 to the starter
}
