#pragma once
// The Joystick panel's small widgets and factories: rectangles on the panel's 27-pixel
// cells, pages and group boxes, labelled check and radio buttons, the settings and image
// buttons, the selectable button look, and the number-and-slider pair. The chord-tab views
// and the user chord bank editor use some of them too.
//
// Factories create the widget as a subpane of the parent at the rectangle (the settings
// button excepted: its caller places it) and return it; the caller keeps it. Colours
// called palette n are entries of the toolkit's colour table.
//
// These are Zorvanta::Zuruvove's own: ModePanel's TheButton and factories, and the
// toolkit's Zorvanta::GroupBox, are other widgets of other signatures.
//
// Also here, in Zorvanta: the chord-type order of the chord images and the chord key that
// sorts chord tabs and finds their pictures.
//
// Thread roles: [ui] everything here.
#include "base/Assert.h"
#include "editor/ModePanel.h"
#include "editor/ZuruvoveControllers.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/NumEditor.h"
#include "ui/Pane.h"
#include "ui/Slider.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class Kord;

namespace Zuruvove {
class IChordMap;
}

namespace Zorvanta::Zuruvove {

inline constexpr int kCellHeight = 27;
inline constexpr int kCellInset = 2;

// Note the argument order, (width, x, y): the page framework's helpers of the same names
// take (x, y, width) and never meet these.
Rect ButtonRect(int width, int x, int y); // (x, y, width, 27)
Rect FlatRect(int width, int x, int y); // ButtonRect inset by 2 on every side
Rect BoxRect(int width, int x, int y); // the same as FlatRect

// A page of the panel: filled with palette 9, framed (one pixel taller) with palette 3;
// its subpanes draw with text palette 1.
class ModePage : public Pane {
public:
    void Draw(GraphicsContext& gc) override;
    void DrawSelf(GraphicsContext& gc) override;
};

// A group framed with palette 3.
class GroupBox : public Pane {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

// The star-power group of the "Smart Strings" page: two brackets join its "on Tilt" label
// to the two rows beside it.
class StarPowerFxGroup : public GroupBox {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

// A flat selectable button: palette 7 inset while selected, else palette 3; bold caption,
// highlighted in palette 17, embossed in 14.
class TheButton : public ModePanel::TheButton {
public:
    TheButton();
};

// A check or radio mark with a label beside it. A click on the mark or on the text is one
// click of the whole control, heard by its command listeners. It never toggles itself.
class CheckRadioButton : public ToggleButton {
public:
    // Takes the mark (a check or radio mark of ModePanel).
    CheckRadioButton(ToggleButton* mark, const char* text);
    ~CheckRadioButton() override;

    // The mark takes the left square (then its own size), the label and the text button
    // the rest.
    void Create(Pane* parent, const Rect& r) override;
    // The control, the mark and the text button alike.
    void setSelected(bool selected) override;

    ToggleButton& Mark() const { return *mMark; }
    ALabel& Label() { return mLabel; }
    ToggleButton& TextButton() { return mTextButton; }

private:
    void OnPartClicked(ButtonListenerArgs args);

    std::unique_ptr<ToggleButton> mMark;
    ALabel mLabel;
    ToggleButton mTextButton;
};

// "buttonNormal.png" and "buttonPressed.png" as faces, the gear "tech.png" centred, one
// pixel right and down while selected.
class SettingsButton : public SelectableButton {
public:
    static constexpr const char* kIcon = "tech.png";
    SettingsButton();
    void DrawSelf(GraphicsContext& gc) override;

private:
    Ref<Bitmap> mGear;
};

ALabel* CreateLabel(Pane* parent, const Rect& r, const char* text, unsigned alignment);
ModePage* CreateModePage(Pane* parent, const Rect& r);
GroupBox* CreateGroupBox(Pane* parent, const Rect& r);
Combo* CreateCombo(Pane* parent, const Rect& r);
NumberEditor* CreateNumEditor(Pane* parent, const Rect& r);
CheckRadioButton* CreateCheckButton(const char* text, Pane* parent, const Rect& r);
CheckRadioButton* CreateRadioButton(const char* text, Pane* parent, const Rect& r);
SelectableTextButton* CreateTextRadioButton(const char* text, Pane* parent, const Rect& r);
// Not placed; the name is not shown.
SettingsButton* CreateSettingsButton(const char* name);
// The first image for both states when the second is null.
SeqPageButton* CreateImageButton(Pane* parent, const Rect& r, const char* image, const char* selectedImage);

// Keeps the widgets and controllers of a panel: controllers are bound to the master as
// they are given and, when the keeper goes, deinitialised and deleted before the panes
// are destroyed and deleted (each in the reverse order of keeping).
class WidgetKeeper {
public:
    explicit WidgetKeeper(MasterController* master) : mMaster(master) {}
    ~WidgetKeeper();
    WidgetKeeper(const WidgetKeeper&) = delete;
    WidgetKeeper& operator=(const WidgetKeeper&) = delete;

    template <class P>
    P* Keep(P* pane)
    {
        mPanes.emplace_back(pane);
        return pane;
    }
    // Init(master), then kept.
    template <class C>
    C* Bind(C* controller)
    {
        mControllers.emplace_back(controller);
        controller->Init(mMaster);
        return controller;
    }
    MasterController* Master() const { return mMaster; }

private:
    MasterController* mMaster;
    std::vector<std::unique_ptr<Pane>> mPanes;
    std::vector<std::unique_ptr<Controller>> mControllers;
};

// A number editor and a slider that move together on one parameter: in r = (x, y, w, h)
// with e = 2w/5, the editor at (x, y, e, h), an empty frame pane at (x + e + 2, y,
// w - e - 2, h) and an HSlider3 inside it at (2, 2, frame width - 4, h - 4), each bound to
// pid by a RangeController. The keeper keeps the three panes and the two controllers.
struct NumSlider {
    NumberEditor* editor;
    Pane* frame;
    HSlider3* slider;
};
NumSlider CreateNumSlider(int pid, Pane* parent, const Rect& r, WidgetKeeper& keeper);

} // namespace Zorvanta::Zuruvove

namespace Zorvanta {

// The chord types in the order the chord images lay them out; the user chord bank editor
// offers the first kUserBankChordTypes of them (all but "aug").
inline constexpr int kChordIndexSize = 31;
inline constexpr int kUserBankChordTypes = 30;
inline constexpr int8_t gChordIndex[kChordIndexSize]
    = {0, 68, 1, 12, 11, 58, 69, 7, 22, 8, 9, 2, 59, 60, 3, 4, 6, 14, 15, 13, 16, 36, 37, 39, 53, 42, 44, 46, 41, 65, 66};
// Chord-type slots per root and bass in a chord key.
inline constexpr int Key_N = 102;

// The place of a chord type (0 or more) in gChordIndex, else the type + 31.
int type_index(int chordType);
// Position + 5 * (a * Key_N + type_index(type)), a ranking root and bass (bass first when
// asked).
int chord_key(const Kord& chord, bool bassFirst);

// A size as a signed int; a size above INT_MAX stops the program.
inline int int_size(size_t value)
{
    ZV_ASSERT(value <= INT_MAX);
    return static_cast<int>(value);
}
template <class T>
int int_size(const std::vector<T>& v)
{
    return int_size(v.size());
}
int int_size(const ::Zuruvove::IChordMap& map);

} // namespace Zorvanta
