#pragma once
// What the Joystick panel offers the views placed on it (the chord-tab view and its
// controllers): its controller list, its hide event and the master of its controllers;
// and the button strips it lights.
//
// Thread roles: [ui].
#include "base/Delegate.h"
#include "editor/ZuruvoveControllers.h"
#include "ui/Pane.h"

#include <cstdint>

namespace Zorvanta {

class ZuruvovePanel {
public:
    // Takes c over and binds it to the master; updateNow updates every controller.
    virtual void addController(Zuruvove::Controller* c, bool updateNow) = 0;
    // Deinitialises and deletes c when the panel owns it.
    virtual void removeController(Zuruvove::Controller* c) = 0;
    // Fired when the panel is hidden and when it is destroyed.
    virtual Event& HideEvent() = 0;
    virtual Zuruvove::MasterController* Master() = 0;

protected:
    ~ZuruvovePanel() = default;
};

// A strip that shows the controller's held buttons.
class ButtonLights {
public:
    virtual ~ButtonLights() = default;
    // Indexes 0 to 31; others change nothing.
    virtual void SetButton(int index, bool pressed) = 0;
};

// A plain strip: five cells, lit while their button is held.
class ButtonStrip : public Pane, public ButtonLights {
public:
    void SetButton(int index, bool pressed) override;
    uint32_t Buttons() const { return mButtons; }
    void DrawSelf(GraphicsContext& gc) override;

private:
    uint32_t mButtons = 0;
};

// Makes what the panel places but does not build itself. Null parts: a plain pane for the
// chord-tab view, a ButtonStrip for each strip.
class ZuruvovePanelParts {
public:
    virtual ~ZuruvovePanelParts() = default;
    // Creates the chord-tab view on page at r (its controllers given to the panel) and
    // answers it; the panel owns it.
    virtual Pane* CreateChordTabView(ZuruvovePanel& panel, Pane* page, const Rect& r) = 0;
    // A new, uncreated strip pane; the panel owns it.
    virtual ButtonStrip* CreateButtonStrip() { return new ButtonStrip; }
};

} // namespace Zorvanta
