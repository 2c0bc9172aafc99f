#pragma once
// The editor's small panels in the gallery: the MIDI-controller panel in its three
// variants for an electric and an acoustic instrument, a velocity-effect chooser with an
// offered list, the compact humaniser (off and on) and the open humaniser panel, each on
// an engine double of its own.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

void BuildEditorPanels(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
