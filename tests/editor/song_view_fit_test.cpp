// The song view in the editor's Song area, narrower than the view's one-line bottom bar:
// every control of that bar stays inside the area, apart from every other, and the bar
// keeps its height, so the timeline keeps its share.
#include "editor/EditorPictures.h"
#include "editor/FakeEngineHost.h"
#include "editor/GuitarView.h"
#include "editor/Layouts.h"
#include "editor/MacromodeButtons.h"
#include "editor/PaneIds.h"
#include "editor/PaneTreeDump.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::CreatedView;
using kvtest::DescribePane;
using kvtest::FakeEngineHost;
using kvtest::TestRootPane;
namespace Id = Layouts::PaneId;

namespace {

// The controls under a pane: every pane that is not a layout and covers a pixel.
void CollectControls(Pane& pane, std::vector<Pane*>& out)
{
    if (!dynamic_cast<LinearLayout*>(&pane)) {
        if (!pane.BoundsInWorld().IsEmpty())
            out.push_back(&pane);
        return;
    }
    for (int i = 0; i < pane.AttachedCount(); ++i)
        CollectControls(*pane.AttachedAt(i), out);
}

std::string Where(Pane* p)
{
    const Rect r = p->BoundsInWorld();
    return DescribePane(*p) + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " "
        + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// Each control lies inside area and overlaps no other; the bar's controls are returned.
std::vector<Pane*> ExpectControlsApartInside(Pane* bar, const Rect& area)
{
    std::vector<Pane*> controls;
    CollectControls(*bar, controls);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Rect r = controls[i]->BoundsInWorld();
        EXPECT_TRUE(Rect::Intersection(r, area) == r) << Where(controls[i]) << " is cut by the area";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_TRUE(Rect::Intersection(r, controls[j]->BoundsInWorld()).IsEmpty())
                << Where(controls[i]) << " overlaps " << Where(controls[j]);
    }
    return controls;
}

class SongArea : public testing::Test {
protected:
    void TearDown() override
    {
        if (view.Parent())
            view.Destroy();
        view.disconnectFromPlugin();
    }

    kvtest::GeneratedImages images;
    FakeEngineHost host;
    GuitarView view;
    TestRootPane root {Rect(0, 0, 800, 588)};
};

TEST_F(SongArea, HoldsEveryControlOfTheSongViewsBottomBarApartFromEveryOther)
{
    ASSERT_TRUE(view.connectToPlugin(&host));
    view.Create(&root, Rect(0, 0, 800, 588));
    root.Tick();
    Pane* area = view.SongArea();
    ASSERT_NE(area, nullptr);
    Pane* looper = Layouts::FindSongLooper(area);
    ASSERT_NE(looper, nullptr);
    Rect inside = area->PaddedBounds();
    inside.Offset(area->BoundsInWorld().x, area->BoundsInWorld().y);
    const std::vector<Pane*> controls = ExpectControlsApartInside(looper->Parent(), inside);

    // Every control of the bar is there, the looper's compact row whole.
    const int ids[] = {Id::kUndo, Id::kRedo, Id::kLoadSong, Id::kSaveSong, Id::kAudition, Id::kSongStop,
        Id::kSongPlay, Id::kHumaniserSlot, Id::kPatternName, Id::kVelocityViaChord, Id::kVelocityViaChordLabel,
        Id::kVelocityViaPitchBend, Id::kVelocityViaPitchBendLabel, Id::kRandomVelocity,
        Id::kRandomVelocityLabel, Id::kTempo, Id::kMoreSettings};
    for (int id : ids) {
        Pane* p = area->FindById(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_NE(std::find(controls.begin(), controls.end(), p), controls.end()) << Where(p);
    }
    for (Pane* p : {Layouts::FindSongVelocity(area), Layouts::FindSongSettingsButton(area),
             Layouts::FindChordSettingsButton(area), looper->FindById(Id::kVelocity)})
        EXPECT_NE(std::find(controls.begin(), controls.end(), p), controls.end()) << Where(p);

    // Two lines of 27 beside the looper's 53: the bar is a pixel higher than its one line,
    // and the timeline keeps what the area gave it.
    CreatedView line(Layouts::loadSongView(true, inside.height), root, Rect(0, 0, 1400, inside.height));
    EXPECT_LE(looper->Parent()->Height(), Layouts::FindSongLooper(line.get())->Parent()->Height() + 1);
    EXPECT_GE(Layouts::FindSongTimeline(area)->Height(), Layouts::FindSongTimeline(line.get())->Height() - 1);
}

// Where the line fits, the view is the one-line view; where it does not, the stacked bar
// fits the width with room to spare down to the Song area's.
TEST(SongViewWidth, KeepsTheOneLineBottomBarWhereItFitsAndStacksItWhereItDoesNot)
{
    kvtest::GeneratedImages images;
    TestRootPane root {Rect(0, 0, 1400, 800)};
    CreatedView plain(Layouts::loadSongView(true), root, Rect(0, 0, 1400, 320));
    Pane* bar = Layouts::FindSongLooper(plain.get())->Parent();
    bar->measure(0, 0);
    const int line = bar->MeasuredWidth() + 8; // the view's own padding
    for (int width : {line, line + 100}) {
        CreatedView fitted(Layouts::loadSongView(true, 0, width), root, Rect(0, 0, 1400, 320));
        EXPECT_EQ(fitted.Dump(), plain.Dump()) << width;
    }
    for (int width : {line - 1, 1000, 784}) {
        SCOPED_TRACE(width);
        CreatedView stacked(Layouts::loadSongView(true, 0, width), root, Rect(0, 0, width, 320));
        EXPECT_NE(stacked.Dump(), plain.Dump());
        ExpectControlsApartInside(Layouts::FindSongLooper(stacked.get())->Parent(), Rect(0, 0, width, 320));
    }
    CreatedView compact(Layouts::loadSongView(false, 0, 600), root, Rect(0, 0, 600, 200));
    CreatedView compactPlain(Layouts::loadSongView(false), root, Rect(0, 0, 600, 200));
    EXPECT_EQ(compact.Dump(), compactPlain.Dump()) << "the compact form has no toolbar to stack";
}

} // namespace
