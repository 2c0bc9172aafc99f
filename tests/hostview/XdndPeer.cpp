// Another program with a root view of its own, for the drag tests: a top-level view at the
// screen point given (x y) whose one pane takes drops of the private chord type. It
// prints "ready <window>" once shown, then "dropped <hex bytes>" for the first drop, and
// ends; 1 when no drop came within 20 s, 2 without a display.
#include "ui/DragTypes.h"
#include "ui/ProbePane.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace Zorvanta;
using namespace zorvanta::x11;

int main(int argc, char** argv)
{
    if (argc < 3 || !Toolkit::Start())
        return 2;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    X11RootView* view = nullptr;
    X11RootPane* root = nullptr;
    kvtest::ProbePane* peer = nullptr;
    unsigned long window = 0;
    Toolkit::RunSync([&] {
        view = new X11RootView(0, 200, 150, "peer");
        root = new X11RootPane();
        view->setPeer(root->GetPeer());
        peer = new kvtest::ProbePane("peer");
        peer->dropType = ZV_FMT_CHORD;
        root->CreateChild(peer, Rect(0, 0, 200, 150));
        view->System().SetGeometry(view->Window(), WinRect {x, y, 200, 150});
        view->Show();
        window = view->NativeWindow();
    });
    std::printf("ready %lu\n", window);
    std::fflush(stdout);
    int status = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (status == 1 && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& line : peer->Log()) {
            const std::string prefix = "peer drag4 data=";
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::printf("dropped ");
            for (std::size_t i = prefix.size(); i < line.size(); ++i)
                std::printf("%02x", static_cast<unsigned char>(line[i]));
            std::printf("\n");
            std::fflush(stdout);
            status = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Toolkit::RunSync([&] {
        view->setPeer(nullptr);
        peer->Destroy();
        delete peer;
        delete root;
        delete view;
    });
    return status;
}
