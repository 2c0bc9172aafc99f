// ui-gallery: shows the toolkit's gallery in a window of its own until it is closed.
#include "Gallery.h"

#include "platform/x11/WindowSystem.h"
#include "ui/UiResources.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <atomic>
#include <cstdio>
#include <thread>

using namespace zorvanta::x11;

int main()
{
    if (!Toolkit::Start()) {
        std::fprintf(stderr, "ui-gallery: %s\n", Toolkit::Error().c_str());
        return 1;
    }
    std::atomic<bool> closed {false};
    X11RootView* view = nullptr;
    X11RootPane* root = nullptr;
    std::vector<std::unique_ptr<Zorvanta::Pane>> panes;
    Toolkit::RunSync([&] {
        Zorvanta::UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
        view = new X11RootView(0, kvgallery::kWidth, kvgallery::kHeight, "Kavelin UI gallery");
        root = new X11RootPane();
        view->setPeer(root->GetPeer());
        kvgallery::BuildGallery(*root, panes);
        view->onCloseRequest = [&] { closed = true; };
        view->Show();
    });
    while (!closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Toolkit::RunSync([&] {
        view->setPeer(nullptr);
        delete root;
        delete view;
    });
    return 0;
}
