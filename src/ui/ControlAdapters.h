#pragma once
// Control binding: panels describe their controls in tables of ControlDescrT records
// (pane id, parameter id, name, value formatter, kind, extra), and a ControlAdapterHost
// finds each control by id and binds it to one parameter of a ControlSite, in both
// directions: UpdateParameter(id) moves every control bound to id, and the user's
// changes reach the site (a drag bracketed by SetParameterBegin and SetParameterEnd).
//
// Setup(site) binds every existing adapter to the site and the ones made later; with
// null they make no site calls and the user's changes go nowhere. A record whose pane id
// is not found, whose kind is unknown, or whose pane is not of the kind's class makes no
// adapter. Adapters do not own their controls (they touch a deleted one no more) and
// keep a pointer to their record, so the table outlives the host.
//
// Thread roles: UI thread only; the editor bridge moves site notifications to the UI
// thread before it calls UpdateParameter.

#include "base/Ptr.h"
#include "ui/ControlSite.h"
#include "ui/LifeTracked.h"
#include "ui/RangeControl.h"
#include "ui/SamplerUI.h"
#include "ui/Tooltips.h"
#include "ui/ViewDelegates.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

class BCombo;
class Combo;
class NumEditor;
class Pane;
class Slider;
class ToggleButton;
class TooltipHandler;

struct ControlDescrT {
    enum Kind : int32_t { kSlider = 0, kCheckBox = 100, kCombo = 200, kNumberEditor = 300 };

    int32_t paneId;
    int32_t parameterId;
    const char* name;
    // Makes the value text of sliders and number editors; may be none.
    Delegate1<RangeControlTooltip::Args&>* formatter;
    int32_t kind;
    // A check box: non-zero inverts it. A combo: its items, zero-terminated texts ended
    // by an empty one (a const char*).
    intptr_t extra;
};
static_assert(sizeof(void*) != 8 || sizeof(ControlDescrT) == 40, "records are 40 bytes");

class ControlAdapter {
public:
    ControlAdapter(const ControlDescrT& record, ControlSite* site) : mRecord(&record), mSite(site) {}
    virtual ~ControlAdapter() = default;
    ControlAdapter(const ControlAdapter&) = delete;
    ControlAdapter& operator=(const ControlAdapter&) = delete;

    // The control's status-line notifier; the caller owns it. None in the base.
    virtual TooltipNotifier* CreateTooltip() { return nullptr; }
    // Site → control.
    virtual void UpdateControl() {}
    // Binds the adapter to another site (or none).
    virtual void Rebind(ControlSite* site) { mSite = site; }

    const ControlDescrT& Record() const { return *mRecord; }
    int ParameterId() const { return mRecord->parameterId; }
    ControlSite* Site() const { return mSite; }

protected:
    const char* name() const { return mRecord->name ? mRecord->name : ""; }

    const ControlDescrT* mRecord;
    ControlSite* mSite;
};

// The slider reads and writes the site itself.
class SliderAdapter : public ControlAdapter {
public:
    SliderAdapter(Slider& slider, const ControlDescrT& record, ControlSite* site);
    TooltipNotifier* CreateTooltip() override;
    void UpdateControl() override;
    void Rebind(ControlSite* site) override;

private:
    Slider& mSlider;
    Ref<AliveFlag> mAlive;
};

class ComboAdapter : public ControlAdapter, public Inner_delegate<Delegate1<Combo*>> {
public:
    ComboAdapter(BCombo& combo, const ControlDescrT& record, ControlSite* site);
    ~ComboAdapter() override;
    TooltipNotifier* CreateTooltip() override;
    void UpdateControl() override;
    // A choice in the menu: SetParameter with the selection, bracketed.
    void operator()(Combo* combo) override;

private:
    BCombo& mCombo;
    Ref<AliveFlag> mAlive;
};

class CheckAdapter : public ControlAdapter, public Inner_delegate<Delegate1<Pane*>> {
public:
    CheckAdapter(ToggleButton& button, const ControlDescrT& record, ControlSite* site, bool inverted);
    ~CheckAdapter() override;
    TooltipNotifier* CreateTooltip() override;
    // Selected as the site's state, or, inverted, while the parameter is 0.
    void UpdateControl() override;
    // The button's command: the opposite state, or, inverted, 1 while it is selected. The
    // button follows at the next UpdateControl.
    void operator()(Pane* button) override;
    bool IsInverted() const { return mInverted; }

private:
    ToggleButton& mButton;
    Ref<AliveFlag> mAlive;
    bool mInverted;
};

class NumberAdapter : public ControlAdapter, public Inner_delegate<RangeControlListener> {
public:
    NumberAdapter(NumEditor& editor, const ControlDescrT& record, ControlSite* site);
    ~NumberAdapter() override;
    TooltipNotifier* CreateTooltip() override;
    void UpdateControl() override;
    void BeginNotify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;

private:
    NumEditor& mEditor;
    Ref<AliveFlag> mAlive;
    ParameterInfoType mInfo;
};

class ControlAdapterHost : public SamplerUI {
public:
    ControlAdapterHost() = default;
    // Stores the site and binds every existing adapter to it.
    void Setup(ControlSite* site) override;
    // Hands every adapter's notifier to the handler, which owns them.
    void SetViewer(TooltipHandler& handler) override;
    void UpdateParameter(int id) override;
    void UpdateAllParameters() override;
    ~ControlAdapterHost() override;
    ControlAdapterHost(const ControlAdapterHost&) = delete;
    ControlAdapterHost& operator=(const ControlAdapterHost&) = delete;
    // Binds the control of root with the record's pane id.
    virtual void AddControl(Pane* root, const ControlDescrT& record);
    // Adds n records, sorts the adapters by parameter id and shows every parameter.
    virtual void AddControls(Pane* root, int n, const ControlDescrT* table);
    virtual void ClearControls();

    int AdapterCount() const { return static_cast<int>(mAdapters.size()); }
    ControlAdapter* AdapterAt(int i) const { return mAdapters[static_cast<std::size_t>(i)].get(); }
    ControlSite* Site() const { return mSite; }

    // By parameter id; both must exist.
    static bool LessById(const ControlAdapter* a, const ControlAdapter* b);

protected:
    ControlSite* mSite = nullptr;
    std::vector<ptr_<ControlAdapter>> mAdapters;
};

} // namespace Zorvanta
