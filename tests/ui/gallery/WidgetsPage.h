#pragma once
// The widgets of the gallery: buttons, lamps, number editors, sliders, combos, labels, a
// group box, the status line, a list with heading rows and a tree, two chord names, and
// buttons that open an alert and a pop-up. The page owns its widgets and the data the list and tree show.

#include "ui/Button.h"
#include "ui/ChordView.h"
#include "ui/Combo.h"
#include "ui/GroupBox.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/NumEditor.h"
#include "ui/Slider.h"
#include "ui/TooltipViewer.h"
#include "ui/TreeView.h"

#include <deque>
#include <string>
#include <vector>

namespace kvgallery {

class WidgetsPage : public Zorvanta::Pane {
public:
    WidgetsPage();
    ~WidgetsPage() override;
    // Creates the page on parent at r and every widget on it.
    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& r) override;

    void ShowAlert(Zorvanta::Pane*);
    void ShowPopup(Zorvanta::Pane*);
    void OnAlertResult(int result);

private:
    struct Rows : Zorvanta::ListViewDataSource {
        std::vector<std::string> texts;
        long NumberOfRows(Zorvanta::ListView*) override;
        void* ObjectAt(Zorvanta::ListView*, long, int) override { return nullptr; }
        Zorvanta::String TextAt(Zorvanta::ListView*, long row, int column) override;
    };
    struct Node {
        std::string name;
        std::vector<Node*> children;
    };
    struct Styles : Zorvanta::TreeViewDataSource {
        std::deque<Node> nodes;
        Node root;
        Node* Add(const char* name, Node* parent);
        Node* Of(void* item) { return item ? static_cast<Node*>(item) : &root; }
        bool IsItemExpandable(Zorvanta::TreeView*, void* item) override { return !Of(item)->children.empty(); }
        int NumberOfChildren(Zorvanta::TreeView*, void* item) override;
        void* ChildAt(Zorvanta::TreeView*, void* item, int index) override;
        Zorvanta::String TextAt(Zorvanta::TreeView*, void* item, int) override;
    };

    Rows mRows;
    Styles mStyles;
    Zorvanta::GroupBox mButtons;
    Zorvanta::Button mPush;
    Zorvanta::SelectableTextButton mTabOff {"Chords"};
    Zorvanta::SelectableTextButton mTabOn {"Song"};
    Zorvanta::OnOffButton mLampOff {"Reverb", 0};
    Zorvanta::OnOffButton mLampOn {"Chorus", 0};
    Zorvanta::Light mLight;
    Zorvanta::Light mLightOn;
    Zorvanta::Button mAlertButton;
    Zorvanta::Button mPopupButton;
    Zorvanta::NumberEditor mNumber;
    Zorvanta::NoteNumEditor mNote;
    Zorvanta::HSlider mHSlider;
    Zorvanta::HSlider3 mLines;
    Zorvanta::VSlider mVSlider;
    Zorvanta::Combo mCombo;
    Zorvanta::ACombo mGlassCombo;
    Zorvanta::EditCombo mEditCombo;
    Zorvanta::ALabel mLabel;
    Zorvanta::ChordView mSharpChord;
    Zorvanta::ChordView mSlashChord;
    Zorvanta::ListView mList;
    Zorvanta::TreeView mTree;
    Zorvanta::TooltipViewer mStatus;
    Zorvanta::Ref<Zorvanta::Delegate1<Zorvanta::Pane*>> mOpenAlert;
    Zorvanta::Ref<Zorvanta::Delegate1<Zorvanta::Pane*>> mOpenPopup;
};

} // namespace kvgallery
