/*
 * Drives MIDI and pattern pages as an editor shell would: they sit on a root pane and reach a
 * recording engine double through their own proxy and then the proxy of a test site. Parameter
 * writes go down that chain and engine notices come back up it. A page's proxy is bound only while
 * the page is shown, so many checks compare listener counts and recorded calls before and after
 * SetVisible. Other tests cover the factories, the layout rectangles, and the font, palette and
 * frame used in drawing. Pages have to be destroyed before the site and the engine they work on.
 */
#include "editor/DirectPage.h"
#include "editor/HarmonyPage.h"
#include "editor/PageBase.h"
#include "editor/SequencerPage.h"

#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/PanelKit.h"
#include "editor/ParameterBinders.h"
#include "editor/TestProxySite.h"
#include "ui/ColorTable.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

EQelPars Par(int id) { return static_cast<EQelPars>(id); }

// The page size the editor shell gives when its background images are missing.
constexpr Rect kPageRect {0, 0, 785, 176};

// A MIDI page that reads every parameter it is asked to show, and can place a toggle
// bound to its proxy among its own panes, as the chord-mode pages do.
class ReadingPage : public SequencerPageBase {
public:
    void UpdateParameter(EQelPars p) override
    {
        // Recorded ahead of the engine check, so shown also lists calls that arrive while there is
        // no engine to read from.
        shown.push_back(p);
        if (Engine())
            Engine()->GetPar(p);
        SequencerPageBase::UpdateParameter(p);
    }
    // The local reference to the binder ends on return, so the binder lives on through references
    // held elsewhere; the press test depends on that. Adopt hands the toggle to the page, and
    // callers must not delete the pointer they get.
    ToggleButton* AddBoundToggle(EQelPars id, const Rect& r)
    {
        auto* toggle = new ToggleButton;
        Ref<ToggleController_for_IQel> binder(new ToggleController_for_IQel(Proxy(), id, toggle));
        toggle->Create(this, r);
        Adopt(toggle);
        return toggle;
    }
    using SequencerPageBase::create_field;
    // Ids in the order of the calls, with duplicates kept, so tests can check order and count.
    std::vector<EQelPars> shown;
};

// Records the context's font and text colour it is drawn with.
class FontProbe : public Pane {
public:
    // A child is drawn while the page's font and text colour are still set in the context, so the
    // probe sees what the page selected and not what was there before or after.
    void DrawSelf(GraphicsContext& gc) override
    {
        Ref<Font> font = gc.GetFont();
        face = font->FontFace().c_str();
        size = font->FontSize();
        text = gc.TextColor();
    }
    std::string face;
    double size = 0;
    Color text;
};

// The shell's side: the engine double behind the test site's proxy, on a root.
struct Shell : ::testing::Test {
    // Destruction runs upwards from pages to engine, so whatever depends on the engine or the site
    // goes before them.
    kvtest::FakeQel engine;
    TestRootPane root {Rect(0, 0, 800, 588)};
    kvtest::TestProxySite site;
    std::vector<std::unique_ptr<SequencerPage>> pages;

    void SetUp() override
    {
        kvtest::DefineHumaniseKnobs(engine);
        // One pixel is enough for the site, because the pages are created on the root and not
        // inside it.
        site.Create(&root, Rect(0, 0, 1, 1));
        site.Connect(&engine, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Pages leave the pane tree first and are deleted next. The site goes last, since the
        // pages' proxies are bound to its qel.
        for (auto& page : pages)
            page->Destroy();
        pages.clear();
        site.Destroy();
    }
    // As the shell drives a page: Init with its proxy, hidden, then created.
    template <class P>
    P* Drive(P* page, const Rect& r = kPageRect, IQel* engineForInit = nullptr)
    {
        // The fixture owns the page from here on, so TearDown cleans it up even if the test stops
        // early. Without engineForInit the page works on the site's proxy, which puts two proxies
        // between page and engine. It is hidden before Create, so creation already happens in the
        // hidden state.
        pages.emplace_back(page);
        page->Init(engineForInit ? engineForInit : &site.qel);
        page->SetVisible(false);
        page->Create(&root, r);
        return page;
    }
    static int Count(const std::vector<std::string>& calls, const std::string& call)
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

// Looks at direct subpanes only, which is enough to catch an old panel left beside its
// replacement.
int PanelsIn(Pane& page)
{
    int n = 0;
    for (int i = 0; i < page.SubpaneCount(); ++i)
        n += dynamic_cast<ElectricControllerPanel*>(page.SubpaneAt(i)) != nullptr;
    return n;
}

} // namespace

TEST(PageFactories, AnswerEachFamilysPagesAndNullOutsideTheirRanges)
{
    // -1 and 6 lie right next to the valid range 0 to 5, and 100 far outside it.
    for (int type : {-1, 6, 100}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(nullptr, SequencerPage::CreatePage(static_cast<SequencerPage::PageType>(type)));
        EXPECT_EQ(nullptr, PatternPage_CreatePage(static_cast<SequencerPage::PageType>(type)));
    }
    // The direct page exists in the MIDI family alone, which is why the loop below skips the
    // pattern factory for type 5.
    EXPECT_EQ(nullptr, PatternPage_CreatePage(SequencerPage::kDirect));
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<SequencerPage> midi(SequencerPage::CreatePage(static_cast<SequencerPage::PageType>(type)));
        ASSERT_NE(nullptr, midi);
        EXPECT_EQ(type == 1, dynamic_cast<HarmonyPage*>(midi.get()) != nullptr);
        EXPECT_EQ(type == 5, dynamic_cast<DirectPage*>(midi.get()) != nullptr);
        EXPECT_EQ(type == 0, midi->GetSoloEffectPage() != nullptr);
        if (type == 5)
            continue;
        std::unique_ptr<SequencerPage> pattern(PatternPage_CreatePage(static_cast<SequencerPage::PageType>(type)));
        ASSERT_NE(nullptr, pattern);
        EXPECT_EQ(type == 1, dynamic_cast<PatternMode::HarmonyPage*>(pattern.get()) != nullptr);
    }
}

TEST_F(Shell, HidingUnbindsThePageProxyAndShowingRebindsItAndRereadsEveryParameter)
{
    // Given an engine double itself, the page's proxy registers with it directly.
    kvtest::FakeQel direct;
    kvtest::DefineHumaniseKnobs(direct);
    // Passing the double itself leaves the site's proxy out, so the listener counts on it come
    // from this page alone.
    auto* page = Drive(new ReadingPage, kPageRect, &direct);
    // The result is dropped: asking for the chooser must not leave a listener on the engine while
    // the page is hidden.
    page->getVeloFx();
    EXPECT_EQ(0, direct.ParListeners());
    EXPECT_EQ(0, direct.AllParsListeners());
    EXPECT_EQ(0, direct.FxListeners());
    EXPECT_EQ(0, direct.PlaybackListeners());
    EXPECT_EQ(0, direct.StrokeListeners());

    // Clears what creation left in both logs, so that everything checked next was caused by
    // SetVisible(true).
    page->shown.clear();
    direct.Take();
    page->SetVisible(true);
    EXPECT_EQ(&direct, page->Proxy()->Engine());
    EXPECT_EQ(1, direct.ParListeners());
    // Showing asks for ids 0 to 121 in ascending order, each exactly once. The size check is fatal
    // because the loop below indexes the vector.
    ASSERT_EQ(122u, page->shown.size());
    for (int p = 0; p < 122; ++p)
        EXPECT_EQ(p, page->shown[static_cast<size_t>(p)]);
    // Here at least one read per id is enough, since controls on the page may read a parameter in
    // addition to ReadingPage itself.
    const auto reads = direct.Take({"GetPar"});
    for (int p = 0; p < 122; ++p)
        EXPECT_LE(1, Count(reads, "GetPar " + std::to_string(p))) << p;
    EXPECT_TRUE(page->IsVisible());
    EXPECT_TRUE(page->getControllers()->IsVisible());
    EXPECT_TRUE(page->getVeloFx()->IsVisible());

    page->SetVisible(false);
    EXPECT_EQ(nullptr, page->Proxy()->Engine());
    EXPECT_EQ(0, direct.ParListeners());
    EXPECT_EQ(0, direct.AllParsListeners());
    EXPECT_EQ(0, direct.FxListeners());
    EXPECT_FALSE(page->getControllers()->IsVisible());
    // The humaniser holds the engine double itself: the page goes first.
    page->Destroy();
    // Done here and not left to TearDown, which runs only after the local engine double has gone
    // out of scope.
    pages.clear();
}

TEST_F(Shell, AHiddenPageIgnoresTheShellsUpdatesWhileUpdateParameterStillWorks)
{
    auto* page = Drive(new ReadingPage);
    page->shown.clear();
    // Two methods differ only in the case of their first letter: updateParameter is dropped on a
    // hidden page, while UpdateParameter does its work whether the page is visible or not.
    page->updateParameter(Par(57));
    page->updateAllParameters();
    EXPECT_TRUE(page->shown.empty());
    page->UpdateParameter(Par(57));
    EXPECT_EQ(std::vector<EQelPars> {Par(57)}, page->shown);

    page->SetVisible(true);
    page->shown.clear();
    page->updateParameter(Par(12));
    EXPECT_EQ(std::vector<EQelPars> {Par(12)}, page->shown);
}

TEST_F(Shell, ShowingGivesTheChooserThePagesEffectsAndTheEngineReachesThePanelThroughThePage)
{
    auto* page = Drive(static_cast<HarmonyPage*>(SequencerPage::CreatePage(SequencerPage::kHarmony)));
    page->SetVisible(true);
    // Offered() is a mask with one bit per effect, placed at the effect's number.
    EXPECT_EQ((1u << kVeloSlideUp) | (1u << kVeloSlideDown), page->getVeloFx()->Offered());

    // An engine notice goes through the shell's proxy, the page (the site of its own
    // proxy) and the page's proxy to the panel, which re-reads what it shows.
    engine.Take();
    engine.FireAllParsChanged();
    EXPECT_LE(14u, engine.Take({"GetPar"}).size());

    page->SetVisible(false);
    // The same notice as before, but hiding has unbound the page's proxy, so it no longer leads to
    // a single read.
    engine.FireAllParsChanged();
    EXPECT_TRUE(engine.Take({"GetPar"}).empty());
}

TEST_F(Shell, ASecondInitKeepsTheFirstProxyAndReplacesTheCreatedPanelInPlace)
{
    auto* page = Drive(static_cast<HarmonyPage*>(SequencerPage::CreatePage(SequencerPage::kHarmony)));
    page->SetVisible(true);
    ZVQel* proxy = page->Proxy();
    ElectricControllerPanel* first = page->getControllers();
    const int panes = page->SubpaneCount();
    kvtest::FakeQel second;
    kvtest::DefineHumaniseKnobs(second);

    page->Init(&second);
    EXPECT_EQ(proxy, page->Proxy());
    // Init on a shown page just keeps the new engine for later. The proxy stays on the old one
    // until the next show, so the two differ at this point.
    EXPECT_EQ(&site.qel, proxy->Engine());
    EXPECT_EQ(&second, page->KeptEngine());
    ElectricControllerPanel* replaced = page->getControllers();
    EXPECT_NE(first, replaced);
    // The old panel must be gone from the subpanes, not merely covered: one panel, and the same
    // number of panes as before.
    EXPECT_EQ(1, PanelsIn(*page));
    EXPECT_EQ(panes, page->SubpaneCount());
    EXPECT_EQ(page, replaced->Parent());
    // The panel spans the page's full height of 176 and ends at 577 + 200 = 777, 8 pixels short of
    // the right edge.
    EXPECT_EQ(Rect(577, 0, 200, 176), replaced->Frame());
    EXPECT_TRUE(replaced->IsVisible());
    EXPECT_EQ(1, replaced->Variant());

    // The new engine is used from the next show.
    page->SetVisible(false);
    page->SetVisible(true);
    EXPECT_EQ(&second, proxy->Engine());
    // Takes the proxy off the second engine. The Init below then replaces it as the kept engine
    // too, before this local goes out of scope ahead of TearDown.
    page->SetVisible(false);

    // On a hidden page the new panel comes in hidden.
    page->Init(&site.qel);
    EXPECT_FALSE(page->getControllers()->IsVisible());
    EXPECT_EQ(1, PanelsIn(*page));
}

TEST_F(Shell, ThePageProxyOutlivesItsControlsSoAToggleCutOffInMidPressReleasesOnALiveProxy)
{
    auto* page = Drive(new ReadingPage);
    page->SetVisible(true);
    page->AddBoundToggle(Par(31), Rect(300, 120, 40, 23));
    engine.Take();
    // The page lies at the root's origin, so this point falls inside the toggle, which covers x
    // from 300 and y from 120.
    root.Press(310, 130);
    EXPECT_TRUE(engine.mCaptured[31]);
    EXPECT_EQ(&site.qel, page->Proxy()->Engine());

    // The mouse button is still down here, so the release further on arrives when the page and its
    // toggle are already gone.
    page->Destroy();
    pages.clear();
    root.Release(310, 130);
    EXPECT_EQ(1, engine.ParListeners()); // the shell's proxy only
    // The proxy was unbound first, so the binder's late release reached a live proxy that
    // no longer passes it on.
    EXPECT_EQ(1, Count(engine.Take({"SetParCapture"}), "SetParCapture 31 on"));
}

TEST_F(Shell, APatternPageOtherThanSoloHasNoPanelAndItsLooperAlwaysSitsAtTheSamePlace)
{
    // The second size differs in width and height, to show that the looper neither scales nor
    // moves with the page.
    for (Rect r : {kPageRect, Rect(0, 0, 600, 300)}) {
        auto* page = Drive(static_cast<PatternMode::PageBase*>(PatternPage_CreatePage(SequencerPage::kChord)), r);
        EXPECT_FALSE(page->hasMidiControllers());
        EXPECT_EQ(nullptr, page->getControllers());
        EXPECT_EQ(nullptr, page->getVeloFx());
        EXPECT_EQ(0, PanelsIn(*page));
        ASSERT_NE(nullptr, page->LooperView());
        EXPECT_EQ(Rect(10, 8, 564, 139), page->LooperView()->Frame());
        EXPECT_EQ(page, page->LooperView()->Parent());
    }
    // Spelled out because Drive calls Init with one argument, and this page is given a second, 0,
    // the same number its panel reports as its variant.
    auto* solo = static_cast<PatternMode::PageBase*>(PatternPage_CreatePage(SequencerPage::kSolo));
    pages.emplace_back(solo);
    solo->Init(&site.qel, 0);
    solo->SetVisible(false);
    solo->Create(&root, kPageRect);
    EXPECT_TRUE(solo->hasMidiControllers());
    EXPECT_EQ(0, solo->getControllers()->Variant());
    EXPECT_EQ(Rect(577, 0, 200, 176), solo->getControllers()->Frame());
}

TEST_F(Shell, CreateFieldCentresAControlInACellTallerThanTheFieldAndTheRectanglesFollowTheirRules)
{
    auto* page = Drive(new ReadingPage);
    // A cell taller than 23 gets the spare height taken off its width too, with half of it as
    // inset. For 27 the spare is 4: inset 2, width 80 - 4 = 76. For 30 it is 7: the inset is 7 / 2
    // = 3 in whole pixels, and the width 50 - 7 = 43. Cells of 23 or less are used unchanged.
    const struct {
        Rect cell, placed;
    } cases[] = {
        {Rect(100, 40, 80, 27), Rect(102, 42, 76, 23)},
        {Rect(100, 40, 80, 23), Rect(100, 40, 80, 23)},
        {Rect(100, 40, 80, 20), Rect(100, 40, 80, 20)},
        {Rect(0, 0, 50, 30), Rect(3, 3, 43, 23)},
    };
    // The test owns these panes, so each is destroyed below to leave the page before the vector
    // frees it.
    std::vector<std::unique_ptr<Pane>> fields;
    for (const auto& c : cases) {
        fields.emplace_back(new Pane);
        page->create_field(fields.back().get(), c.cell, 23);
        EXPECT_EQ(c.placed, fields.back()->Frame());
        EXPECT_EQ(page, fields.back()->Parent());
    }
    const int panes = page->SubpaneCount();
    // A null control is ignored and adds no pane.
    page->create_field(nullptr, Rect(0, 0, 10, 27), 23);
    EXPECT_EQ(panes, page->SubpaneCount());
    for (auto& f : fields)
        f->Destroy();

    // The button is 27 high. The box lies 2 pixels inside it on every side: 70 - 4 = 66 wide and
    // 27 - 4 = 23 high. The selection frame lies 2 pixels outside: 70 + 4 = 74 and 27 + 4 = 31.
    EXPECT_EQ(Rect(5, 6, 70, 27), PatternMode::PageBase::ButtonRect(5, 6, 70));
    EXPECT_EQ(Rect(7, 8, 66, 23), PatternMode::PageBase::BoxRect(5, 6, 70));
    EXPECT_EQ(Rect(3, 4, 74, 31), SelButtonRect(5, 6, 70, 27));
    EXPECT_EQ(Rect(0, 8, 200, 100), rectVeloEffect);
    EXPECT_EQ(Rect(0, 8, 200, 100), PatternMode::rectVeloEffect);
}

TEST_F(Shell, DrawingSelectsTheFamilysFontAndPaletteOneAndRestoresBoth)
{
    auto* midi = Drive(new ReadingPage);
    auto* pattern = Drive(static_cast<PatternMode::PageBase*>(PatternPage_CreatePage(SequencerPage::kChord)));
    for (SequencerPage* page : {static_cast<SequencerPage*>(midi), static_cast<SequencerPage*>(pattern)}) {
        FontProbe probe;
        probe.Create(page, Rect(600, 150, 10, 10));
        page->SetVisible(true);
        RecordingGraphicsContext gc(root.Bounds());
        // The pattern family draws in Times as well, so there it is the size, not the face, that
        // tells the page's own font from this one.
        Ref<Font> before = Font::Create("Times", 20.0f, Font::kBold, Font::kPixels);
        gc.SetFont(before.get());
        const Color red(255, 0, 0);
        gc.SetTextColor(red);
        page->Draw(gc);
        EXPECT_EQ(colorTable.get_color(1), probe.text);
        // Compares pointers: the very same font object must be back in the context, not merely an
        // equal one.
        EXPECT_EQ(before.get(), gc.GetFont().get());
        EXPECT_EQ(red, gc.TextColor());
        if (page == midi) {
            EXPECT_EQ("Helvetica Neue", probe.face);
        } else {
            EXPECT_EQ("Times", probe.face);
        }
        // 9 points in both families.
        const Ref<Font> nine = Font::Create("Times", 9.0f, Font::kRegular, Font::kPoints);
        // Measured against a font made at 9 points, so the test needs no conversion from points of
        // its own.
        EXPECT_DOUBLE_EQ(nine->FontSize(), probe.size);
        // The probe is local to the loop body and has to leave the page before it goes out of
        // scope.
        probe.Destroy();
        page->SetVisible(false);
    }
}

TEST_F(Shell, ThePageFrameIsOnePixelTallerThanThePageExceptOnTheDirectPage)
{
    auto* midi = Drive(new ReadingPage);
    midi->SetVisible(true);
    {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        auto frames = gc.Of(DrawCall::kFrameRect);
        ASSERT_FALSE(frames.empty());
        // The first frame drawn is the page's: 176 + 1 = 177 high, with the width unchanged.
        EXPECT_EQ(Rect(0, 0, 785, 177), frames.front().rect);
    }
    // Hidden so that the first frame in the next picture can't be this page's.
    midi->SetVisible(false);
    auto* pattern = Drive(static_cast<PatternMode::PageBase*>(PatternPage_CreatePage(SequencerPage::kChord)));
    pattern->SetVisible(true);
    {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        auto frames = gc.Of(DrawCall::kFrameRect);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(Rect(0, 0, 785, 177), frames.front().rect);
    }
}
