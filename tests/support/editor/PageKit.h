#pragma once
// A play-mode page driven as the editor shell drives it, for the page tests: Init with the
// test site's proxy over the engine double, SetViewer, hidden, created on a root, shown.
#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/PanelKit.h"
#include "editor/TestProxySite.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"
#include "ui/Tooltips.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// A status-line handler that keeps the notifiers it is given.
struct KeptTooltips : Zorvanta::TooltipHandler {
    std::vector<std::unique_ptr<Zorvanta::TooltipNotifier>> notifiers;
    void AddTooltipNotifier(Zorvanta::TooltipNotifier* n) override { notifiers.emplace_back(n); }
    void RemoveAllTooltipNotifiers() override { notifiers.clear(); }
};

template <class Page>
struct DrivenPage {
    GeneratedImages images;
    FakeQel engine;
    TestRootPane root {Zorvanta::Rect(0, 0, 800, 588)};
    TestProxySite site;
    KeptTooltips tips;
    std::unique_ptr<Page> page;

    // before runs on the engine double ahead of Init.
    DrivenPage(Page* p, const Zorvanta::Rect& where, const std::function<void(FakeQel&)>& before) : page(p)
    {
        DefineHumaniseKnobs(engine);
        if (before)
            before(engine);
        site.Create(&root, Zorvanta::Rect(0, 0, 1, 1));
        site.Connect(&engine, nullptr, nullptr);
        page->Init(&site.qel);
        page->SetViewer(tips);
        page->SetVisible(false);
        page->Create(&root, where);
        page->SetVisible(true);
    }
    ~DrivenPage()
    {
        page->Destroy();
        page.reset();
        tips.notifiers.clear();
        site.Destroy();
    }
    DrivenPage(const DrivenPage&) = delete;
    DrivenPage& operator=(const DrivenPage&) = delete;

    // A left click at the pane's centre.
    void ClickOn(Zorvanta::Pane& pane)
    {
        const Zorvanta::Rect r = pane.BoundsInWorld();
        root.Click(r.x + r.width / 2, r.y + r.height / 2);
    }
    // The engine changes p and tells the page.
    void Report(int p, int value)
    {
        engine.SetPar(static_cast<EQelPars>(p), value);
        page->updateParameter(static_cast<EQelPars>(p));
    }
    // The parameter writes since the last look.
    std::vector<std::string> Writes() { return engine.Take({"SetParCapture", "SetPar"}); }
};

} // namespace kvtest
