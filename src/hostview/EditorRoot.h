#pragma once
// The editor roots the view library makes: the editor's own (PluginView::NewInstance)
// with the toolkit's file dialogs for its chord editors and the sampler.
//
// Thread roles: [ui].
#include "base/String.h"
#include "editor/UcmView.h"

namespace Zorvanta {
class PluginView;
} // namespace Zorvanta

namespace hostview {

// The toolkit's modal open and save dialogs over the editor's window.
class ToolkitFileChooser final : public Zorvanta::UcmFileChooser {
public:
    bool Choose(void* window, bool open, const char* title, const char* extension, const char* defaultName,
        Zorvanta::String& path) override;
};

// A new editor root whose dialogs are the toolkit's.
Zorvanta::PluginView* NewEditorRoot();

} // namespace hostview
