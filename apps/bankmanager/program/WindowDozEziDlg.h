#pragma once
// The bank manager's dialog in a window of the toolkit: a top-level root view ("Kavelin
// Bank Manager", centred on the screen) whose 23 panes follow the dialog's tables, its
// close box as the dialog's close, its alerts and choosers the toolkit's. The timer is a
// 100 ms entry of the root's timer list, so it runs on the toolkit's UI thread, which is
// the dialog's main thread: every pane changes there and only there.
//
// Thread roles: Make, ModalDialog and the destructor [any] (they run on the UI thread and
// wait); the rest as DozEziDlg.
#include "bankmanager/program/DozEziDlg.h"
#include "base/Delegate.h"

#include <memory>

namespace zorvanta::x11 {
class X11RootPane;
class X11RootView;
} // namespace zorvanta::x11

namespace Zorvanta {

class DialogPane;
class Pane;

class WindowDozEziDlg final : public DozEziDlg {
public:
    // Null when the toolkit cannot start (no display).
    static std::unique_ptr<WindowDozEziDlg> Make(IDozEzi* controller, const char* modeText, String& source,
        String& target);
    ~WindowDozEziDlg() override;

    bool HasWindow() const override { return mView != nullptr; }
    void ModalDialog() override;

    // [UI] For tests: the window and a control's pane.
    zorvanta::x11::X11RootView* View() const { return mView.get(); }
    Pane* PaneOf(int id) const;

protected:
    void Apply(int id, const GuiControl::Snapshot& change) override;
    void ShowError(int entry) override;
    bool Ask(const char* title, const char* text) override;
    void Tell(const char* title, const char* text) override;

private:
    WindowDozEziDlg(IDozEzi* controller, const char* modeText, String& source, String& target);
    void Build();
    void Hit(int id);
    void Tick() { OnTimer(); }

    std::unique_ptr<zorvanta::x11::X11RootView> mView;
    std::unique_ptr<zorvanta::x11::X11RootPane> mRoot;
    DialogPane* mPanes[kControlCount] = {};
    Ref<Delegate> mTimer;
};

} // namespace Zorvanta
