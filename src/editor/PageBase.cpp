/*
 * Runs the shared life of the editor pages: taking an engine, building panes, showing, hiding and
 * tearing down. Both page classes hand most of this to PageFurniture and differ mainly in their
 * extras, a velocity-effect chooser or a looper. Engine events reach a page as its proxy's site
 * and go back out through Refire and RefireAll to the proxy's listeners. Init has to come before
 * the page is shown, because without a proxy SetVisible neither binds nor reads any parameter.
 */
#include "editor/PageBase.h"

#include "editor/Layouts.h"
#include "editor/ModePanel.h"
#include "plugin/Config.h"
#include "ui/NumEditor.h"
#include "ui/Slider.h"
#include "ui/Tools.h"

namespace Zorvanta {

// --- PageFurniture -------------------------------------------------------------------

void PageFurniture::KeepEngine(IQel* engine)
{
    // Stored on every call, while the proxy is made and bound only on the first. A different
    // engine given later therefore reaches the proxy at the next Bind, when the page is shown
    // again.
    mEngine = engine;
    if (!mProxy) {
        mProxy.reset(new ZVQel(&mSite));
        mProxy->Init(engine);
    }
}

Rect PageFurniture::PanelRect(const Rect& pageBounds)
{
    // The inset is 8 more than the panel width, which leaves a margin of 8 at the right: on a page
    // 800 wide the panel runs from 592 to 792.
    return Rect(pageBounds.width - kPanelInset, 0, kPanelWidth, pageBounds.height);
}

void PageFurniture::ReplacePanel(Pane& page, ElectricControllerPanel* panel, bool shown)
{
    // A created panel is a subpane: take it out of the tree before it goes.
    if (mPanel && mCreated)
        mPanel->Destroy();
    mPanel.reset(panel);
    // Before the page is created the panel is only held here, and the page's own Create places it
    // later through CreatePanel.
    if (mPanel && mCreated) {
        CreatePanel(page);
        mPanel->SetVisible(shown);
    }
}

void PageFurniture::CreatePanel(Pane& page)
{
    if (mPanel)
        mPanel->Create(&page, PanelRect(page.Bounds()));
}

void PageFurniture::SetViewer(TooltipHandler& handler, VeloFxView* chooser)
{
    if (mPanel)
        mPanel->SetViewer(handler);
    mHumanizer.SetViewer(handler);
    if (chooser)
        chooser->SetViewer(handler);
}

void PageFurniture::UpdateAll(SequencerPage& page)
{
    for (int p = 0; p < ::plugin::config::kQelPars; ++p)
        page.UpdateParameter(static_cast<EQelPars>(p));
    if (mPanel)
        mPanel->OnAllParametersChanged();
    mHumanizer.Update();
}

void PageFurniture::Refire(EQelPars p)
{
    if (mProxy)
        mProxy->FireParameterChanged(p);
}

void PageFurniture::RefireAll()
{
    if (mProxy)
        mProxy->FireAllParametersChanged();
}

void PageFurniture::ShowParts(bool visible, bool panelShown)
{
    if (mChooser)
        mChooser->SetVisible(visible);
    if (mPanel)
        mPanel->SetVisible(visible && panelShown);
}

ALabel* PageFurniture::CreateLabel(Pane& page, const char* text, const Rect& r, unsigned align, unsigned vflags)
{
    ALabel* label = ModePanel::CreateLabel(text, align, vflags);
    // The page keeps ownership through Adopt; the returned pointer is borrowed and stays valid
    // until the page is deleted, even after DestroyParts.
    label->Create(&page, r);
    Adopt(label);
    return label;
}

void PageFurniture::DestroyParts()
{
    if (mPanel)
        mPanel->Destroy();
    if (mChooser)
        mChooser->Destroy();
    mHumanizer.Destroy();
    // Kept until the page goes: a control let go of in mid-gesture releases its capture
    // then, on the proxy, which outlives it.
    for (ptr_<Pane>& pane : mPanes)
        pane->Destroy();
    // With the flag cleared, a later ReplacePanel only stores its panel and does not create it on
    // a destroyed page.
    mCreated = false;
}

// --- BasicVeloFxView -----------------------------------------------------------------

BasicVeloFxView::~BasicVeloFxView() = default;

void BasicVeloFxView::SetupUIElements()
{
    // The controls are only made here; Create gives them their rectangles.
    SetControls(ModePanel::CreateComboBox(), ModePanel::CreateNumberBox(), new HSlider3, ModePanel::CreateNumberBox());
}

ALabel* BasicVeloFxView::AddLabel(const char* text, const Rect& r, unsigned align, int id)
{
    ALabel* label = ModePanel::CreateLabel(text, align, 4);
    if (id != -1)
        label->SetId(id);
    label->Create(this, r);
    mLabels.emplace_back(label);
    return label;
}

void BasicVeloFxView::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    // The row is laid out from both ends and the time slider takes what is left. At width 200 the
    // velocity box covers 10 to 60, the slider 62 to 138 and the steps box 140 to 190, with gaps
    // of 2.
    const int w = Width();
    constexpr unsigned kLeft = 0;
    constexpr unsigned kCentre = 2;
    AddLabel("Velocity FX", Rect(10, 7, w - 20, 23), kLeft, -1);
    if (Combo* combo = EffectCombo())
        combo->Create(this, Rect(10, 30, w - 20, 23));
    // The cast finds the pane behind the control; a control that is null or not a pane is left out
    // of the layout.
    if (auto* velocity = dynamic_cast<Pane*>(VelocityControl()))
        velocity->Create(this, Rect(10, 58, 50, 23));
    if (Slider* time = TimeControl())
        time->Create(this, Rect(62, 58, w - 124, 23));
    if (auto* steps = dynamic_cast<Pane*>(StepsControl()))
        steps->Create(this, Rect(w - 60, 58, 50, 23));
    AddLabel("velo", Rect(10, 81, 50, 23), kCentre, kVeloLabelId);
    AddLabel("time", Rect(62, 81, w - 124, 23), kCentre, kTimeLabelId);
    AddLabel("steps", Rect(w - 60, 81, 50, 23), kCentre, kStepsLabelId);
}

void BasicVeloFxView::Destroy()
{
    VeloFxView::Destroy();
    // Create appends a new set of labels each time, so the old ones must go here or they would
    // pile up when the view is created again.
    mLabels.clear();
}

// --- SequencerPageBase ---------------------------------------------------------------

SequencerPageBase::~SequencerPageBase() { mParts.Unbind(); }

void SequencerPageBase::Init(IQel* engine, int panelVariant)
{
    // Must come first: the panel below is built on the proxy that this call makes. From here on
    // mEngine is the proxy, while the humaniser talks to the engine directly.
    mParts.KeepEngine(engine);
    mEngine = mParts.Proxy();
    mParts.ReplacePanel(*this, new ElectricControllerPanel(mParts.Proxy(), panelVariant), IsVisible());
    mParts.Humanizer().Init(engine);
}

void SequencerPageBase::SetViewer(TooltipHandler& handler) { mParts.SetViewer(handler, getVeloFx()); }

VeloFxView* SequencerPageBase::getVeloFx()
{
    // Needs the proxy, so Init has to run before the first call. SetViewer also comes through
    // here, which means that setting the viewer is enough to make the chooser.
    if (!mParts.Chooser()) {
        auto* chooser = new BasicVeloFxView;
        mParts.SetChooser(chooser);
        chooser->Construct(mParts.Proxy());
    }
    return mParts.Chooser();
}

void SequencerPageBase::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    // From now on an Init that replaces the panel also creates the new one at once.
    mParts.SetCreated(true);
    if (getControllers())
        mParts.CreatePanel(*this);
}

void SequencerPageBase::SetVisible(bool visible)
{
    if (visible && mParts.Proxy()) {
        // Order matters when showing: the proxy is bound before anything reads through it, and the
        // chooser gets its effect list before UpdateAllParameters passes it the current values.
        // The page itself turns visible last, with its controls already up to date.
        mParts.Bind();
        if (VeloFxView* chooser = mParts.Chooser())
            chooser->SetEffects(getVeloFxCount(), getVeloFxTable());
        UpdateAllParameters();
    }
    mParts.ShowParts(visible, hasMidiControllers());
    if (!visible)
        mParts.Unbind();
    Pane::SetVisible(visible);
}

void SequencerPageBase::Destroy()
{
    mParts.Unbind();
    SequencerPageBase0::Destroy();
    mParts.DestroyParts();
}

void SequencerPageBase::UpdateParameter(EQelPars p)
{
    if (VeloFxView* chooser = mParts.Chooser())
        chooser->UpdateParameter(p);
}

void SequencerPageBase::UpdateAllParameters() { mParts.UpdateAll(*this); }

void SequencerPageBase::OnQelParameterChanged(EQelPars p) { mParts.Refire(p); }

void SequencerPageBase::OnQelAllParametersChanged() { mParts.RefireAll(); }

void SequencerPageBase::DrawSelf(GraphicsContext& gc)
{
    PageLayout::DrawBackground(gc, Bounds(), Rect(0, 0, Width(), Height() + 1));
}

void SequencerPageBase::create_field(Pane* control, const Rect& r, int height)
{
    if (control)
        control->Create(this, PageLayout::FieldRect(r, height));
}

// --- PatternMode::PageBase -----------------------------------------------------------

namespace PatternMode {

PageBase::~PageBase() { mParts.Unbind(); }

void PageBase::Init(IQel* engine, int panelFlag)
{
    mParts.Humanizer().Init(engine);
    mParts.KeepEngine(engine);
    mEngine = mParts.Proxy();
    // Any other flag leaves the panel as it is. The one-argument Init passes 2, so a page set up
    // that way has no panel and hasMidiControllers answers false.
    if (panelFlag == 0)
        mParts.ReplacePanel(*this, new ElectricControllerPanel(mParts.Proxy(), 0), IsVisible());
}

void PageBase::SetViewer(TooltipHandler& handler) { mParts.SetViewer(handler, nullptr); }

void PageBase::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    mParts.SetCreated(true);
    mParts.CreatePanel(*this);
    // Each Create loads a new looper. It is measured before it is created, and mPanes owns it;
    // mLooper is only a borrowed pointer for LooperView.
    LinearLayout* looper = Layouts::loadLooperView(0);
    looper->measure(0, 0);
    looper->Create(this, kLooperRect);
    mParts.Adopt(looper);
    mLooper = looper;
}

void PageBase::SetVisible(bool visible)
{
    // Binding comes before the update so that the values are read from the live engine; on hiding,
    // the proxy is let go before the page itself disappears.
    if (visible && mParts.Proxy()) {
        mParts.Bind();
        UpdateAllParameters();
    }
    mParts.ShowParts(visible, hasMidiControllers());
    if (!visible)
        mParts.Unbind();
    Pane::SetVisible(visible);
}

void PageBase::Destroy()
{
    mParts.Unbind();
    SequencerPage::Destroy();
    mParts.DestroyParts();
    // The looper object still lives in mPanes, but it has been destroyed as a pane, so LooperView
    // must stop handing it out.
    mLooper = nullptr;
}

void PageBase::UpdateAllParameters() { mParts.UpdateAll(*this); }

void PageBase::OnQelParameterChanged(EQelPars p) { mParts.Refire(p); }

void PageBase::OnQelAllParametersChanged() { mParts.RefireAll(); }

void PageBase::Draw(GraphicsContext& gc)
{
    // The local Ref holds the font for the whole drawing call, which receives only a plain
    // pointer.
    Ref<Font> font = Font::Create(gc, 9, static_cast<Font::Style>(-1), Font::kPoints);
    PageLayout::DrawInFont(*this, gc, font.get());
}

void PageBase::DrawSelf(GraphicsContext& gc)
{
    PageLayout::DrawBackground(gc, Bounds(), Rect(0, 0, Width(), Height() + 1));
}

void PageBase::create_field(Pane* control, const Rect& r, int height)
{
    if (control)
        control->Create(this, PageLayout::FieldRect(r, height));
}

} // namespace PatternMode

} // namespace Zorvanta
