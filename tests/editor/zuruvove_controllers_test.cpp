/*
 * Tests the controllers that tie widgets to parameters, and the master controller that passes
 * parameter changes to them. A widget's change is written to the fake parameter set; the set tells
 * the master, and the master updates each controller registered for that id, which then shows the
 * value. Strum-mode controllers add a step: parameter 6 picks a row of a table, and each
 * controller finds in its column the parameter it serves in that mode. The later tests cover
 * registration changes made during such an update, the value lists and texts, and the fake
 * parameter set itself.
 */
#include "editor/ZuruvoveControllers.h"
#include "editor/ZuruvoveViewControllers.h"
#include "editor/ZuruvoveWidgets.h"

#include "editor/FakeQel.h"
#include "editor/FakeZuruvove.h"
#include "ui/ColorTable.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
namespace zv = Zorvanta::Zuruvove;
using kvtest::FakeQel;
using kvtest::FakeZuruvovePars;
using kvtest::TestRootPane;
using kvtest::TestZuruvoveMaster;

namespace {

// Copies the item texts in display order, so a whole list can be compared in one expectation.
std::vector<std::string> Items(const Combo& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.GetCount(); ++i)
        items.emplace_back(combo.GetItemText(i).c_str());
    return items;
}

std::vector<std::string> SetPars(const std::vector<std::string>& log)
{
    std::vector<std::string> writes;
    for (const std::string& call : log) {
        // The space after the name keeps out other calls that merely begin with SetPar.
        if (call.rfind("SetPar ", 0) == 0)
            writes.push_back(call);
    }
    return writes;
}

// The strum-mode group of the panel's first page, bound to the fakes: the strum combo,
// the string editors, the pattern combo, the alternate-bass button and the four action
// combos.
struct StrumGroup {
    FakeZuruvovePars pars;
    FakeQel qel;
    // Uses the two fakes above it and is used by the keeper below it, so the declaration order
    // gives each one a living partner during construction and destruction.
    TestZuruvoveMaster master {&pars, &qel};
    zv::WidgetKeeper keeper {&master};
    TestRootPane root {Rect(0, 0, 400, 300)};

    Combo* strum = nullptr;
    NumberEditor* firstString = nullptr;
    NumberEditor* lastString = nullptr;
    Combo* pattern = nullptr;
    ToggleButton* altBass = nullptr;
    Combo* starPower = nullptr;
    Combo* onHold = nullptr;
    Combo* dirPad = nullptr;
    Combo* whammy = nullptr;

    SModeRangeController* firstCtl = nullptr;
    SModeRangeController* lastCtl = nullptr;
    SModePatternComboController* patternCtl = nullptr;
    SModeButtonController* altBassCtl = nullptr;
    SModeParamComboController* starPowerCtl = nullptr;
    std::vector<SModeController*> modeControls;
    std::vector<Pane*> modeWidgets;

    explicit StrumGroup(int mode = 0)
    {
        pars.patterns.mNames = {"Arpeggio Up", "Travis", "Ballad"};
        // Stored before anything is bound, so the first UpdateAll already finds the wanted mode
        // and, for Picking 1, pattern 1.
        pars.Store(6, mode);
        pars.Store(21, 1);
        strum = keeper.Keep(zv::CreateCombo(&root, zv::FlatRect(120, 0, 0)));
        // Five items for modes 0 to 4; the item index is the value of parameter 6.
        for (const char* name : {"Strum", "Bass Strum", "Picking 1", "Picking 2", "Picking 3"})
            strum->AddString(name);
        firstString = keeper.Keep(zv::CreateNumEditor(&root, zv::FlatRect(40, 0, 27)));
        lastString = keeper.Keep(zv::CreateNumEditor(&root, zv::FlatRect(40, 40, 27)));
        pattern = keeper.Keep(zv::CreateCombo(&root, zv::FlatRect(160, 0, 54)));
        altBass = keeper.Keep(zv::CreateCheckButton("Alt.Bass", &root, zv::ButtonRect(100, 0, 81)));
        starPower = keeper.Keep(zv::CreateCombo(&root, zv::FlatRect(160, 0, 108)));
        onHold = keeper.Keep(zv::CreateCombo(&root, zv::FlatRect(160, 0, 135)));
        dirPad = keeper.Keep(zv::CreateCombo(&root, zv::FlatRect(160, 0, 162)));
        whammy = keeper.Keep(zv::CreateCombo(&root, zv::FlatRect(160, 0, 189)));

        keeper.Bind(new StaticComboController(6, strum, 0));
        // For the strum-mode controllers the first argument is a column of the mode table, not a
        // parameter id. The last argument here is the value the editor is pinned to while the mode
        // does not use it: 1 for the first string and 6 for the last.
        firstCtl = keeper.Bind(new SModeRangeController(7, firstString, 1));
        lastCtl = keeper.Bind(new SModeRangeController(8, lastString, 6));
        patternCtl = keeper.Bind(new SModePatternComboController(0, pattern, &pars, nullptr));
        altBassCtl = keeper.Bind(new SModeButtonController(2, altBass));
        starPowerCtl = keeper.Bind(new SModeParamComboController(3, starPower, &pars, zv::gp_UNUSED));
        auto* onHoldCtl = keeper.Bind(new SModeParamComboController(4, onHold, &pars, zv::gp_UNUSED));
        auto* dirPadCtl = keeper.Bind(new SModeParamComboController(5, dirPad, &pars, zv::gp_UNUSED));
        auto* whammyCtl = keeper.Bind(new SModeParamComboController(6, whammy, &pars, zv::gp_UNUSED));
        // The two lists run in parallel: entry i of one is the controller of entry i of the other.
        // The tests index both with the same i, so a new control has to be added at the same place
        // in each.
        modeControls = {patternCtl, altBassCtl, starPowerCtl, onHoldCtl, dirPadCtl, whammyCtl, firstCtl, lastCtl};
        modeWidgets = {pattern, altBass, starPower, onHold, dirPad, whammy, firstString, lastString};
        // From here on the master hears parameter changes. UpdateAll then brings the widgets to
        // the stored values, and Take drops the calls all this has logged.
        master.Join();
        master.UpdateAll();
        pars.Take();
    }
};

} // namespace

TEST(ZuruvoveStrumMode, SwitchingFromStrumToPicking1DisablesTheStringEditorsAndListsThePatterns)
{
    StrumGroup g(0);
    ASSERT_TRUE(g.firstString->IsEnabled());
    EXPECT_EQ(g.firstString->GetValue(), 1);
    EXPECT_FALSE(g.pattern->IsEnabled());

    g.pars.SetPar(6, 2);

    for (auto [editor, disabled] : {std::pair {g.firstString, 1}, std::pair {g.lastString, 6}}) {
        EXPECT_FALSE(editor->IsEnabled());
        // Minimum, maximum and value are all the same number, so a disabled editor cannot be moved
        // to anything else.
        EXPECT_EQ(editor->Minimum(), disabled);
        EXPECT_EQ(editor->Maximum(), disabled);
        EXPECT_EQ(editor->GetValue(), disabled);
    }
    g.pars.Take();
    // Calls the controllers as an edit in the widget would. With no parameter bound there must be
    // no write.
    g.firstCtl->Notify(g.firstString);
    g.lastCtl->Notify(g.lastString);
    EXPECT_TRUE(SetPars(g.pars.Take()).empty()) << "the string editors no longer answer";

    EXPECT_TRUE(g.pattern->IsEnabled());
    EXPECT_EQ(Items(*g.pattern), (std::vector<std::string> {"Arpeggio Up", "Travis", "Ballad"}));
    EXPECT_EQ(g.pattern->GetSelection(), 1) << "the value of parameter 21";
    g.pattern->OnMenu(2);
    // In Picking 1 the pattern column leads to parameter 21, so item 2 is written there.
    EXPECT_EQ(SetPars(g.pars.Take()), (std::vector<std::string> {"SetPar 21 2"}));
}

TEST(ZuruvoveStrumMode, EachModeBindsAndEnablesExactlyTheCellsOfItsRow)
{
    StrumGroup g(0);
    for (int mode = 0; mode < ::Zuruvove::kStrumModeRows; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        g.pars.SetPar(6, mode);
        for (size_t i = 0; i < g.modeControls.size(); ++i) {
            const int cell = zv::gModePat[mode][g.modeControls[i]->Column()];
            // -1 in the table marks a control without a parameter in this mode; the controller
            // reports that as gp_UNUSED and its widget is disabled.
            EXPECT_EQ(g.modeControls[i]->CurrentId(), cell == -1 ? zv::gp_UNUSED : cell) << "control " << i;
            EXPECT_EQ(g.modeWidgets[i]->IsEnabled(), cell != -1) << "control " << i;
        }
        EXPECT_EQ(g.strum->GetSelection(), mode);
    }
}

// The engine's strum mode runs to 5, the table's rows only to 4: row 5 was read past the table.
TEST(ZuruvoveStrumMode, AModeWithoutARowDisablesEveryStrumModeControlAndEmptiesItsCombo)
{
    StrumGroup g(2);
    ASSERT_TRUE(g.pattern->IsEnabled());
    // The first way goes through the parameter set and the master, as an engine change does. The
    // other two call the controllers directly with a row above the table and one below it.
    const std::function<void()> ways[] = {
        [&] { g.pars.SetPar(6, 5); },
        [&] {
            for (SModeController* c : g.modeControls)
                c->Update(6, 7);
        },
        [&] {
            for (SModeController* c : g.modeControls)
                c->Update(6, -1);
        },
    };
    for (size_t w = 0; w < std::size(ways); ++w) {
        SCOPED_TRACE(testing::Message() << "way " << w);
        g.pars.SetPar(6, 2);
        ways[w]();
        for (size_t i = 0; i < g.modeControls.size(); ++i) {
            EXPECT_EQ(g.modeControls[i]->CurrentId(), zv::gp_UNUSED) << "control " << i;
            EXPECT_FALSE(g.modeWidgets[i]->IsEnabled()) << "control " << i;
        }
        for (Combo* combo : {g.pattern, g.starPower, g.onHold, g.dirPad, g.whammy}) {
            EXPECT_EQ(combo->GetCount(), 0);
            EXPECT_EQ(combo->GetSelection(), -1);
            EXPECT_EQ(std::string(combo->GetSelectionText().c_str()), "") << "no stale text";
        }
    }
}

TEST(ZuruvoveCombos, StarPowerOfStrumOffersSevenActionsWithoutTheBendsAndWritesTheChosenValue)
{
    StrumGroup g(0);
    EXPECT_EQ(Items(*g.starPower),
        (std::vector<std::string> {"As Strum-Down", "Slow Strum", "Bass 1", "Low Strings", "Slide 1", "Slide 2",
            "Bass 1 + String 1"}));
    EXPECT_EQ(g.starPower->GetSelection(), 1) << "parameter 8's default, 1";
    g.starPower->OnMenu(6);
    // The first 8 is the parameter, the second the value. Item 6 carries value 8 because the list
    // leaves out 6 and 7, so index and value differ here.
    EXPECT_EQ(SetPars(g.pars.Take()), (std::vector<std::string> {"SetPar 8 8"}));
    EXPECT_EQ(g.starPower->GetSelection(), 6);
}

TEST(ZuruvoveCombos, WhammyOffersTenActionsAndShowsVeloMinusAsNoSelection)
{
    StrumGroup g(0);
    EXPECT_EQ(Items(*g.whammy),
        (std::vector<std::string> {"Off", "Pitch Up 1", "Pitch Up 2", "Pitch Down 1", "Pitch Down 2", "Modulation",
            "Harmonics", "Pinch Harmonics", "Slow Strum", "Accent"}));
    // 10 is a valid value of the parameter that the list does not offer, so the combo must show no
    // selection and must not fall back to a neighbouring item.
    g.pars.SetPar(11, 10);
    EXPECT_EQ(g.whammy->GetSelection(), -1);
    EXPECT_EQ(std::string(g.whammy->GetSelectionText().c_str()), "");
}

// The drop-down refresh asserted that the combo was bound, so a press the toolkit reported
// on a disabled combo stopped the program.
TEST(ZuruvoveCombos, TheDropDownOfADisabledStrumModeComboChangesNothingAndAnEnabledOneRefreshes)
{
    StrumGroup g(0);
    // Added after the group was built, so the name can only appear in the combo once the pattern
    // library is read again.
    g.pars.patterns.mNames.push_back("Waltz");
    // Calls the handler directly, as the toolkit does when a drop-down is about to open. In mode 0
    // the pattern combo has no parameter, so neither a refresh nor a read may follow.
    g.pattern->mMenuOpening(g.pattern);
    EXPECT_EQ(g.pars.refreshes, 0);
    EXPECT_EQ(g.pattern->GetCount(), 0);
    EXPECT_TRUE(g.pars.Take().empty());

    g.pars.SetPar(6, 3);
    g.pars.Store(28, 3);
    g.pattern->mMenuOpening(g.pattern);
    EXPECT_EQ(g.pars.refreshes, 1);
    EXPECT_EQ(g.pattern->GetCount(), 4);
    // Mode 3 uses parameter 28 for the pattern. Item 3 is "Waltz", the name that was missing
    // before the refresh.
    EXPECT_EQ(g.pattern->GetSelection(), 3) << "parameter 28 as the parameter set reads it";
}

TEST(ZuruvoveCombos, DynamicAndStaticCombosMapItemsToValuesAndIgnoreChoicesOutsideTheirLists)
{
    StrumGroup g;
    Combo* onHold = g.keeper.Keep(zv::CreateCombo(&g.root, zv::FlatRect(120, 200, 0)));
    Combo* position = g.keeper.Keep(zv::CreateCombo(&g.root, zv::FlatRect(120, 200, 27)));
    for (const char* p : {"1", "2", "3", "4"})
        position->AddString(p);
    auto* onHoldCtl = g.keeper.Bind(new DynamicComboController(51, onHold));
    g.keeper.Bind(new StaticComboController(49, position, 1));
    // Value 3 is absent, so from there on index and value drift apart: item 3 is value 4 and item
    // 4 is value 5.
    EXPECT_EQ(onHoldCtl->Values(), (std::vector<int> {0, 1, 2, 4, 5}));
    // These two controllers were bound after the group's own first update, so they need another
    // one to show their values.
    g.master.UpdateAll();
    EXPECT_EQ(onHold->GetSelection(), 3) << "51's default 4 is the fourth item";
    EXPECT_EQ(position->GetSelection(), 0) << "49's default 1 less the offset";
    g.pars.Take();

    onHold->OnMenu(4);
    position->OnMenu(2);
    // The dynamic combo looks its value up in the list, so item 4 gives 5. The static one adds its
    // offset, so item 2 gives 2 + 1 = 3.
    EXPECT_EQ(SetPars(g.pars.Take()), (std::vector<std::string> {"SetPar 51 5", "SetPar 49 3"}));
    // Item 7 lies past the five values of parameter 51, and item 9 below past the seven of star
    // power.
    onHold->OnMenu(7);
    g.starPower->OnMenu(9);
    EXPECT_TRUE(SetPars(g.pars.Take()).empty()) << "choices outside the value lists";
    g.pars.SetPar(51, 3);
    EXPECT_EQ(onHold->GetSelection(), -1) << "3 has no item";
    onHoldCtl->Update(51, 3);
    EXPECT_EQ(onHold->GetSelection(), -1);
}

TEST(ZuruvoveCombos, ALedParameterLightsItsComboWithPalette7WhileTheComboIsBound)
{
    StrumGroup g(0);
    Combo* lamp = g.keeper.Keep(zv::CreateCombo(&g.root, zv::FlatRect(120, 200, 0)));
    // The combo's own colour is remembered before the controller exists, and read only if there is
    // one, to compare with what is left after the light goes out.
    const Color own = lamp->HasBackgroundColor() ? lamp->BackgroundColor() : Color();
    const bool hadOwn = lamp->HasBackgroundColor();
    g.keeper.Bind(new ComboLEDController(84, lamp));
    Combo* onTilt = g.keeper.Keep(zv::CreateCombo(&g.root, zv::FlatRect(120, 200, 27)));
    // This controller has two registrations: the parameter of its column in the current mode, and
    // 85 for the light.
    auto* onTiltCtl = g.keeper.Bind(new SModeParamComboController(4, onTilt, &g.pars, 85));
    g.master.UpdateAll();
    EXPECT_TRUE(onTiltCtl->LedRegistered());

    g.pars.SetPar(84, 1);
    g.pars.SetPar(85, 1);
    for (Combo* c : {lamp, onTilt}) {
        EXPECT_TRUE(c->HasBackgroundColor());
        EXPECT_EQ(c->BackgroundColor(), colorTable.get_color(7));
    }
    g.pars.SetPar(84, 0);
    EXPECT_EQ(lamp->HasBackgroundColor(), hadOwn);
    if (hadOwn) {
        EXPECT_EQ(lamp->BackgroundColor(), own);
    }

    // Mode 5 has no row, so the combo loses its parameter; its light registration has to go with
    // it.
    g.pars.SetPar(6, 5);
    EXPECT_FALSE(onTiltCtl->LedRegistered());
    EXPECT_NE(onTilt->HasBackgroundColor() ? onTilt->BackgroundColor() : Color(), colorTable.get_color(7))
        << "a disabled combo is not left lit";
    // The parameter is still 1, and the set does not report an equal value, so it goes through 0
    // first to make the second call a real change.
    g.pars.SetPar(85, 0);
    g.pars.SetPar(85, 1);
    EXPECT_FALSE(onTilt->HasBackgroundColor() && onTilt->BackgroundColor() == colorTable.get_color(7));
}

TEST(ZuruvoveButtons, ABoundToggleChangesOnlyWhenTheParameterComesBack)
{
    FakeZuruvovePars pars;
    FakeQel qel;
    TestZuruvoveMaster master(&pars, &qel); // not listening: nothing comes back by itself
    zv::WidgetKeeper keeper(&master);
    TestRootPane root(Rect(0, 0, 200, 60));
    auto* sustain = keeper.Keep(zv::CreateCheckButton("Sustain", &root, zv::ButtonRect(100, 0, 0)));
    keeper.Bind(new ToggleController(7, sustain));
    ASSERT_FALSE(sustain->isSelected()) << "7's default, 0";

    root.Click(5, 13);
    EXPECT_EQ(SetPars(pars.Take()), (std::vector<std::string> {"SetPar 7 1"}));
    EXPECT_FALSE(sustain->isSelected());
    // Plays the part of the missing listener by handing the stored value back. Only now may the
    // button change.
    master.UpdatePar(7, pars.GetPar(7));
    EXPECT_TRUE(sustain->isSelected());
    root.Click(5, 13);
    // The button is on, so the click asks for 0, yet it stays on because that value has not come
    // back.
    EXPECT_EQ(SetPars(pars.Take()), (std::vector<std::string> {"SetPar 7 0"}));
    EXPECT_TRUE(sustain->isSelected());
}

namespace {

// A controller that logs its updates ("A:10") and may act from inside one.
struct Probe : zv::Controller {
    Probe(std::string n, std::vector<std::string>& l, std::vector<int> i) : name(std::move(n)), log(l), ids(std::move(i)) {}
    void Init(zv::MasterController* m) override
    {
        // The base comes first because it stores the master that the registrations need.
        Controller::Init(m);
        for (int id : ids)
            masterRegisterController(id);
    }
    void Update(int pid, long) override
    {
        log.push_back(name + ":" + std::to_string(pid));
        // The callback is moved out of the member before it runs. It therefore acts only once,
        // even if its own action leads back here, and it survives the deletion of the probe
        // because it is now a local.
        if (std::function<void(int)> act = std::exchange(onUpdate, nullptr))
            act(pid); // may delete this: nothing of the probe is touched afterwards
    }
    using Controller::Update;
    void DeInit() override
    {
        // The reverse order of Init: the registrations are taken back while the master is still
        // known.
        for (int id : ids)
            masterUnregisterController(id);
        Controller::DeInit();
    }
    void Register(int id)
    {
        ids.push_back(id);
        masterRegisterController(id);
    }

    std::string name;
    std::vector<std::string>& log;
    std::vector<int> ids;
    std::function<void(int)> onUpdate;
};

// Owns the probes of one case together with the master they register with. Add and Delete may be
// called from inside an update, which is how the cases change the registry during a walk.
struct Registry {
    FakeZuruvovePars pars;
    FakeQel qel;
    TestZuruvoveMaster master {&pars, &qel};
    std::vector<std::string> log;
    std::vector<Probe*> alive;

    Probe* Add(const char* name, std::vector<int> ids)
    {
        auto* p = new Probe(name, log, std::move(ids));
        p->Init(&master);
        alive.push_back(p);
        return p;
    }
    void Delete(Probe* p)
    {
        // The probe leaves the master before its memory goes, and leaves the list so that the
        // destructor does not delete it a second time.
        p->DeInit();
        std::erase(alive, p);
        delete p;
    }
    ~Registry()
    {
        // Runs before the members are destroyed, so the master is still there for each DeInit.
        for (Probe* p : alive) {
            p->DeInit();
            delete p;
        }
    }
};

} // namespace

TEST(ZuruvoveRegistry, WalksCallEachLiveEntryInOrderAndDeferWhatChangesDuringThem)
{
    // UpdateAll goes through the ids in rising order and, within an id, in the order of
    // registration; UpdatePar goes through one id. Each setup arms at most one action per probe,
    // and as that action is spent in the first walk, the second shows the settled registry.
    const struct {
        const char* what;
        bool all; // UpdateAll, else UpdatePar(10)
        std::function<void(Registry&)> setup;
        std::vector<std::string> walk;
        std::vector<std::string> next; // a second walk of the same kind
    } cases[] = {
        {"a controller registered inside UpdateAll is called from the next walk on", true,
            [](Registry& r) {
                Probe* a = r.Add("A", {10});
                // C gets entries at id 10, where the walk is now, and at 20, which it has yet to
                // reach. Neither may be called in this walk.
                a->onUpdate = [&r](int) { r.Add("C", {10, 20}); };
            },
            {"A:10"}, {"A:10", "C:10", "C:20"}},
        {"two controllers of one id in registration order", false,
            [](Registry& r) {
                r.Add("B", {10});
                r.Add("A", {10});
            },
            {"B:10", "A:10"}, {"B:10", "A:10"}},
        {"a multi-id controller once per id", true,
            [](Registry& r) {
                r.Add("B", {30});
                // The ids are given out of order on purpose. The walk sorts them, and at 30 B
                // comes before A because it registered first.
                r.Add("A", {20, 10, 30});
            },
            {"A:10", "A:20", "B:30", "A:30"}, {"A:10", "A:20", "B:30", "A:30"}},
        {"a later controller unregistered and deleted in UpdatePar", false,
            [](Registry& r) {
                Probe* a = r.Add("A", {10});
                Probe* b = r.Add("B", {10, 20});
                // B is next in line when A deletes it, so the walk must not call or follow its
                // entry any more.
                a->onUpdate = [&r, b](int) { r.Delete(b); };
            },
            {"A:10"}, {"A:10"}},
        {"a later controller unregistered and deleted in UpdateAll", true,
            [](Registry& r) {
                Probe* a = r.Add("A", {10});
                Probe* b = r.Add("B", {10, 20});
                // B has an entry in the id being walked and one in a later id; both have to be
                // passed over.
                a->onUpdate = [&r, b](int) { r.Delete(b); };
            },
            {"A:10"}, {"A:10"}},
        {"a controller that deletes itself", false,
            [](Registry& r) {
                Probe* a = r.Add("A", {10});
                r.Add("B", {10});
                // The running entry itself disappears, and the walk still has to find its way on
                // to B.
                a->onUpdate = [&r, a](int) { r.Delete(a); };
            },
            {"A:10", "B:10"}, {"B:10"}},
        {"a deletion in a walk nested in UpdatePar", false,
            [](Registry& r) {
                Probe* a = r.Add("A", {10});
                Probe* b = r.Add("B", {10});
                Probe* d = r.Add("D", {20});
                // Starts a second walk while the one over id 10 is still at A. D then deletes B
                // inside it, so the outer walk must notice a change that was made by the inner
                // one.
                a->onUpdate = [&r](int) { r.master.UpdatePar(20, 1); };
                d->onUpdate = [&r, b](int) { r.Delete(b); };
            },
            {"A:10", "D:20"}, {"A:10"}},
        {"an addition in UpdatePar joins that walk", false,
            [](Registry& r) {
                Probe* a = r.Add("A", {10});
                // Unlike in UpdateAll, an entry added to the id being walked is reached in the
                // same walk.
                a->onUpdate = [&r](int) { r.Add("C", {10}); };
            },
            {"A:10", "C:10"}, {"A:10", "C:10"}},
        {"an addition and its removal in one UpdateAll", true,
            [](Registry& r) {
                Probe* a = r.Add("A", {10});
                // The entry comes and goes before the walk ends, so an addition that was put off
                // must not bring back a deleted probe.
                a->onUpdate = [&r](int) { r.Delete(r.Add("C", {10})); };
            },
            {"A:10"}, {"A:10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r;
        c.setup(r);
        // Empties the log, does one walk of the case's kind and returns a copy of what was logged.
        // The value passed to UpdatePar does not matter, as the probes ignore it.
        const auto walk = [&] {
            r.log.clear();
            if (c.all)
                r.master.UpdateAll();
            else
                r.master.UpdatePar(10, 0);
            return r.log;
        };
        EXPECT_EQ(walk(), c.walk);
        EXPECT_EQ(walk(), c.next);
        // Each living probe accounts for one entry per id. A larger count in the master would be
        // an entry that outlived its probe.
        int registrations = 0;
        for (Probe* p : r.alive)
            registrations += static_cast<int>(p->ids.size());
        EXPECT_EQ(r.master.Registrations(), registrations) << "no entry left behind";
    }
}

TEST(ZuruvoveRegistryDeathTest, MalformedIdsAndTheUnusedIdStopTheProgram)
{
    // The type may have no id bits and the id no type bits: 0x1001 carries a 1 in the id part, and
    // 0x1000 is a type where an id belongs. The brackets are escaped because the message is
    // matched as a regular expression.
    EXPECT_DEATH(zv::Par(0x1001, 3), "!ParID\\(type\\)");
    EXPECT_DEATH(zv::Par(0x1000, 0x1000), "!ParType\\(id\\)");
    // 80 is 0x50, so the two parts join to 0x1050, and the next two lines take them apart again.
    EXPECT_EQ(zv::Par(0x1000, 80), 0x1050);
    EXPECT_EQ(zv::ParType(0x1050), 0x1000);
    EXPECT_EQ(zv::ParID(0x1050), 80);

    Registry r;
    Probe* p = r.Add("A", {});
    EXPECT_DEATH(r.master.RegisterController(p, zv::gp_UNUSED), "gp_UNUSED != pid");
    EXPECT_DEATH(r.master.UnregisterController(p, zv::gp_UNUSED), "gp_UNUSED != pid");
    // Add has already given this probe its master, and a second Init is refused. The death tests
    // run in a child process, so the probe here stays usable for the clean-up.
    EXPECT_DEATH(p->Init(&r.master), "0 == master");
}

TEST(ZuruvoveValueLists, ListsAndTextsFollowTheParameterGroups)
{
    const auto list = [](int pid) {
        // The list comes as a pointer and a count, copied here so it can be compared whole. A
        // parameter without a list gives a count of 0 and so an empty vector.
        const zv::ParamValues v = zv::enum_param_list(pid);
        return std::vector<int>(v.values, v.values + v.count);
    };
    EXPECT_EQ(list(38), (std::vector<int> {0, 1, 2, 3, 4, 5, 8}));
    EXPECT_EQ(list(51), (std::vector<int> {0, 1, 2, 4, 5}));
    EXPECT_EQ(list(55), (std::vector<int> {0, 1, 2, 3}));
    EXPECT_EQ(list(54).size(), 10u);
    EXPECT_EQ(list(50), (std::vector<int> {1}));
    EXPECT_EQ(list(56), (std::vector<int> {0, 1}));
    EXPECT_TRUE(list(12).empty());
    EXPECT_STREQ(zv::enum_param_text(50, 1), "Slow Strum");
    EXPECT_STREQ(zv::enum_param_text(41, 10), "Velo Minus");
    EXPECT_STREQ(zv::enum_param_text(56, 1), "Modulation Hold");
    // The answer is a null pointer, not an empty text, for a value outside the group, a negative
    // value and a parameter without texts. Callers have to test for it before they use the text.
    EXPECT_EQ(zv::enum_param_text(56, 2), nullptr);
    EXPECT_EQ(zv::enum_param_text(8, -1), nullptr);
    EXPECT_EQ(zv::enum_param_text(57, 0), nullptr);
    EXPECT_EQ(zv::enum_param_text(12, 1), nullptr);
}

namespace {

// A listener that lives on the test's stack. The reference calls therefore count nothing and
// delete nothing, and two delegates are equal only if they are the same object.
struct Heard : ::Zuruvove::ParListener {
    int32_t keepRef() override { return 0; }
    int32_t releaseRef() override { return 0; }
    bool equals_to(const AbstractDelegate& o) const override { return this == &o; }
    void operator()(::Zuruvove::ParId id, int value) override
    {
        calls.push_back(std::to_string(id) + "=" + std::to_string(value));
        // Kept to tell whether the notice came on the test's own thread or on another.
        thread = std::this_thread::get_id();
    }
    std::vector<std::string> calls;
    std::thread::id thread;
};

} // namespace

TEST(ZuruvoveFakes, TheParameterSetFollowsTheModesRules)
{
    FakeZuruvovePars pars;
    Heard heard;
    pars.AddParsListener(&heard);
    // The rows run on one parameter set and build on each other: the second row is silent only
    // because the first has already stored 3.
    const struct {
        int id, value;
        int reads;
        std::vector<std::string> told;
    } cases[] = {
        {6, 3, 3, {"6=3"}},
        {6, 3, 3, {}}, // an equal value tells nobody
        {12, 9, 6, {"12=6"}}, // clamped to the range 1 to 6
        {202, 1, 0, {}}, // above 201: ignored, reads 0
        {86, 1, 0, {}}, // no parameter 86
        {-1, 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
        heard.calls.clear();
        pars.SetPar(c.id, c.value);
        EXPECT_EQ(pars.GetPar(c.id), c.reads);
        EXPECT_EQ(heard.calls, c.told);
    }
    pars.SetParOnThread(6, 1);
    EXPECT_EQ(heard.calls.back(), "6=1");
    // The notice is delivered on the thread that made the change; the parameter set does not move
    // it to another.
    EXPECT_NE(heard.thread, std::this_thread::get_id());

    ::Zuruvove::IZuruvoveParInfo* info = pars.copyParameterInfo(13);
    EXPECT_EQ(info->MinimumValue(), 1);
    EXPECT_EQ(info->MaximumValue(), 6);
    EXPECT_EQ(info->DefaultValue(), 6);
    // The info is a copy held by reference count, so the test gives its reference back when it has
    // read the limits.
    info->releaseRef();
    pars.getPatLib_WithRefresh(false);
    pars.getPatLib_WithRefresh(true);
    // Only the call that asked for a refresh is counted.
    EXPECT_EQ(pars.refreshes, 1);
    // The listener is destroyed before the parameter set, being declared after it, so it has to be
    // taken off the list first.
    pars.RemoveParsListener(&heard);
    EXPECT_EQ(pars.Listeners(), 0);
}
