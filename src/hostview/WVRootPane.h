#pragma once
// WVRootPane: the root-pane object the view library hands out through its export
// CreateRootPane. It puts a root pane of the toolkit into a window of the host's (on
// Linux an X11 window, given by its id) and gives that pane to the editor. It is used
// across library boundaries, so its operations keep their slot order: the destructor pair
// first (the deleting destructor, second, frees the object), then Attach, Detach and
// PanePtr.
//
// Thread roles: [ui] the host's user-interface thread, for every operation.

namespace Zorvanta {
class Pane;
} // namespace Zorvanta

// A native window: an X11 window id.
using NativeWindow = unsigned long;

class WVRootPane {
public:
    virtual ~WVRootPane() = default;
    // Puts a root pane of width x height pixels into window.
    virtual void Attach(NativeWindow window, int width, int height) = 0;
    // Takes the root pane out of its window again.
    virtual void Detach() = 0;
    // The root pane the editor is created on; null before Attach.
    virtual Zorvanta::Pane* PanePtr() = 0;
};

// The view library's (and the engine library's) export CreateRootPane: a new root-pane
// object, or null.
using CreateRootPaneFn = WVRootPane* (*)();
