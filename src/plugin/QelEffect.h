#pragma once
// QelEffect: the control core of the plug-in. It owns the guitar knob set, the guitar
// engine adapter and the user chord-map manager, keeps the 122 editor parameters over
// the knob set with one stored value set per play mode, implements IQel for the editor,
// turns knob changes into parameter, effect and preset notifications, and hands the
// guitar engine's playback events on to the editor. The soft-synth object derives from it
// and supplies the host-facing operations left abstract here (files, knob registry, song
// track, the MIDI-effect host hooks).
//
// Value sets: set m holds the values of parameters 1..121 for mode m (0..9) and m itself
// at entry 0. A change of a shared parameter goes into all ten sets; a change of any other
// into the current mode's set. Changing the mode loads the new mode's set into the knobs.
// Parameter 61 shares knob 721 with parameter 66: its entries follow 66's, a change of
// the knob is reported as 66 and then 61, and loading a set writes the knob once, as 66.
//
// Audio thread and control threads: the handshake
// ------------------------------------------------
// The guitar engine raises its playback events, stroke names and display-knob changes on
// the audio thread, while the editor adds and removes listeners on its own thread:
//   * the playback listeners sit behind the playback lock. The audio thread only tries
//     it: when it is busy (a listener being added or removed at that moment), an ordinary
//     display event is dropped, and an all-display-notes-off is kept pending and delivered
//     first by the next call that gets the lock (FlushDisplayEvents gives a later block a
//     chance without a new event). A control thread waits for the lock.
//   * the other notifications (parameter, all-parameters, stroke name, effect, preset
//     listeners) are ListenerSets (ListenerSet.h): the audio thread tries their lock and
//     drops a notification when it is busy; control threads copy the list and tell the
//     listeners without holding it.
//   * knob values themselves are handed over by the guitar engine's lock (GuitarEngine.h):
//     every knob change runs inside its OnKnobChanging/OnKnobChanged bracket.
//   * the value sets are plain words written by whoever changes a knob, and read by the
//     thread that changes the mode; the engine lock orders those writers.
// The process-wide list of live effect objects has its own lock, taken only on control
// threads (Init, DeInit and the application object's preset fan-out).
// Nothing on the audio path allocates: the value table is allocated by Init, listener
// lists by control threads.
//
// Thread roles are given per function.
#include "base/CriticalSection.h"
#include "base/MXEffect.h"
#include "base/MXPresets.h"
#include "chords/UserChordMapsMan.h"
#include "guitar/GuitarEngine.h"
#include "plugin/Config.h"
#include "plugin/IQel.h"
#include "plugin/KeyZones.h"
#include "plugin/ListenerSet.h"
#include "plugin/PlaybackEventMulticaster.h"
#include "plugin/StateBytes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGuitarKnobs;
class IGuitar;
class ISampler;

class QelEffect : public MXEffect, public IQel, public IChordConverter, public IPlaybackEventListener {
public:
    // [control] Engine and chord-map manager built; no knob set until Init.
    QelEffect();
    // [control] After DeInit.
    ~QelEffect() override;

    // --- MXEffect -------------------------------------------------------------------

    // [audio] The run bookkeeping: a range that does not follow the last one loops; a range
    // that starts right after the last one continues from the furthest end seen.
    void RunEvents(long from, long to, MXContext* context) override;
    // [any] The editor parameter, the engine, then effect or preset listeners.
    void OnKnobChanged(long knob) override;
    void OnKnobChanging(long knob) override;
    // [control] All parameters changed, the kind's preset listeners, the engine.
    void OnPresetChanged(long presetTypeId) override;
    // [audio] Playing, no run seen, the engine started.
    void Start(long tick) override;
    // [audio]
    void Stop() override;
    void Loop(long tick) override;
    // [control] Saves the last files, stops the engine, leaves the live list, drops the
    // knob set.
    void DeInit() override;
    // [any] Indicator information is not forwarded.
    void SendII(const unsigned long& info) const override;
    // [any] Code 0: the engine changed the play mode to value.
    void OnEngineNotify(int what, int value) override;

    // [audio] Supplied by the soft-synth object.
    virtual void runTrackToTime(long tick) = 0;
    // [control] The host-specific block: none.
    virtual long GetHostSpecificID();
    virtual long GetHostSpecificLen();
    virtual void SaveHostSpecific(Zorvanta::OutputStream& out);
    virtual void LoadHostSpecific(Zorvanta::InputStream& in);
    virtual void PrepareRESStruct();
    // [audio]
    virtual void RunEventsInt(long from, long to, MXContext* context);

    // [control] Once: value table, settings, knob set with its defaults files, the engine
    // over context, the chord-map listener, the live list, the last files. True.
    virtual bool Init(MXContext* context);
    // [any] Supplied by the soft-synth object.
    virtual int GetInitialTempo() = 0;
    virtual void GetInitialMeter(int& numerator, int& denominator) = 0;
    virtual int GetParamFormFlag() = 0;
    // [control]
    virtual void SetIntRealTime(bool on);
    virtual void DeleteLastFiles();
    // [control] "Globals.qbk" (mask 6) from the application-data folder, else the module
    // folder.
    virtual void LoadLastFiles();
    // [control] The guitar presets, then "Globals.qbk" when the global knobs changed.
    virtual void SaveLastFiles();
    // [any] Supplied by the soft-synth object.
    virtual IGuitar* GetIGuitar() = 0;
    virtual ISampler* GetISampler() = 0;
    // [any] Clears the displays.
    virtual void AllNotesOff();

    // --- IQel (see IQel.h for each operation's thread and answers) --------------------

    void SetParCapture(EQelPars p, bool on) override;
    void SetPar(EQelPars p, int value) override;
    int GetPar(EQelPars p) override;
    void AddParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d) override;
    void RemoveParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d) override;
    void AddAllParsChangedDelegate(Zorvanta::Delegate* d) override;
    void RemoveAllParsChangedDelegate(Zorvanta::Delegate* d) override;
    void AddPlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d) override;
    void RemovePlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d) override;
    void AddStrokeNameListener(Zorvanta::Delegate1<const char*>* d) override;
    void RemoveStrokeNameListener(Zorvanta::Delegate1<const char*>* d) override;
    void ResetPars() override;
    int GetDefVal(EQelPars p) override;

    int AuditionNeck(SPlaybackEvent e) override;
    void OnKey(bool down, int key) override;
    int GetKeyType(int key) override;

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
    void AddFxListener(Zorvanta::Delegate1<FxListenerArgs>* d) override;
    void RemoveFxListener(Zorvanta::Delegate1<FxListenerArgs>* d) override;

    void EnumPresets(int kind, Zorvanta::Delegate1<const char*>& d) override;
    int GetPreset(int kind, char* buffer, int length) override;
    void SetPreset(int kind, const char* name) override;
    bool AddPreset(int kind, const char* name) override;
    bool RemovePreset(int kind, const char* name) override;
    void AddPresetListener(int kind, PresetListener* listener) override;
    void RemovePresetListener(int kind, PresetListener* listener) override;

    bool IsElectric() override;

    // --- IPlaybackEventListener [any] --------------------------------------------------

    // To the playback listeners (see the handshake above).
    void OnEvent(SPlaybackEvent e) override;
    // To the stroke-name listeners.
    void OnStroke(const char* name) override;
    // Kind 255 with zeros to the playback listeners; kept pending when the lock is busy.
    void AllDisplayNotesOff() override;
    // [audio] Delivers a pending all-display-notes-off when the lock can be had.
    void FlushDisplayEvents();

    // --- IChordConverter [control] ---------------------------------------------------
    int Convert(const StdChord& chord, UserChord& frets) override;

    // [any] Raise the parameter and all-parameters events.
    virtual void NotifyQelParChanged(EQelPars p);
    virtual void NotifyAllQelParsChanged();

    // --- Editor parameters --------------------------------------------------------------

    // [any] The table's range; 0 for a bad id.
    int GetParMinVal(int p) const;
    int GetParMaxVal(int p) const;
    // [any] Name or label, cut to length - 1 characters and terminated; nothing for
    // length < 1 or a bad id.
    void GetParName(int p, char* buffer, int length) const;
    void GetParLabel(int p, char* buffer, int length) const;
    // [any] The current value's text (a number for parameters without texts), cut to the
    // buffer; nothing for length < 1 or a bad id.
    void GetParDisplay(int p, char* buffer, int length);
    // [any]
    bool HasParamTextValues(int p) const;
    // [any] The text of value into buffer (size bytes); false when value is outside the
    // range, the list ends before it or the buffer cannot hold it.
    bool GetParamTextValue(int p, int value, char* buffer, int size) const;

    // [any] Runs on every knob change: stores the knob's new value in the value sets and
    // reports its parameter (66 then 61 for knob 721).
    void ParChanged(long knob);
    // [any] Stores v for p: in all sets when shared, else in the current mode's set (none
    // for a mode outside 0..9). 61 and 66 are stored together.
    void SetIQelPar(int p, int v);
    // [any] Writes the current mode's stored values into the knobs (SetPar for 1..121, the
    // alias 61 left out); nothing for a mode outside 0..9.
    void UpdatePars();
    // [control] Every set from the current values, entry 0 its own number.
    void InitIQelPars();
    // [any] A stored value; 0 outside the table or before Init.
    int StoredPar(int set, int p) const;
    // [control] Moves the settings of states older than version 8 into effect slots.
    void ConvertOldAcousticPars();

    // [any] Pattern starts not yet ended (knob 311).
    void startPatternPlay();
    void stopPatternPlay();

    // --- Knob files (Part of the application object's files) ----------------------------

    // [control] The factory defaults: the preset-name knobs cleared, "Defaults.qbk" from
    // the application-data folder, else the module folder, else the bundle resource name
    // (or "Defaults.qbk"); the values then become the knob defaults.
    void LoadDefaults(const char* name, long mask);
    // [control] "UserDefaults.qbk" (mask 271) from the module folder; with apply, the last
    // files are saved afterwards.
    void LoadUserDefaults(bool apply);
    // [control] The knob set with mask 15 to "Defaults.qbk" in the application-data folder
    // (created), which LoadDefaults reads first. False when it could not be written.
    bool SaveDefaults();
    // [control] The knob set with mask 271 to "UserDefaults.qbk" in the module folder.
    // Nothing calls it.
    bool SaveUserDefaults();

    // --- The IQel state block (QelEffectState.cpp) ------------------------------------

    // A block read whole, not yet applied.
    struct IQelImage {
        int32_t version = 0;
        bool swapped = false; // its sub-blocks are of the other byte order
        bool hasKnobs = false;
        std::string knobs; // a knob-value stream, checked
        bool hasPars = false;
        int32_t mode = 1; // already brought into 0..9
        int32_t setsRead = 0; // value sets each record fills, from set 0
        struct Record {
            int32_t par;
            int32_t values[plugin::config::kValueSets];
        };
        std::vector<Record> records;
        bool hasChordMap = false;
        std::string chordMap; // a user chord map, checked
    };
    // [control] Version 8: the knobs of mask 0x103, the parameter records of every value
    // set, the current user chord map; in the stream's byte order.
    bool SaveIQelState(Zorvanta::OutputStream& out);
    // [control] Reads a block of any version into image and applies nothing. False when
    // the data is damaged (a read past the end, a negative count or one beyond the bytes
    // left, a sub-block its owner refuses); nothing is thrown.
    bool DecodeIQelState(plugin::ByteReader& in, IQelImage& image) const;
    // [control] Applies a decoded block: knobs, mode (with notification), value sets, the
    // old acoustic conversion for blocks before version 8, the mode's set into the knobs,
    // the user chord map.
    void ApplyIQelState(const IQelImage& image);
    // [control] Decodes then applies the block at the stream's position and leaves the
    // stream after it; false with nothing changed (and the position kept) when damaged.
    bool LoadIQelState(Zorvanta::InputRandomAccessStream& in, bool swapped = false);

    // --- Access -----------------------------------------------------------------------

    // [any] Null before Init and after DeInit.
    CGuitarKnobs* GetGuitarKnobs() const;
    GuitarEngine& GetGuitarEngine() { return mEngine; }
    UserChordMapsMan& GetUserChordMapsMan() { return mChordMaps; }
    MXContext* GetContext() const { return mContext; }
    bool IsIntRealTime() const { return mIntRealTime; }
    bool IsExtRealTime() const { return mExtRealTime; }
    int GetStripHoleStep() const { return mStripHoleStep; }
    // [control] Where GetKeyType finds zones; null restores the knob set's own answers.
    void SetKeyZones(const plugin::IKeyZones* zones) { mZones = zones; }

    // [control] The live effect objects of the process, in the order they joined, each
    // handed to f under the list's lock.
    template<class F> static void ForEachLive(F&& f)
    {
        LiveList& live = Live();
        Zorvanta::CriticalSectionLock lock(live.lock);
        for (QelEffect* e : live.effects)
            f(*e);
    }
    static int LiveCount();

protected:
    // The knob of a preset kind, or -1.
    static long PresetKnob(int kind);
    // The preset kind whose knob's preset type has that id, or 0.
    int PresetKindOf(long presetTypeId) const;
    // The kind's preset list, or null.
    MXPresets* PresetList(int kind) const;
    plugin::ListenerSet<PresetListener>* PresetListeners(int kind);
    // Writes a knob with notification; nothing without a knob set.
    void SetKnob(long knob, long value);
    long Knob(long knob) const;
    int CurrentMode() const;

    GuitarEngine mEngine;
    UserChordMapsMan mChordMaps;
    MXContext* mContext = nullptr;

private:
    struct LiveList {
        Zorvanta::CriticalSection lock;
        std::vector<QelEffect*> effects;
    };
    static LiveList& Live();

    void OnChordMapChanged(EUserChordMapEvent what);
    void FireFx(int slot, bool control, bool changed);
    // Delivers to the playback listeners; the playback lock is held.
    void DeliverPlayback(SPlaybackEvent e);
    int64_t GlobalsChangeCount() const;

    std::unique_ptr<CGuitarKnobs> mOwnedKnobs;
    std::unique_ptr<plugin::KnobKeyZones> mKnobZones;
    const plugin::IKeyZones* mZones = nullptr;
    // kValueSets x kQelPars values, allocated by Init. Atomic words, so that a display
    // knob the audio thread changes and a control thread's change never tear.
    std::unique_ptr<std::atomic<int32_t>[]> mSets;

    // Run bookkeeping.
    int64_t mLastRunEnd = plugin::config::kNoTick;
    int64_t mHighestRunEnd = plugin::config::kNoTick;

    bool mExtRealTime = true;
    bool mIntRealTime = false;
    int mStripHoleStep = 240;
    int64_t mGlobalsCount = -1;

    plugin::ListenerSet<Zorvanta::Delegate1<EQelPars>> mParChanged;
    plugin::ListenerSet<Zorvanta::Delegate1<const char*>> mStrokeName;
    plugin::ListenerSet<Zorvanta::Delegate> mAllParsChanged;
    plugin::ListenerSet<Zorvanta::Delegate1<FxListenerArgs>> mFxEvent;
    plugin::ListenerSet<PresetListener> mCtrlPresetListeners;
    plugin::ListenerSet<PresetListener> mHumanPresetListeners;

    Zorvanta::CriticalSection mPlaybackLock;
    Zorvanta::Ref<plugin::PlaybackEventMulticaster> mPlayback;
    std::atomic<bool> mAllOffPending {false};

    Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> mChordMapListener;
};
