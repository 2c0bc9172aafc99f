/*
 * Shows the editor's small panels on one page, driven by five engine doubles that the page owns.
 * The constructor gives the doubles their parameters and knob values, so the panels find them in
 * place when Create builds and attaches them. Create works through the page in blocks: controller
 * panels, velocity-effect chooser, compact humanisers and the open humaniser. The destructor takes
 * the panes down explicitly before any member is destroyed.
 */
#include "EditorPanelsPage.h"

#include "editor/ElectricControllerPanel.h"
#include "editor/FakeQel.h"
#include "editor/HumanizerPanel.h"
#include "editor/PanelKit.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"

using namespace Zorvanta;
using kvtest::FakeQel;

namespace kvgallery {

namespace {

// Lets the parameters be written as plain numbers where the engine double expects the enum type.
EQelPars P(int n) { return static_cast<EQelPars>(n); }

class Heading : public Pane {
public:
    explicit Heading(const char* text) : mText(text) {}
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color(0xC8, 0xCC, 0xD4));
        gc.DrawString(Bounds(), mText, -1, 4);
    }

private:
    const char* mText;
};

// The page owns the engines first, so every panel is taken down before its engine.
class PanelsPage : public Pane {
public:
    PanelsPage()
    {
        for (FakeQel* e : {&mElectric, &mAcoustic, &mChooserEngine, &mHumaniseOff, &mHumaniseOn}) {
            // Every double counts as electric except mAcoustic; the parameter values that follow
            // are the same for all five.
            e->mElectric = e != &mAcoustic;
            // What a player might have set: pitch bend pitching by a whole tone, the
            // wheel sliding, aftertouch pitching, a convex curve.
            e->SetPar(P(5), 2);
            e->SetPar(P(7), 0);
            e->SetPar(P(82), 1);
            e->SetPar(P(6), 3);
            e->SetPar(P(8), 1);
            e->SetPar(P(9), 5);
            e->SetPar(P(11), 2);
            e->SetPar(P(12), 1);
            e->SetPar(P(13), 1);
        }
        // The knobs are defined before any value is set on them below. The two doubles behind the
        // controller panels get none.
        for (FakeQel* e : {&mChooserEngine, &mHumaniseOff, &mHumaniseOn})
            kvtest::DefineHumaniseKnobs(*e);
        // Only this double gets knob values here. mHumaniseOff has the same knobs defined but left
        // as they are, so the two compact humanisers differ by these settings alone.
        mHumaniseOn.SetKnobValue(humanizer::kMasterKnob, 1);
        for (long knob : {1254L, 1280L, 1292L})
            mHumaniseOn.SetKnobValue(knob, 1);
        mHumaniseOn.SetKnobValue(1255, 45);
        mHumaniseOn.SetKnobValue(1257, 18);
        mHumaniseOn.SetKnobValue(1281, 70);
        mHumaniseOn.SetKnobValue(1283, -22);
        mHumaniseOn.SetKnobValue(1295, -30);
        mHumaniseOn.SetKnobValue(1268, 1);
        mChooserEngine.SetPar(P(24), 1);
        mChooserEngine.SetPar(P(25), 96);
        mChooserEngine.SetPar(P(27), 350);
    }
    ~PanelsPage() override
    {
        // The page goes first, then each panel in turn, all while the engines they point to are
        // still alive.
        Destroy();
        mMiniOff.Destroy();
        mMiniOn.Destroy();
        for (auto& p : mPanels)
            p->Destroy();
        // Null if Create never ran, as the chooser and the open humaniser are only made there.
        if (mChooser)
            mChooser->Destroy();
        if (mHumanizer)
            mHumanizer->Destroy();
    }

    void Create(Pane* parent, const Rect& r) override
    {
        Pane::Create(parent, r);
        SetBackgroundColor(colorTable.get_color(9));
        heading("MIDI-controller panel: variants 0, 1 and 2, electric", 12, 6, 600);
        heading("The same for an acoustic instrument", 12, 186, 600);
        const int x[3] = {16, 232, 448};
        for (int variant = 0; variant < 3; ++variant) {
            for (FakeQel* e : {&mElectric, &mAcoustic}) {
                auto panel = std::make_unique<ElectricControllerPanel>(e, variant);
                // The columns are 216 apart and a panel is 200 wide, which leaves a gap of 16.
                // Electric panels stand at y = 26 and acoustic ones at 206, each row 20 below its
                // heading.
                panel->Create(this, Rect(x[variant], e == &mElectric ? 26 : 206, 200, 152));
                mPanels.push_back(std::move(panel));
            }
        }

        heading("Velocity-effect chooser", 680, 6, 300);
        mChooser = std::make_unique<kvtest::RowVeloFxView>();
        mChooser->Construct(&mChooserEngine);
        mChooser->Create(this, Rect(Point(688, 32), kvtest::RowVeloFxView::kSize));
        const int offer[] = {kVeloSlideUp, kVeloSlideDown, kVeloHammerOn1, kVeloBend, kVeloMute, kVeloStrum1};
        for (int i = 0; i < 3; ++i) {
            auto* label = new ALabel;
            label->SetId(181 + i);
            label->SetTextColor(colorTable.get_color(1));
            label->SetTextAlignment(1 | 4);
            mLabels.emplace_back(label);
            // The labels get ids 181 to 183 and are children of the page, not of the chooser. They
            // start at x = 688, 742 and 848 with widths 48, 100 and 48, so 6 is left between
            // neighbours.
            label->Create(this, Rect(688 + (i == 0 ? 0 : i == 1 ? 54 : 160), 84, i == 1 ? 100 : 48, 16));
        }
        mChooser->SetEffects(static_cast<int>(std::size(offer)), offer);

        heading("Compact humaniser: off, and on", 680, 186, 300);
        mMiniOff.Init(&mHumaniseOff);
        mMiniOff.Create(this, Rect(688, 212, 118, 27));
        mMiniOn.Init(&mHumaniseOn);
        mMiniOn.Create(this, Rect(688, 248, 118, 27));

        heading("Humaniser panel", 12, 366, 300);
        // Uses the same double as mMiniOn, so changing a knob value in the constructor affects
        // both the compact and the open humaniser.
        mHumanizer = std::make_unique<HumanizerPanel>(&mHumaniseOn);
        mHumanizer->Create(this, Rect(Point(16, 388), HumanizerPanel::PreferredBounds().GetSize()));
    }

private:
    void heading(const char* text, int x, int y, int width)
    {
        auto* h = new Heading(text);
        // Owned by mLabels before it is created, together with the chooser's labels, and freed
        // with the page.
        mLabels.emplace_back(h);
        h->Create(this, Rect(x, y, width, 18));
    }

    FakeQel mElectric, mAcoustic, mChooserEngine, mHumaniseOff, mHumaniseOn;
    std::vector<std::unique_ptr<Pane>> mLabels;
    std::vector<std::unique_ptr<ElectricControllerPanel>> mPanels;
    std::unique_ptr<kvtest::RowVeloFxView> mChooser;
    HumanizerMini mMiniOff;
    HumanizerMini mMiniOn;
    std::unique_ptr<HumanizerPanel> mHumanizer;
};

} // namespace

void BuildEditorPanels(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<PanelsPage>();
    page->Create(&root, root.Bounds());
    owned.push_back(std::move(page));
}

} // namespace kvgallery
