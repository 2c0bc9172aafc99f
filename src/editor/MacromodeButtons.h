#pragma once
// The six-way macro-mode selector and the container of one macro mode. The selector's
// looks are four full-width strip images, one per state (off, on, off-pushed, on-pushed);
// each button draws its own slice of the strip of its state, so the whole row reads as
// one picture. A listener of mVeto may refuse a change (a mode that cannot open now).
//
// Thread roles: [ui] the UI thread only, for everything here.
#include "base/Delegate.h"
#include "base/Ptr.h"
#include "base/String.h"
#include "ui/Bitmap.h"
#include "ui/Button.h"
#include "ui/Pane.h"
#include "ui/ViewDelegates.h"

#include <vector>

namespace Zorvanta {

struct MacromodeImageSet {
    enum State { kOff = 0, kOn = 1, kOffPushed = 2, kOnPushed = 3, kStates = 4 };
    Ref<Bitmap> images[kStates];
};

class MacromodeButton : public ToggleButton {
public:
    MacromodeButton(const MacromodeImageSet& images, int offset) : mImages(images), mOffset(offset) {}
    // 0 neither pressed nor selected, 1 selected, 2 pressed, 3 pressed and selected.
    int State() const;
    int StripOffset() const { return mOffset; }
    void DrawSelf(GraphicsContext& gc) override;

private:
    const MacromodeImageSet& mImages;
    int mOffset;
};

class MacromodeButtonGroup : public Pane, public Inner_delegate<Delegate1<Pane*>> {
public:
    // Images are imageBase + "-off.png", "-on.png", "-off-pushed.png", "-on-pushed.png".
    MacromodeButtonGroup(int count, const char* imageBase);
    ~MacromodeButtonGroup() override;
    MacromodeButtonGroup(const MacromodeButtonGroup&) = delete;
    MacromodeButtonGroup& operator=(const MacromodeButtonGroup&) = delete;

    // Buttons of W / count pixels, the last one a pixel wider.
    void Create(Pane* parent, const Rect& bounds) override;
    void Destroy() override;

    // An index outside the buttons selects none; answers true.
    bool SetSelection(int index);
    // The first selected button's index; the count when none is.
    int GetSelection() const;
    void OnMacromodeButton(Pane* button);

    int ButtonCount() const { return static_cast<int>(mButtons.size()); }
    MacromodeButton* ButtonAt(int k) const { return mButtons[static_cast<size_t>(k)].get(); }
    const MacromodeImageSet& Images() const { return mImages; }

    // The new selection, after a change the veto allowed.
    Event1<int> mSelectionChanged;
    // (current selection, requested index): false keeps the current one.
    Event2<int, int, bool> mVeto;

private:
    void operator()(Pane* button) override { OnMacromodeButton(button); }
    void deleteButtons();

    String mImageBase;
    int mCount;
    int mSelection = -1;
    MacromodeImageSet mImages;
    std::vector<ptr_<MacromodeButton>> mButtons;
};

// The panes of one macro mode: opaque on (52, 52, 52), hidden until its mode shows it.
class MacroPanel : public Pane {
public:
    MacroPanel();
    ~MacroPanel() override;
    MacroPanel(const MacroPanel&) = delete;
    MacroPanel& operator=(const MacroPanel&) = delete;

    // Takes ownership.
    void AddControlledPane(Pane* pane);
    void Destroy() override;
    int ControlledCount() const { return static_cast<int>(mPanes.size()); }

private:
    void deletePanes();

    std::vector<ptr_<Pane>> mPanes;
};

} // namespace Zorvanta
