/*
 * Drives a LibraryFilterController against the panes, host and players of a test kit and checks
 * what shows up in the combos, the filtered tree, the knob writes and the settings text. A test
 * connects the controller first, and most then call loadFullState, after which the choices are
 * part of the saved text. The preview player carries that text from one controller to the next, so
 * a text meant to be read on connecting has to be in the player beforehand.
 */
#include "LibraryFilterKit.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using Names = std::vector<std::string>;

namespace {

// The values index the kit's boxes array, so their order has to match the order of the combos
// there.
enum Box { kStyle, kTechnique, kMeter, kFeel, kTempo };

class LibraryFilter : public ::testing::Test, public kvtest::LibraryFilterKit {
protected:
    // Chooses entry i of a combo as a click in its menu does.
    void Choose(Box b, const char* text)
    {
        Combo& box = boxes[b];
        // Preparing the menu puts two characters, a plus and a blank or two blanks, before the
        // entries; the comparison below skips them, so "+ 4'4" matches "4'4".
        filter.onComboBeforeShow(&box);
        for (int i = 0; i < box.GetCount(); ++i) {
            std::string item = box.GetItemText(i).c_str();
            if (item.size() >= 2 && item.substr(2) == text) {
                box.OnMenu(i);
                return;
            }
            // No entry reads -label-: it is a request for entry 0, which shows -any- while open
            // and the combo's label when closed.
            if (i == 0 && std::string(text) == "-label-") {
                box.OnMenu(0);
                return;
            }
        }
        // Ends only this helper; the calling test runs on with the choice not made.
        FAIL() << "no entry " << text;
    }

    LibraryFilterController filter {&host.knobs, &actions, &host.qel};
};

} // namespace

TEST_F(LibraryFilter, AFreshPlayerConnectsWithTheDefaultsAndFirstSavesOnlyTheTreeRows)
{
    Connect(filter);
    EXPECT_EQ(std::string(boxes[kMeter].GetSelectionText().c_str()), "4'4");
    EXPECT_EQ(std::string(boxes[kTempo].GetSelectionText().c_str()), "90 - 120");
    EXPECT_EQ(std::string(boxes[kFeel].GetSelectionText().c_str()), "16th");
    EXPECT_EQ(std::string(boxes[kStyle].GetSelectionText().c_str()), "Style");
    EXPECT_TRUE(filter.State().on);
    EXPECT_TRUE(toggle.isSelected());
    // The default choices keep the Funk folder; Endings and the user's own folder stay although
    // their names carry no 4'4, 16th or 90-120.
    EXPECT_EQ(Rows(filter.filteredTree()),
        (Names {"Pattern Library", " Funk", "  4'4 Funk 16th 90-120", "   B_3.mid", "   S_1.mid",
            "   S_2.mid", " Endings", "  End 4th", "   E_1.mid", "User", " Mine: <best>", "  M_1.mid"}));

    const std::string first = Settings();
    EXPECT_EQ(first.rfind("<ti:", 0), 0u) << first;
    EXPECT_EQ(first.find("<s_"), std::string::npos) << first;

    filter.loadFullState();
    const std::string full = Settings();
    EXPECT_EQ(
        full.rfind("<s_on:1><s_Style:-any-><s_Meter:4'4><s_Note:16th><s_Play:-any-><s_Tempo:90 - 120>", 0),
        0u)
        << full;
    EXPECT_NE(full.find("<ti:Pattern Library:0:0><ti:User:0:0>"), std::string::npos) << full;
}

TEST_F(LibraryFilter, TheStateTravelsThroughThePreviewPlayerToTheNextConnection)
{
    Connect(filter);
    filter.loadFullState();
    Choose(kMeter, "3'4");
    Choose(kFeel, "-any-");
    filter.MutableState().favChords = {Kord(9, 36, -1, 1, 0, 0)};
    filter.saveFullState();
    filter.DisconnectFromView();
    styles.DisconnectFromView();

    // Without this the write 11=3 from the earlier choice would satisfy the check further down.
    host.knobs.writes.clear();
    LibraryFilterController again(&host.knobs, &actions, &host.qel);
    Connect(again);
    EXPECT_EQ(std::string(boxes[kMeter].GetSelectionText().c_str()), "3'4");
    EXPECT_EQ(boxes[kFeel].GetSelection(), 0);
    EXPECT_EQ(std::string(boxes[kTempo].GetSelectionText().c_str()), "90 - 120");
    ASSERT_EQ(again.State().favChords.size(), 1u);
    EXPECT_EQ(again.State().favChords[0], Kord(9, 36, -1, 1, 0, 0));
    EXPECT_NE(std::find(host.knobs.writes.begin(), host.knobs.writes.end(), "11=3"), host.knobs.writes.end());
    EXPECT_EQ(Rows(again.filteredTree())[1], " Rock");
}

TEST_F(LibraryFilter, AComboChangedWhileFilteringIsOffSwitchesItOnAndRefilters)
{
    Connect(filter);
    filter.loadFullState();
    filter.setFilteringOn(false);
    EXPECT_FALSE(toggle.isSelected());
    // With the defaults in force the same tree has 12 rows.
    EXPECT_EQ(Rows(filter.filteredTree()).size(), 18u); // every pattern
    Choose(kStyle, "Rock");
    EXPECT_TRUE(filter.State().on);
    EXPECT_TRUE(toggle.isSelected());
    // Rock in 4/4, 16th, 90-120: no Rock pattern is left, the endings stay.
    EXPECT_EQ(Rows(filter.filteredTree())[1], " Endings");
}

TEST_F(LibraryFilter, OpeningAComboMarksOnlyTheEntriesThatKeepPatterns)
{
    Connect(filter);
    filter.loadFullState();
    filter.onComboBeforeShow(&boxes[kMeter]);
    EXPECT_EQ(Items(boxes[kMeter]), (Names {"  -any-", "  3'4", "+ 4'4"}));
    // Cancelling takes the marks off and turns entry 0 from -any- back into the label, with the
    // selection unchanged.
    filter.onComboCanceled(&boxes[kMeter]);
    EXPECT_EQ(Items(boxes[kMeter]), (Names {"Meter", "3'4", "4'4"}));
    EXPECT_EQ(std::string(boxes[kMeter].GetSelectionText().c_str()), "4'4");

    filter.onComboBeforeShow(&boxes[kTempo]);
    EXPECT_EQ(Items(boxes[kTempo]),
        (Names {"  -any-", "+ 50 - 90", "+ 90 - 120", "+ 120 - 150", "  150 - 180", "  180 - 220",
            "  220 - 300"}));
    filter.onComboCanceled(&boxes[kTempo]);
}

TEST_F(LibraryFilter, TheMeterGoesToTheTrackKnobsAndTheLabelLeavesThem)
{
    Connect(filter);
    filter.loadFullState();
    host.knobs.writes.clear();
    Choose(kMeter, "3'4");
    // The two numbers of 3'4 go out as separate writes, 3 to knob 11 and 4 to knob 12.
    EXPECT_EQ(host.knobs.writes, (Names {"11=3", "12=4"}));
    host.knobs.writes.clear();
    Choose(kMeter, "-label-");
    EXPECT_TRUE(host.knobs.writes.empty());
    EXPECT_EQ(std::string(boxes[kMeter].GetSelectionText().c_str()), "Meter");
}

TEST_F(LibraryFilter, AStyleInAUserFolderDisablesTheFilterBar)
{
    Connect(filter);
    filter.loadFullState();
    Tree* user = filter.filteredTree()->FindTree("User\\Mine: <best>");
    // Getting the root itself would mean the path did not lead to the folder, and the checks below
    // would be about the wrong node.
    ASSERT_NE(user, filter.filteredTree());
    filter.onStyleChanged(user);
    for (const Combo& box : boxes)
        EXPECT_FALSE(box.IsEnabled());
    EXPECT_FALSE(toggle.IsEnabled());
    filter.onStyleChanged(filter.filteredTree()->FindTree("Pattern Library\\Funk"));
    EXPECT_TRUE(boxes[kMeter].IsEnabled());
    EXPECT_TRUE(toggle.IsEnabled());
}

TEST_F(LibraryFilter, SteppingStopsAtBothEndsOfTheStyle)
{
    Connect(filter);
    filter.loadFullState();
    Tree* funk = filter.filteredTree()->FindTree("Pattern Library\\Funk");
    filter.onStyleChanged(funk);
    filter.onPatternChanged(0);
    EXPECT_EQ(filter.State().s_PP, "4'4 Funk 16th 90-120\\B_3.mid");
    EXPECT_FALSE(back.IsEnabled());
    owner.log.clear();
    filter.onPatternNextAndBack(false);
    EXPECT_TRUE(owner.log.empty());

    // Three patterns are in the style, so two steps forward lead from index 0 to the last one,
    // index 2.
    filter.onPatternNextAndBack(true);
    filter.onPatternNextAndBack(true);
    EXPECT_EQ(owner.log,
        (Names {"pattern Pattern Library\\Funk | 4'4 Funk 16th 90-120\\S_1.mid",
            "pattern Pattern Library\\Funk | 4'4 Funk 16th 90-120\\S_2.mid"}));
    EXPECT_FALSE(next.IsEnabled());
    EXPECT_TRUE(back.IsEnabled());
    owner.log.clear();
    filter.onPatternNextAndBack(true);
    EXPECT_TRUE(owner.log.empty());
    EXPECT_EQ(filter.State().s_PP, "4'4 Funk 16th 90-120\\S_2.mid");
}

TEST_F(LibraryFilter, AHostileStateInThePlayerLeavesTheOtherChoicesInForce)
{
    // Mixes items that must be dropped (an unknown name, an s_Note without a value, a kord
    // starting at 40, a tree row with one flag) with good ones. The meter, the second kord and the
    // selected user folder must still arrive, and the feel keeps its default 16th.
    looper.setFilterSettings(
        "<s_on:1><s_Meter:3'4><colour:red><s_Note><fav:x:y><kord:40:0:-1:1:0><kord:2:0:-1:1:0>"
        "<ti:Pattern Library:1><ti:User:1:0><ti:User\\Mine%3A %3Cbest%3E:1:1>");
    Connect(filter);
    EXPECT_EQ(std::string(boxes[kMeter].GetSelectionText().c_str()), "3'4");
    EXPECT_EQ(std::string(boxes[kFeel].GetSelectionText().c_str()), "16th");
    ASSERT_EQ(filter.State().favChords.size(), 1u);
    EXPECT_EQ(filter.State().favChords[0].root(), 2);
    ASSERT_NE(treeView.GetSelection(), nullptr);
    EXPECT_EQ(std::string(static_cast<Tree*>(treeView.GetSelection())->PathName(nullptr).c_str()),
        "User\\Mine: <best>");
}
