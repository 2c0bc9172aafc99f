// The Joystick panel over the fakes of the Joystick mode, its devices and the engine.
#include "editor/ZuruvoveView.h"

#include "XdgFolders.h"
#include "base/Module.h"
#include "editor/EditorPictures.h"
#include "editor/FakeJoystickMode.h"
#include "editor/FakeQel.h"
#include "editor/PaneTreeDump.h"
#include "ui/Popup.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Zorvanta;
namespace zv = Zorvanta::Zuruvove;
using kvtest::FakeGameController;
using kvtest::FakeMidiPortProbe;
using platform::MidiPortState;

namespace {

constexpr Rect kPanel(0, 0, 900, 420);
const int kStarPower[3] = {13, 15, 26};
const int kStarPowerHold[2] = {15, 26};
const int kDirPad[2] = {20, 21};

template <class T>
std::vector<T*> FindAll(Pane& root)
{
    std::vector<T*> found;
    std::vector<Pane*> todo {&root};
    while (!todo.empty()) {
        Pane* p = todo.back();
        todo.pop_back();
        if (auto* t = dynamic_cast<T*>(p))
            found.push_back(t);
        for (int i = p->SubpaneCount() - 1; i >= 0; --i)
            todo.push_back(p->SubpaneAt(i));
    }
    return found;
}

zv::CheckRadioButton* FindCheck(Pane& root, const char* caption)
{
    for (auto* b : FindAll<zv::CheckRadioButton>(root)) {
        if (b->Label().Text() == caption)
            return b;
    }
    return nullptr;
}

[[maybe_unused]] Button* FindButton(Pane& root, const char* caption)
{
    for (Button* b : FindAll<Button>(root)) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

class JoystickPanel : public ::testing::Test {
protected:
    JoystickPanel()
    {
        Module::Init("Kavelin", nullptr);
        ZuruvoveView::ResetPortOffer();
        host.interfaces["IZuruvove"] = &mode;
        mode.pars.Store(1, 2);
        qel.mElectric = true;
    }
    ~JoystickPanel() override { Close(); }

    ZuruvoveView& Open(bool create = true)
    {
        view = std::make_unique<ZuruvoveView>(&mode.pars, &host, &qel, &root);
        view->SetupFxStarPower(kStarPower, 3);
        view->SetupFxStarPowerHold(kStarPowerHold, 2);
        view->SetupFxDirPad(kDirPad, 2);
        view->SetPortProbe(&probe);
        if (create)
            view->Create(&root, kPanel);
        return *view;
    }
    void Close()
    {
        if (view) {
            view->Destroy();
            view.reset();
        }
    }
    std::vector<bool> PagesShown() const
    {
        std::vector<bool> shown;
        for (int i = 0; i < 4; ++i)
            shown.push_back(view->Page(i)->IsVisible());
        return shown;
    }
    std::vector<bool> TabsSelected() const
    {
        std::vector<bool> selected;
        for (int i = 0; i < 4; ++i)
            selected.push_back(view->PageButton(i)->isSelected());
        return selected;
    }
    Combo* DeviceCombo() const
    {
        // The settings' "Controller: " combo, the first combo of the settings content.
        return FindAll<Combo>(*view->SettingsContent()).back();
    }

    kvtest::XdgFolders folders;
    kvtest::FakeQel qel;
    kvtest::FakeJoystickMode mode;
    kvtest::FakeHost host;
    FakeMidiPortProbe probe {MidiPortState::PortMissing};
    kvtest::TestRootPane root {kPanel};
    std::unique_ptr<ZuruvoveView> view;
};

} // namespace

TEST_F(JoystickPanel, TheShellsOrderGivesTheTabsPagesAndSettingsTheirRectangles)
{
    ZuruvoveView& v = Open();
    EXPECT_EQ(host.asked, (std::vector<std::string> {"IZuruvove", "GuitarUI::Knobs", "IGuitarSynth"}));
    EXPECT_EQ(v.PageButton(0)->Frame(), Rect(1, 1, 130, 30));
    EXPECT_EQ(v.PageButton(1)->Frame(), Rect(131, 1, 130, 30));
    EXPECT_EQ(v.PageButton(2)->Frame(), Rect(261, 1, 130, 30));
    EXPECT_EQ(v.PageButton(3)->Frame(), Rect(870, 1, 29, 33));
    EXPECT_EQ(v.Page(0)->Frame(), Rect(1, 30, 899, 390));
    EXPECT_EQ(v.Page(1)->Frame(), Rect(1, 30, 899, 164));
    EXPECT_EQ(v.Page(2)->Frame(), Rect(1, 30, 899, 164));
    EXPECT_EQ(v.Page(3)->Frame(), Rect(340, 30, 560, 216));
    EXPECT_EQ(v.ChordTabView()->Frame(), Rect(0, 98, 899, 292));
    // Play mode 2 shows "Color Tabs".
    EXPECT_EQ(PagesShown(), (std::vector<bool> {true, false, false, false}));
    EXPECT_EQ(v.Strips().size(), 3u);
    EXPECT_EQ(static_cast<Pane*>(v.Strips()[0])->Frame(), Rect(408, 5, 83, 23));

    for (int page = 0; page < 4; ++page)
        v.Page(page)->SetVisible(true);
    EXPECT_TRUE(kvtest::MatchesDump(kvtest::DumpPaneTree(v), "joystick_panel_electric"));
}

TEST_F(JoystickPanel, AnAcousticInstrumentShowsTheHarmonicsCheckInsteadOfTheStrumbarCombo)
{
    for (bool electric : {true, false}) {
        qel.mElectric = electric;
        ZuruvoveView& v = Open();
        Pane& settings = *v.SettingsContent();
        zv::CheckRadioButton* check = FindCheck(settings, "Harmonics on Strumbar Hold");
        bool comboLabel = false;
        for (ALabel* l : FindAll<ALabel>(settings))
            comboLabel |= l->Text() == "Strumbar Hold: ";
        EXPECT_EQ(check != nullptr, !electric);
        EXPECT_EQ(comboLabel, electric);
        if (check) {
            EXPECT_EQ(check->Frame(), Rect(10, 160, 228, 23));
            mode.pars.Take();
            check->DoCommand();
            EXPECT_EQ(mode.pars.GetPar(52), 1);
        }
        Close();
    }
}
