#pragma once
// ZVQel: the editor's proxy of the engine's IQel. Every editor component that needs the
// engine owns one and hands it to its controls wherever an IQel* is expected, so no
// control ever registers with the engine itself.
//
// While bound (Init(engine)) it forwards IQel to the engine; while unbound it gives fixed
// answers (0, false, -1 for FxControl_Fx and GetPreset, the interface's own defaults for
// the output parameters) and setters do nothing. It keeps its own listener lists, which
// survive rebinding, registers five listeners of its own with the engine and hands the
// engine's parameter, all-parameters and stroke-name callbacks to its ZVProxySite, which
// fires the proxy's events on the thread it chooses (FireParameterChanged,
// FireAllParametersChanged, onStrokeName). Wah-wah never reaches the engine.
//
// Engine thread and UI thread: the handshake
// ------------------------------------------
// The engine calls the proxy's listeners on the thread the change happened on, the audio
// thread included, while the UI thread adds and removes the editor's listeners:
//   * effect and playback listeners sit behind a lock each. Adding and removing take it.
//     An effect callback only tries it, on any thread (an effect listener may re-read the
//     engine, so waiting could invert the engine's own lock order); a playback callback
//     tries it on the audio thread and waits elsewhere, as the engine's own playback lock
//     does. A listener runs while the lock is held, so none is removed under it, and
//     nothing is allocated.
//   * a busy effect lock loses nothing: the callback marks the notice missed, and the
//     next thread to let go of the lock delivers one broadcast {kAllFxSlots, slot 0,
//     changed} in its place (unless effect notices are suspended), so every listener
//     re-reads what it shows.
//   * on the audio thread a busy playback lock drops an ordinary display event (the next
//     one redraws), but keeps an all-display-notes-off pending for the next firing or for
//     whoever lets go of the lock next.
//   * effect and playback listeners run on the engine's thread: they may only mark their
//     work and post it (UiHandOff), never touch a pane.
//   * the parameter, all-parameters and stroke-name lists, the preset relays and Init
//     belong to the UI thread.
//
// Thread roles: [any] for the forwarded operations (as IQel says), the five listener
// calls and the effect suspension; [ui] for everything else.
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "editor/ZVProxySite.h"
#include "plugin/Config.h"
#include "plugin/IQel.h"
#include "ui/ViewDelegates.h"

#include <atomic>
#include <bitset>
#include <map>
#include <vector>

namespace Zorvanta {

class ZVQel : public IQel,
              public Inner_delegate<Delegate1<EQelPars>>,
              public Inner_delegate<Delegate>,
              public Inner_delegate<Delegate1<SPlaybackEvent>>,
              public Inner_delegate<Delegate1<IQel::FxListenerArgs>>,
              public Inner_delegate<Delegate1<const char*>> {
public:
    // The relay of one preset kind: registered once with the engine, it hands each
    // notice to the editor's listeners of that kind in the order added.
    class PresetListener : public Inner_delegate<IQel::PresetListener> {
    public:
        // A listener added twice is held, and called, twice.
        void Add(IQel::PresetListener* l);
        // Drops the first listener that is l or equals it.
        void Remove(IQel::PresetListener* l);
        void PresetChanged() override;
        void AllPresetsChanged() override;
        int Count() const { return static_cast<int>(mListeners.size()); }

    private:
        std::vector<Ref<IQel::PresetListener>> mListeners;
    };

    // [ui] Unbound, with no listeners; site must outlive the proxy.
    explicit ZVQel(ZVProxySite* site);
    // [ui] A bound proxy unbinds first (so the site hears OnQelAllParametersChanged once);
    // an owner that is also the site unbinds before its own teardown.
    ~ZVQel() override;
    ZVQel(const ZVQel&) = delete;
    ZVQel& operator=(const ZVQel&) = delete;

    // [ui] Unregisters from the bound engine, binds engine (null unbinds), registers with
    // it, broadcasts an effect notice for every slot, then tells the site that every
    // parameter may have changed and every relay that every preset did.
    void Init(IQel* engine);
    IQel* Engine() const { return mEngine; }

    // --- IQel -------------------------------------------------------------------------
    void SetParCapture(EQelPars p, bool on) override;
    void SetPar(EQelPars p, int value) override;
    int GetPar(EQelPars p) override;
    void AddParChangedDelegate(Delegate1<EQelPars>* d) override;
    void RemoveParChangedDelegate(Delegate1<EQelPars>* d) override;
    void AddAllParsChangedDelegate(Delegate* d) override;
    void RemoveAllParsChangedDelegate(Delegate* d) override;
    // Under the playback lock.
    void AddPlaybackEventListener(Delegate1<SPlaybackEvent>* d) override;
    void RemovePlaybackEventListener(Delegate1<SPlaybackEvent>* d) override;
    void AddStrokeNameListener(Delegate1<const char*>* d) override;
    void RemoveStrokeNameListener(Delegate1<const char*>* d) override;
    void ResetPars() override;
    int GetDefVal(EQelPars p) override;

    int AuditionNeck(SPlaybackEvent e) override;
    void OnKey(bool down, int key) override;
    int GetKeyType(int key) override;

    // -1 while unbound.
    int FxControl_Fx(int slot) override;
    void FxControl_SetFx(int slot, int fx) override;
    bool FxControl_IsOn(int slot) override;
    void FxControl_SetOn(int slot, bool on) override;
    int FxControl_Param(int slot, int i) override;
    void FxControl_SetParam(int slot, int i, int value) override;
    bool FxControl_HasAttr(int slot, int attr) override;
    int FxControl_Attr(int slot, int attr) override;
    void FxControl_SetAttr(int slot, int attr, int value) override;

    bool FxManual_IsOn(int slot) override;
    void FxManual_SetOn(int slot, bool on) override;
    int FxManual_Value(int slot, int i) override;
    bool FxManual_SetValue(int slot, int i, int value) override;
    // Under the effect lock.
    void AddFxListener(Delegate1<FxListenerArgs>* d) override;
    void RemoveFxListener(Delegate1<FxListenerArgs>* d) override;

    void EnumPresets(int kind, Delegate1<const char*>& d) override;
    // -1 while unbound, the buffer untouched.
    int GetPreset(int kind, char* buffer, int length) override;
    void SetPreset(int kind, const char* name) override;
    bool AddPreset(int kind, const char* name) override;
    bool RemovePreset(int kind, const char* name) override;
    // Through the relay of kind, bound or not.
    void AddPresetListener(int kind, IQel::PresetListener* listener) override;
    void RemovePresetListener(int kind, IQel::PresetListener* listener) override;

    // The interface's defaults whether bound or not: the engine is never asked.
    bool WahWahIsOn(bool) override { return false; }
    void WahWahSetOn(bool) override {}
    long WahWahMode() override { return 0; }
    void WahWahSetMode(long) override {}
    // 1 for output parameter 1 while unbound, else 0.
    int OutputParameter(int i) override;
    void SetOutputParameter(int i, int value) override;
    int AddOutputEventListener(void* data, OutputEventCallback callback) override;
    int RemoveOutputEventListener(void* data, OutputEventCallback callback) override;

    bool Save(const char* path) override;
    bool Load(const char* path) override;
    bool SaveAsDefault() override;
    bool SaveGuitarDefault() override;
    bool SaveZuruvoveDefault() override;

    // False while unbound; callers ask only while bound.
    bool IsElectric() override;
    // Fret2Pitch and the three knob-delegate operations require a bound engine: the
    // program stops on "qel" otherwise. The one-knob form goes to the engine's own.
    int Fret2Pitch(int string, int fret) override;
    bool KnobType(long knob, MXKnobType& type) override;
    long KnobValue(long knob) override;
    void SetKnobValue(long knob, long value) override;
    void AddKnobChangedDelegate(Delegate2<long, long, void>* d, long knob) override;
    void AddKnobChangedDelegate(Delegate2<long, long, void>* d, const long* knobs, unsigned long count) override;
    void RemoveKnobChangedDelegate(Delegate2<long, long, void>* d) override;
    bool GetParInfo(EQelPars p, IZVSSExParamInfo::Info* info) override;

    bool SaveTrack(const char* path) override;
    bool LoadTrack(const char* path) override;
    bool ExportTrackToMidi(const char* path) override;

    // --- Effect presets (kind 1) -----------------------------------------------------
    void EnumFxPresets(Delegate1<const char*>& d);
    // Unbound: an empty text (when buffer is not null) and 0.
    int GetFxPreset(char* buffer, int length);
    void SetFxPreset(const char* name);
    bool AddFxPreset(const char* name);
    bool RemoveFxPreset(const char* name);

    // --- What the site and the owner use --------------------------------------------
    // [any] While suspended, effect notices (the Init broadcast included) are dropped,
    // not kept; nothing comes on resumption.
    void SuspendFxNotifications() { mFxSuspended.store(true); }
    void ResumeFxNotifications() { mFxSuspended.store(false); }
    bool FxNotificationsSuspended() const { return mFxSuspended.load(); }
    // [ui] Fire the proxy's events; the site calls them on the thread it wants the
    // listeners to run on.
    void FireParameterChanged(EQelPars id) { mParChanged(id); }
    void FireAllParametersChanged() { mAllParsChanged(); }
    void onStrokeName(const char* name) { mStrokeName(name); }

    // --- The five listener calls, made by the engine [any] ----------------------------
    // To the site, one call each.
    void operator()(EQelPars id) override { qelParChanged(id); }
    void operator()() override { qelAllParsChanged(); }
    // To the playback listeners (see the handshake above).
    void operator()(SPlaybackEvent e) override { qelOnPlaybackEvent(e); }
    // To the effect listeners unless suspended (see the handshake above).
    void operator()(IQel::FxListenerArgs a) override;
    void operator()(const char* name) override { mSite->OnStroke(name); }

    void qelParChanged(EQelPars id) { mSite->OnQelParameterChanged(id); }
    void qelAllParsChanged() { mSite->OnQelAllParametersChanged(); }
    void qelOnPlaybackEvent(SPlaybackEvent e);

    // The record of the broadcast: every slot and manual effect, effect choice changed.
    static constexpr FxListenerArgs AllFxSlots() { return {2147483647, 0, 1}; }
    static constexpr SPlaybackEvent kAllDisplayNotesOff {255, 0, 0, 0};

private:
    using ParListener = Inner_delegate<Delegate1<EQelPars>>;
    using AllParsListener = Inner_delegate<Delegate>;
    using PlaybackListener = Inner_delegate<Delegate1<SPlaybackEvent>>;
    using FxListener = Inner_delegate<Delegate1<IQel::FxListenerArgs>>;
    using StrokeListener = Inner_delegate<Delegate1<const char*>>;

    void Register(IQel& engine);
    void Unregister(IQel& engine);
    // With the effect lock held.
    void FireFx(FxListenerArgs a);
    // Lets go of the effect lock, then delivers a missed notice if one is marked and the
    // lock can be had (waiting for it unless on the audio thread).
    void LeaveFx();
    // The same for the playback lock and a pending all-display-notes-off.
    void LeavePlayback();

    Event1<EQelPars> mParChanged;
    Event mAllParsChanged;
    Event1<FxListenerArgs> mFxEvent;
    IQel* mEngine = nullptr;
    // The captures opened through this proxy and not yet closed: an engine the proxy leaves
    // gets them closed, so a control released after unbinding leaves no parameter captured.
    std::bitset<plugin::config::kQelPars> mCaptured;
    ZVProxySite* const mSite;
    Event1<SPlaybackEvent> mPlayback;
    CriticalSection mPlaybackLock;
    Event1<const char*> mStrokeName;
    std::map<int, PresetListener*> mPresetRelays;
    std::atomic<bool> mFxSuspended {false};
    CriticalSection mFxLock;
    std::atomic<bool> mFxMissed {false};
    std::atomic<bool> mAllOffPending {false};
};

} // namespace Zorvanta
