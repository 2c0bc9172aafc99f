/*
 * Checks the key switch window: which rows it shows and under which names, when it is enabled, and
 * how its preset box saves, recalls and deletes. A fake engine supplies key types, parameters and
 * preset names and logs the window's calls; a test root answers the alerts. A test sets up the
 * engine, calls Open, acts, then compares the panes and the log. Parameter changes act on the open
 * window at once, while a preset notice from another thread needs a tick of the root.
 */
#include "editor/KeySwitchWindow.h"
#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/PaneTreeDump.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeQel;
using Calls = std::vector<std::string>;

namespace {

constexpr EQelPars kPlayMode = static_cast<EQelPars>(0);
constexpr EQelPars kInstrumentKind = static_cast<EQelPars>(80);
constexpr int kKeySwitch = 6;
// The length handed to the window is that of the whole array, with the closing -1 counted.
const int kEffects[] = {15, 13, 40, 30, 2, 32, -1};

// A window over a Solo-mode engine whose key switches the test chooses.
struct KeySwitchWindowTest : ::testing::Test {
    KeySwitchWindowTest()
    {
        qel.Store(kInstrumentKind, 1);
        qel.Store(kPlayMode, 1);
    }
    void KeySwitches(int first, int last)
    {
        for (int k = first; k <= last; ++k)
            qel.SetKeyType(k, kKeySwitch);
    }
    // Call it after the engine has been set up, since the window reads key types and presets while
    // it is built. The Take drops the calls made by that.
    void Open()
    {
        window = std::make_unique<KeySwitchWindow>(&qel, static_cast<int>(std::size(kEffects)), kEffects);
        window->Create(&root, Rect(0, 0, KeySwitchWindow::kWidth, KeySwitchWindow::kHeight));
        qel.Take();
    }
    // The rows as "name" for a shown row and "-" for a hidden one.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < KeySwitchWindow::kRows; ++i) {
            KeySwitch& r = window->Row(i);
            out.push_back(r.IsVisible() ? r.Label().Text().c_str() : "-");
        }
        return out;
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> out;
        for (int i = 0; i < window->PresetBox().GetCount(); ++i)
            out.push_back(window->PresetBox().GetItemText(i).c_str());
        return out;
    }
    void Type(const char* text) { window->PresetBox().SetEditorText(text); }
    // Destroys the window before the members go, while the root and the engine it hangs on still
    // exist. A test that has reset the window leaves null here.
    ~KeySwitchWindowTest() override
    {
        if (window)
            window->Destroy();
    }

    FakeQel qel;
    kvtest::TestRootPane root {Rect(0, 0, 740, 420)};
    std::unique_ptr<KeySwitchWindow> window;
};

// Both ends are included, so NamesOf(24, 35) gives twelve names.
std::vector<std::string> NamesOf(int first, int last)
{
    std::vector<std::string> out;
    for (int k = first; k <= last; ++k)
        out.push_back(NoteName(k).c_str());
    return out;
}

} // namespace

TEST_F(KeySwitchWindowTest, RowsNameTheKeySwitchesAndTheFirstGapStartsTheRightColumn)
{
    struct Case {
        std::vector<std::pair<int, int>> runs;
        std::vector<std::string> names;
    };
    // The left column has 16 rows and the right one 17. Keys 24 to 35 fill 12 rows, the gap after
    // 35 hides the other 4, and 84 to 100 fill the right column: 12 + 4 + 17 = 33.
    std::vector<std::string> split = NamesOf(24, 35);
    split.insert(split.end(), 4, "-");
    const std::vector<std::string> right = NamesOf(84, 100);
    split.insert(split.end(), right.begin(), right.end());
    std::vector<std::string> high(33, "");
    high[0] = "G8";
    const Case cases[] = {
        {{{24, 35}, {84, 100}}, split},
        {{{36, 80}}, NamesOf(36, 68)},
        // Nothing lies above the last key: no gap is passed.
        {{{127, 127}}, high},
    };
    for (const Case& c : cases) {
        // Clears the layout of the case before, whose keys would otherwise add rows to this one.
        qel.mKeyTypes.fill(0);
        for (auto [first, last] : c.runs)
            KeySwitches(first, last);
        Open();
        EXPECT_EQ(Names(), c.names);
        window->Destroy();
        window.reset();
    }
    // The octave is key / 12 - 2: 24 gives 0, and 100 gives 8 - 2 = 6 with remainder 4, an E.
    EXPECT_EQ(split.front(), "C0");
    EXPECT_EQ(split.back(), "E6");
    EXPECT_EQ(std::string(NoteName(60).c_str()), "C3");
    EXPECT_EQ(std::string(NoteName(0).c_str()), "C-2");

    // The split keys move the key switches; without any the rows keep their names.
    qel.mKeyTypes.fill(0);
    KeySwitches(0, 1);
    Open();
    EXPECT_EQ(Names()[0], "C-2");
    EXPECT_EQ(Names()[1], "C#-2");
    qel.mKeyTypes.fill(0);
    KeySwitches(60, 60);
    // The parameter notice makes the window read the key types again; the rows follow the types
    // set just before, not the value 50.
    qel.SetPar(static_cast<EQelPars>(3), 50);
    EXPECT_EQ(Names()[0], "C3");
    EXPECT_EQ(Names()[1], "-");
    qel.mKeyTypes.fill(0);
    qel.FireAllParsChanged();
    EXPECT_EQ(Names()[0], "C3");
}

TEST_F(KeySwitchWindowTest, OnlyTheSoloAndMidiGuitarModesEnableTheWindow)
{
    KeySwitches(24, 35);
    Open();
    EXPECT_TRUE(window->Row(0).Chooser().IsEnabled());
    // The window starts in Solo mode, so this order crosses between enabled and disabled at every
    // step. Hidden rows are checked with the shown ones.
    for (int mode : {3, 1, 6, 9}) {
        qel.SetPar(kPlayMode, mode);
        const bool on = mode == 1 || mode == 9;
        EXPECT_EQ(window->IsEnabled(), on) << mode;
        for (int i = 0; i < KeySwitchWindow::kRows; ++i)
            EXPECT_EQ(window->Row(i).Chooser().IsEnabled(), on) << mode;
        EXPECT_EQ(window->PresetBox().IsEnabled(), on) << mode;
        EXPECT_EQ(window->Delete().IsEnabled(), on) << mode;
    }
}

TEST_F(KeySwitchWindowTest, SavingUnderANameAsksBeforeReplacingAndIgnoresBlanks)
{
    // The window's presets are those of kind 1, the number that also leads the logged preset
    // calls.
    qel.mPresets[1].names = {"Lead", "Clean"};
    qel.mPresets[1].current = "Clean";
    Open();
    EXPECT_EQ(Items(), (std::vector<std::string> {"Lead", "Clean"}));
    EXPECT_EQ(window->PresetBox().GetSelection(), 1);

    const std::initializer_list<const char*> presetCalls = {"AddPreset", "EnumPresets"};
    root.alertAnswers = {0};
    Type("Lead");
    // One read to look for the name and one to refresh the list, with no store between them.
    EXPECT_EQ(qel.Take(presetCalls), (Calls {"EnumPresets 1", "EnumPresets 1"})) << "NO stores nothing";
    ASSERT_EQ(root.alerts.size(), 1u);
    EXPECT_EQ(root.alerts[0].title, "Kavelin");
    EXPECT_EQ(root.alerts[0].message, KeySwitchWindow::kOverwriteQuestion);
    EXPECT_EQ(root.alerts[0].kind, 1);
    EXPECT_EQ(Items(), (std::vector<std::string> {"Lead", "Clean"})) << "the list is read again";

    root.alertAnswers = {1};
    Type("Lead");
    // Take returns only the named calls but empties the whole log, so the list reads made here do
    // not reach later checks.
    EXPECT_EQ(qel.Take({"AddPreset"}), Calls {"AddPreset 1 Lead"});
    EXPECT_EQ(window->PresetBox().GetSelectionText(), "Lead");

    // Case matters; blanks around a name do not; a blank name stores nothing.
    root.alerts.clear();
    Type("  lead ");
    EXPECT_EQ(qel.Take({"AddPreset"}), Calls {"AddPreset 1 lead"});
    EXPECT_TRUE(root.alerts.empty());
    EXPECT_EQ(Items(), (std::vector<std::string> {"Lead", "Clean", "lead"}));
    for (const char* blank : {"", "   "}) {
        Type(blank);
        EXPECT_EQ(qel.Take(presetCalls), Calls {"EnumPresets 1"}) << '"' << blank << '"';
    }
    EXPECT_TRUE(root.alerts.empty());
    EXPECT_EQ(Items().size(), 3u);

    // Choosing an item recalls it.
    window->PresetBox().OnMenu(1);
    EXPECT_EQ(qel.Take({"SetPreset"}), Calls {"SetPreset 1 Clean"});
}

TEST_F(KeySwitchWindowTest, DeletingAsksFirstAndDoesNothingWithoutASelection)
{
    qel.mPresets[1].names = {"Lead", "Clean"};
    Open();
    // No current preset was set, so the list starts without a selection.
    ASSERT_EQ(window->PresetBox().GetSelection(), -1);
    window->Delete().DoCommand();
    EXPECT_TRUE(root.alerts.empty());
    EXPECT_EQ(qel.Take({"RemovePreset"}), Calls {});

    window->PresetBox().OnMenu(0);
    // Each alert uses up one answer: the first Delete is refused, the second confirmed.
    root.alertAnswers = {0, 1};
    window->Delete().DoCommand();
    EXPECT_EQ(qel.Take({"RemovePreset"}), Calls {});
    window->Delete().DoCommand();
    EXPECT_EQ(qel.Take({"RemovePreset"}), Calls {"RemovePreset 1 Lead"});
    ASSERT_EQ(root.alerts.size(), 2u);
    EXPECT_EQ(root.alerts[1].message, KeySwitchWindow::kRemoveQuestion);
    EXPECT_EQ(Items(), std::vector<std::string> {"Clean"});
}

TEST_F(KeySwitchWindowTest, APresetNoticeFromAnotherThreadWaitsForTheUiThread)
{
    qel.mPresets[1].names = {"Lead"};
    Open();
    // Changes the engine's list silently; the window learns of it only through the notice.
    qel.mPresets[1].names.push_back("Crunch");
    FakeQel::OnThread("engine", [&] { qel.FireAllPresetsChanged(1); });
    EXPECT_EQ(Items(), std::vector<std::string> {"Lead"});
    root.Tick(2);
    EXPECT_EQ(Items(), (std::vector<std::string> {"Lead", "Crunch"}));
}

TEST_F(KeySwitchWindowTest, RowsStandInTwoColumnsOnKeyColouredPads)
{
    kvtest::GeneratedImages images;
    KeySwitches(24, 35);
    KeySwitches(84, 100);
    // Slot 4 belongs to row 1, whose buttons are checked below: the toggle and key buttons are
    // selected, the pedal button is not.
    qel.mSlotState[4].attrs = {1, 0, 1, 0};
    qel.mSlotState[20].on = true;
    Open();
    // Hidden rows go into the dump as well, so a change to their place, slot or pad colour also
    // breaks the match.
    std::string dump;
    for (int i = 0; i < KeySwitchWindow::kRows; ++i) {
        KeySwitch& r = window->Row(i);
        const Rect f = r.Frame();
        const Color c = r.Pad().GetColor();
        char line[96];
        std::snprintf(line, sizeof line, "row %2d slot %2d (%d,%d %dx%d) pad %02x%02x%02x %s\n", i,
            r.Chooser().Slot(), f.x, f.y, f.width, f.height, c.R(), c.G(), c.B(),
            r.IsVisible() ? r.Label().Text().c_str() : "hidden");
        dump += line;
    }
    EXPECT_TRUE(kvtest::MatchesDump(dump, "key_switch_rows"));
    EXPECT_TRUE(window->Row(1).ToggleBtn().isSelected());
    EXPECT_TRUE(window->Row(1).KeyBtn().isSelected());
    EXPECT_FALSE(window->Row(1).PedalBtn().isSelected());
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "key-switch-window"));
    qel.SetPar(kPlayMode, 3);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "key-switch-window-disabled"));
}

// Without an engine a typed name and Delete must do nothing, not even ask. The bounds call accepts
// a null window or a null output, and leaves w alone for a pane of another type.
TEST(KeySwitchWindowBounds, TheFactoryMakesAWindowOfItsPreferredSizeThatNeedsNoEngine)
{
    kvtest::TestRootPane root(Rect(0, 0, 740, 420));
    std::unique_ptr<KeySwitchWindow> window(CreateKeySwitchWindow(nullptr, 1, kEffects));
    int w = 0, h = 0;
    GetKeySwitchWindowBounds(window.get(), &w, &h);
    EXPECT_EQ(w, 732);
    EXPECT_EQ(h, 407);
    GetKeySwitchWindowBounds(window.get(), nullptr, &h);
    GetKeySwitchWindowBounds(nullptr, &w, &h);
    Pane plain;
    w = 1;
    GetKeySwitchWindowBounds(&plain, &w, nullptr);
    EXPECT_EQ(w, 1);
    window->Create(&root, Rect(0, 0, w, h));
    window->PresetBox().SetEditorText("Solo");
    window->Delete().DoCommand();
    EXPECT_EQ(window->PresetBox().GetCount(), 0);
    EXPECT_TRUE(root.alerts.empty());
    // The rows share one font and count its holders across all windows, so the exact number also
    // needs every earlier window to be destroyed. When the last row lets go, the font is released.
    EXPECT_EQ(KeySwitch::FontHolders(), KeySwitchWindow::kRows);
    window->Destroy();
    EXPECT_EQ(KeySwitch::FontHolders(), 0);
    EXPECT_EQ(KeySwitch::SharedFont(), nullptr);
}
