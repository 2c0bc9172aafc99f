/*
 * Makes editor roots that ask for files through the toolkit's modal dialog, by handing each new
 * root one shared chooser.
 */
#include "hostview/EditorRoot.h"

#include "editor/GuitarView.h"
#include "ui/linux/FileDialog.h"

namespace hostview {

bool ToolkitFileChooser::Choose(
    void* window, bool open, const char* title, const char* extension, const char* defaultName, Zorvanta::String& path)
{
    Zorvanta::FileDialog dialog(window, open, title, extension, defaultName);
    if (!dialog.DoModal())
        return false;
    path = dialog.Path();
    return !path.IsEmpty();
}

Zorvanta::PluginView* NewEditorRoot()
{
    // One for the process: the library is never unloaded.
    static ToolkitFileChooser chooser;
    Zorvanta::PluginView* root = Zorvanta::PluginView::NewInstance();
    // A null root fails the cast too, so it goes back to the caller as null with no chooser set.
    if (auto* editor = dynamic_cast<Zorvanta::GuitarView*>(root))
        editor->SetFileChooser(&chooser);
    return root;
}

} // namespace hostview
