/*
 * Builds and runs the Joystick panel, joining two parameter sources, the controllers that show
 * them and the attached device. A change reaches a controller through UpdatePar or UpdateAll; one
 * reported off the UI thread is first marked in atomic bit words and replayed by onHandOff. A
 * control's write goes through SetPar, which picks the source by the kind held in the panel id.
 * Create builds pages, controls and controllers and then subscribes; Destroy undoes this in an
 * order that keeps widgets alive until their controllers are gone. Hiding unbinds the engine
 * proxy, and showing binds it again and refreshes the controllers.
 */
#include "editor/ZuruvoveView.h"

#include "base/Module.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Popup.h"
#include "ui/TooltipViewer.h"
#include "ui/Tooltips.h"
#include "ui/WidgetDelegates.h"

#include <cstdio>
#include <string>

namespace Zorvanta {

namespace zv = Zuruvove;
using zv::BoxRect;
using zv::ButtonRect;
using zv::FlatRect;

namespace {

constexpr unsigned kAlignRight = 6;
constexpr unsigned kAlignLeft = 4;
constexpr unsigned kAlignCentre = 5;
// Written by onPage and watched by ModeController; a tab click only works because both name the
// same parameter.
constexpr int kPlayModePar = 1;

// The once-per-process offer of the port alert.
std::atomic<bool> gPortOffer {true};

// The three engine parameters the panel describes itself.
class EditorParInfo : public ::Zuruvove::IZuruvoveParInfo {
public:
    // The count starts at 0, so a new object must go straight into a Ref, which takes the first
    // reference; CopyParameterInfo does so.
    EditorParInfo(long minimum, long maximum, long def) : mMin(minimum), mMax(maximum), mDef(def) {}
    // Relaxed order is enough here, because a further reference is taken by someone who already
    // holds the object.
    int32_t keepRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t releaseRef() override
    {
        // The acquire and release order lets the thread that drops the last reference see the
        // other holders' earlier writes before it deletes. The result sits in a local because the
        // members are gone once the object is deleted.
        const int32_t left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    long MinimumValue() const override { return mMin; }
    long MaximumValue() const override { return mMax; }
    long DefaultValue() const override { return mDef; }

private:
    // Private, so the object can only end through releaseRef and cannot be placed on the stack.
    virtual ~EditorParInfo() = default;
    std::atomic<int32_t> mRefs {0};
    long mMin, mMax, mDef;
};

} // namespace

// --- ModeController ---------------------------------------------------------------------

ModeController::ModeController(ZuruvoveView* view) : SingleParController(kPlayModePar), mView(view) {}

// Maps the play mode to a tab index, the inverse of kModeOfTab in onPage: mode 2 gives page 0,
// mode 1 page 1, mode 5 page 2. Other modes give -1, which selectPage treats as no page.
int ModeController::PageOf(long playMode)
{
    switch (playMode) {
    case 1:
        return 1;
    case 2:
        return 0;
    case 5:
        return 2;
    default:
        return -1;
    }
}

// A hidden panel shows no page; showing it updates every controller again.
void ModeController::Update(int, long value) { mView->selectPage(mView->IsVisible() ? PageOf(value) : -1); }

// --- ZuruvoveBoxController --------------------------------------------------------------

ZuruvoveBoxController::ZuruvoveBoxController(::Zuruvove::IZuruvove* zuruvove, Combo* combo, NumEditor* tilt, ButtonsView* strip)
    : mZuruvove(zuruvove), mCombo(combo), mTilt(tilt), mStrip(strip)
{
    ZV_ASSERT(mZuruvove && "zuruvove");
    // One hook type serves both lists; the added flag tells operator() which handler to call, so
    // it must be set before Init registers the hooks.
    mAddedHook.box = mRemovedHook.box = this;
    mAddedHook.added = true;
    mRemovedHook.added = false;
    mEventHook.box = this;
    // The tilt editor is optional. The range is set before the value, and the rest position is
    // also the default, so the editor starts at rest until a tilt event arrives.
    if (mTilt) {
        mTilt->SetRange(kTiltMin, kTiltMax);
        mTilt->SetValue(kTiltRest);
        mTilt->SetDefaultValue(kTiltRest);
    }
}

ZuruvoveBoxController::~ZuruvoveBoxController()
{
    // DeInit clears both conditions, so a controller that the panel has already deinitialised does
    // not run it again here.
    if (mSubscribed || mFollowed)
        DeInit();
}

void ZuruvoveBoxController::Init(Zuruvove::MasterController* aMaster)
{
    // The base is bound first because DeInit later asks Master() whether there is a binding to
    // undo.
    Controller::Init(aMaster);
    mManager = mZuruvove->GetIControllerManager();
    mCombo->mSelectionChanged.Add(MemberDelegate(this, &ZuruvoveBoxController::onCombo).get());
    if (mManager) {
        // Set before the listeners are added, so that DeInit knows there is something to take off;
        // without a manager it stays false.
        mSubscribed = true;
        mManager->AddControllerAddedListener(&mAddedHook);
        mManager->AddControllerRemovedListener(&mRemovedHook);
    }
    update_selection();
}

void ZuruvoveBoxController::DeInit()
{
    // Takes the event hook off the device before the other listeners go, since the hook is a
    // member of this object and must not stay registered after it.
    follow(nullptr);
    if (mSubscribed && mManager) {
        mManager->RemoveControllerAddedListener(&mAddedHook);
        mManager->RemoveControllerRemovedListener(&mRemovedHook);
    }
    mSubscribed = false;
    mCombo->mSelectionChanged.Remove(MemberDelegate(this, &ZuruvoveBoxController::onCombo).get());
    // The base is unbound only when Init has bound it.
    if (Master())
        Controller::DeInit();
}

void ZuruvoveBoxController::Hook::operator()(Ref<::Zuruvove::Controller> c)
{
    // The hook touches neither the device list nor the combo itself; the change is passed through
    // the combo's InvokeTask to onAdded or onRemoved, with the device as argument.
    if (added)
        box->mCombo->InvokeTask(box, &ZuruvoveBoxController::onAdded, c);
    else
        box->mCombo->InvokeTask(box, &ZuruvoveBoxController::onRemoved, c);
}

void ZuruvoveBoxController::EventHook::operator()(const ::Zuruvove::Event& e)
{
    box->mCombo->InvokeTask(box, &ZuruvoveBoxController::onEvent, e);
}

void ZuruvoveBoxController::onAdded(Ref<::Zuruvove::Controller> c)
{
    // Null devices never enter mDevices, so a null mFollowed can match no entry in the searches
    // below.
    if (!c)
        return;
    // The list and the combo grow together: entry i of the combo is mDevices[i], and onCombo
    // depends on that. Anything that changes one must change the other in the same order.
    mDevices.push_back(c);
    mCombo->AddString(c->GetName().c_str());
    deferUpdate();
}

void ZuruvoveBoxController::onRemoved(Ref<::Zuruvove::Controller> c)
{
    // The event hook leaves the removed device first; then the controller that the mode now
    // reports is followed, so that refill can select it.
    if (c.get() == mFollowed.get())
        follow(nullptr);
    follow(mZuruvove->GetController());
    for (auto it = mDevices.begin(); it != mDevices.end(); ++it) {
        // Devices are matched by identity, not by name, so two devices of the same name stay
        // distinct. A device that is not in the list leaves the combo as it is.
        if (it->get() == c.get()) {
            mDevices.erase(it);
            refill();
            deferUpdate();
            return;
        }
    }
}

void ZuruvoveBoxController::refill()
{
    // Rebuilds the combo from mDevices after an erase, because the entries behind the removed one
    // have moved up by one index. With devices A, B, C and B removed, C goes from entry 2 to entry
    // 1.
    mCombo->ResetContent();
    // Stays -1, no selection, when nothing is followed or the followed device is not in the list.
    int selected = -1;
    for (size_t i = 0; i < mDevices.size(); ++i) {
        mCombo->AddString(mDevices[i]->GetName().c_str());
        if (mDevices[i].get() == mFollowed.get())
            selected = static_cast<int>(i);
    }
    mCombo->setSelection(selected, false);
}

void ZuruvoveBoxController::update_selection()
{
    // The mode's current controller decides the selection, not the last click in this combo, so
    // several choosers on the panel can agree.
    follow(mZuruvove->GetController());
    int selected = -1;
    for (size_t i = 0; i < mDevices.size(); ++i) {
        if (mFollowed && mDevices[i].get() == mFollowed.get())
            selected = static_cast<int>(i);
    }
    mCombo->setSelection(selected, false);
    // Three cases: the name of the selected entry, a notice that no device is known, or a request
    // to choose when devices exist but none is current. With two devices and the second one
    // followed, selected is 1 and the text is that of entry 1.
    mCombo->setDefaultText(selected >= 0 ? mCombo->GetItemText(selected)
            : mDevices.empty()             ? String("< No controller found >")
                                           : String("< Select controller >"));
}

void ZuruvoveBoxController::onCombo(Combo* combo)
{
    const int i = combo->GetSelection();
    // An index outside the list, such as -1 for no selection, gives an empty Ref, so the mode is
    // told to use no controller. The follow-up is deferred to an update that reads back what the
    // mode took.
    mZuruvove->SetController(i >= 0 && i < Count() ? mDevices[static_cast<size_t>(i)] : Ref<::Zuruvove::Controller>());
    deferUpdate();
}

void ZuruvoveBoxController::follow(Ref<::Zuruvove::Controller> c)
{
    // The early return keeps the hook registered once per device even though onRemoved and
    // update_selection call this freely.
    if (c.get() == mFollowed.get())
        return;
    // The old device is left while mFollowed still holds a reference to it; assigning first would
    // lose the object the hook is registered on.
    if (mFollowed)
        mFollowed->RemoveListener(&mEventHook);
    mFollowed = c;
    if (mFollowed)
        mFollowed->AddListener(&mEventHook);
}

void ZuruvoveBoxController::onEvent(::Zuruvove::Event e)
{
    // Events whose widget was not given are dropped. Both places that build this controller here
    // pass no strip, so in this panel it handles tilt, and button events light the strips through
    // ZuruvoveView::onControllerEvent.
    if (e.kind() == ::Zuruvove::Event::kButton && mStrip)
        mStrip->SetButton(e.buttonIndex(), e.pressed());
    else if (e.kind() == ::Zuruvove::Event::kTilt && mTilt)
        mTilt->SetValue(e.signedByte());
}

int ZuruvoveBoxController::TiltValue() const
{
    // Callers must ask HasTilt first, as setTilt does; there is no fallback value without an
    // editor.
    ZV_ASSERT(HasTilt() && "HasTilt()");
    return mTilt->GetValue();
}

// --- ZuruvoveView: construction and routing ---------------------------------------------

ZuruvoveView::ZuruvoveView(::Zuruvove::IZuruvovePars* pars, IZorvantaHost* host, IQel* engine, Pane* root)
    : mPars(pars), mHost(host), mEngine(engine), mRoot(root)
{
    // The hooks get their back pointers before anything is registered, since a registered hook may
    // be called with view in use.
    mParsHook.view = this;
    mQelParHook.view = this;
    mQelAllHook.view = this;
    mAddedHook.view = mRemovedHook.view = this;
    mAddedHook.added = true;
    mRemovedHook.added = false;
    mEventHook.view = this;
    mHandOffHandler.mObject = this;
    mHandOffHandler.mMethod = &ZuruvoveView::onHandOff;

    mQel = std::make_unique<ZVQel>(static_cast<ZVProxySite*>(this));
    mQel->Init(engine);
    // Without a host no interfaces are looked up; later code tests mZuruvove, mKnobs and mSynth
    // before it builds the parts that need them.
    if (mHost) {
        mZuruvove = static_cast<::Zuruvove::IZuruvove*>(mHost->get_interface("IZuruvove"));
        mKnobs = static_cast<GuitarUI::Knobs*>(mHost->get_interface("GuitarUI::Knobs"));
        mSynth = static_cast<IGuitarSynth*>(mHost->get_interface("IGuitarSynth"));
    }
    mQel->AddAllParsChangedDelegate(&mQelAllHook);
    mQel->AddParChangedDelegate(&mQelParHook);
}

ZuruvoveView::~ZuruvoveView()
{
    // Raised first, so that proxy notifications arriving during the teardown return at once
    // instead of firing delegates or posting to the hand-off.
    mDying.store(true);
    if (mQel) {
        mQel->RemoveParChangedDelegate(&mQelParHook);
        mQel->RemoveAllParsChangedDelegate(&mQelAllHook);
    }
    // A panel that was never created, or that was already destroyed and emptied, skips this.
    if (Parent() || !mControllers.empty())
        Destroy();
    // Device tasks can set mDevice independently of the controllers, so the hook is taken off here
    // too; when Destroy has already done it, this changes nothing.
    follow(nullptr);
    // Unbound already by Destroy; the site ignores what the proxy still says.
    mQel.reset();
}

// Keeps only the pointer and the count, so the array must stay alive until Create has read it, and
// the call must come before Create, where createSmartStrings fills the choosers. The same holds
// for the two setters below.
void ZuruvoveView::SetupFxStarPower(const int* ids, size_t n) { mStarPower = {ids, n}; }
void ZuruvoveView::SetupFxStarPowerHold(const int* ids, size_t n) { mStarPowerHold = {ids, n}; }
void ZuruvoveView::SetupFxDirPad(const int* ids, size_t n) { mDirPad = {ids, n}; }

void ZuruvoveView::SetPar(int pid, long value)
{
    // The panel id carries its kind. A Joystick id is passed on unchanged, an editor id is first
    // reduced by ParID to the engine's own number, and an id of any other kind is ignored. GetPar
    // and CopyParameterInfo split ids the same way.
    switch (zv::ParType(pid)) {
    case zv::kJoystickPars:
        ZV_ASSERT(mPars && "gpars");
        mPars->SetPar(pid, static_cast<int>(value));
        break;
    case zv::kEditorPars:
        ZV_ASSERT(mQel && "qel");
        mQel->SetPar(static_cast<EQelPars>(zv::ParID(pid)), static_cast<int>(value));
        break;
    default:
        break;
    }
}

long ZuruvoveView::GetPar(int pid)
{
    switch (zv::ParType(pid)) {
    case zv::kJoystickPars:
        ZV_ASSERT(mPars && "gpars");
        return mPars->GetPar(pid);
    case zv::kEditorPars:
        ZV_ASSERT(mQel && "qel");
        return mQel->GetPar(static_cast<EQelPars>(zv::ParID(pid)));
    default:
        // An unknown kind reads as 0, which a caller cannot tell from a stored 0.
        return 0;
    }
}

Ref<::Zuruvove::IZuruvoveParInfo> ZuruvoveView::CopyParameterInfo(int pid) const
{
    switch (zv::ParType(pid)) {
    case zv::kJoystickPars: {
        ZV_ASSERT(mPars && "gpars");
        Ref<::Zuruvove::IZuruvoveParInfo> info;
        if (::Zuruvove::IZuruvoveParInfo* copy = mPars->copyParameterInfo(pid)) {
            // The Ref adds its own reference before the caller's one is released; in the opposite
            // order the count could reach 0 and the object would be deleted before it is returned.
            info = copy;
            copy->releaseRef(); // the copy came with the caller's reference
        }
        return info;
    }
    case zv::kEditorPars: {
        ZV_ASSERT(mQel && "qel");
        const int id = zv::ParID(pid);
        const auto p = static_cast<EQelPars>(id);
        // Only these three editor parameters have a description, with limits fixed here and the
        // default asked from the engine proxy. Parameter 47, for example, runs from 45 to 300. Any
        // other id gives an empty Ref, so callers must test the result; a new editor control that
        // needs limits needs a case here.
        switch (id) {
        case 13:
            return Ref<::Zuruvove::IZuruvoveParInfo>(new EditorParInfo(0, 3, mQel->GetDefVal(p)));
        case 47:
            return Ref<::Zuruvove::IZuruvoveParInfo>(new EditorParInfo(45, 300, mQel->GetDefVal(p)));
        case 96:
            return Ref<::Zuruvove::IZuruvoveParInfo>(new EditorParInfo(40, 200, mQel->GetDefVal(p)));
        default:
            return {};
        }
    }
    default:
        return {};
    }
}

// --- Notifications ----------------------------------------------------------------------

void ZuruvoveView::OnQelParameterChanged(EQelPars p)
{
    if (mDying.load(std::memory_order_relaxed))
        return;
    // On the UI thread the proxy's delegates run at once and lead through onQelParChanged to
    // handleQelParChanged. On another thread only a bit is set, and onHandOff fires the same
    // delegates later.
    if (UiThread::IsCurrent())
        mQel->FireParameterChanged(p);
    else
        markDirty(mDirtyEditor.data(), static_cast<int>(p), kEditorParCount);
}

void ZuruvoveView::OnQelAllParametersChanged()
{
    if (mDying.load(std::memory_order_relaxed))
        return;
    if (UiThread::IsCurrent()) {
        mQel->FireAllParametersChanged();
    } else {
        // The flag is set before the post, so the hand-off that the post causes finds it.
        mDirtyAll.store(true, std::memory_order_relaxed);
        mHandOff.Post(1);
    }
}

void ZuruvoveView::onZuruvovePars(int pid, int value)
{
    // On the UI thread the reported value travels with the task. From another thread it is
    // dropped, and onHandOff reads the parameter again, so the controllers get the value current
    // at that time.
    if (UiThread::IsCurrent())
        InvokeTask(this, &ZuruvoveView::handleZuruvovePars, pid, value);
    else
        markDirty(mDirtyJoystick.data(), pid, kJoystickParCount);
}

void ZuruvoveView::onQelParChanged(EQelPars p) { InvokeTask(this, &ZuruvoveView::handleQelParChanged, p); }

void ZuruvoveView::onQelAllParChanged() { InvokeTask(this, &ZuruvoveView::handleQelAllParChanged); }

void ZuruvoveView::handleQelAllParChanged()
{
    // The unbinding of a hide reports too; the next show updates everything.
    if (IsVisible())
        UpdateAll();
}

void ZuruvoveView::handleQelParChanged(EQelPars p)
{
    ZV_ASSERT(mQel && "qel");
    // The report carries only the engine's number. Par turns it into the panel id that controllers
    // are bound to, and the value is read from the proxy here.
    UpdatePar(zv::Par(zv::kEditorPars, static_cast<int>(p)), mQel->GetPar(p));
}

void ZuruvoveView::markDirty(std::atomic<uint64_t>* words, int id, int count)
{
    // Ids outside the bit array are dropped, since the index below would otherwise reach beyond
    // its words.
    if (id < 0 || id >= count)
        return;
    // Id 70 sets bit 6 of word 1, as 70 / 64 = 1 and 70 % 64 = 6. Repeated changes of one id
    // before the hand-off fall into the same bit and cause a single update. The bit is set before
    // the post, so the handler cannot miss it.
    words[id / 64].fetch_or(uint64_t(1) << (id % 64), std::memory_order_relaxed);
    mHandOff.Post(1);
}

void ZuruvoveView::onHandOff(uint64_t)
{
    // A change of all parameters replaces the single ones. The words are cleared before the fire:
    // a bit lost in the clearing is covered by the fire that follows, and a bit set after it stays
    // for its own post.
    if (mDirtyAll.exchange(false, std::memory_order_acquire)) {
        for (auto& w : mDirtyJoystick)
            w.store(0, std::memory_order_relaxed);
        for (auto& w : mDirtyEditor)
            w.store(0, std::memory_order_relaxed);
        mQel->FireAllParametersChanged();
        return;
    }
    // Panel ids ascending: the Joystick kind first, then the editor's.
    for (size_t w = 0; w < mDirtyJoystick.size(); ++w) {
        // The exchange takes the whole word and clears it in one step, so a bit set by another
        // thread meanwhile is either taken now or left for the next hand-off.
        uint64_t bits = mDirtyJoystick[w].exchange(0, std::memory_order_acquire);
        for (int b = 0; bits; ++b, bits >>= 1) {
            if (bits & 1) {
                // Reverses markDirty: word 1 and bit 6 give 1 * 64 + 6 = 70. Joystick ids equal
                // their panel ids, so no conversion is needed before UpdatePar.
                const int id = static_cast<int>(w) * 64 + b;
                UpdatePar(id, mPars ? mPars->GetPar(id) : 0);
            }
        }
    }
    for (size_t w = 0; w < mDirtyEditor.size(); ++w) {
        uint64_t bits = mDirtyEditor[w].exchange(0, std::memory_order_acquire);
        for (int b = 0; bits; ++b, bits >>= 1) {
            if (bits & 1)
                mQel->FireParameterChanged(static_cast<EQelPars>(static_cast<int>(w) * 64 + b));
        }
    }
}

// --- Controllers and controls -----------------------------------------------------------

void ZuruvoveView::addController(Zuruvove::Controller* c, bool updateNow)
{
    ZV_ASSERT(c && "0 != newController");
    // Ownership is taken before Init, so the controller is already in the list if Init leads to an
    // update. The caller must not delete it afterwards.
    mControllers.emplace_back(c);
    c->Init(this);
    if (updateNow)
        UpdateAll();
}

void ZuruvoveView::removeController(Zuruvove::Controller* c)
{
    ZV_ASSERT(c && "0 != controller");
    for (auto it = mControllers.begin(); it != mControllers.end(); ++it) {
        if (it->get() == c) {
            // Unbound before the erase below deletes it, while the widgets its DeInit works on
            // still exist.
            if (c->Master())
                c->DeInit();
            // The two shortcut pointers do not own their controllers and must be cleared with
            // them, or setTilt would read a deleted object.
            if (c == mDeviceBox)
                mDeviceBox = nullptr;
            if (c == mChordTabController)
                mChordTabController = nullptr;
            mControllers.erase(it);
            // A controller that is not in the list is neither unbound nor deleted; it stays with
            // its caller.
            return;
        }
    }
}

void ZuruvoveView::removeAllControllers()
{
    mDeviceBox = nullptr;
    mChordTabController = nullptr;
    // Two passes: the bound controllers are deinitialised before the first one is deleted, so that
    // a DeInit can still reach a neighbouring controller.
    for (auto& c : mControllers) {
        if (c->Master())
            c->DeInit();
    }
    mControllers.clear();
}

// The panel owns p from here on. The order of the calls matters, because Destroy goes through the
// list backwards and so removes children before the group they were created on.
void ZuruvoveView::addControl(Pane* p) { mControls.emplace_back(p); }

void ZuruvoveView::addTooltip(TooltipNotifier* t)
{
    // Takes ownership in both cases: without a viewer nobody else would delete the notifier.
    if (mTooltips)
        mTooltips->AddTooltipNotifier(t);
    else
        delete t;
}

// --- Pages ------------------------------------------------------------------------------

void ZuruvoveView::selectPage(int page)
{
    // Page -1 matches no index, so the buttons in this loop are deselected and their pages hidden.
    // Changing the mode page therefore also closes whatever else this loop covers.
    for (int i = 0; i < kPages; ++i) {
        if (mButtons[i])
            mButtons[i]->setSelected(i == page);
        // The button's own state after setSelected decides, so page and tab cannot disagree; the
        // index is used only where there is no button.
        if (mPages[i])
            mPages[i]->SetVisible(mButtons[i] ? mButtons[i]->isSelected() : i == page);
    }
}

void ZuruvoveView::showSettings(bool show)
{
    if (mButtons[kSettings])
        mButtons[kSettings]->setSelected(show);
    if (mPages[kSettings])
        mPages[kSettings]->SetVisible(show);
}

void ZuruvoveView::onPage(Pane* button)
{
    if (button == mButtons[kSettings]) {
        // The button may have toggled itself already: the page shown decides.
        showSettings(!mPages[kSettings]->IsVisible());
        return;
    }
    // Indexed by tab; it must stay the inverse of ModeController::PageOf, or a click would open a
    // different tab from the one clicked.
    static const int kModeOfTab[3] = {2, 1, 5};
    for (int i = 0; i < 3; ++i) {
        if (button != mButtons[i])
            continue;
        const bool selected = mPages[i] && mPages[i]->IsVisible();
        if (!selected) {
            // The tab shows what the mode reports, not the click.
            mButtons[i]->setSelected(false);
            ZV_ASSERT(mPars && "gpars");
            // The click only writes the mode. The page changes when the report of that write
            // reaches ModeController::Update, which calls selectPage.
            mPars->SetPar(kPlayModePar, kModeOfTab[i]);
        } else {
            // A click on the tab already shown closes the settings. The mode does not change, so
            // no report would correct a button that toggled itself; the three tabs are therefore
            // set again here.
            showSettings(false);
            for (int j = 0; j < 3; ++j) {
                mButtons[j]->setSelected(j == i);
                mPages[j]->SetVisible(j == i);
            }
        }
        return;
    }
}

void ZuruvoveView::setTilt(int pid)
{
    ZV_ASSERT(mPars && "gpars");
    // Copies the reading of the settings' tilt editor to pid. Without a device box or its tilt
    // editor the parameter keeps its value, rather than being set to an invented 0.
    if (mDeviceBox && mDeviceBox->HasTilt())
        mPars->SetPar(pid, mDeviceBox->TiltValue());
}

void ZuruvoveView::onSaveDefaults(Pane*)
{
    ZV_ASSERT(mPars && "gpars");
    mPars->SaveFactoryDefaults();
}

// --- Layout -----------------------------------------------------------------------------

Zuruvove::CheckRadioButton* ZuruvoveView::checkWithTooltip(const char* text, const char* tip, Pane* parent, const Rect& r)
{
    // The tip may be null, and then the check box gets no tooltip. The tooltip refers to the check
    // box, which is why Destroy removes the notifiers before the controls.
    auto* check = keep(zv::CreateCheckButton(text, parent, r));
    if (tip)
        addTooltip(new ToggleTooltip(check, tip));
    return check;
}

void ZuruvoveView::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    const int W = r.width;
    const int H = r.height;
    // The first page reaches down to the panel's bottom because it holds the chord grid; the other
    // two have a fixed height of 164.
    mPages[0] = zv::CreateModePage(this, Rect(1, 30, W - 1, H - 30));
    mPages[1] = zv::CreateModePage(this, Rect(1, 30, W - 1, 164));
    mPages[2] = zv::CreateModePage(this, Rect(1, 30, W - 1, 164));
    // The settings sit over the pages as a framed pane of the panel.
    mPages[kSettings] = new Pane;
    mPages[kSettings]->Create(this, Rect(W - 560, 30, 560, 216));
    for (Pane* page : mPages)
        page->SetVisible(false);

    const char* tabs[3] = {"Color Tabs", "Smart Strums", "Smart Strings"};
    for (int i = 0; i < 3; ++i) {
        mButtons[i] = ModePanel::CreateTabButton(tabs[i]);
        // The tabs start at x = 1, 131 and 261 and so touch without overlapping.
        mButtons[i]->Create(this, Rect(1 + 130 * i, 1, 130, 30));
    }
    mButtons[kSettings] = zv::CreateSettingsButton("Settings");
    mButtons[kSettings]->Create(this, Rect(W - 30, 1, 29, 33));
    for (SelectableButton* b : mButtons)
        b->AddCommandListener(MemberDelegate(this, &ZuruvoveView::onPage).get());

    // Pages and buttons exist by now, which ModeController needs, since its updates go to
    // selectPage.
    bind(new ModeController(this));
    // Must come before the pages are filled: createStrumBlocks dereferences the keeper for its
    // sliders.
    mSliderKeeper = std::make_unique<zv::WidgetKeeper>(this);
    createColorTabs(mPages[0]);
    createSmartStrums(mPages[1]);
    createSmartStrings(mPages[2]);
    // Opaque over the pages, in the face colour of the toolkit's pop-ups.
    mSettingsContent = new Pane;
    mSettingsContent->SetOpaque(true);
    Color face = colorTable.get_color(9);
    face.MultiplyBrightness(0.9f);
    mSettingsContent->SetBackgroundColor(face);
    mSettingsContent->Create(mPages[kSettings], mPages[kSettings]->Bounds());
    OnCreateSettings(mSettingsContent);

    // The hand-off starts before the parameter listener is added, because that listener posts to
    // it when called from another thread.
    mHandOff.Start(this);
    if (mPars) {
        mPars->AddParsListener(&mParsHook);
        mParsSubscribed = true;
    }
    // Gives the new controllers their first values. ModeController opens a page here only if the
    // panel is already visible.
    UpdateAll();
    mManager = mZuruvove ? mZuruvove->GetIControllerManager() : nullptr;
    if (mManager) {
        mManager->AddControllerAddedListener(&mAddedHook);
        mManager->AddControllerRemovedListener(&mRemovedHook);
        mDevicesSubscribed = true;
    }
}

Pane* ZuruvoveView::createStrumBlocks(Pane* page, int hm)
{
    const int Wp = page->Width();
    // The blocks are one pixel wider than their step, so neighbours overlap by one column. For a
    // page 799 wide, w22 is 175 and a is 176: the first block covers 0 to 175, the second starts
    // at 175 and the third at 350.
    const int w22 = static_cast<int>(Wp * 0.22);
    const int a = w22 + 1;

    zv::GroupBox* main = keep(zv::CreateGroupBox(page, Rect(0, 0, a, hm)));
    {
        // With Wb = 176, u is 166 and q is 49: the label takes 5 to 53 and the combo the 117
        // pixels from 54, which leaves the same 5-pixel margin at the right.
        const int Wb = a, u = Wb - 10, q = 3 * u / 10;
        keep(zv::CreateLabel(main, FlatRect(q, 5, 7), "Strum: ", kAlignRight));
        Combo* strum = keep(zv::CreateCombo(main, FlatRect(u - q, q + 5, 7)));
        for (const char* s : {"Strum", "Bass Strum", "Picking 1", "Picking 2", "Picking 3"})
            strum->AddString(s);
        bind(new StaticComboController(zv::kStrumModePar, strum, 0));
        auto* alt = keep(ModePanel::CreateButton("Alt.Bass"));
        alt->Create(main, ButtonRect(u / 2, Wb - 5 - u / 2, 35));
        bind(new SModeButtonController(2, alt));
        ALabel* seq = keep(zv::CreateLabel(main, FlatRect(30, 5, 63), "Seq: ", kAlignRight));
        Combo* pattern = keep(zv::CreateCombo(main, BoxRect(Wb - 40, 35, 63)));
        pattern->setTextFormat(4);
        pattern->ShowBorder(true);
        bind(new SModePatternComboController(0, pattern, mPars, seq));
    }
    zv::GroupBox* common = keep(zv::CreateGroupBox(page, Rect(w22, 0, a, hm)));
    {
        const int c = a - 87;
        keep(zv::CreateLabel(common, FlatRect(c, 7, 7), "Strings: ", kAlignRight));
        NumberEditor* first = keep(zv::CreateNumEditor(common, BoxRect(36, c + 7, 7)));
        NumberEditor* last = keep(zv::CreateNumEditor(common, BoxRect(36, c + 44, 7)));
        bind(new SModeRangeController(7, first, 1));
        bind(new SModeRangeController(8, last, 6));
    }
    zv::GroupBox* actions = keep(zv::CreateGroupBox(page, Rect(2 * w22, 0, Wp - 2 * w22, 98)));
    {
        // Two columns of label and field. With Wb = 449, h is 219, lw 91 and cw 128, and the
        // second column starts at h + 6 = 225 and ends at 444, inside the block. The slider rows
        // use the wider label t = 116.
        const int Wb = Wp - 2 * w22, h = (Wb - 11) / 2, lw = 42 * h / 100, cw = h - lw, t = 17 * h / 32;
        struct Row {
            const char* label;
            int x, y, column, led;
        };
        const Row rows[4] = {{"Star Power:", 5, 7, 3, 84}, {"on Hold:", h + 6, 7, 4, 85}, {"Direction Pad:", 5, 35, 5, 89},
            {"Whammy Bar:", 5, 63, 6, 88}};
        for (const Row& row : rows) {
            keep(zv::CreateLabel(actions, FlatRect(lw, row.x, row.y), row.label, kAlignRight));
            Combo* combo = keep(zv::CreateCombo(actions, BoxRect(cw, lw + row.x, row.y)));
            bind(new SModeParamComboController(row.column, combo, mPars, row.led));
        }
        keep(zv::CreateLabel(actions, FlatRect(t, h + 6, 35), "Slow Strum Time:", kAlignRight));
        // The kind must be built into the id here: a bare 47 would be taken as a Joystick
        // parameter.
        zv::CreateNumSlider(zv::Par(zv::kEditorPars, 47), actions, FlatRect(h - t, t + h + 6, 35), *mSliderKeeper);
        keep(zv::CreateLabel(actions, FlatRect(t, h + 6, 63), "Slide Time:", kAlignRight));
        zv::CreateNumSlider(zv::Par(zv::kEditorPars, 96), actions, FlatRect(h - t, t + h + 6, 63), *mSliderKeeper);
    }
    // The middle block is returned so that the two calling pages can add their own rows under the
    // string range.
    return common;
}

ButtonsView* ZuruvoveView::createButtonsView(Pane* parent, bool top)
{
    const int W = parent->Width(), H = parent->Height();
    // Centres the 87-pixel strip: a parent 799 wide gives x0 = 356. The labels and the tilt editor
    // are placed from x0 and move with it.
    const int x0 = (W - 87) / 2;
    const int y = top ? 3 : H - 32;
    ButtonsView* strip = keep(new ButtonsView);
    strip->Create(parent, BoxRect(87, x0, y));
    // A borrowed pointer; mControls owns the strip. Destroy empties mStrips before it deletes the
    // controls.
    mStrips.push_back(strip);
    keep(zv::CreateLabel(parent, FlatRect(43, x0 - 43, y), "Frets: ", kAlignRight));
    keep(zv::CreateLabel(parent, FlatRect(43, x0 + 83, y), "Tilt: ", kAlignRight));
    NumberEditor* tilt = keep(zv::CreateNumEditor(parent, BoxRect(43, x0 + 127, y)));
    // The editor only displays the device's tilt; typing into it would be overwritten by the next
    // tilt event.
    tilt->SetViewOnly(true);
    Combo* chooser = keep(zv::CreateCombo(parent, BoxRect(276, 10, 340)));
    if (mZuruvove)
        addController(new ZuruvoveBoxController(mZuruvove, chooser, tilt, nullptr), false);
    return strip;
}

void ZuruvoveView::createColorTabs(Pane* page)
{
    const int Wp = page->Width(), Hp = page->Height();
    const int w22 = static_cast<int>(Wp * 0.22);
    Pane* common = createStrumBlocks(page, 98);
    keep(zv::CreateLabel(common, FlatRect(w22 - 51, 8, 35), "Transpose by: ", kAlignRight));
    NumberEditor* transpose = keep(zv::CreateNumEditor(common, BoxRect(36, w22 - 42, 35)));
    bind(new RangeController(48, transpose, false));

    // Not passed to keep: Destroy deletes the grid by itself after the controls, because the
    // button strip created on it below has to go first.
    mChordTabView = new ChordMapView;
    mChordTabView->Create(page, Rect(0, 98, Wp, Hp - 98));
    // The grid needs the mode, the editor knobs and the guitar; without them it stays empty.
    if (mZuruvove && mKnobs && mSynth) {
        mChordTabController = new ChordMapViewController(mZuruvove, mKnobs, mSynth, this, mChordTabView);
        // Set before addController, so that the factory is in place when Init runs.
        mChordTabController->SetEditorFactory(mEditorFactory);
        addController(mChordTabController, false);
    }
    createButtonsView(mChordTabView, true);
}

void ZuruvoveView::createSmartStrums(Pane* page)
{
    const int w22 = static_cast<int>(page->Width() * 0.22);
    const int a = w22 + 1;
    Pane* common = createStrumBlocks(page, 126);
    keep(zv::CreateLabel(common, FlatRect(a - 64, 8, 36), "Chord Position: ", kAlignRight));
    Combo* position = keep(zv::CreateCombo(common, BoxRect(48, a - 56, 36)));
    for (const char* s : {"  I  ", " II ", " III ", " IV "})
        position->AddString(s);
    bind(new StaticComboController(49, position, 1));
    keep(zv::CreateLabel(common, FlatRect(40, 8, 70), "Frets: ", kAlignLeft));
    // The two buttons form one choice for parameter 79; their place in the array identifies them
    // to the controller.
    ToggleButton* radios[2] = {keep(zv::CreateRadioButton("position", common, BoxRect(a - 50, 50, 70))),
        keep(zv::CreateRadioButton("velocity", common, BoxRect(a - 50, 50, 93)))};
    bind(new RadioController(79, 0, radios, 2));
    createButtonsView(page, false);
}

void ZuruvoveView::createSmartStrings(Pane* page)
{
    const int Wp = page->Width();
    // The middle group takes what the side groups leave. For Wp = 799, k is 175, a 176 and g 449:
    // the groups start at 0, 175 and 623, and the last one ends exactly at 799.
    const int k = static_cast<int>(Wp * 0.22), a = k + 1, g = Wp - 2 * k;

    zv::GroupBox* chord = keep(zv::CreateGroupBox(page, Rect(0, 0, a, 126)));
    {
        // The two combos share the row: with a = 176, s is 63, so the first covers 45 to 107 and
        // the second starts at 109 with a width of 62.
        const int s = (a - 49) / 2;
        keep(zv::CreateLabel(chord, FlatRect(92, 5, 7), "Chord Position:", kAlignLeft));
        Combo* position = keep(zv::CreateCombo(chord, BoxRect(k - 101, 97, 7)));
        for (const char* p : {"  I  ", " II ", " III ", " IV "})
            position->AddString(p);
        bind(new StaticComboController(75, position, 1));
        keep(zv::CreateLabel(chord, FlatRect(40, 5, 35), "Scale:", kAlignLeft));
        Combo* key = keep(zv::CreateCombo(chord, BoxRect(s, 45, 35)));
        for (const char* n : {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"})
            key->AddString(n);
        bind(new StaticComboController(81, key, 0));
        Combo* scale = keep(zv::CreateCombo(chord, BoxRect(a - s - 51, s + 46, 35)));
        scale->AddString("major");
        scale->AddString("minor");
        bind(new StaticComboController(82, scale, 0));
        bind(new ToggleController(53, checkWithTooltip("Scrapes on kick", "Scrapes on Star Power kick", chord, FlatRect(k - 9, 5, 63))));
        bind(new ToggleController(
            83, checkWithTooltip("Change position", "Change position with Star Power stroke", chord, FlatRect(k - 9, 5, 91))));
    }
    auto* star = keep(new zv::StarPowerFxGroup);
    star->Create(page, Rect(k, 0, g, 126));
    {
        const int nStar = int_size(mStarPower.count), nHold = int_size(mStarPowerHold.count);
        keep(zv::CreateLabel(star, FlatRect(76, 4, 7), "Star Power:", kAlignRight));
        auto* fx = keep(new zv::ZuruvoveFx(mQel.get(), 31, mPars));
        // The list is set before Create, and the control puts its own pseudo entry in front of the
        // ids, so nStar counts only the real effects.
        fx->SetEffects(nStar, mStarPower.ids);
        fx->Create(star, BoxRect(g - 144, 80, 7));
        bind(new RangeController(50, fx, false));
        keep(zv::CreateLabel(star, FlatRect(60, 4, 49), "on Tilt  ", kAlignRight));
        struct Row {
            const char* side;
            int y, slot, pid;
            const char* cmp;
        };
        // Each row pairs an effect slot with its tilt threshold: slot 32 with parameter 63 for
        // above, slot 30 with parameter 62 for below. Both offer the same effects as the main
        // chooser.
        for (const Row& row : {Row {"hi ", 35, 32, 63, ">"}, Row {"lo ", 63, 30, 62, "<"}}) {
            keep(zv::CreateLabel(star, FlatRect(30, 50, row.y), row.side, kAlignRight));
            auto* sw = keep(new zv::EffectSwitch(mQel.get(), row.slot, nStar, mStarPower.ids, -1));
            sw->Create(star, BoxRect(g - 144, 80, row.y), Color());
            keep(zv::CreateLabel(star, FlatRect(15, g - 64, row.y), row.cmp, kAlignRight));
            bind(new RangeController(row.pid, keep(zv::CreateNumEditor(star, BoxRect(45, g - 49, row.y))), false));
        }
        keep(zv::CreateLabel(star, FlatRect(60, 4, 91), "on Hold ", kAlignRight));
        auto* hold = keep(new zv::EffectSwitch(mQel.get(), 29, nHold, mStarPowerHold.ids, -1));
        hold->Create(star, BoxRect(g - 144, 80, 91), Color());
    }
    zv::GroupBox* pad = keep(zv::CreateGroupBox(page, Rect(k + g - 1, 0, a, 126)));
    {
        keep(zv::CreateLabel(pad, FlatRect(68, 4, 7), "Dir. Pad: ", kAlignRight));
        // Passes 0 as the parameter limit, unlike the other switches, whose -1 sets no limit.
        auto* sw = keep(new zv::EffectSwitch(mQel.get(), 34, int_size(mDirPad.count), mDirPad.ids, 0));
        sw->Create(pad, BoxRect(a - 72, 68, 7), Color());
        keep(zv::CreateLabel(pad, FlatRect(68, 4, 35), "Whammy: ", kAlignRight));
        Combo* whammy = keep(zv::CreateCombo(pad, BoxRect(a - 72, 68, 35)));
        bind(new DynamicComboController(54, whammy));
        bind(new ComboLEDController(88, whammy));
        bind(new ToggleController(56, checkWithTooltip("Modulation on Hold", "Modulation on Tilt/Hold", pad, BoxRect(a - 8, 4, 63))));
        bind(new ToggleController(
            59, checkWithTooltip("Hammer-On on Hold", "Hammer-On on Strum Bar hold", pad, BoxRect(a - 8, 4, 91))));
    }
    createButtonsView(page, false);
}

void ZuruvoveView::OnCreateSettings(Pane* pane)
{
    pane->SetBorderColor(Color(80, 80, 80));
    pane->SetBorder(true);
    // The 31 is the sum of the margins and gaps between the three groups. For a pane 560 wide, b
    // is 232 and e is 297, so the groups start at 10, 247 and 400.
    const int Ws = pane->Width();
    const int b = 44 * (Ws - 31) / 100;
    const int e = Ws - 31 - b;

    keep(zv::CreateLabel(pane, FlatRect(72, 8, 8), "Controller: ", kAlignLeft));
    Combo* chooser = keep(zv::CreateCombo(pane, BoxRect(Ws - 210, 81, 8)));
    keep(zv::CreateLabel(pane, FlatRect(72, Ws - 129, 8), "Hand: ", kAlignRight));
    ToggleButton* hands[2] = {keep(ModePanel::CreateButton("L")), keep(ModePanel::CreateButton("R"))};
    hands[0]->Create(pane, ButtonRect(24, Ws - 56, 8));
    hands[1]->Create(pane, ButtonRect(24, Ws - 34, 8));
    bind(new RadioController(69, 0, hands, 2));

    zv::GroupBox* dynamics = keep(zv::CreateGroupBox(pane, Rect(10, 41, b, 89)));
    bind(new ToggleController(42, keep(zv::CreateCheckButton("Randomize dynamics:", dynamics, FlatRect(b - 6, 3, 2)))));
    keep(zv::CreateLabel(dynamics, FlatRect(b - 107, 3, 30), "min / max", kAlignCentre));
    keep(zv::CreateLabel(dynamics, FlatRect(b - 107, 3, 58), "strength", kAlignCentre));
    bind(new RangeController(44, keep(zv::CreateNumEditor(dynamics, BoxRect(50, b - 103, 30))), false));
    bind(new RangeController(45, keep(zv::CreateNumEditor(dynamics, BoxRect(50, b - 52, 30))), false));
    bind(new RangeController(46, keep(zv::CreateNumEditor(dynamics, BoxRect(50, ((b - 103) + (b - 52)) / 2, 58))), false));

    const int v = e / 2;
    zv::GroupBox* velocity = keep(zv::CreateGroupBox(pane, Rect(b + 15, 41, v, 89)));
    struct Row {
        const char* label;
        unsigned align;
        int y, pid;
    };
    // The first row belongs to the editor and needs Par; 43 and 78 are Joystick parameters, whose
    // plain numbers already are panel ids.
    for (const Row& row : {Row {"Velo Curve:", kAlignRight, 2, zv::Par(zv::kEditorPars, 13)}, Row {"Increase by", kAlignCentre, 30, 43},
             Row {"Accent add:", kAlignRight, 58, 78}}) {
        keep(zv::CreateLabel(velocity, FlatRect(v - 57, 3, row.y), row.label, row.align));
        bind(new RangeController(row.pid, keep(zv::CreateNumEditor(velocity, BoxRect(50, v - 53, row.y))), false));
    }

    // Takes the odd pixel that e / 2 drops: with e = 297, v is 148 and m is 149, so the last group
    // ends at 549.
    const int m = e - e / 2;
    zv::GroupBox* tiltGroup = keep(zv::CreateGroupBox(pane, Rect(b + 20 + e / 2, 41, m, 117)));
    keep(zv::CreateLabel(tiltGroup, FlatRect(m - 98, 3, 2), "TILT: ", kAlignRight));
    NumberEditor* tilt = keep(zv::CreateNumEditor(tiltGroup, BoxRect(50, m - 94, 2)));
    tilt->SetViewOnly(true);
    if (mZuruvove) {
        // The pointer is kept besides the panel's ownership because setTilt reads the tilt through
        // it. It must be set before the rows below, which ask it whether to enable their buttons.
        mDeviceBox = new ZuruvoveBoxController(mZuruvove, chooser, tilt, nullptr);
        addController(mDeviceBox, false);
    }
    using SetTilt = void (ZuruvoveView::*)(Pane*);
    struct TiltRow {
        const char* label;
        int y, pid;
        SetTilt set;
    };
    const TiltRow tiltRows[3] = {{"   Max: ", 30, 65, &ZuruvoveView::setTiltMax}, {"Middle: ", 58, 66, &ZuruvoveView::setTiltMiddle},
        {"   Min: ", 86, 67, &ZuruvoveView::setTiltMin}};
    for (int i = 0; i < 3; ++i) {
        const TiltRow& row = tiltRows[i];
        keep(zv::CreateLabel(tiltGroup, FlatRect(m - 98, 3, row.y), row.label, kAlignRight));
        bind(new RangeController(row.pid, keep(zv::CreateNumEditor(tiltGroup, BoxRect(50, m - 94, row.y))), false));
        auto* set = keep(ModePanel::CreateButton("Set"));
        set->Create(tiltGroup, ButtonRect(40, m - 43, row.y));
        set->AddCommandListener(MemberDelegate(this, row.set).get());
        // Without a device box there is no reading to store, so the button is shown but disabled.
        set->SetEnabled(mDeviceBox && mDeviceBox->HasTilt());
        mSetButtons[static_cast<size_t>(i)] = set;
    }

    bind(new ToggleController(53, keep(zv::CreateCheckButton("Scrapes on Star Power Kick", pane, FlatRect(b, 8, 135)))));
    bind(new ToggleController(57, keep(zv::CreateCheckButton("Use Slider Bar", pane, FlatRect(120, b + 8, 135)))));
    mLearn = keep(ModePanel::CreateButton("LEARN"));
    mLearn->Create(pane, ButtonRect(120, b + 8, 162));
    mLearn->AddCommandListener(MemberDelegate(this, &ZuruvoveView::onLearn).get());

    // Decided once, when the settings are built: the button is not added or removed if the port
    // changes later, which is why OnTarnelButton probes again.
    if (mZuruvove && mZuruvove->IsTarnelAbsent() && mProbe->Probe() != platform::MidiPortState::PortPresent) {
        mPortHelp = keep(ModePanel::CreateButton("MIDI PORT HELP"));
        mPortHelp->Create(pane, ButtonRect(e - e / 2, b + 20 + e / 2, 162));
        mPortHelp->AddCommandListener(MemberDelegate(this, &ZuruvoveView::OnTarnelButton).get());
    }

    // Parameter 52 gets one of two faces: a choice of three effects for an electric guitar, a
    // plain check box otherwise. Only one controller is bound to it here.
    if (mQel->IsElectric()) {
        keep(zv::CreateLabel(pane, FlatRect(100, 8, 162), "Strumbar Hold: ", kAlignRight));
        Combo* hold = keep(zv::CreateCombo(pane, BoxRect(120, 108, 162)));
        for (const char* s : {"No Effect", "Harmonics", "Pinch Harm."})
            hold->AddString(s);
        bind(new StaticComboController(52, hold, 0));
    } else {
        bind(new ToggleController(52, keep(zv::CreateCheckButton("Harmonics on Strumbar Hold", pane, FlatRect(b, 8, 158)))));
    }
}

// --- Drawing ----------------------------------------------------------------------------

void ZuruvoveView::DrawSelf(GraphicsContext& gc) { gc.FillRect(Rect(0, 0, Width(), 194), Color(52, 52, 52)); }

bool ZuruvoveView::Contains(Point p) const
{
    if (!Pane::Contains(p) || !mSubpanes)
        return false;
    // A point belongs to the panel only where a visible child covers it, so the bare areas, such
    // as those left by hidden pages, do not count as part of it.
    for (int i = 0; i < mSubpanes->size(); ++i) {
        Pane* sub = (*mSubpanes)[i];
        if (sub->IsVisible() && sub->Frame().Contains(p))
            return true;
    }
    return false;
}

// --- Devices ----------------------------------------------------------------------------

void ZuruvoveView::DeviceHook::operator()(Ref<::Zuruvove::Controller> c)
{
    // An arrival only causes a deferred look at the current controller. A removal passes the
    // device along, because the panel must let go of that very one.
    if (added)
        view->DeferTask(view, &ZuruvoveView::updateCurrentDevice);
    else
        view->InvokeTask(view, &ZuruvoveView::onDeviceRemoved, c);
}

void ZuruvoveView::onDeviceRemoved(Ref<::Zuruvove::Controller> c)
{
    // Lets go at once if it is the followed device; the replacement is looked up in a deferred
    // task, after the current notification.
    if (c.get() == mDevice.get())
        follow(nullptr);
    DeferTask(this, &ZuruvoveView::updateCurrentDevice);
}

// Asks the mode each time instead of trusting the device reported, as the device that arrived need
// not be the one in use.
void ZuruvoveView::updateCurrentDevice() { follow(mZuruvove ? mZuruvove->GetController() : Ref<::Zuruvove::Controller>()); }

void ZuruvoveView::follow(Ref<::Zuruvove::Controller> c)
{
    // Same rule as in the box controller: a repeated device is ignored, so the hook is never added
    // twice, and the old device is left before its reference is given up.
    if (c.get() == mDevice.get())
        return;
    if (mDevice)
        mDevice->RemoveListener(&mEventHook);
    mDevice = c;
    if (mDevice)
        mDevice->AddListener(&mEventHook);
}

void ZuruvoveView::onControllerEvent(::Zuruvove::Event e)
{
    if (e.kind() != ::Zuruvove::Event::kButton)
        return;
    // The strips of hidden pages are set as well, so a page opened while a button is held shows it
    // lit.
    for (ButtonsView* strip : mStrips)
        strip->SetButton(e.buttonIndex(), e.pressed());
}

void ZuruvoveView::onLearn(Pane*)
{
    if (mDevice)
        mDevice->Learn();
}

// --- Lifecycle --------------------------------------------------------------------------

void ZuruvoveView::SetVisible(bool visible)
{
    // Comes first because the updates below test IsVisible: on a hide the reports caused by the
    // unbinding are ignored, and on a show ModeController picks a real page.
    Pane::SetVisible(visible);
    if (!visible) {
        mHideEvent();
        selectPage(-1);
        mQel->Init(nullptr);
        return;
    }
    // Bound before UpdateAll, so that the controllers read the engine's values and not those of an
    // unbound proxy.
    mQel->Init(mEngine);
    UpdateAll();
    checkTarnelAvailable();
}

void ZuruvoveView::Destroy()
{
    mHideEvent();
    // A hidden panel has unbound the proxy already, so there may be nothing to do.
    if (mQel->Engine())
        mQel->Init(nullptr);
    follow(nullptr);
    if (mDevicesSubscribed && mManager) {
        mManager->RemoveControllerAddedListener(&mAddedHook);
        mManager->RemoveControllerRemovedListener(&mRemovedHook);
    }
    mDevicesSubscribed = false;
    // The sources of posts are cut off before the hand-off stops, and the hand-off stops before
    // the controllers it would update are deleted.
    if (mParsSubscribed)
        mPars->RemoveParsListener(&mParsHook);
    mParsSubscribed = false;
    if (mTooltips)
        mTooltips->RemoveAllTooltipNotifiers();
    mHandOff.Stop();
    Pane::Destroy();
    // The controllers hold raw pointers to widgets and take their delegates off them in DeInit, so
    // they must go while mControls is still full.
    removeAllControllers();
    // The sliders were created on the action blocks and are released while those still exist.
    mSliderKeeper.reset();
    mStrips.clear();
    // Backwards, so that a label or combo goes before the group box it was created on, which was
    // added earlier.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        (*it)->Destroy();
    mControls.clear();
    if (mChordTabView) {
        mChordTabView->Destroy();
        delete mChordTabView;
        mChordTabView = nullptr;
    }
    if (mSettingsContent) {
        mSettingsContent->Destroy();
        delete mSettingsContent;
        mSettingsContent = nullptr;
    }
    // Last, because the controls, the grid and the settings content were created on these pages.
    for (size_t i = 0; i < kPages; ++i) {
        for (Pane** p : {reinterpret_cast<Pane**>(&mButtons[i]), &mPages[i]}) {
            if (*p) {
                (*p)->Destroy();
                delete *p;
                *p = nullptr;
            }
        }
    }
}

// --- The port check ---------------------------------------------------------------------

void ZuruvoveView::ResetPortOffer() { gPortOffer.store(true); }
// Only reads the offer; checkTarnelAvailable is what uses it up.
bool ZuruvoveView::PortOfferPending() { return gPortOffer.load(); }

String ZuruvoveView::PortMessage(platform::MidiPortState state)
{
    // Every state either sets rest or returns, so the string built from it below is never made
    // from a null pointer.
    const char* rest = nullptr;
    switch (state) {
    case platform::MidiPortState::SequencerMissing:
        rest = "The ALSA sequencer is not loaded: run \"sudo modprobe snd-seq\" (add snd-seq to /etc/modules to keep it), then restart %s.";
        break;
    case platform::MidiPortState::SequencerDenied:
        rest = "/dev/snd/seq cannot be opened: add your user to the \"audio\" group and log in again.";
        break;
    case platform::MidiPortState::PortMissing:
        rest = "The port could not be created. Refer to %s User Manual, Joystick section for details.";
        break;
    case platform::MidiPortState::PortPresent:
        // Nothing to advise: the result is empty, and callers test for this state before they show
        // an alert.
        return String();
    }
    String text("Guitar Controller events are recorded onto a DAW's MIDI track through the ALSA sequencer port \"Kavelin Joystick\".\n");
    // The module name is inserted as text, never read as a format.
    const std::string tail(rest);
    const size_t at = tail.find("%s");
    // The advice for a denied sequencer names no module and ends here.
    if (at == std::string::npos)
        return text + String(tail.c_str());
    String name = Module::GetName();
    if (name.IsEmpty())
        name = "Kavelin"; // a program that never named its module
    // Joins the text before the marker, the name and the text after it; the + 2 skips the two
    // characters of the marker.
    return text + String(tail.substr(0, at).c_str()) + name + String(tail.substr(at + 2).c_str());
}

void ZuruvoveView::checkTarnelAvailable()
{
    if (!mZuruvove || !mZuruvove->IsTarnelAbsent())
        return;
    std::fputs("WARNING: Kavelin Joystick MIDI port is not open!\n", stderr);
    // The warning above is printed on each show, but the alert is offered once per process,
    // whichever panel asks first.
    if (!gPortOffer.load())
        return;
    // Holds the answer "Don't ask again", written by OnTarnelAlert. Neither this return nor the
    // one for a port that was found uses up the offer, so a later show can still make it.
    if (Module::GetProfileInt("", kPortPreference, 0) != 0) {
        std::fputs("WARNING: Kavelin Joystick MIDI port warning disabled.\n", stderr);
        return;
    }
    const platform::MidiPortState state = mProbe->Probe();
    if (state == platform::MidiPortState::PortPresent) {
        std::fputs("WARNING: Kavelin Joystick MIDI port found; nothing to advise.\n", stderr);
        return;
    }
    // Used up even if no alert can be shown, because there is no root or one is open already.
    gPortOffer.store(false);
    if (mRoot && !mAlertOpen)
        showPortAlert(state);
}

namespace {

// The alert breaks lines only at newlines: longer lines are broken at the last blank
// within limit characters, so that the 600-pixel alert shows all of them.
std::string WrapLines(const std::string& text, size_t limit)
{
    std::string out;
    size_t start = 0;
    // The <= lets a text that ends in a newline run once more with an empty line; start then
    // becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (line.size() > limit) {
            // The search includes index limit, so a word ending exactly at the limit still fits:
            // with 96, a blank at index 96 leaves a full line of 96 characters.
            size_t cut = line.rfind(' ', limit);
            // Without a blank, or with one only at the start, the line is cut hard at the limit.
            // This keeps the loop moving: 200 characters without a blank become 96, 96 and 8.
            if (cut == std::string::npos || cut == 0)
                cut = limit;
            out += line.substr(0, cut) + '\n';
            // The blank at the break is replaced by the newline; after a hard cut no character is
            // dropped.
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        out += line;
        if (end < text.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

} // namespace

void ZuruvoveView::showPortAlert(platform::MidiPortState state)
{
    // Set before the alert is built and cleared by its answer, so that the show check and the help
    // button cannot open a second one over it.
    mAlertOpen = true;
    constexpr size_t kAlertLineChars = 96;
    const std::string message = WrapLines(PortMessage(state).c_str(), kAlertLineChars);
    auto* alert = new AlertPopupPane("Joystick MIDI port not available", message.c_str(), 0);
    // The alert deletes itself when it is destroyed, so the panel keeps no pointer to it.
    alert->SetWillBeDeletedOnDestroy(true);
    // The alert may outlive the panel (it sits over the editor root): its answer is
    // dropped once the panel is gone.
    alert->SetButtons(MakeLiveCall(this, &ZuruvoveView::OnTarnelAlert).get(), {String("OK"), String("Don't ask again")});
    alert->ShowAlert(mRoot, 600, 120);
}

void ZuruvoveView::OnTarnelAlert(int button)
{
    mAlertOpen = false;
    // Buttons count from 1 in the order of the list given to SetButtons, so 2 is "Don't ask
    // again". It silences the offer at later shows, not the help button.
    if (button == 2)
        Module::WriteProfileInt("", kPortPreference, 1);
}

void ZuruvoveView::OnTarnelButton(Pane*)
{
    if (mAlertOpen || !mRoot)
        return;
    // The user asked, so neither the offer nor the stored preference is consulted. The fresh probe
    // decides, and if the port has appeared meanwhile nothing is shown.
    const platform::MidiPortState state = mProbe->Probe();
    if (state != platform::MidiPortState::PortPresent)
        showPortAlert(state);
}

} // namespace Zorvanta
