#pragma once
// Small helpers of the editor shell:
//   * TooltipProxy collects the tooltip notifiers of a group of controls (a panel built
//     before the status line exists, or living in another pane tree) and hands their texts
//     on through one outgoing notifier that the real status line owns. Without that
//     notifier a text is dropped, not queued; when the status line deletes it, the proxy
//     forgets it, so it never calls a deleted notifier.
//   * Alerter: an alert prepared on any thread and shown later on the UI thread (the
//     root calls Alert through InvokeTask). The pop-up draws in "Helvetica Neue" 9 pt.
//   * AboutPane shows the about image and, on a click, defers its owner's Destroy; a drag
//     right or down of 4 pixels or more cancels the click.
//   * RangeControlListener_for_GuitarUI sets one editor knob from a range control.
//
// Thread roles: [ui], except that an Alerter may be built and initialised on any thread
// (nothing of it touches a pane before Alert).
#include "base/String.h"
#include "guitar/EditorKnobs.h"
#include "ui/Bitmap.h"
#include "ui/Pane.h"
#include "ui/Popup.h"
#include "ui/RangeControl.h"
#include "ui/TooltipViewer.h"
#include "ui/Tooltips.h"
#include "ui/ViewDelegates.h"

#include <vector>

namespace Zorvanta {

class TooltipProxy : public TooltipHandler {
public:
    // The outgoing notifier: attached to no pane, with an empty text; its deletion
    // clears the proxy's pointer.
    class ProxyNotifier : public TooltipNotifier {
    public:
        explicit ProxyNotifier(TooltipProxy* proxy) : TooltipNotifier(nullptr, String()), mProxy(proxy) {}
        ~ProxyNotifier() override;
        String generateTooltip() override { return String(); }

    private:
        friend class TooltipProxy;
        TooltipProxy* mProxy;
    };

    TooltipProxy();
    ~TooltipProxy();
    TooltipProxy(const TooltipProxy&) = delete;
    TooltipProxy& operator=(const TooltipProxy&) = delete;

    // Takes n over and forwards its tooltips and warnings; null is ignored.
    void AddTooltipNotifier(TooltipNotifier* n) override;
    // Deletes the collected notifiers, the last first.
    void RemoveAllTooltipNotifiers() override;

    // A new outgoing notifier for the caller to hand to the status line (which then owns
    // it); a previous one is forgotten, not deleted.
    ProxyNotifier* CreateNotifier();
    void ClearNotifier();
    ProxyNotifier* Notifier() const { return mOut; }
    int Count() const { return static_cast<int>(mNotifiers.size()); }

    void do_tooltip(String text);
    void do_warning(String text);

private:
    BaseMemberDelegate1<TooltipProxy, String> mTooltip;
    BaseMemberDelegate1<TooltipProxy, String> mWarning;
    std::vector<TooltipNotifier*> mNotifiers;
    ProxyNotifier* mOut = nullptr;
};

class Alerter : public AlertPopupPane {
public:
    // The flags are the alert's timeout in milliseconds; 0 or less never closes it.
    Alerter(const char* title, const char* text, long flags);

    // Shown at r on host; the pop-up deletes itself when it closes.
    void Init(Pane* host, const Rect& r);
    // Shown width x height, centred horizontally at a third of host's free height.
    void Init(Pane* host, int width, int height);
    // [ui] Shows the alert; host must have been given.
    void Alert();
    using AlertPopupPane::Alert;

private:
    Pane* mHost = nullptr;
    Rect mRect;
    bool mUseRect = false;
};

class AboutPane : public Pane {
public:
    AboutPane(Ref<Bitmap> image, Pane* owner);

    // (0, 0, image width, image height); empty without an image. The spelling is the
    // interface's own.
    Rect GetPrefferedRect() const;
    void HandleMouse(MouseEvent& e) override;
    void DrawSelf(GraphicsContext& gc) override;

    bool Pressed() const { return mPressed; }

private:
    Ref<Bitmap> mImage;
    Pane* mOwner;
    int mStartX = 0;
    int mStartY = 0;
    bool mPressed = false;
};

class RangeControlListener_for_GuitarUI : public Object_<RangeControlListener> {
public:
    RangeControlListener_for_GuitarUI(GuitarUI::Knobs* knobs, int id) : mKnobs(knobs), mId(id) {}

    // Editor knobs have no capture: the gesture's ends do nothing.
    void BeginNotify(RangeControl*) override {}
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl*) override {}

private:
    GuitarUI::Knobs* mKnobs;
    int mId;
};

} // namespace Zorvanta
