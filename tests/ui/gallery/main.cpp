// ui-gallery [page]: shows a page of the gallery (the toolkit's when none is named) in a
// window of its own until it is closed.
#include "Gallery.h"

#include "platform/x11/WindowSystem.h"
#include "ui/UiResources.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace zorvanta::x11;

// Picks the page, starts the toolkit, shows the window and waits for it to close. The exit code is
// 2 for a wrong command line, 1 when the toolkit does not start and 0 after a normal close. The
// list of pages must not be empty, as its first entry is the default.
int main(int argc, char** argv)
{
    const std::vector<kvgallery::GalleryPage>& pages = kvgallery::GalleryPages();
    const kvgallery::GalleryPage* page = &pages.front();
    if (argc > 1) {
        page = nullptr;
        for (const kvgallery::GalleryPage& p : pages) {
            if (std::strcmp(p.name, argv[1]) == 0)
                page = &p;
        }
        if (!page || argc > 2) {
            std::fprintf(stderr, "usage: ui-gallery [page]; pages:");
            for (const kvgallery::GalleryPage& p : pages)
                std::fprintf(stderr, " %s", p.name);
            std::fprintf(stderr, "\n");
            return 2;
        }
    }
    if (!Toolkit::Start()) {
        std::fprintf(stderr, "ui-gallery: %s\n", Toolkit::Error().c_str());
        return 1;
    }
    // The close handler sets this flag while the loop below polls it, so it is atomic; a close is
    // noticed within about 50 ms.
    std::atomic<bool> closed {false};
    X11RootView* view = nullptr;
    X11RootPane* root = nullptr;
    std::vector<std::unique_ptr<Zorvanta::Pane>> panes;
    Toolkit::RunSync([&] {
        Zorvanta::UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
        view = new X11RootView(0, page->width, page->height, "Kavelin UI gallery");
        root = new X11RootPane();
        view->setPeer(root->GetPeer());
        page->build(*root, panes);
        view->onCloseRequest = [&] { closed = true; };
        view->Show();
    });
    while (!closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The view lets go of the root's peer before the root is deleted, and the panes go before the
    // root they were created on. The view goes last.
    Toolkit::RunSync([&] {
        view->setPeer(nullptr);
        panes.clear();
        delete root;
        delete view;
    });
    return 0;
}
