// KavelinDozEzi: the bank manager program. Its starters (the sampler's runner, the
// standalone's menu, a script) meet it only through its arguments (mode, source bank,
// target folder, each one argument: no shell ever parses them), its exit status, the bank
// files and "zvsmple.ini".
//
// With a display the dialog is a window; without one (no DISPLAY, or it cannot be opened)
// create mode runs headless and the other modes, which need a user, end with -1 (status
// 255).
#include "bankmanager/program/DozEzi.h"
#include "bankmanager/program/WindowDozEziDlg.h"
#include "base/Module.h"
#include "ui/linux/Toolkit.h"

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

    // With a display the dialog is a window of the toolkit; without one create mode runs
    // headless and the other modes, which need a user, end.
    const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY")
        && zorvanta::x11::Toolkit::Start();
    const GuiType type = ParseGuiMode(mode).type;
    if (!display && type != kGuiCreate) {
        std::fprintf(stderr, "KavelinDozEzi: no display\n");
        return -1; // 255 to the starter
    }
    int status = -1;
    {
        DozEzi manager(mode, source, target, MakeBankCreator(),
            [display](IDozEzi* controller, const char* text, String& src, String& dst) -> std::unique_ptr<DozEziDlg> {
                if (display)
                    return WindowDozEziDlg::Make(controller, text, src, dst);
                return std::make_unique<HeadlessDozEziDlg>(controller, text, src, dst);
            });
        status = manager.Routine();
    }
    return status; // -1 is 255 to the starter
}
