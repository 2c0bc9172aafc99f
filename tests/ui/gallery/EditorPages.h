#pragma once
// The editor's pages of the gallery: the house-style widgets in their states with both
// looper views, the library views, the song view and the pop-up forms, all drawn with the
// generated images.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

void BuildEditorWidgets(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
void BuildEditorLibrary(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
void BuildEditorSong(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
void BuildEditorForms(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
