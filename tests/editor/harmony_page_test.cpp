/*
 * Checks the Harmony page in its two families, MIDI and pattern, for layout, captions, how a press
 * reaches the engine and how the engine's value comes back to the items. The harness puts a page
 * and a proxy site under one root pane, with an engine double that logs calls and stores values. A
 * press travels from the root through an item to the engine, and the selection changes only once
 * the page is told to read the parameter again.
 */
#include "editor/HarmonyPage.h"

#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/PanelKit.h"
#include "editor/TestProxySite.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

using Calls = std::vector<std::string>;
// The stored value is one-based: value 1 selects item 0 and value 4 selects item 3.
constexpr EQelPars kInterval = static_cast<EQelPars>(57);

// A Harmony page of either family driven as the shell drives it, over the engine double
// behind the test site's proxy, then shown.
template <class Page>
struct Harmony {
    kvtest::GeneratedImages images;
    kvtest::FakeQel engine;
    TestRootPane root {Rect(0, 0, 800, 588)};
    kvtest::TestProxySite site;
    std::unique_ptr<Page> page;

    // The page is constructed as the argument, before any member here exists, so only the calls
    // from Init onwards can rely on the engine and the site.
    explicit Harmony(Page* p, const Rect& r = Rect(0, 0, 785, 176)) : page(p)
    {
        kvtest::DefineHumaniseKnobs(engine);
        site.Create(&root, Rect(0, 0, 1, 1));
        site.Connect(&engine, nullptr, nullptr);
        page->Init(&site.qel);
        page->SetVisible(false);
        page->Create(&root, r);
        page->SetVisible(true);
    }
    ~Harmony()
    {
        // The page holds the proxy pointer given to Init, so it is destroyed and freed before the
        // site goes.
        page->Destroy();
        page.reset();
        site.Destroy();
    }
    std::vector<bool> Selected()
    {
        std::vector<bool> on;
        for (int i = 0; i < 6; ++i)
            on.push_back(page->Item(i).IsSelected());
        return on;
    }
    // A press on the part of item i that neither its mark nor its caption covers.
    void PressEmptyPart(int i, MouseButtons button)
    {
        // Three pixels in from the lower left corner: a 23 high item at y 38 is pressed at y 58.
        const Rect r = page->Item(i).BoundsInWorld();
        root.Click(r.x + 3, r.y + r.height - 3, button);
    }
};

} // namespace

TEST(HarmonyPage, TheMidiColumnsSitBetweenTheChooserAndThePanel)
{
    const struct {
        // The columns sit midway between the chooser's right edge at 200 and the panel: at width
        // 785 they span 273 to 503, leaving 73 and 74 pixels, and 12 more pixels of width move
        // them by 6.
        int width, x1, x2;
    } cases[] = {
        {785, 273, 383}, // the panel at 577
        {797, 279, 389}, // the panel at 589
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Harmony<HarmonyPage> h(new HarmonyPage, Rect(0, 0, c.width, 176));
        for (int i = 0; i < 6; ++i) {
            const bool first = i < 3;
            // Items run down each column, so item 4 is the second row of the second column, at y
            // 66.
            EXPECT_EQ(Rect(first ? c.x1 : c.x2, 38 + 28 * (i % 3), first ? 90 : 120, 23), h.page->Item(i).Frame())
                << i;
        }
        EXPECT_EQ(Rect(0, 8, 200, 100), h.page->getVeloFx()->Frame());
        EXPECT_EQ(Rect(c.width - 208, 0, 200, 176), h.page->getControllers()->Frame());
        EXPECT_EQ(1, h.page->getControllers()->Variant());
        EXPECT_EQ(Rect(c.width - 170, 148, 163, 27), h.page->Humanizer().Frame());
    }
}

TEST(HarmonyPage, ThePatternColumnsEndAtThePagesRightEdge)
{
    Harmony<PatternMode::HarmonyPage> h(new PatternMode::HarmonyPage);
    EXPECT_FALSE(h.page->hasMidiControllers());
    for (int i = 0; i < 6; ++i) {
        const bool first = i < 3;
        // The columns touch at 665, and 665 + 120 gives the default page width of 785.
        EXPECT_EQ(Rect(first ? 575 : 665, 38 + 28 * (i % 3), first ? 90 : 120, 23), h.page->Item(i).Frame()) << i;
    }
    EXPECT_EQ(Rect(10, 8, 564, 139), h.page->LooperView()->Frame());
    EXPECT_EQ(Rect(615, 148, 163, 27), h.page->Humanizer().Frame());
}

TEST(HarmonyPage, TheItemsCarryThePagesCaptionsNotTheEnginesValueTexts)
{
    Harmony<HarmonyPage> h(new HarmonyPage);
    const char* captions[] = {"4th Down", "5th Up", "Octave", "Power Chord 1", "Power Chord 2", "2 Octaves"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(captions[i], h.page->Item(i).Caption().text().c_str());
}

template <class Page>
void PressesWriteTheIntervalCapturedAndTheItemsFollowTheEngine()
{
    Harmony<Page> h(new Page);
    const std::vector<bool> before = h.Selected();
    // Drains the calls logged during setup, so the next Take sees only those of the press.
    h.engine.Take();
    h.PressEmptyPart(3, MouseButtons::Left);
    EXPECT_EQ((Calls {"SetParCapture 57 on", "SetPar 57 4", "SetParCapture 57 off"}),
        h.engine.Take({"SetParCapture", "SetPar"}));
    // Nothing shows the choice until the engine reports it back.
    EXPECT_EQ(before, h.Selected());
    // No Store is needed first, as the press has already left 4 in the engine.
    h.page->updateParameter(kInterval);
    EXPECT_EQ((std::vector<bool> {false, false, false, true, false, false}), h.Selected());

    h.PressEmptyPart(1, MouseButtons::Right);
    EXPECT_TRUE(h.engine.Take({"SetParCapture", "SetPar"}).empty());

    // Values past the six items clear the selection; they are not clamped to the last item.
    for (int value : {7, 8}) {
        h.engine.Store(kInterval, value);
        h.page->updateParameter(kInterval);
        EXPECT_EQ(std::vector<bool>(6, false), h.Selected()) << value;
    }
    // Starts from no selection, so the full refresh alone must bring item 0 on.
    h.engine.Store(kInterval, 1);
    h.page->updateAllParameters();
    EXPECT_EQ((std::vector<bool> {true, false, false, false, false, false}), h.Selected());
}

TEST(HarmonyPage, ALeftPressOnAnItemsEmptyPartWritesTheIntervalCapturedAndARightPressDoesNothing)
{
    PressesWriteTheIntervalCapturedAndTheItemsFollowTheEngine<HarmonyPage>();
}

TEST(HarmonyPage, ThePatternItemsBehaveAsTheMidiOnes)
{
    PressesWriteTheIntervalCapturedAndTheItemsFollowTheEngine<PatternMode::HarmonyPage>();
}

TEST(HarmonyPagePictures, TheMidiAndPatternHarmonyPagesAtTheShellsSize)
{
    {
        Harmony<HarmonyPage> h(new HarmonyPage);
        // Value 3 shows the third item selected, the last of the first column.
        h.engine.Store(kInterval, 3);
        h.page->updateParameter(kInterval);
        EXPECT_TRUE(kvtest::WriteEditorPicture(h.root.Paint(Rect(0, 0, 785, 176)), "harmony-page"));
    }
    {
        Harmony<PatternMode::HarmonyPage> h(new PatternMode::HarmonyPage);
        h.engine.Store(kInterval, 5);
        h.page->updateParameter(kInterval);
        EXPECT_TRUE(kvtest::WriteEditorPicture(h.root.Paint(Rect(0, 0, 785, 176)), "pattern-harmony-page"));
    }
}
