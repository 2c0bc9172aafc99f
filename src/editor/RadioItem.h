#pragma once
// RadioItem: a radio mark with a caption button beside it, the whole item clickable. A
// click on the mark or the caption, or a left press anywhere else on the item, raises
// `selected`; the item does not select itself: its owner calls SetSelected once the
// engine reports the choice back.
//
// Thread roles: [ui] everything.
#include "base/Ptr.h"
#include "editor/ModePanel.h"
#include "ui/Button.h"
#include "ui/Pane.h"
#include "ui/ViewDelegates.h"

namespace Zorvanta {

class RadioItem : public Pane, public Inner_delegate<Delegate1<Pane*>> {
public:
    RadioItem() = default;
    ~RadioItem() override;

    // The mark at 0, 0, h, h sized to its image, the caption over the rest of the item.
    // Set the caption (Caption().setText) before.
    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;
    // A left press raises `selected`; every other mouse event is ignored.
    void HandleMouse(MouseEvent& e) override;
    void SetSelected(bool on);
    bool IsSelected() const { return mCaption.isSelected(); }

    // The mark's and the caption's command.
    void operator()(Pane*) override { selected(this); }

    SelectableButton& Caption() { return mCaption; }
    ModePanel::RadioMark* Mark() const { return mMark.get(); }

    Event1<RadioItem*> selected;

private:
    ptr_<ModePanel::RadioMark> mMark;
    SelectableButton mCaption;
};

namespace PatternMode {
// The Pattern pages' radio item behaves exactly as the MIDI pages'.
class RadioItem : public Zorvanta::RadioItem {};
} // namespace PatternMode

} // namespace Zorvanta
