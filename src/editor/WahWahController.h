#pragma once
// Binds the wah-wah controls to the engine: the on/off switch (pane 42) and the mode combo
// (43) of manual effect 32, the controller-number editor (48) of WahCtrl, and the four
// mode panes (60 to 63), of which only the current mode's is visible. The controls belong
// to the pane tree; the controller finds them by id and never owns them.
//
// With an engine the switch does not change on a click: it follows the engine's effect
// notification. Without one it toggles by itself.
//
// Thread roles: [ui] the UI thread only; the engine's notifications reach it through the
// editor's proxy, already on that thread.
#include "plugin/IQel.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/ControlAdapters.h"
#include "ui/LifeTracked.h"
#include "ui/NumEditor.h"
#include "ui/RangeControl.h"
#include "ui/ViewDelegates.h"

#include <vector>

namespace Zorvanta {

class TooltipHandler;

class WahWahController : public Inner_delegate<Delegate1<Pane*>>,
                         public Inner_delegate<Delegate1<Combo*>>,
                         public Inner_delegate<RangeControlListener>,
                         public Inner_delegate<Delegate1<IQel::FxListenerArgs>>,
                         public Inner_delegate<Delegate1<EQelPars>>,
                         public Inner_delegate<Delegate> {
public:
    static constexpr int kWahEffect = 32;
    static constexpr int kSwitch = 42;
    static constexpr int kModeCombo = 43;
    static constexpr int kControllerNumber = 48;
    static constexpr int kFirstModePane = 60;
    static constexpr int kModes = 4;
    static constexpr EQelPars kWahCtrl = static_cast<EQelPars>(94);

    WahWahController() = default;
    virtual ~WahWahController();
    WahWahController(const WahWahController&) = delete;
    WahWahController& operator=(const WahWahController&) = delete;

    // Leaves the engine bound before (its three delegates) and binds to engine; null
    // unbinds. Nothing when engine is the one bound.
    void Setup(IQel* engine);
    // Finds the controls under root by id and wires them; count and table are not read.
    void AddControls(Pane* root, int count, const ControlDescrT* table);
    // The status-line texts of the controls found.
    void SetViewer(TooltipHandler& viewer);
    // Forgets the controls (and stops listening to them).
    void ClearControls();
    // The switch on or off, the combo at mode, only mode's pane visible (none for a mode
    // outside 0 to 3).
    void updateMode(bool on, int mode);

    IQel* Engine() const { return mEngine; }
    ToggleButton* Switch() const { return mSwitch.get(); }
    Combo* ModeCombo() const { return mCombo.get(); }
    NumEditor* ControllerNumber() const { return mEditor.get(); }

    // The switch's command, the combo's choice, the editor's drags, the engine's effect,
    // parameter and all-parameters notifications.
    void operator()(Pane* button) override;
    void operator()(Combo* combo) override;
    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;
    void operator()(IQel::FxListenerArgs args) override;
    void operator()(EQelPars id) override;
    void operator()() override {}

private:
    // Controls that went with their tree are not touched again.
    template <class T>
    struct Held {
        T* pane = nullptr;
        Ref<AliveFlag> alive;
        T* get() const { return pane && alive && alive->IsAlive() ? pane : nullptr; }
    };
    template <class T>
    static Held<T> hold(T* pane)
    {
        return pane ? Held<T> {pane, pane->AliveToken()} : Held<T> {};
    }

    IQel* mEngine = nullptr;
    Held<ToggleButton> mSwitch;
    Held<Combo> mCombo;
    Held<NumEditor> mEditor;
    std::vector<Held<Pane>> mModePanes;
};

} // namespace Zorvanta
