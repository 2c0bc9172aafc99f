/*
 * Carries parameter values both ways between a panel's controls and a ControlSite. AddControls
 * finds the pane of each record, makes the adapter for its kind and then has the adapters show the
 * site's values through UpdateControl. The user's changes come back through the events the
 * adapters sign up for when they are made; the slider is the exception, as it is given the site
 * and works with it directly. A control may be deleted before its adapter, so updates, tooltips
 * and clean-up ask its alive flag first.
 */
#include "ui/ControlAdapters.h"

#include "base/Assert.h"
#include "base/LogFile.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/NumEditor.h"
#include "ui/Slider.h"
#include "ui/TooltipViewer.h"

#include <algorithm>
#include <climits>

namespace Zorvanta {

namespace {

// Where long has 64 bits a plain cast could wrap; clamping turns 3000000000 into 2147483647
// instead.
int ToInt(long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX)); }

} // namespace

// SliderAdapter.

SliderAdapter::SliderAdapter(Slider& slider, const ControlDescrT& record, ControlSite* site)
    : ControlAdapter(record, site), mSlider(slider), mAlive(slider.AliveToken())
{
    mSlider.Init(site, ParameterId());
}

TooltipNotifier* SliderAdapter::CreateTooltip()
{
    if (!mAlive->IsAlive())
        return nullptr;
    return new RangeControlTooltip(&mSlider, name(), &mSlider, mRecord->formatter);
}

void SliderAdapter::UpdateControl()
{
    if (mAlive->IsAlive())
        mSlider.UpdateState();
}

void SliderAdapter::Rebind(ControlSite* site)
{
    // The base swaps only the adapter's own pointer; the slider talks to the site itself and so
    // needs Init again.
    ControlAdapter::Rebind(site);
    if (mAlive->IsAlive())
        mSlider.Init(site, ParameterId());
}

// ComboAdapter.

ComboAdapter::ComboAdapter(BCombo& combo, const ControlDescrT& record, ControlSite* site)
    : ControlAdapter(record, site), mCombo(combo), mAlive(combo.AliveToken())
{
    // The combo fires this for a menu choice but not for SetSelection, so UpdateControl cannot
    // echo a value back to the site.
    mCombo.mSelectionChanged.Add(this);
    if (record.extra)
        mCombo.PopulateCombo(reinterpret_cast<const char*>(record.extra));
}

ComboAdapter::~ComboAdapter()
{
    if (mAlive->IsAlive())
        mCombo.mSelectionChanged.Remove(this);
}

TooltipNotifier* ComboAdapter::CreateTooltip() { return mAlive->IsAlive() ? mCombo.CreateTooltip(name()) : nullptr; }

void ComboAdapter::UpdateControl()
{
    if (mSite && mAlive->IsAlive())
        mCombo.SetSelection(ToInt(mSite->GetParameter(ParameterId())));
}

void ComboAdapter::operator()(Combo* combo)
{
    if (!mSite || !combo)
        return;
    mSite->SetParameterBegin(ParameterId());
    mSite->SetParameter(ParameterId(), combo->GetSelection());
    mSite->SetParameterEnd(ParameterId());
}

// CheckAdapter.

CheckAdapter::CheckAdapter(ToggleButton& button, const ControlDescrT& record, ControlSite* site, bool inverted)
    : ControlAdapter(record, site), mButton(button), mAlive(button.AliveToken()),
      mInverted(record.extra ? !inverted : inverted)
{
    mButton.AddCommandListener(this);
}

CheckAdapter::~CheckAdapter()
{
    if (mAlive->IsAlive())
        mButton.RemoveCommandListener(this);
}

TooltipNotifier* CheckAdapter::CreateTooltip() { return mAlive->IsAlive() ? new ToggleTooltip(&mButton, name()) : nullptr; }

void CheckAdapter::UpdateControl()
{
    if (!mSite || !mAlive->IsAlive())
        return;
    if (mInverted)
        mButton.setSelected(mSite->GetParameter(ParameterId()) == 0);
    else
        mButton.setSelected(mSite->GetState(ParameterId()));
}

void CheckAdapter::operator()(Pane*)
{
    if (!mSite)
        return;
    // A selected inverted button stands for 0, so its click sends 1; the next UpdateControl finds
    // 1 == 0 false and deselects it.
    if (mInverted)
        mSite->SetParameter(ParameterId(), mButton.isSelected() ? 1 : 0);
    else
        mSite->SetState(ParameterId(), !mButton.isSelected());
}

// NumberAdapter.

NumberAdapter::NumberAdapter(NumEditor& editor, const ControlDescrT& record, ControlSite* site)
    : ControlAdapter(record, site), mEditor(editor), mAlive(editor.AliveToken())
{
    // Done before AddListener, so nothing the editor reports while it is being set up reaches this
    // adapter and, through it, the site. Range and default are read only here.
    if (mSite) {
        mSite->GetParameterInfo(ParameterId(), &mInfo);
        mEditor.SetRange(static_cast<int>(mInfo.minimum), static_cast<int>(mInfo.maximum));
        mEditor.SetDefaultValue(static_cast<int>(mInfo.defaultValue));
        mEditor.SetValue(ToInt(mSite->GetParameter(ParameterId())));
    }
    mEditor.AddListener(this);
}

NumberAdapter::~NumberAdapter()
{
    if (mAlive->IsAlive())
        mEditor.RemoveListener(this);
}

TooltipNotifier* NumberAdapter::CreateTooltip()
{
    if (!mAlive->IsAlive())
        return nullptr;
    return new RangeControlTooltip(&mEditor, name(), &mEditor, mRecord->formatter);
}

void NumberAdapter::UpdateControl()
{
    if (mSite && mAlive->IsAlive())
        mEditor.SetValue(ToInt(mSite->GetParameter(ParameterId())));
}

void NumberAdapter::BeginNotify(RangeControl*)
{
    if (mSite)
        mSite->SetParameterBegin(ParameterId());
}

void NumberAdapter::Notify(RangeControl* control)
{
    if (mSite && control)
        mSite->SetParameter(ParameterId(), control->GetValue());
}

void NumberAdapter::EndNotify(RangeControl*)
{
    if (mSite)
        mSite->SetParameterEnd(ParameterId());
}

// ControlAdapterHost.

ControlAdapterHost::~ControlAdapterHost() = default;

void ControlAdapterHost::Setup(ControlSite* site)
{
    mSite = site;
    // Combos, check boxes and number editors just swap their pointer here, so they show the old
    // values until UpdateAllParameters or UpdateParameter runs.
    for (auto& a : mAdapters)
        a->Rebind(site);
}

void ControlAdapterHost::SetViewer(TooltipHandler& handler)
{
    for (auto& a : mAdapters)
        handler.AddTooltipNotifier(a->CreateTooltip());
}

void ControlAdapterHost::UpdateParameter(int id)
{
    // Goes on after a match, because several controls may share one parameter id.
    for (auto& a : mAdapters) {
        if (a->ParameterId() == id)
            a->UpdateControl();
    }
}

void ControlAdapterHost::UpdateAllParameters()
{
    for (auto& a : mAdapters)
        a->UpdateControl();
}

void ControlAdapterHost::AddControl(Pane* root, const ControlDescrT& d)
{
    Pane* pane = root ? root->FindById(d.paneId) : nullptr;
    if (!pane)
        return;
    ControlAdapter* adapter = nullptr;
    // The pane's class must fit the kind: kCombo takes a BCombo or an ACombo, while a plain Combo
    // or an EditCombo fails the cast and stays unbound.
    switch (d.kind) {
    case ControlDescrT::kSlider:
        if (auto* slider = dynamic_cast<Slider*>(pane))
            adapter = new SliderAdapter(*slider, d, mSite);
        break;
    case ControlDescrT::kCheckBox:
        if (auto* button = dynamic_cast<ToggleButton*>(pane)) {
            // Check boxes alone need a site at this point, so Setup has to come before AddControls
            // when a table holds them.
            if (!mSite) {
#ifndef NDEBUG
                ZV_ASSERT(mSite != 0);
#endif
                zv_trace("ControlAdapterHost: check box %d bound before a site was set; not bound", d.paneId);
                break;
            }
            // False leaves the inversion to the record: extra 0 gives a plain adapter, extra 1 an
            // inverted one.
            adapter = new CheckAdapter(*button, d, mSite, false);
        }
        break;
    case ControlDescrT::kCombo:
        if (auto* combo = dynamic_cast<BCombo*>(pane))
            adapter = new ComboAdapter(*combo, d, mSite);
        break;
    case ControlDescrT::kNumberEditor:
        if (auto* editor = dynamic_cast<NumEditor*>(pane))
            adapter = new NumberAdapter(*editor, d, mSite);
        break;
    default:
        break;
    }
    if (adapter)
        mAdapters.emplace_back(adapter);
}

void ControlAdapterHost::AddControls(Pane* root, int n, const ControlDescrT* table)
{
    if (!root)
        return;
    for (int i = 0; i < n && table; ++i)
        AddControl(root, table[i]);
    // Sorts old and new adapters together, so an index for AdapterAt may mean another adapter
    // afterwards; the order among equal ids is unspecified.
    std::sort(mAdapters.begin(), mAdapters.end(),
        [](const ptr_<ControlAdapter>& a, const ptr_<ControlAdapter>& b) { return LessById(a.get(), b.get()); });
    UpdateAllParameters();
}

// Destroying the combo, check box and number adapters also takes them off the listeners of
// controls still alive.
void ControlAdapterHost::ClearControls() { mAdapters.clear(); }

bool ControlAdapterHost::LessById(const ControlAdapter* a, const ControlAdapter* b)
{
    ZV_ASSERT(a != 0);
    ZV_ASSERT(b != 0);
    return a->ParameterId() < b->ParameterId();
}

} // namespace Zorvanta
