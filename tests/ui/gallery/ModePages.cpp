/*
 * Shows the editor's mode pages in rows, each under a caption, for one of three sets picked by the
 * public builder. All pages of a set share one engine double, filled with values in the
 * constructor, and reach it through the proxy site's qel. Create therefore sets up and connects
 * the site before it shows the first page, and the destructor takes the pages down before the
 * site.
 */
#include "ModePages.h"

#include "editor/ChordModePages.h"
#include "editor/FakeQel.h"
#include "editor/PanelKit.h"
#include "editor/SoloPage.h"
#include "editor/TestProxySite.h"
#include "ui/GraphicsContext.h"

#include <iterator>
#include <utility>

using namespace Zorvanta;

namespace kvgallery {

namespace {

constexpr int kPageWidth = 785;
constexpr int kPageHeight = 176;
constexpr int kMargin = 30;
// Leaves 30 between rows for the caption. Row 1 starts at 26 + 206 = 232 with its caption at 212,
// below row 0's end at 202.
constexpr int kRowStep = kPageHeight + 30;

class Caption : public Pane {
public:
    explicit Caption(const char* text) : mText(text) {}
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color(0xC8, 0xCC, 0xD4));
        gc.DrawString(Bounds(), mText, -1, 4);
    }

private:
    const char* mText;
};

// Values that select something in every control of these pages.
void SelectEverything(kvtest::FakeQel& engine)
{
    // Pairs of engine parameter number and value, cast to EQelPars below.
    const std::pair<int, int> values[] = {
        {17, 1}, {18, 100}, {19, 2}, {20, 120}, // a velocity effect: slide up
        {40, 3}, {48, 1}, {50, 1}, {52, 3}, {53, 5}, {54, 2}, {55, 4}, {59, 1}, {70, 1}, {71, 1}, {72, 3}, {77, 1},
        {78, 52}, {79, 1}, {86, 2}, {88, 2}, {92, 90}, {93, 40}};
    for (auto [p, v] : values)
        engine.SetPar(static_cast<EQelPars>(p), v);
    engine.FxControl_SetFx(1, 17);
    engine.FxControl_SetFx(2, 19);
    engine.FxControl_SetFx(0, 1);
    engine.FxControl_SetFx(36, 21);
    engine.FxManual_SetOn(3, true);
}

// The engine and the site come first, so the pages are taken down before them.
class ModePagesPane : public Pane {
public:
    enum Set { kSolo, kMidiChords, kPatternChords };

    explicit ModePagesPane(Set set) : mSet(set)
    {
        // The engine is filled before Create connects it, so the pages are built on an engine that
        // already has these values.
        kvtest::DefineHumaniseKnobs(mEngine);
        SelectEverything(mEngine);
    }
    ~ModePagesPane() override
    {
        // Every page is destroyed as a pane before any is freed, then the site they were given
        // goes, and last this pane. The captions and the engine outlive the body and are freed as
        // members.
        for (auto& page : mPages)
            page->Destroy();
        mPages.clear();
        mSite.Destroy();
        Destroy();
    }

    void Create(Pane* parent, const Rect& r) override
    {
        Pane::Create(parent, r);
        SetBackgroundColor(Color(0x30, 0x32, 0x36));
        // A single pixel is enough, as the site is here for its connection to the engine and not
        // to be seen.
        mSite.Create(this, Rect(0, 0, 1, 1));
        mSite.Connect(&mEngine, nullptr, nullptr);
        switch (mSet) {
        case kSolo:
            showSolo();
            show(new PatternMode::SoloPage, "Pattern Solo page, with the looper view", 1);
            break;
        case kMidiChords:
            show(new ChordPage, "MIDI Chord page", 0);
            show(new BassAndChordPage, "MIDI BassAndChord page", 1);
            show(new BassAndPickPage, "MIDI BassAndPick page", 2);
            break;
        case kPatternChords:
            show(new PatternMode::ChordPage, "Pattern Chord page", 0);
            show(new PatternMode::BassAndChordPage, "Pattern BassAndChord page", 1);
            show(new PatternMode::BassAndPickPage, "Pattern BassAndPick page", 2);
            break;
        }
    }

private:
    // The Solo page with the instrument's effect lists, as the shell hands them.
    void showSolo()
    {
        // show takes ownership, and the pointer stays usable afterwards because mPages keeps the
        // page until the destructor.
        auto* solo = new SoloPage;
        show(solo, "MIDI Solo page", 0);
        // Static, so the lists outlive this call whether or not the page copies them.
        static const int up[] = {17, 19, 21};
        static const int down[] = {19, 17};
        static const int manual[] = {3, 4, 1, 2};
        static const int sustain[] = {1, 2, 3};
        static const int modulation[] = {21, 22, 23};
        solo->SetVeloUpEffects(static_cast<int>(std::size(up)), up);
        solo->SetVeloDownEffects(static_cast<int>(std::size(down)), down);
        solo->SetManualEffects(static_cast<int>(std::size(manual)), manual);
        solo->SetSustainEffects(static_cast<int>(std::size(sustain)), sustain);
        // The lists are handed over only after show has initialised and created the page.
        solo->SetModulationEffects(static_cast<int>(std::size(modulation)), modulation);
    }
    // Takes ownership of page and puts it in the given row, counted from 0, with its caption 20
    // above. Used for both the MIDI and the Pattern pages, which share the SequencerPage base.
    void show(SequencerPage* page, const char* caption, int row)
    {
        const int y = 26 + row * kRowStep;
        auto* c = new Caption(caption);
        mPanes.emplace_back(c);
        c->Create(this, Rect(kMargin, y - 20, 600, 18));
        mPages.emplace_back(page);
        // Init comes before Create, so the page has its engine when its controls are made. It
        // stays hidden until Create is done and is then shown complete.
        page->Init(&mSite.qel);
        page->SetVisible(false);
        page->Create(this, Rect(kMargin, y, kPageWidth, kPageHeight));
        page->SetVisible(true);
    }

    Set mSet;
    kvtest::FakeQel mEngine;
    kvtest::TestProxySite mSite;
    std::vector<std::unique_ptr<Pane>> mPanes;
    std::vector<std::unique_ptr<SequencerPage>> mPages;
};

// The pane fills the root, so the window size in the gallery's table decides how much of the rows
// can be seen.
void Build(ModePagesPane::Set set, Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<ModePagesPane>(set);
    page->Create(&root, root.Bounds());
    owned.push_back(std::move(page));
}

} // namespace

void BuildSoloPages(Pane& root, std::vector<std::unique_ptr<Pane>>& owned) { Build(ModePagesPane::kSolo, root, owned); }

void BuildMidiChordModePages(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    Build(ModePagesPane::kMidiChords, root, owned);
}

void BuildPatternChordModePages(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    Build(ModePagesPane::kPatternChords, root, owned);
}

} // namespace kvgallery
