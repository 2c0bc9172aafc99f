#pragma once
// The Joystick mode's editor page: three tab pages ("Color Tabs", "Smart Strums", "Smart
// Strings") and a settings pane, bound through the Joystick controllers it masters to the
// mode's parameters and to three engine editor parameters through a proxy of its own.
// Joystick parameter 1 chooses the page (1, 2, 5 show pages 1, 0, 2; other values none).
// It follows the game controller the mode uses (lighting the strips), lets the user
// choose that controller, calibrate its tilt and start its learn mode, and on every show
// checks the mode's virtual MIDI port.
//
// Threads. Engine notices come on the thread of the change, the audio thread included;
// Joystick-parameter notices on the thread that changed the parameter. On the UI thread
// they reach the controllers at once. Anywhere else the panel only sets a bit in a fixed
// set of atomics and posts one bit to its UiHandOff (no allocation, no lock); the handler
// takes the set on the UI thread and updates the marked ids ascending with the values read
// there. Device arrivals, departures and controller events come on the controller-input
// thread and go through Pane::InvokeTask with a copy; the box controllers are LifeTracked
// so that calls queued before their end are dropped.
//
// The port check: every show with the port reported absent prints a warning; once per
// process (unless the preference "DoNotWarnAboutTarnel" is set) it shows an alert whose
// message follows the sequencer probe's diagnosis. It installs and launches nothing.
//
// Thread roles: [ui] except the site operations and the parameter listener, [any].
#include "base/Delegate.h"
#include "base/SoftSynth.h"
#include "editor/ChordCells.h"
#include "editor/ChordMapController.h"
#include "editor/UiHandOff.h"
#include "editor/ZVProxySite.h"
#include "editor/ZVQel.h"
#include "editor/ZuruvoveFx.h"
#include "editor/ZuruvoveViewControllers.h"
#include "editor/ZuruvoveWidgets.h"
#include "joystick/IZuruvove.h"
#include "platform/sequencer/MidiPortProbe.h"
#include "ui/LifeTracked.h"
#include "ui/ViewDelegates.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class IGuitarSynth;
namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

class TooltipHandler;
class TooltipNotifier;
class ZuruvoveView;

// Shows the page of the play mode (Joystick parameter 1).
class ModeController : public SingleParController {
public:
    explicit ModeController(ZuruvoveView* view);
    void Update(int pid, long value) override;
    using Controller::Update;
    // The page of a play mode: 1 -> 1, 2 -> 0, 5 -> 2, others -1.
    static int PageOf(long playMode);

private:
    ZuruvoveView* mView;
};

// The controller chooser: lists the attached game controllers in combo order, selects
// the one the mode uses, and shows its tilt and held buttons.
class ZuruvoveBoxController : public Zuruvove::Controller, public LifeTracked {
public:
    static constexpr int kTiltMin = -62;
    static constexpr int kTiltMax = 190;
    static constexpr int kTiltRest = 64;

    ZuruvoveBoxController(::Zuruvove::IZuruvove* zuruvove, Combo* combo, NumEditor* tilt, ButtonsView* strip);
    ~ZuruvoveBoxController() override;
    void Init(Zuruvove::MasterController* aMaster) override;
    void Update(int, long) override {}
    using Controller::Update;
    void DeInit() override;

    void update_selection();
    bool HasTilt() const { return mTilt != nullptr; }
    int TiltValue() const;
    int Count() const { return static_cast<int>(mDevices.size()); }
    ::Zuruvove::Controller* Followed() const { return mFollowed.get(); }

private:
    struct Hook : Inner_delegate<::Zuruvove::IControllerManager::Listener> {
        ZuruvoveBoxController* box;
        bool added;
        void operator()(Ref<::Zuruvove::Controller> c) override;
    };
    struct EventHook : Inner_delegate<::Zuruvove::Controller::Listener> {
        ZuruvoveBoxController* box;
        void operator()(const ::Zuruvove::Event& e) override;
    };
    void onAdded(Ref<::Zuruvove::Controller> c);
    void onRemoved(Ref<::Zuruvove::Controller> c);
    void onEvent(::Zuruvove::Event e);
    void onCombo(Combo* combo);
    void follow(Ref<::Zuruvove::Controller> c);
    void refill();
    void deferUpdate() { mCombo->DeferTask(this, &ZuruvoveBoxController::update_selection); }

    ::Zuruvove::IZuruvove* mZuruvove;
    ::Zuruvove::IControllerManager* mManager = nullptr;
    Combo* mCombo;
    NumEditor* mTilt;
    ButtonsView* mStrip;
    std::vector<Ref<::Zuruvove::Controller>> mDevices;
    Ref<::Zuruvove::Controller> mFollowed;
    Hook mAddedHook, mRemovedHook;
    EventHook mEventHook;
    bool mSubscribed = false;
};

class ZuruvoveView : public Pane, public Zuruvove::MasterController, public ChordTabPanel, private ZVProxySite {
public:
    static constexpr int kPages = 4; // three tabs and the settings
    static constexpr int kSettings = 3;
    static constexpr int kEditorParCount = 122;
    static constexpr int kJoystickParCount = 202;
    static constexpr const char* kPortPreference = "DoNotWarnAboutTarnel";

    // [ui] root is the editor root the port alert opens over (may be null).
    ZuruvoveView(::Zuruvove::IZuruvovePars* pars, IZorvantaHost* host, IQel* engine, Pane* root);
    ~ZuruvoveView() override;
    using Pane::DeferTask;

    // The effect ids the effect controls offer; the arrays must outlive the panel.
    void SetupFxStarPower(const int* ids, size_t n);
    void SetupFxStarPowerHold(const int* ids, size_t n);
    void SetupFxDirPad(const int* ids, size_t n);
    void SetTooltipHandler(TooltipHandler* handler) { mTooltips = handler; }
    // The maker of the chord-tab editor that "EDIT..." opens; not owned, before Create.
    void SetChordTabEditorFactory(ChordMapEditFactory* factory) { mEditorFactory = factory; }
    // Not owned; null returns to the ALSA sequencer's own probe.
    void SetPortProbe(platform::MidiPortProbe* probe) { mProbe = probe ? probe : &mOwnProbe; }

    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;
    bool Contains(Point p) const override;
    void SetVisible(bool visible) override;
    void DrawSelf(GraphicsContext& gc) override;

    // --- MasterController -----------------------------------------------------------
    void SetPar(int pid, long value) override;
    long GetPar(int pid) override;
    Ref<::Zuruvove::IZuruvoveParInfo> CopyParameterInfo(int pid) const override;

    // --- ChordTabPanel ----------------------------------------------------------------
    void addController(Zuruvove::Controller* c, bool updateNow) override;
    void removeController(Zuruvove::Controller* c) override;
    Event& HideEvent() override { return mHideEvent; }
    Zuruvove::MasterController* Master() override { return this; }

    void removeAllControllers();
    // Owned from now on; destroyed after the controllers.
    void addControl(Pane* p);
    void addTooltip(TooltipNotifier* t);
    void selectPage(int page);
    void showSettings(bool show);
    void setTiltMax(Pane*) { setTilt(65); }
    void setTiltMiddle(Pane*) { setTilt(66); }
    void setTiltMin(Pane*) { setTilt(67); }
    void onSaveDefaults(Pane*);
    // A strip with its labels, tilt display and chooser on parent; answers the strip.
    ButtonsView* createButtonsView(Pane* parent, bool top);

    // The port check of every show, the alert's answer and the help button.
    void checkTarnelAvailable();
    void OnTarnelAlert(int button);
    void OnTarnelButton(Pane*);
    // Sets the once-per-process flag again (tests, a new editor session).
    static void ResetPortOffer();
    static bool PortOfferPending();
    // The alert's message for a cause (PortPresent: empty).
    static String PortMessage(platform::MidiPortState state);

    // --- for tests and the gallery ----------------------------------------------------
    Pane* Page(int i) const { return mPages[static_cast<size_t>(i)]; }
    SelectableButton* PageButton(int i) const { return mButtons[static_cast<size_t>(i)]; }
    ChordMapView* ChordTabView() const { return mChordTabView; }
    ChordMapViewController* ChordTabController() const { return mChordTabController; }
    Pane* SettingsContent() const { return mSettingsContent; }
    ZuruvoveBoxController* DeviceBox() const { return mDeviceBox; }
    const std::vector<ButtonsView*>& Strips() const { return mStrips; }
    ::Zuruvove::Controller* CurrentDevice() const { return mDevice.get(); }
    Button* PortHelpButton() const { return mPortHelp; }
    Button* LearnButton() const { return mLearn; }
    const std::array<Button*, 3>& SetButtons() const { return mSetButtons; }
    bool AlertOpen() const { return mAlertOpen; }
    ZVQel& Proxy() { return *mQel; }
    UiHandOff& HandOff() { return mHandOff; }

private:
    struct ParsHook : Inner_delegate<::Zuruvove::ParListener> {
        ZuruvoveView* view;
        void operator()(::Zuruvove::ParId id, int value) override { view->onZuruvovePars(id, value); }
    };
    struct QelParHook : Inner_delegate<Delegate1<EQelPars>> {
        ZuruvoveView* view;
        void operator()(EQelPars p) override { view->onQelParChanged(p); }
    };
    struct QelAllHook : Inner_delegate<Delegate> {
        ZuruvoveView* view;
        void operator()() override { view->onQelAllParChanged(); }
    };
    struct DeviceHook : Inner_delegate<::Zuruvove::IControllerManager::Listener> {
        ZuruvoveView* view;
        bool added;
        void operator()(Ref<::Zuruvove::Controller> c) override;
    };
    struct EventHook : Inner_delegate<::Zuruvove::Controller::Listener> {
        ZuruvoveView* view;
        void operator()(const ::Zuruvove::Event& e) override { view->InvokeTask(view, &ZuruvoveView::onControllerEvent, e); }
    };

    // ZVProxySite, any thread.
    void OnQelParameterChanged(EQelPars p) override;
    void OnQelAllParametersChanged() override;

    void onQelParChanged(EQelPars p);
    void onQelAllParChanged();
    void onZuruvovePars(int pid, int value);
    void handleQelParChanged(EQelPars p);
    void handleQelAllParChanged();
    void handleZuruvovePars(int pid, int value) { UpdatePar(pid, value); }
    // Marks the id dirty and posts to the hand-off: no allocation, no lock.
    void markDirty(std::atomic<uint64_t>* words, int id, int count);
    void onHandOff(uint64_t bits);

    void onPage(Pane* button);
    void onLearn(Pane*);
    void onDeviceRemoved(Ref<::Zuruvove::Controller> c);
    void updateCurrentDevice();
    void follow(Ref<::Zuruvove::Controller> c);
    void onControllerEvent(::Zuruvove::Event e);
    void setTilt(int pid);
    void showPortAlert(platform::MidiPortState state);

    template <class P>
    P* keep(P* pane)
    {
        addControl(pane);
        return pane;
    }
    template <class C>
    C* bind(C* controller)
    {
        addController(controller, false);
        return controller;
    }
    // The three blocks of pages 0 and 1 (main and common at height hm); answers the
    // common block.
    Pane* createStrumBlocks(Pane* page, int hm);
    void createColorTabs(Pane* page);
    void createSmartStrums(Pane* page);
    void createSmartStrings(Pane* page);
    void OnCreateSettings(Pane* pane);
    Zuruvove::CheckRadioButton* checkWithTooltip(const char* text, const char* tip, Pane* parent, const Rect& r);

    Event mHideEvent;
    std::vector<std::unique_ptr<Zuruvove::Controller>> mControllers;
    std::vector<std::unique_ptr<Pane>> mControls;
    std::unique_ptr<Zuruvove::WidgetKeeper> mSliderKeeper;
    std::vector<ButtonsView*> mStrips;
    std::array<SelectableButton*, kPages> mButtons {};
    std::array<Pane*, kPages> mPages {};
    Pane* mSettingsContent = nullptr;
    ChordMapView* mChordTabView = nullptr;
    ChordMapViewController* mChordTabController = nullptr;
    ZuruvoveBoxController* mDeviceBox = nullptr;
    Button* mLearn = nullptr;
    Button* mPortHelp = nullptr;
    std::array<Button*, 3> mSetButtons {};

    ::Zuruvove::IZuruvovePars* mPars;
    ::Zuruvove::IZuruvove* mZuruvove = nullptr;
    ::Zuruvove::IControllerManager* mManager = nullptr;
    IGuitarSynth* mSynth = nullptr;
    GuitarUI::Knobs* mKnobs = nullptr;
    IZorvantaHost* mHost;
    IQel* mEngine;
    std::unique_ptr<ZVQel> mQel;
    ChordMapEditFactory* mEditorFactory = nullptr;

    struct FxList {
        const int* ids = nullptr;
        size_t count = 0;
    };
    FxList mStarPower, mStarPowerHold, mDirPad;

    Ref<::Zuruvove::Controller> mDevice;
    TooltipHandler* mTooltips = nullptr;
    bool mAlertOpen = false;
    Pane* mRoot;
    platform::SequencerPortProbe mOwnProbe;
    platform::MidiPortProbe* mProbe = &mOwnProbe;

    ParsHook mParsHook;
    QelParHook mQelParHook;
    QelAllHook mQelAllHook;
    DeviceHook mAddedHook, mRemovedHook;
    EventHook mEventHook;
    bool mParsSubscribed = false;
    bool mDevicesSubscribed = false;
    std::atomic<bool> mDying {false};

    // The dirty set of the hand-off: editor ids, Joystick ids, and "everything".
    std::array<std::atomic<uint64_t>, 2> mDirtyEditor {};
    std::array<std::atomic<uint64_t>, 4> mDirtyJoystick {};
    std::atomic<bool> mDirtyAll {false};
    BaseMemberDelegate1<ZuruvoveView, uint64_t> mHandOffHandler;
    UiHandOff mHandOff {&mHandOffHandler};
};

} // namespace Zorvanta
