/*
 * Puts three play pages under captions on one pane and runs them on an engine double, reached
 * through the proxy of a test site. BuildPlayPages creates the pane at the root's size and passes
 * it to the caller's list. Creating it connects the site to the engine before a page is made,
 * because the pages take that proxy in Init, ahead of their own Create.
 */
#include "PlayPages.h"

#include "editor/DirectPage.h"
#include "editor/FakeQel.h"
#include "editor/HarmonyPage.h"
#include "editor/PanelKit.h"
#include "editor/TestProxySite.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

constexpr int kPageWidth = 785;
constexpr int kPageHeight = 176;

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

// The engine and the site come first, so the pages are taken down before them.
class PlayPagesPane : public Pane {
public:
    PlayPagesPane()
    {
        kvtest::DefineHumaniseKnobs(mEngine);
        mEngine.SetPar(static_cast<EQelPars>(57), 4);
    }
    ~PlayPagesPane() override
    {
        // Pages are destroyed and freed while the proxy they were initialised with still exists;
        // the site and then this pane follow. The panel under the Direct page is held by mPanes,
        // so it is still there when that page goes.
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
        mSite.Create(this, Rect(0, 0, 1, 1));
        mSite.Connect(&mEngine, nullptr, nullptr);

        // A caption and its page take 206 rows: the page starts 20 below its caption, is 176 high
        // and leaves 10 free, so captions fall at 6, 212 and 418.
        caption("MIDI Harmony page", 30, 6);
        show(new HarmonyPage, Rect(30, 26, kPageWidth, kPageHeight));
        caption("Pattern Harmony page, with the looper view", 30, 212);
        show(new PatternMode::HarmonyPage, Rect(30, 232, kPageWidth, kPageHeight));

        // The Direct page is created inset 30 in the shell's panel.
        caption("Direct page, inset 30 in its panel", 30, 418);
        auto* panel = new Pane;
        panel->SetBackgroundColor(colorTable.get_color(9));
        mPanes.emplace_back(panel);
        panel->Create(this, Rect(30, 438, kPageWidth, kPageHeight));
        auto* direct = new DirectPage;
        mPages.emplace_back(direct);
        direct->Init(&mSite.qel);
        direct->Create(panel, Rect(30, 30, kPageWidth - 60, kPageHeight - 60));
    }

private:
    void caption(const char* text, int x, int y)
    {
        auto* c = new Caption(text);
        mPanes.emplace_back(c);
        c->Create(this, Rect(x, y, 600, 18));
    }
    void show(SequencerPage* page, const Rect& r)
    {
        // The list owns the page from here on. The page is hidden while it is created and shown
        // afterwards, so it comes up with its controls already in place.
        mPages.emplace_back(page);
        page->Init(&mSite.qel);
        page->SetVisible(false);
        page->Create(this, r);
        page->SetVisible(true);
    }

    kvtest::FakeQel mEngine;
    kvtest::TestProxySite mSite;
    std::vector<std::unique_ptr<Pane>> mPanes;
    std::vector<std::unique_ptr<SequencerPage>> mPages;
};

} // namespace

void BuildPlayPages(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<PlayPagesPane>();
    page->Create(&root, root.Bounds());
    owned.push_back(std::move(page));
}

} // namespace kvgallery
