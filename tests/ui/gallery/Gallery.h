#pragma once
// The toolkit's gallery: one pane tree that shows what the toolkit draws, for people to
// look at (the program ui-gallery shows it in a window; the X11 tests write it to
// ui-gallery.png in the build tree, and each further page to ui-gallery-<page>.png).
// New widgets go into BuildGallery, new editor pages into GalleryPages.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kWidth = 1000;
inline constexpr int kHeight = 590;

// Builds the gallery's panes on root (at least kWidth × kHeight); the panes are kept in
// owned and must outlive the tree.
void BuildGallery(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

// One window's worth of the gallery, built on a root of its size like BuildGallery.
struct GalleryPage {
    const char* name;
    int width;
    int height;
    void (*build)(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
};
// The toolkit's page ("toolkit", BuildGallery) first, then the editor's.
const std::vector<GalleryPage>& GalleryPages();

} // namespace kvgallery
