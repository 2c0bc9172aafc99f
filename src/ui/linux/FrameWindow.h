#pragma once
// Zorvanta::FrameWindow: a free-standing titled window with a root pane of its own, in
// which a pane tree is shown outside the host's window.
//
// The frame event fires with 1 after the window is made and with 0 before it goes; the
// closed event fires while it goes. Closing the window from the window manager destroys
// the frame (DestroyFrame) at the next turn of the loop; a frame is destroyed once, even
// when a listener destroys it again or deletes the object from its event.
//
// Over a parent (a pane's systemWindow(): the X11RootView it shows in) the window is
// transient for the parent's top-level window and centred on the screen.
//
// Misuse is caught: destroying the object while its window exists, and Frame() or
// SetFrame() without a window, stop a debug build; a release build logs the line, and
// the destructor destroys the frame itself, Frame() answers the zero rectangle and
// SetFrame() does nothing.
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "base/String.h"
#include "ui/Geometry.h"
#include "ui/LifeTracked.h"

#include <memory>

namespace zorvanta::x11 {
class X11RootPane;
class X11RootView;
} // namespace zorvanta::x11

namespace Zorvanta {

class Pane;

class FrameWindow : public LifeTracked {
public:
    FrameWindow();
    virtual ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    virtual void deleteContents();

    // Sets the title, then makes the window. style is not used.
    bool CreateFrame(const char* title, void* parent, int width, int height, unsigned style);
    // Makes the window with a content area of width × height, over parent when given;
    // answers whether it exists.
    bool CreateFrame(void* parent, int width, int height, unsigned style);
    bool IsFrameCreated() const;
    void SetTitle(String title);
    // Sizes the content area to r's size.
    void SetBounds(const Rect& r);
    // The window on the screen.
    Rect Frame() const;
    // The content area, (0, 0, width, height); the zero rectangle without a window.
    Rect ContentBounds() const;
    void SetFrame(const Rect& r);
    void BringToFront();
    // The content root pane, made on first use.
    zorvanta::x11::X11RootPane* ContentPane();
    // Sizes the content to r and makes p a child of the content pane at r.
    void SetContents(Pane* p, const Rect& r);
    void DestroyFrame();

    Event2<FrameWindow*, int, bool> mFrameEvent;
    Event1<FrameWindow*> mClosedEvent;

private:
    String mTitle;
    bool mDestroying = false;
    std::unique_ptr<zorvanta::x11::X11RootPane> mContent;
    std::unique_ptr<zorvanta::x11::X11RootView> mView;
};

} // namespace Zorvanta
