#pragma once
// BaseGuitarView: the editor's root pane below its concrete layout. It binds the engine
// through the host's interfaces by name, owns the three engine proxies and is their site,
// brings every engine notice to the UI thread, and holds what does not depend on the
// layout: the instrument combo, the load, memory and voices readouts, the embedded
// keyboard, fretboard, chord name and status line, the play-mode pages, the Joystick
// switch, the chord-map pop-up and the setup panel's binding.
//
// Engine threads and the UI thread
// --------------------------------
// The site operations, the playback events and the Joystick listener may arrive on any
// engine thread, the audio thread included. Off the UI thread they allocate nothing, take
// no lock and touch no pane:
//   * playback events go into a fixed lock-free ring (kPlaybackSlots; a full ring drops
//     and counts), drained in arrival order by the root's 10 ms task;
//   * parameter, sampler-parameter, all-parameters, instrument and Joystick notices set
//     atomic marks (a bit per id), which the same task turns into the UI-thread reactions
//     in ascending id order; the reactions read current values, so repeats coalesce;
//   * stroke names are copied into a StrokeNameRing.
// On the UI thread each operation runs at once. The drain starts in Create and stops in
// OnDestroy, which also empties the ring and the marks; disconnectFromPlugin clears the
// connected flag first, so a late engine call does nothing at all. Deferred calls of the
// UI thread are dropped for a root that is gone (the pane is LifeTracked).
//
// Thread roles: the ZVProxySite operations, OnPlaybackEvent and onZuruvovePars [any];
// everything else [ui].
#include "base/Ptr.h"
#include "base/SoftSynth.h"
#include "base/String.h"
#include "chords/Kord.h"
#include "editor/GuitarNeck.h"
#include "editor/Keyboard.h"
#include "editor/NoticeRing.h"
#include "editor/SamplerController.h"
#include "editor/SequencerPage.h"
#include "editor/ShellWidgets.h"
#include "editor/ZVGuitar.h"
#include "editor/ZVProxySite.h"
#include "editor/ZVQel.h"
#include "editor/ZVSampler.h"
#include "joystick/Parameters.h"
#include "sampler/IGuitar.h"
#include "ui/Button.h"
#include "ui/ChordView.h"
#include "ui/Combo.h"
#include "ui/ControlAdapters.h"
#include "ui/Label.h"
#include "ui/Popup.h"
#include "ui/TooltipViewer.h"
#include "ui/WidgetDelegates.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class IUserChordMapsMan;

namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

class MidiEffect;

// The platform-facing base of the editor's root.
class PluginView : public Pane {
public:
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // False, and nothing changed, for a null host.
    virtual bool connectToPlugin(IZorvantaHost* host) = 0;
    virtual void disconnectFromPlugin() = 0;

    // The concrete editor root; defined with it.
    static PluginView* NewInstance();
};

// The pattern pages' access to the engine parameters.
class SequencerProxy {
public:
    virtual int SeqPar(EQelPars p) = 0;
    virtual void SetSeqPar(EQelPars p, int value) = 0;

protected:
    ~SequencerProxy() = default;
};

// The setup panel as the root binds it.
class BaseSetupPanel : public Pane {
public:
    virtual void SetResetHandler(Delegate* handler);
    virtual void SetQel_Sampler(IQel* engine, ISampler* sampler);
    virtual void SetDisplayMode(bool sharps);
    // The background image at the origin when there is one, then the plain pane.
    void DrawSelf(GraphicsContext& gc) override;

    // The user picked sharps (true) or flats.
    Event1<bool> mSharpsChosen;
    Ref<Bitmap> mBackground;

protected:
    Ref<Delegate> mResetHandler;
    Ref<Object> mHeld;
};

// The chord-map editor as the root's pop-up shows it; the user chord bank editor
// implements it.
class UcmEditorView : public Pane {
public:
    // False when it cannot reach the engine's chord maps.
    virtual bool Connect(IZorvantaHost* host) = 0;
    virtual Size PreferredSize() const = 0;
    // Follows the playback events while the pop-up is open.
    virtual Delegate1<SPlaybackEvent>* NeckPlaybackListener() = 0;
    // Raised by its close button.
    Event mCloseClicked;
};

class BaseGuitarView;

// The dialogs the sampler asks for, shown by the root; one at a time.
class IGuitarDelegate : public IGuitar::UIDelegate, private Inner_delegate<Delegate1<int>> {
public:
    explicit IGuitarDelegate(BaseGuitarView* root) : mRoot(root) {}
    virtual ~IGuitarDelegate() = default;

    bool GetFile(const char* title, const char* typeName, const char* extension, String& path) override;
    bool ShowYesNo(const char* message, const char* caption) override;
    void ShowOk(const char* message, const char* caption) override;
    // The buttons up to the first null or empty text.
    bool ShowWithButtons(
        const char* message, const char* caption, Delegate1<int>* result, const char* button, ...) override;
    bool Busy() const { return mBusy; }

private:
    // The alert's answer.
    void operator()(int index) override;

    BaseGuitarView* mRoot;
    bool mBusy = false;
    Ref<Delegate1<int>> mResult;
};

// True for the play modes that have a fret position: Solo, Harmony, MIDI guitar.
bool mode_has_FretPosition(int mode);

class BaseGuitarView : public PluginView, public SequencerProxy, public ZVProxySite {
public:
    static constexpr int kQelPars = 122;
    static constexpr int kSamplerPars = 74;
    static constexpr int kMarkedSamplerIds = 320; // the readouts' parameters 256..259 included
    static constexpr int kLoadProgress = 256;
    static constexpr int kVoicesInUse = 257;
    static constexpr int kMemoryInUse = 259;
    static constexpr std::size_t kPlaybackSlots = 4096;
    static constexpr unsigned kDrainMs = 10;
    static constexpr unsigned kVoicesPollMs = 100;
    static constexpr unsigned kPeakHoldMs = 1000;
    static constexpr long kLoadedShownMs = 3000;
    static constexpr unsigned kFirstRefreshMs = 500;
    static constexpr const char* kLocateBankText = "-- Click here to locate sound bank! --";
    static constexpr const char* kNoBankText = "-- No sound bank! --";
    static constexpr const char* kSelectGuitarText = "-- select guitar --";

    BaseGuitarView();
    ~BaseGuitarView() override;

    // --- PluginView ---------------------------------------------------------------------
    bool connectToPlugin(IZorvantaHost* host) override;
    void disconnectFromPlugin() override;
    // --- SequencerProxy ----------------------------------------------------------------
    int SeqPar(EQelPars p) override { return mQel.GetPar(p); }
    void SetSeqPar(EQelPars p, int value) override { mQel.SetPar(p, value); }

    virtual String getMyName() { return "GuitarView"; }
    virtual void ShowAbout() {}
    virtual void AsyncAlert(const char*, const char*, long) {}
    virtual void AsyncAlert(const char*, const char*, long, Delegate1<int>*, const std::vector<String>&) {}

    // --- ZVProxySite [any] ----------------------------------------------------------------
    void OnInstrumentChanged() override;
    void OnSamplerParameterChanged(int id) override;
    void OnSamplerAllParametersChanged() override;
    void OnQelParameterChanged(EQelPars id) override;
    void OnQelAllParametersChanged() override;
    void OnAudition(const SPlaybackEvent&) override {}
    void OnStroke(const char* name) override;

    // --- The UI-thread reactions --------------------------------------------------------
    virtual void onInstrumentChanged() { mGuitar.FireInstrumentChanged(); }
    virtual void onSamplerParameterChanged(int id) { mSampler.FireParameterChanged(id); }
    virtual void onSamplerAllParametersChanged() { mSampler.FireAllParametersChanged(); }
    virtual void onStrokeName(String name) { mQel.onStrokeName(name.c_str()); }
    virtual void onUpdateInstrument() {}
    virtual void sequencerParameterChanged(EQelPars id);
    virtual void SetDisplayChordWithDieses(bool sharps);
    virtual void OnGuitarKnobChanged(int id);
    virtual void init_all() {}
    virtual void updateMode();
    virtual void updateAllButMode();
    virtual void OnCreate() {}
    virtual void OnDestroy();
    virtual void connectViewer();
    virtual void HandleQelMode(int mode);
    virtual void HandleZuruvoveOn(bool on);
    virtual Pane* CreateZuruvoveView() = 0;
    virtual UcmEditorView* CreateUcmView() { return nullptr; }
    // The platform's open-file dialog; none in the base.
    virtual bool chooseFile(const char* title, const char* extension, String& path);

    // --- Pane ---------------------------------------------------------------------------
    void Create(Pane* parent, const Rect& bounds) override;
    void BeforeDestroy() override;
    void Draw(GraphicsContext& gc) override;

    // --- For the platform layer and the concrete root ------------------------------------
    void createLoadAmount(Pane* parent, const Rect& r);
    void createOscillatorsInUse(Pane* parent, const Rect& r);
    void SetSetupPanel(BaseSetupPanel* panel);
    void SetGModeButton(SelectableButton* button);
    void SetUcmButton(SelectableButton* button);
    void SetMidiGuitarButton(SelectableButton* button);
    void SetHoldButton(ToggleButton* button) { mHoldButton = button; }
    void SetAutoFretButton(ToggleButton* button) { mAutoButton = button; }
    void reset();
    // Fires the playback event at once on the calling thread.
    void NotifyOnPlaybackEvent(SPlaybackEvent e) { mPlaybackEvent(e); }
    void disconnectViewer() { mViewer.RemoveAllTooltipNotifiers(); }

    // [any] The engine proxy's playback listener.
    void OnPlaybackEvent(SPlaybackEvent e);
    // [any] The Joystick parameters' listener.
    void onZuruvovePars(::Zuruvove::ParId id, int value);
    // The drain of the engine notices; the 10 ms task runs it.
    void ProcessPlaybackEvents();

    void updateInstrument();
    void changeInstrument(int index);
    void onInstrumentList(Combo* combo);
    void updateLoadProgress();
    void updateLoadAmount();
    void updateOscillatorsInUse();
    void dropOscillatorsInUsePeak();
    void UpdateDisplayChordWithDieses();
    void OnDisplayChordWithDieses(bool sharps);
    void ucmButtonCommand(Pane* source);
    void onUcmClose();
    void onUcmDestroy(Pane* popup);
    void onUcmDestroyed();
    virtual void onMidiGuitarCommand(Pane*) {}

    // --- What the concrete root and the tests see -------------------------------------
    IZorvantaHost* Host() const { return mHost; }
    ZVQel& QelProxy() { return mQel; }
    ZVGuitar& GuitarProxy() { return mGuitar; }
    ZVSampler& SamplerProxy() { return mSampler; }
    MidiEffect* GetMidiEffect() const { return mMidiEffect; }
    ::Zuruvove::IZuruvovePars* ZuruvovePars() const { return mZuruvovePars; }
    IUserChordMapsMan* ChordMapsMan() const { return mChordMaps; }
    GuitarUI::Knobs* EditorKnobs() const { return mKnobs; }
    IGuitarDelegate& DialogService() { return *mDialogs; }
    bool Connected() const { return mConnected.load(std::memory_order_acquire); }
    Keyboard& GetKeyboard() { return mKeyboard; }
    GuitarNeck& Neck() { return mNeck; }
    ChordView& ChordName() { return mChordView; }
    TooltipViewer& Viewer() { return mViewer; }
    Combo* InstrumentCombo() const { return mCombo.get(); }
    ALabel* MemoryLabel() const { return mMemoryLabel.get(); }
    ALabel* VoicesLabel() const { return mVoicesLabel.get(); }
    Pane* ModeContainer() const { return mModeContainer.get(); }
    Pane* ZuruvoveView() const { return mZuruvoveView.get(); }
    SelectableButton* GModeButton() const { return mGModeButton.get(); }
    SelectableButton* UcmButton() const { return mUcmButton.get(); }
    UcmEditorView* UcmView() const { return mUcmView; }
    ModalPopupPane* UcmPopup() const { return mUcmPopup; }
    BaseSetupPanel* SetupPanel() const { return mSetupPanel.get(); }
    int PageCount() const { return static_cast<int>(mModePages.size()); }
    SequencerPage* Page(int i) const { return mModePages[static_cast<std::size_t>(i)].get(); }
    SelectableButton* ModeButton(int i) const { return mModeButtons[static_cast<std::size_t>(i)].get(); }
    int CurrentPage() const { return mCurrentPage; }
    Event1<SPlaybackEvent>& PlaybackEvent() { return mPlaybackEvent; }
    Event1<const Kord&>& ChordEvent() { return mChordEvent; }
    // [any] Playback events dropped by a full ring.
    std::size_t DroppedPlaybackEvents() const { return mPlaybackDropped.load(std::memory_order_relaxed); }
    long VoicesPeak() const { return mVoicesPeak; }

protected:
    // The concrete root sizes the page arrays before Create; the buttons it sets after.
    void SetModeCount(int n);
    void SetModeButton(int i, SelectableButton* button);
    // The sampler panels' binding, and the slot of the Joystick view, for the concrete
    // layout.
    SamplerController& SamplerControl() { return mController; }
    ControlAdapterHost& ControlBinder() { return mBinder; }
    ptr_<Pane>& ZuruvoveSlot() { return mZuruvoveView; }

private:
    // [any] True while the call may run at once.
    bool onUiThread() const { return UiThread::IsCurrent() && isCalledOnUIThread(); }
    static void Mark(std::atomic<uint64_t>* words, int bit)
    {
        words[bit / 64].fetch_or(uint64_t {1} << (bit % 64), std::memory_order_release);
    }
    void ClearPending();
    void updateAutoButton();
    void updateHoldButton();
    void showChord();
    void onQelParameterChanged(EQelPars id);
    void onQelAllParametersChanged() { mQel.FireAllParametersChanged(); }
    void sequencerAllParametersChanged() { DeferTask(this, &BaseGuitarView::updateMode); }
    void onGModeCommand(Pane*);
    void onGModeChanged(SelectableButton* button);
    void firstRefresh();

    IZorvantaHost* mHost = nullptr;
    ZVGuitar mGuitar {this};
    ZVSampler mSampler {this};
    ZVQel mQel {this};
    MidiEffect* mMidiEffect = nullptr;
    ::Zuruvove::IZuruvovePars* mZuruvovePars = nullptr;
    IUserChordMapsMan* mChordMaps = nullptr;
    GuitarUI::Knobs* mKnobs = nullptr;
    ptr_<IGuitarDelegate> mDialogs;
    bool mFirstDrawPending = false;
    GuitarNeck mNeck;
    Keyboard mKeyboard;
    ChordView mChordView;
    TooltipViewer mViewer;
    ptr_<ToggleButton> mHoldButton;
    ptr_<ToggleButton> mAutoButton;
    std::vector<ptr_<SelectableButton>> mModeButtons;
    std::vector<ptr_<SequencerPage>> mModePages;
    int mCurrentPage = -1;
    ptr_<Combo> mCombo;
    ptr_<ALabel> mMemoryLabel;
    ptr_<ALabel> mVoicesLabel;
    int mLastMemory = 0;
    long mLastProgress = 0;
    long mVoicesNow = 0;
    long mVoicesPeak = 0;
    SamplerController mController;
    ControlAdapterHost mBinder;
    ptr_<BaseSetupPanel> mSetupPanel;
    ptr_<Pane> mModeContainer;
    ptr_<Pane> mZuruvoveView;
    ptr_<SelectableButton> mGModeButton;
    ptr_<SelectableButton> mUcmButton;
    UcmEditorView* mUcmView = nullptr;
    ModalPopupPane* mUcmPopup = nullptr;
    ptr_<SelectableButton> mMidiGuitarButton;
    Event1<SPlaybackEvent> mPlaybackEvent;
    Event1<const Kord&> mChordEvent;

    // The hand-over from the engine threads.
    NoticeRing<SPlaybackEvent, kPlaybackSlots> mRing;
    std::atomic<std::size_t> mPlaybackDropped {0};
    std::array<std::atomic<uint64_t>, (kQelPars + 63) / 64> mQelMarks {};
    std::array<std::atomic<uint64_t>, (kMarkedSamplerIds + 63) / 64> mSamplerMarks {};
    std::atomic<bool> mQelAllMark {false};
    std::atomic<bool> mSamplerAllMark {false};
    std::atomic<bool> mInstrumentMark {false};
    std::atomic<bool> mZuruvoveMark {false};
    Ref<StrokeNameRing> mStrokes;
    StrokeNamesOf<ZVQel> mStrokeSource {&mQel};
    std::atomic<bool> mConnected {false};

    PaneTimer mDrain {this, &BaseGuitarView::ProcessPlaybackEvents};
    PaneTimer mVoicesPoll {this, &BaseGuitarView::updateOscillatorsInUse};
    PaneTimer mPeakDrop {this, &BaseGuitarView::dropOscillatorsInUsePeak};
    PaneTimer mFirstRefresh {this, &BaseGuitarView::firstRefresh};

    Ref<Delegate> mInstrumentDelegate;
    Ref<Delegate1<EQelPars>> mParDelegate;
    Ref<Delegate> mAllParsDelegate;
    Ref<Delegate1<SPlaybackEvent>> mPlaybackDelegate;
    Ref<Delegate1<SPlaybackEvent>> mKeyboardPlayback;
    Ref<Delegate1<SPlaybackEvent>> mNeckPlayback;
    Ref<::Zuruvove::ParListener> mZuruvoveListener;
    Ref<Delegate1<int>> mKnobDelegate;
    Ref<Delegate1<bool>> mSharpsDelegate;
};

} // namespace Zorvanta
