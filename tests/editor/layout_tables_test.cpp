/*
 * Checks the constant tables that describe the sampler panels, their control bindings and the
 * guitar layouts, first as data and then by building panes from them. SamplerPanels turns the
 * tables into live panes under one test site; Bind() connects a fake sampler and a control adapter
 * host to them, and Unbind() takes both away. Ids tie the parts together: a binding record names a
 * pane id, which some built panel must hold. Bind() needs the panels in place, and Unbind() has to
 * run before the sampler and the host go out of scope.
 */
#include "editor/LayoutTables.h"

#include "editor/EditorPictures.h"
#include "editor/FakeSampler.h"
#include "editor/TestProxySite.h"

#include "ui/Combo.h"
#include "ui/FakeTextBackend.h"
#include "ui/ImageFolder.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeSampler;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;
using Ids = std::set<int>;

namespace {

// Walks the pane and everything attached below it. Negative ids are left out, and an id that
// occurs twice appears once because the result is a set.
void CollectIds(Pane& pane, Ids& ids)
{
    if (pane.Id() >= 0)
        ids.insert(pane.Id());
    for (int k = 0; k < pane.AttachedCount(); ++k)
        CollectIds(*pane.AttachedAt(k), ids);
}

Ids IdsOf(Pane& pane)
{
    Ids ids;
    CollectIds(pane, ids);
    return ids;
}

// Both ends are included, so Range(12, 17) holds six ids.
Ids Range(int from, int to)
{
    Ids ids;
    for (int i = from; i <= to; ++i)
        ids.insert(i);
    return ids;
}

// The seven sampler panels in two rows, and the accent panel below them, as panes of one
// test site.
struct SamplerPanels {
    // Four columns of 268 and a margin of 4 make the width of 1076.
    static constexpr Rect kBounds {0, 0, 1076, 372};
    // The root is declared before the site, so it is still alive when the site is destroyed.
    TestRootPane root {kBounds};
    kvtest::TestProxySite site;
    std::vector<ptr_<Pane>> panels;

    SamplerPanels()
    {
        site.Create(&root, kBounds);
        site.SetBackgroundColor(Color(52, 52, 52));
        for (int i = 0; i < Electric::samplerPanelCount; ++i) {
            panels.emplace_back(ControlPanel::CreateView(&site, Electric::samplerPanels[i]));
            // Panels fill rows of four. Panel 5 is in column 1 of row 1 and lands at (272, 140).
            panels.back()->SetLocation(4 + (i % 4) * 268, 4 + (i / 4) * 136);
        }
        panels.emplace_back(ControlPanel::CreateView(&site, Electric::accentPanel));
        // The seven panels leave the fourth place of the second row free. The accent panel goes
        // there, moved in by 22 and 26, at (830, 166). Being added last, it is Panel(7).
        panels.back()->SetLocation(3 * 268 + 4 + 22, 136 + 4 + 26);
    }
    ~SamplerPanels() { site.Destroy(); }
    // The sampler first: check boxes bind only to a site.
    void Bind(FakeSampler& engine, ControlAdapterHost& host)
    {
        site.Connect(nullptr, &engine, &engine);
        site.controller.AddSink(&host);
        host.AddControls(&site, samplerControls_size, samplerControls);
    }
    // The sink is removed before the site is disconnected, the reverse of Bind(). The tests
    // declare sampler and host after the panels, so these two are gone before the site is.
    void Unbind(ControlAdapterHost& host)
    {
        site.controller.RemoveSink(&host);
        site.Disconnect();
    }
    Pane& Panel(int i) { return *panels[static_cast<size_t>(i)]; }
};

} // namespace

TEST(LayoutTables, EveryListHoldsItsDeclaredCount)
{
    // The size constant is written apart from the table and is what AddControls() receives, so the
    // two must be changed together.
    EXPECT_EQ(std::size(samplerControls), 55u);
    EXPECT_EQ(samplerControls_size, 55);
    EXPECT_EQ(std::size(Kavel::fxSoloVeloUp), 17u);
    EXPECT_EQ(std::size(Kavel::fxSoloVeloDown), 6u);
    EXPECT_EQ(std::size(Kavel::fxSoloManual), 21u);
    EXPECT_EQ(std::size(Kavel::fxSoloSustain), 36u);
    EXPECT_EQ(std::size(Kavel::fxSoloModulation), 19u);
    EXPECT_EQ(std::size(Kavel::fxSoloKeySwitch), 40u);
    EXPECT_EQ(Kavel::fxSoloSustain[34], -2);
    EXPECT_EQ(Kavel::fxSoloKeySwitch[39], -1);
    EXPECT_EQ(std::size(Electric::fxsStarPower), 5u);
    EXPECT_EQ(std::size(Electric::fxsStarPowerHold), 4u);
    EXPECT_EQ(std::size(Electric::fxsDirPad), 2u);
    EXPECT_EQ(std::size(Acoustic::fxsStarPower), 5u);
    EXPECT_EQ(std::size(Acoustic::fxsStarPowerHold), 1u);
    EXPECT_EQ(std::size(Acoustic::fxsDirPad), 1u);

    // Each panel info names as many views as its table holds.
    const int counts[] = {7, 13, 0, 10, 17, 12, 8};
    for (int i = 0; i < Electric::samplerPanelCount; ++i) {
        // These counts cover only the direct views of a panel. Its ids can be fewer, because views
        // may carry none, or more, because sub-panels are nested.
        EXPECT_EQ(Electric::samplerPanelInfo[i].count, counts[i]) << i;
        EXPECT_STREQ(Electric::samplerPanelInfo[i].image, "top-panel-bg");
        EXPECT_EQ(Electric::samplerPanelInfo[i].mode, ControlPanel::kTiled);
        EXPECT_EQ(Electric::samplerPanels[i].parameters, &Electric::samplerPanelInfo[i]);
    }
    EXPECT_EQ(Electric::accentPanelInfo.count, 7);
    const int wahCounts[] = {8, 4, 4, 13};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Electric::wahGroups[k].count, wahCounts[k]);

    int durationItems = 0;
    // The names lie one after the other, each ended by a zero, and an empty name ends the list.
    // The item "64T" moves the pointer on by 4.
    for (const char* p = durations; *p; p += std::strlen(p) + 1)
        ++durationItems;
    EXPECT_EQ(durationItems, durationsCount);
    EXPECT_EQ(std::string(theMacromodeName[3]), "Joystick");
    EXPECT_EQ(qelModes[4].tabId, 83);
    EXPECT_EQ(qelModes[4].patternPageId, 88);
    EXPECT_EQ(Kavel::description.frets, Kavel::numFrets);
    EXPECT_EQ(Kavel::description.strings, 6);
    EXPECT_STREQ(Kavel::description.image, "bkgnd-kavel.png");
    EXPECT_EQ(Kavel::description.right, 675);
    EXPECT_EQ(Kavel::description.bottom, 255);
    EXPECT_STREQ(Kavel::description.capoImage, "capo2.png");
    EXPECT_EQ(Kavel::description.stringY2, Kavel::stringUpPos);
    EXPECT_EQ(ucm::Kavel::description.capoImage, nullptr);
    EXPECT_EQ(ucm::Kavel::description.stringY2, ucm::Kavel::description.stringY);
    EXPECT_EQ(Kavel::fretPos[22], 666);
}

TEST(LayoutTables, BuildingEachPanelGivesExactlyItsIds)
{
    SamplerPanels p;
    // In panel order. The pane's own id counts too, which is why the empty third panel gives 64.
    const Ids expected[] = {
        {9, 10, 11},
        Range(12, 17),
        {64},
        Range(0, 4),
        Range(24, 32),
        Range(18, 23),
        [] {
            Ids ids = Range(41, 63);
            return ids;
        }(),
    };
    for (int i = 0; i < Electric::samplerPanelCount; ++i)
        EXPECT_EQ(IdsOf(p.Panel(i)), expected[i]) << Electric::samplerPanelNames[i];
    EXPECT_EQ(IdsOf(p.Panel(7)), (Ids {6, 7, 8}));

    // SETUP is an empty panel with its background only.
    auto& setup = dynamic_cast<ControlPanel&>(p.Panel(2));
    EXPECT_EQ(setup.Id(), 64);
    EXPECT_EQ(setup.ViewCount(), 0);
    EXPECT_EQ(setup.Frame().GetSize(), Size(264, 132));

    // The wah sub-panels share one rectangle.
    for (int id = 60; id <= 63; ++id)
        EXPECT_EQ(p.Panel(6).FindById(id)->Frame(), Rect(54, 30, 195, 95)) << id;
}

TEST(LayoutTables, EverySamplerBindingFindsAPaneOrIsOneNamedAbsent)
{
    SamplerPanels p;
    Ids built;
    for (auto& panel : p.panels)
        CollectIds(*panel, built);
    // These ids have binding records but no pane in the eight panels.
    const Ids absent = {5, 33, 34, 35, 36, 37, 38, 39, 40, 65};
    int bound = 0;
    for (const ControlDescrT& d : samplerControls) {
        // Two booleans differ when exactly one is true. An id must be either built or listed as
        // absent; being both or neither fails.
        EXPECT_NE(built.count(d.paneId) == 1, absent.count(d.paneId) == 1) << d.paneId;
        bound += built.count(d.paneId) ? 1 : 0;
    }
    FakeSampler engine;
    ControlAdapterHost host;
    p.Bind(engine, host);
    EXPECT_EQ(host.AdapterCount(), bound) << "absent ids bind nothing, without error";
    p.Unbind(host);
    // 55 records less the 10 over absent ids leave 45.
    EXPECT_EQ(bound, 45);

    // A record over a pane of another class binds nothing either.
    static const ControlDescrT wrongClass[] = {{16, 44, "Modulation duration", nullptr, ControlDescrT::kSlider, 0}};
    ControlAdapterHost other;
    other.AddControls(&p.site, 1, wrongClass);
    EXPECT_EQ(other.AdapterCount(), 0);
}

TEST(LayoutTables, OnlyTheFirstThreePanelsGoLeft)
{
    EXPECT_EQ(Electric::samplerPanelAtLeftCount, 3);
    const char* left[] = {"OUTPUT", "TUNE", "SETUP"};
    const char* right[] = {"TIMING", "MIXER", "FX MIXER", "WAH"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(Electric::samplerPanelNames[i], left[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(Electric::samplerPanelNames[3 + i], right[i]);
}

TEST(LayoutTables, TheTimingRowKeepsItsLabelWhileTheStatusLineNamesItMultiTrk)
{
    const auto* label = static_cast<const LabelInfo*>(Electric::defaultControls[4].parameters);
    EXPECT_STREQ(label->text, "Double-Trk Delay");
    // The record is looked up by pane id and not by position, so the table can be reordered.
    // Caption and status name are separate strings in separate tables; changing one leaves the
    // other as it is.
    const auto it = std::find_if(std::begin(samplerControls), std::end(samplerControls),
        [](const ControlDescrT& d) { return d.paneId == 4; });
    ASSERT_NE(it, std::end(samplerControls));
    EXPECT_STREQ(it->name, "Multi-Trk Delay");
    EXPECT_EQ(it->parameterId, 16);
}

TEST(LayoutTables, BoundPanelsFollowTheSamplerAndSendGesturesBracketed)
{
    kvtest::ImageFolder images;
    SamplerPanels p;
    FakeSampler engine;
    engine.ResetToDefaults();
    ControlAdapterHost host;
    p.Bind(engine, host);

    // Master volume (slider 9, parameter 0) follows the sampler.
    auto* volume = dynamic_cast<Slider*>(p.site.FindById(9));
    ASSERT_NE(volume, nullptr);
    engine.SetPar(0, engine.pars[0] + 7);
    // The change is made in the sampler, and the slider is read only after a tick of the root.
    p.root.Tick();
    EXPECT_EQ(volume->GetValue(), p.site.controller.GetParameter(0));

    // The modulation-duration combo lists the durations.
    auto* duration = dynamic_cast<Combo*>(p.site.FindById(16));
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->GetCount(), durationsCount);
    EXPECT_EQ(duration->GetItemText(9), "64T");

    // A drag of the master volume is bracketed by a begin and an end.
    engine.captures.clear();
    const Rect r = volume->BoundsInWorld();
    const Point c = r.Center();
    p.root.Press(c.x, c.y);
    p.root.DragTo(c.x, c.y - 10);
    p.root.Release(c.x, c.y - 10);
    // One begin and one end for parameter 0, even though the drag moves the value in between.
    EXPECT_EQ(engine.captures, (Log {"capture 0 on", "capture 0 off"}));

    p.Unbind(host);
}

TEST(LayoutTables, TheSevenSamplerPanelsAndTheAccentPanelMatchTheirGoldenImage)
{
    // Text drawn with other fonts would not match the stored picture, so the test is skipped, not
    // failed.
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    kvtest::GeneratedImages images;
    // The golden fonts are made the default before the panels are built, so layout and painting
    // both use them.
    kvtest::DefaultTextBackend use(kvtest::GoldenFonts());
    SamplerPanels p;
    FakeSampler engine;
    engine.ResetToDefaults();
    ControlAdapterHost host;
    p.Bind(engine, host);
    // The MIDI-controller wah mode is the one shown.
    for (int id = 61; id <= 63; ++id)
        p.site.FindById(id)->SetVisible(false);
    const kvtest::TestImage picture = p.root.Paint();
    // Written before the comparison, so the new picture is there to look at when the match fails.
    EXPECT_TRUE(kvtest::WriteEditorPicture(picture, "sampler-panels"));
    EXPECT_TRUE(kvtest::MatchesGolden(picture, "sampler-panels"));
    p.Unbind(host);
}
