// The looper panels in the gallery over fake pattern players: the Pattern-mode panel with
// its library pop-up open, the same panel playing (its cursor at three eighths) with its
// additional settings open, and on the right the song view's event view faded (the engine
// not previewing the library) and not.
#include "Gallery.h"

#include "SmfKit.h"
#include "editor/FakePlayers.h"
#include "editor/FakeQel.h"
#include "editor/Layouts.h"
#include "editor/LooperController.h"
#include "looper/PatternTree.h"

#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/Popup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Zorvanta;
namespace Id = Layouts::PaneId;

namespace kvgallery {

namespace {

// Two bars of 4/4 at 480 ticks a quarter: a bass note and a strum down and up on the
// eighths, a held chord in the second bar.
std::string StrumPattern()
{
    smfkit::Track t;
    t.meter(0, 4, 2);
    uint32_t gap = 0;
    for (int eighth = 0; eighth < 8; ++eighth) {
        const int key = eighth % 2 ? 2 : 1;
        if (eighth % 4 == 0) {
            t.on(gap, 0, 6, 100);
            gap = 0;
        }
        t.on(gap, 0, key, 90 + eighth).off(200, 0, key);
        if (eighth % 4 == 0)
            t.off(0, 0, 6);
        gap = 40;
    }
    t.on(gap, 0, 17, 100).on(0, 0, 9, 80).on(0, 0, 10, 80).off(1400, 0, 9).off(0, 0, 10).off(400, 0, 17);
    t.on(40, 0, 21, 70).off(60, 0, 21).end();
    return smfkit::Header(0, 1, 480) + t.chunk();
}

class LooperPanelsPage : public Pane {
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 720;

    LooperPanelsPage()
    {
        const std::string smf = StrumPattern();
        for (kvtest::FakePatternPlayer* p : {&browsing, &playing, &faded, &library}) {
            p->LoadSmf(smf, "Folk", "Travis_picking.mid");
            p->Enable();
        }
        playing.SetLoopLength(playing.GetLastTick(nullptr));
        playing.SetLoopTick(playing.GetLastTick(nullptr) * 3 / 8);
        fadedQel.Store(kQelPatternMode, 0);
        libraryQel.Store(kQelPatternMode, LooperLibraryController::kLibraryPatternMode);
        makeLibrary();
    }
    ~LooperPanelsPage() override { Destroy(); }

    void Create(Pane* parent, const Rect& r) override
    {
        Pane::Create(parent, r);
        SetBackgroundColor(Color(40, 40, 40));
        // The pop-ups open upwards: the library's over the space above the first panel, the
        // settings' over the space between the two.
        addPanel(browsing, nullptr, Layouts::loadLooperView(0), Rect(16, 256, 600, 140));
        addPanel(playing, nullptr, Layouts::loadLooperView(0), Rect(16, 560, 600, 140));
        addPanel(faded, &fadedQel, Layouts::loadLooperMiniView(), Rect(640, 256, 344, 90));
        addPanel(library, &libraryQel, Layouts::loadLooperMiniView(), Rect(640, 370, 344, 90));
        mPanels[0].controller->onLibraryButton(mPanels[0].view->FindById(Id::kLibraryButton));
        mPanels[1].controller->onRandomParameters(mPanels[1].view->FindById(Id::kMoreSettings));
        mPanels[1].controller->startPlaying();
        mPanels[1].controller->drawPlay();
    }

    void Destroy() override
    {
        for (Panel& p : mPanels) {
            p.controller.reset();
            if (p.view) {
                p.view->Destroy();
                delete p.view;
                p.view = nullptr;
            }
            if (p.page) {
                p.page->Destroy();
                p.page.reset();
            }
        }
        if (Parent())
            Pane::Destroy();
        if (!mFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
            mFolder.clear();
        }
    }

private:
    struct Panel {
        std::unique_ptr<Pane> page;
        LinearLayout* view = nullptr;
        std::unique_ptr<LooperController> controller;
    };

    void addPanel(kvtest::FakePatternPlayer& player, IQel* qel, LinearLayout* view, const Rect& r)
    {
        Panel& p = mPanels[mCount++];
        p.page = std::make_unique<Pane>();
        p.page->Create(this, r);
        p.view = view;
        view->measure(0, 0);
        view->Create(p.page.get(), Rect(0, 0, r.width, r.height));
        p.controller = std::make_unique<LooperController>(&player, nullptr, nullptr, qel);
        p.controller->AfterCreatePane(p.page.get());
        p.controller->initButtons(p.page.get(), nullptr);
    }

    // A small library beside the page, for the browser to show.
    void makeLibrary()
    {
        char pattern[] = "/tmp/kavelin-gallery-library-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        mFolder = pattern;
        const std::string smf = StrumPattern();
        for (const char* file : {"Folk/Travis_picking.mid", "Folk/Waltz_strum.mid", "Folk/Ballad.mid",
                 "Rock/Power_eighths.mid", "Blues/Shuffle.mid"}) {
            const std::filesystem::path path = std::filesystem::path(mFolder) / "Pattern Library" / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << smf;
        }
        mTree.SetRoot(mFolder.c_str());
        browsing.SetPatternTree(&mTree);
        browsing.SetCurrentStyle("Pattern Library\\Folk");
    }

    kvtest::FakePatternPlayer browsing {"CLooper"};
    kvtest::FakePatternPlayer playing {"CLooper"};
    kvtest::FakePatternPlayer faded {"PreviewLooper"};
    kvtest::FakePatternPlayer library {"PreviewLooper"};
    kvtest::FakeQel fadedQel;
    kvtest::FakeQel libraryQel;
    PatternTree mTree;
    std::string mFolder;
    Panel mPanels[4];
    int mCount = 0;
};

} // namespace

void BuildLooperPanels(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<LooperPanelsPage>();
    page->Create(&root, Rect(0, 0, LooperPanelsPage::kWidth, LooperPanelsPage::kHeight));
    owned.push_back(std::move(page));
}

} // namespace kvgallery
