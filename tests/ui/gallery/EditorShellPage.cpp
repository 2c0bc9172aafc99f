/*
 * Sets up the editor's mode selector, two tab rows and an accent panel as members of one host
 * pane, which then goes to the caller's list. Create has to run in its order: the control panels
 * are made first, because the setup panel and the wah controller are attached to controls looked
 * up by id inside them.
 */
#include "EditorShellPage.h"

#include "editor/LayoutTables.h"
#include "editor/MacromodeButtons.h"
#include "editor/SetupPanel.h"
#include "editor/TabSwitch.h"
#include "editor/WahWahController.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

class ShellHost : public Pane {
public:
    ShellHost() : mModes(theMacromodeCount, "macromodes-v4") {}
    // The controller drops its controls while the panels that hold them still exist.
    ~ShellHost() override { mWah.ClearControls(); }

    void Create(Pane* parent, const Rect& r) override
    {
        Pane::Create(parent, r);
        SetBackgroundColor(Color(52, 52, 52));
        mModes.Create(this, Rect(17, 6, 786, 34));
        mModes.SetSelection(1);
        for (int i = 0; i < Electric::samplerPanelCount; ++i) {
            // The table lists the left row's panels first. All of them lie at y 72, where the tab
            // rows (y 50, height 22) end.
            const bool left = i < Electric::samplerPanelAtLeftCount;
            mPanels.emplace_back(ControlPanel::CreateView(this, Electric::samplerPanels[i]));
            mPanels.back()->SetLocation(left ? 8 : 280, 72);
            (left ? mLeft : mRight).InsertTab(Electric::samplerPanelNames[i], mPanels.back(), 99);
        }
        mLeft.Create(this, Rect(8, 50, 264, 22));
        mRight.Create(this, Rect(280, 50, 264, 22));
        mSetup.Create(FindById(64), Rect(Point(8, 4), SetupPanel::kSize));
        mWah.AddControls(FindById(41), 0, nullptr);
        mLeft.Select(3);
        mRight.Select(4);
        mAccentHolder.Create(this, Rect(560, 72, 240, 140));
        mAccent = ControlPanel::CreateView(&mAccentHolder, Electric::accentPanel);
    }

private:
    MacromodeButtonGroup mModes;
    TabSwitch mLeft;
    TabSwitch mRight;
    std::vector<ptr_<Pane>> mPanels;
    SetupPanel mSetup;
    WahWahController mWah;
    Pane mAccentHolder;
    ptr_<Pane> mAccent;
};

} // namespace

void BuildEditorShell(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto host = std::make_unique<ShellHost>();
    host->Create(&root, Rect(0, 0, kEditorShellWidth, kEditorShellHeight));
    owned.push_back(std::move(host));
}

} // namespace kvgallery
