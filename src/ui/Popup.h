#pragma once
// Pop-ups: overlays attached to the root pane that cover it (or part of it), draw a drop
// shadow and hold one content pane into which everything added to the pop-up goes.
//
// A pop-up takes the keyboard focus while it is open and gives it back when it closes,
// tells mClosed listeners, and can delete itself (SetWillBeDeletedOnDestroy). Kinds:
//   - PopupPane closes on a left click outside its content or on Escape;
//   - PropertiesPane also on a right click and on Return;
//   - ModalPopupPane blocks a rectangle of the window: clicks outside it pass through to
//     the panes below, clicks inside it but outside the content do nothing, and only its
//     content closes it;
//   - AlertPopupPane: a title, message lines and buttons, an optional timeout, and a
//     result delegate (−1 for Escape, a click outside or the timeout; 0 for "OK"; i + 1
//     for caption i).
// Closing from one of the pop-up's own input handlers is deferred to the next tick, so no
// pane is destroyed while its handler runs. A deferred close that finds the pop-up gone,
// or a Destroy of a pop-up already closed, does nothing.
//
// PaneControllingSubpanes<T> gives a pane class a list of subpanes it owns and destroys.
//
// Thread roles: UI thread only.

#include "base/Assert.h"
#include "base/LogFile.h"
#include "base/Ptr.h"
#include "base/String.h"
#include "ui/Bitmap.h"
#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/Pane.h"
#include "ui/WidgetDelegates.h"

#include <vector>

namespace Zorvanta {

template <class T>
class PaneControllingSubpanes : public T {
public:
    using T::T;
    // The owner calls Destroy() first; a debug build stops when owned panes are left, a
    // release build destroys and deletes them.
    ~PaneControllingSubpanes() override
    {
        if (subpanes.empty())
            return;
#ifndef NDEBUG
        ZV_ASSERT(subpanes.empty());
#else
        zv_trace("PaneControllingSubpanes: deleted with %d owned panes left; destroying them",
            static_cast<int>(subpanes.size()));
        destroyOwned();
#endif
    }

    // Owns pane from now on, giving it id unless that is −1; the caller creates it.
    void AddSubpane(Pane* pane, int id)
    {
        if (!pane)
            return;
        if (id != -1)
            pane->SetId(id);
        subpanes.emplace_back(pane);
    }
    void Destroy() override
    {
        destroyOwned();
        T::Destroy();
    }
    // The font, when set, is selected for drawing the whole subtree.
    void Draw(GraphicsContext& gc) override
    {
        AutoTool<Font> font(gc, mFont.get());
        T::Draw(gc);
    }
    void SetSubtreeFont(Font* font) { mFont = font; }
    int OwnedCount() const { return static_cast<int>(subpanes.size()); }

protected:
    void destroyOwned()
    {
        // Taken out first, so a pane's Destroy that reaches back finds the list empty.
        std::vector<ptr_<Pane>> owned;
        owned.swap(subpanes);
        for (auto& p : owned)
            p->Destroy();
    }

    std::vector<ptr_<Pane>> subpanes;
    Ref<Font> mFont;
};

class BasicPopupPane : public Pane {
public:
    // The margin the shadow adds around the content on every side.
    static constexpr int kShadowMargin = 16;

    BasicPopupPane();
    ~BasicPopupPane() override;
    using Pane::DeferTask;

    // Opens the pop-up over the whole root, with its content at r (given in the handling
    // pane's coordinates).
    void Create(Pane* handlingPane, const Rect& r) override;
    // Closes: the owned panes, mClosed, the content, the focus given back, detached, and
    // deleted when asked. Nothing for a pop-up that is not open.
    void Destroy() override;
    Rect ContentRect() const override;
    int SubpaneCount() const override;
    Pane* SubpaneAt(int index) override;
    // A pane created on the pop-up goes into the content pane.
    void AddPane(Pane* subpane) override;
    // Selects "Helvetica Neue" 9 pt for the whole pop-up.
    void Draw(GraphicsContext& gc) override;
    // The shadow only; the content paints the face.
    void DrawSelf(GraphicsContext& gc) override;
    // Keys the pop-up does not use go to the handling pane.
    void HandleKey(KeyEvent& e) override;
    // A plain opaque pane in palette colour 9 made 0.9 times as bright.
    virtual Pane* createContentPane();

    // The content pane's bounds in the pop-up's coordinates.
    Rect contentFrame() const;
    Pane* ContentPane() const { return mContent; }
    Pane* HandlingPane() const;
    // Owns pane (destroyed and deleted when the pop-up closes), optionally creating it on
    // the pop-up at r.
    void AddSubpane(Pane* pane, int id);
    void AddSubpane(Pane* pane, int id, const Rect& r);
    void AddSubpane(Pane* pane, const Rect& r) { AddSubpane(pane, -1, r); }
    void SetWillBeDeletedOnDestroy(bool) { mDeleteOnDestroy = true; }
    bool DropsShadow() const { return mDropsShadow; }
    void SetDropsShadow(bool drops);
    bool IsOpen() const { return mOpen; }

    // Walks from pane up to the root, adding every position but the root's to r; answers
    // the root (none without a pane).
    static Pane* findRootAdjustRect(Pane* pane, Rect& r);

    Event1<Pane*> mClosed;

protected:
    // Remembers the focus, takes it, and makes the content pane at r (pop-up coordinates).
    void create_contents(const Rect& r);
    void rememberHandlingPane(Pane* handlingPane);
    // Defers Destroy to the next tick.
    void closeLater() { DeferTask(this, &Pane::Destroy); }

private:
    static Pane* Alive(Pane* pane, const Ref<AliveFlag>& flag) { return flag && flag->IsAlive() ? pane : nullptr; }
    void deleteContent();

    Pane* mHandling = nullptr;
    Ref<AliveFlag> mHandlingAlive;
    Pane* mContent = nullptr;
    Ref<Bitmap> mShadow;
    bool mDeleteOnDestroy = false;
    bool mDropsShadow = true;
    bool mOpen = false;
    std::vector<ptr_<Pane>> mControlled;
    Pane* mPreviousFocus = nullptr;
    Ref<AliveFlag> mPreviousFocusAlive;
};

class PopupPane : public BasicPopupPane {
public:
    void HandleMouse(MouseEvent& e) override;
    void HandleKey(KeyEvent& e) override;
};

class PropertiesPane : public BasicPopupPane {
public:
    void HandleMouse(MouseEvent& e) override;
    void HandleKey(KeyEvent& e) override;
};

class ModalPopupPane : public BasicPopupPane {
public:
    // In the handling pane's coordinates; an empty one means the whole handling pane.
    void SetModalRect(const Rect& r) { mModal = r; }
    // The pop-up covers the modal rectangle and the content with its shadow margin.
    void Create(Pane* handlingPane, const Rect& r) override;
    // The content and the modal rectangle; elsewhere the panes below get the mouse.
    bool Contains(Point p) const override;

private:
    Rect mModal;
    Point mModalOffset; // from the handling pane's coordinates to the pop-up's
};

// The buttons of an alert: a filled, framed face under the caption.
class AlertButton : public Button {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

class AlertPopupPane : public PaneControllingSubpanes<PopupPane> {
public:
    static constexpr int kOkId = 100;
    static constexpr int kFirstCaptionId = 101;

    // Splits message at every newline: the rest after the last one is the last line. A
    // timeout of 0 or less never closes the alert by itself.
    AlertPopupPane(const char* title, const char* message, long timeoutMs);
    ~AlertPopupPane() override;

    // One button per caption (none: a single "OK"); onResult may be null.
    void SetButtons(Delegate1<int>* onResult, const std::vector<String>& captions);
    // Builds the face: the title, the lines and the buttons.
    void Create(Pane* handlingPane, const Rect& r) override;
    // Reports the result, stops the timeout, then closes.
    void Destroy() override;

    // handlingPane must be given.
    void ShowAlert(Pane* handlingPane, const Rect& r);
    // Centred horizontally, a third of the free height above.
    void ShowAlert(Pane* handlingPane, int width, int height);
    // Starts the timeout.
    void ShowAlert();

    // A button's command: the result is its id − 100; the alert closes at the next tick.
    void onButton(Pane* button);
    void onTimeout();

    const std::vector<String>& Lines() const { return mLines; }
    int Result() const { return mResult; }

private:
    PaneTimer mTimeout {this, &AlertPopupPane::onTimeout};
    Ref<Delegate1<int>> mOnResult;
    String mTitle;
    std::vector<String> mLines;
    std::vector<String> mCaptions;
    long mTimeoutMs;
    int mResult = -1;
};

} // namespace Zorvanta
