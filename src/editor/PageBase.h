#pragma once
// The bases of the play-mode pages that edit the engine: SequencerPageBase (MIDI family)
// and PatternMode::PageBase (Pattern family). Each owns an engine proxy, a compact
// humaniser, a MIDI-controller panel (MIDI: every page; Pattern: the Solo page only), the
// labels it makes, and in the MIDI family the velocity-effect chooser, in the Pattern
// family the looper view.
//
// The page's proxy hangs on the engine given to the first Init (the shell's own proxy,
// whose events fire on the UI thread) only while the page is visible: SetVisible(false)
// unbinds it, SetVisible(true) binds it again and re-reads every parameter. The page is
// the proxy's site and re-fires the proxy's events, so every listener of the page's proxy
// (the panel) hears the engine.
//
// Lifetime: the proxy is declared before every control of the page, so it is destroyed
// after them: a control let go of in mid-gesture still releases its capture on a live
// proxy. Destroy unbinds the proxy first; owners call Destroy before delete.
//
// Thread roles: [ui] everything; the site operations arrive on the UI thread through the
// shell's proxy. Nothing here locks.
#include "base/Ptr.h"
#include "editor/ElectricControllerPanel.h"
#include "editor/HumanizerPanel.h"
#include "editor/SequencerPage.h"
#include "editor/VeloFxView.h"
#include "editor/ZVProxySite.h"
#include "editor/ZVQel.h"
#include "ui/Label.h"

#include <vector>

namespace Zorvanta {

// What both bases own and do alike; the page is the proxy's site.
class PageFurniture {
public:
    static constexpr int kPanelWidth = 200;
    static constexpr int kPanelInset = 208;

    // The owning page unbinds the proxy in its own destructor, while it can still hear
    // the proxy as its site.
    explicit PageFurniture(ZVProxySite& site) : mSite(site) {}
    PageFurniture(const PageFurniture&) = delete;
    PageFurniture& operator=(const PageFurniture&) = delete;

    // Keeps engine; on the first call makes the proxy and binds it to engine.
    void KeepEngine(IQel* engine);
    // Replaces the panel (null for none). A created panel is destroyed and detached first;
    // on a created page the new one is created at the panel's place, shown as `shown`.
    void ReplacePanel(Pane& page, ElectricControllerPanel* panel, bool shown);
    void CreatePanel(Pane& page);
    // The panel's rectangle on a page of the given size.
    static Rect PanelRect(const Rect& pageBounds);

    void Bind() { mProxy->Init(mEngine); }
    void Unbind()
    {
        if (mProxy && mProxy->Engine())
            mProxy->Init(nullptr);
    }
    // The panel's, then the humaniser's, then the chooser's notifiers.
    void SetViewer(TooltipHandler& handler, VeloFxView* chooser);
    // The page shows every parameter 0..121 in turn, then the panel and the humaniser
    // re-read the engine.
    void UpdateAll(SequencerPage& page);
    // The page proxy's events, fired for its listeners.
    void Refire(EQelPars p);
    void RefireAll();
    // Steps 2 and 3 of showing or hiding: the chooser and the panel follow.
    void ShowParts(bool visible, bool panelShown);
    ALabel* CreateLabel(Pane& page, const char* text, const Rect& r, unsigned align, unsigned vflags);
    // Keeps pane among the page's owned panes (created by the caller).
    void Adopt(Pane* pane) { mPanes.emplace_back(pane); }
    // Every owned pane is destroyed (the panel and chooser too) and kept until the page
    // is deleted; the proxy stays.
    void DestroyParts();

    ZVQel* Proxy() const { return mProxy.get(); }
    IQel* KeptEngine() const { return mEngine; }
    ElectricControllerPanel* Panel() const { return mPanel.get(); }
    VeloFxView* Chooser() const { return mChooser.get(); }
    void SetChooser(VeloFxView* chooser) { mChooser.reset(chooser); }
    HumanizerMini& Humanizer() { return mHumanizer; }
    bool Created() const { return mCreated; }
    void SetCreated(bool created) { mCreated = created; }

private:
    ZVProxySite& mSite;
    IQel* mEngine = nullptr;
    // First, so that it outlives every control below.
    ptr_<ZVQel> mProxy;
    ptr_<VeloFxView> mChooser;
    ptr_<ElectricControllerPanel> mPanel;
    std::vector<ptr_<Pane>> mPanes;
    HumanizerMini mHumanizer;
    bool mCreated = false;
};

// The velocity-effect chooser of the MIDI pages: "Velocity FX" over the effect combo,
// then the velocity box, the time slider and the steps box, labelled below with the
// panes 181 to 183 that the chooser retitles for the chosen effect.
class BasicVeloFxView : public VeloFxView {
public:
    static constexpr int kVeloLabelId = 181;
    static constexpr int kTimeLabelId = 182;
    static constexpr int kStepsLabelId = 183;

    ~BasicVeloFxView() override;
    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;

protected:
    void SetupUIElements() override;

private:
    ALabel* AddLabel(const char* text, const Rect& r, unsigned align, int id);

    std::vector<ptr_<Pane>> mLabels;
};

class SequencerPageBase : public SequencerPageBase0, public ZVProxySite {
public:
    SequencerPageBase() = default;
    ~SequencerPageBase() override;

    // Init(engine, 2).
    void Init(IQel* engine) override { Init(engine, 2); }
    // Keeps engine (the first one's proxy stays), replaces the panel by one of variant
    // panelVariant on the page's proxy, and gives the humaniser the engine itself.
    void Init(IQel* engine, int panelVariant);
    void SetViewer(TooltipHandler& handler) override;
    // Made on the first call, on the page's proxy.
    VeloFxView* getVeloFx() override;
    bool hasMidiControllers() const override { return true; }
    ElectricControllerPanel* getControllers() override { return mParts.Panel(); }

    void Create(Pane* parent, const Rect& r) override;
    void SetVisible(bool visible) override;
    void Destroy() override;
    // To the chooser; pages extend it and end by calling it.
    void UpdateParameter(EQelPars p) override;
    // Every parameter 0..121, then the panel, then the humaniser.
    void UpdateAllParameters() override;

    // ZVProxySite: re-fired to the page proxy's listeners.
    void OnQelParameterChanged(EQelPars p) override;
    void OnQelAllParametersChanged() override;

    // The background framed one pixel taller than the page.
    void DrawSelf(GraphicsContext& gc) override;

    ALabel* create_label(const char* text, const Rect& r, unsigned align, unsigned vflags)
    {
        return mParts.CreateLabel(*this, text, r, align, vflags);
    }

    ZVQel* Proxy() const { return mParts.Proxy(); }
    IQel* KeptEngine() const { return mParts.KeptEngine(); }
    HumanizerMini& Humanizer() { return mParts.Humanizer(); }

protected:
    // Creates control in the page at PageLayout::FieldRect(r, height); nothing for null.
    void create_field(Pane* control, const Rect& r, int height);
    // Keeps a control the page created in its owned panes.
    void Adopt(Pane* pane) { mParts.Adopt(pane); }

private:
    PageFurniture mParts {*this};
};

namespace PatternMode {

class PageBase : public SequencerPage, public ZVProxySite {
public:
    static constexpr Rect kLooperRect {10, 8, 564, 139};

    PageBase() = default;
    ~PageBase() override;

    // Init(engine, 2): no panel.
    void Init(IQel* engine) override { Init(engine, 2); }
    // The humaniser gets engine; engine kept (the first one's proxy stays); a panel of
    // variant 0 only when panelFlag is 0.
    void Init(IQel* engine, int panelFlag);
    void SetViewer(TooltipHandler& handler) override;
    SoloEffectPage* GetSoloEffectPage() override { return nullptr; }

    void Create(Pane* parent, const Rect& r) override;
    void SetVisible(bool visible) override;
    void Destroy() override;
    void UpdateParameter(EQelPars) override {}
    void UpdateAllParameters() override;

    void OnQelParameterChanged(EQelPars p) override;
    void OnQelAllParametersChanged() override;

    virtual int getVeloFxCount() const { return 0; }
    virtual const int* getVeloFxTable() const { return nullptr; }
    virtual VeloFxView* getVeloFx() { return nullptr; }
    virtual bool hasMidiControllers() const { return mParts.Panel() != nullptr; }
    virtual ElectricControllerPanel* getControllers() { return mParts.Panel(); }

    // The tree in the context's face at 9 points and palette colour 1, both restored.
    void Draw(GraphicsContext& gc) override;
    // The background framed one pixel taller than the page.
    void DrawSelf(GraphicsContext& gc) override;

    // x, y, width, 27 high.
    static Rect ButtonRect(int x, int y, int width) { return Rect(x, y, width, 27); }
    // x + 2, y + 2, width - 4, 23 high.
    static Rect BoxRect(int x, int y, int width) { return Rect(x + 2, y + 2, width - 4, 23); }
    // Creates control in the page at PageLayout::FieldRect(r, height); nothing for null.
    void create_field(Pane* control, const Rect& r, int height);
    ALabel* create_label(const char* text, const Rect& r, unsigned align, unsigned vflags)
    {
        return mParts.CreateLabel(*this, text, r, align, vflags);
    }

    ZVQel* Proxy() const { return mParts.Proxy(); }
    IQel* Engine() const { return mEngine; }
    HumanizerMini& Humanizer() { return mParts.Humanizer(); }
    Pane* LooperView() const { return mLooper; }

protected:
    void Adopt(Pane* pane) { mParts.Adopt(pane); }

private:
    // The page's proxy once Init made it.
    IQel* mEngine = nullptr;
    PageFurniture mParts {*this};
    Pane* mLooper = nullptr;
};

} // namespace PatternMode

} // namespace Zorvanta
