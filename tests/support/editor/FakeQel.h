#pragma once
// A double of the engine's IQel for the editor tests: it behaves as the editor relies on
// and records every call made through IQel, in order ("SetPar 3 50", "GetPar 3",
// "SetParCapture 3 on", "AddFxListener"...).
//
//   * Parameters 0..121 are clamped to the engine's own table (QelPar); GetPar answers 0
//     for other ids. Listeners hear only changes, except parameter 39 (the published
//     chord), which notifies on every write.
//   * 37 effect slots (effect id, on flag, attributes 0..3, values 0..2) and 42 manual
//     effects (on flag, values 0..2). Attribute 3 is read-only through IQel; the test sets
//     it with SetIndicator. Every new value notifies the effect listeners.
//   * Preset kinds 1 and 3, with GetPreset's buffer rules; other kinds answer -1 and
//     notify nobody.
//   * Knobs the test defines, with their types and per-knob change delegates.
//   * A key-type table the test fills; OnKey and AuditionNeck are recorded;
//     Fret2Pitch answers in standard tuning (string 0 the high E).
//   * The Fire... helpers raise any notice on the calling thread without allocating or
//     logging; OnThread runs one on a thread of its own with a name.
//
// Thread roles: one thread at a time changes the fake; the Fire... helpers may run on
// any thread while nobody adds or removes listeners of the fake itself.
#include "editor/DelegateList.h"
#include "plugin/IQel.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

class FakeQel : public IQel {
public:
    static constexpr int kSlots = 37;
    static constexpr int kManuals = 42;
    static constexpr int kAttrs = 4;
    static constexpr int kValues = 3;
    static constexpr int kIndicatorAttr = 3;
    static constexpr int kTuning[6] = {64, 59, 55, 50, 45, 40};

    struct Slot {
        int fx = 0;
        bool on = false;
        std::array<int, kAttrs> attrs {};
        std::array<int, kValues> values {};
    };
    struct Manual {
        bool on = false;
        std::array<int, kValues> values {};
    };
    struct PresetSet {
        std::vector<std::string> names;
        std::string current;
    };
    struct Knob {
        MXKnobType type {};
        long value = 0;
    };

    FakeQel();
    FakeQel(const FakeQel&) = delete;
    FakeQel& operator=(const FakeQel&) = delete;
    virtual ~FakeQel() = default;

    // --- IQel ----------------------------------------------------------------------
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

    // Wah-wah answers as if it were on, so a test sees that the proxy never asks.
    bool WahWahIsOn(bool) override;
    void WahWahSetOn(bool) override;
    long WahWahMode() override;
    void WahWahSetMode(long) override;
    int OutputParameter(int i) override;
    void SetOutputParameter(int i, int value) override;
    int AddOutputEventListener(void* data, OutputEventCallback callback) override;
    int RemoveOutputEventListener(void* data, OutputEventCallback callback) override;

    bool Save(const char* path) override;
    bool Load(const char* path) override;
    bool SaveAsDefault() override;
    bool SaveGuitarDefault() override;
    bool SaveZuruvoveDefault() override;

    bool IsElectric() override;
    int Fret2Pitch(int string, int fret) override;
    bool KnobType(long knob, MXKnobType& type) override;
    long KnobValue(long knob) override;
    void SetKnobValue(long knob, long value) override;
    void AddKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>* d, long knob) override;
    void AddKnobChangedDelegate(
        Zorvanta::Delegate2<long, long, void>* d, const long* knobs, unsigned long count) override;
    void RemoveKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>* d) override;
    bool GetParInfo(EQelPars p, IZVSSExParamInfo::Info* info) override;

    bool SaveTrack(const char* path) override;
    bool LoadTrack(const char* path) override;
    bool ExportTrackToMidi(const char* path) override;

    // --- The test's side --------------------------------------------------------------
    // The calls recorded since the last Take.
    std::vector<std::string> Take();
    // Only the recorded calls whose operation is one of names.
    std::vector<std::string> Take(std::initializer_list<const char*> names);
    const std::vector<std::string>& Log() const { return mLog; }

    // Stored values, unclamped, nobody told.
    void Store(EQelPars p, int value) { mPars[static_cast<size_t>(p)] = value; }
    void SetDefault(EQelPars p, int value) { mDefaults[static_cast<size_t>(p)] = value; }
    // The read-only indicator attribute; notifies as a slot change.
    void SetIndicator(int slot, int value);
    void DefineKnob(long id, long minimum, long maximum, long def);
    void SetKeyType(int key, int type);

    // Raise a notice on the calling thread; nothing is logged or allocated.
    void FireParChanged(EQelPars p);
    void FireAllParsChanged();
    void FirePlayback(SPlaybackEvent e);
    void FireStroke(const char* name);
    void FireFx(FxListenerArgs a);
    void FirePresetChanged(int kind);
    void FireAllPresetsChanged(int kind);
    // Calls the output-event listener (when one is registered) with (parameter, value).
    void FireOutputEvent(int event, int parameter, int value);
    // Runs f on a new thread with the given name (at most 15 characters) and waits for it.
    static void OnThread(const char* name, const std::function<void()>& f);

    // Listener counts.
    int ParListeners() const { return static_cast<int>(mParListeners.size()); }
    int AllParsListeners() const { return static_cast<int>(mAllParsListeners.size()); }
    int PlaybackListeners() const { return static_cast<int>(mPlaybackListeners.size()); }
    int StrokeListeners() const { return static_cast<int>(mStrokeListeners.size()); }
    int FxListeners() const { return static_cast<int>(mFxListeners.size()); }
    int PresetListeners(int kind) const;
    int KnobDelegates(long knob) const;
    int OutputListeners() const { return mOutputCallback ? 1 : 0; }
    // Every list above, presets, knob delegates and the output listener included.
    int AllListeners() const;

    // Visible state.
    std::array<int, 122> mPars {};
    std::array<int, 122> mDefaults {};
    std::array<bool, 122> mCaptured {};
    std::array<Slot, kSlots> mSlotState {};
    std::array<Manual, kManuals> mManualState {};
    std::map<int, PresetSet> mPresets; // kinds 1 and 3
    std::map<long, Knob> mKnobs;
    std::array<int, 128> mKeyTypes {};
    std::array<int, 3> mOutput {0, 1, 0};
    bool mElectric = true;
    bool mFileAnswer = true; // what Save, Load and the other file operations answer

private:
    template <class D>
    using List = DelegateList<D>;
    void Record(std::string call) { mLog.push_back(std::move(call)); }
    void SlotChanged(int slot, bool fxChanged);
    void ManualChanged(int slot);

    std::vector<std::string> mLog;
    void* mOutputData = nullptr;
    OutputEventCallback mOutputCallback = nullptr;
    List<Zorvanta::Delegate1<EQelPars>> mParListeners;
    List<Zorvanta::Delegate> mAllParsListeners;
    List<Zorvanta::Delegate1<SPlaybackEvent>> mPlaybackListeners;
    List<Zorvanta::Delegate1<const char*>> mStrokeListeners;
    List<Zorvanta::Delegate1<FxListenerArgs>> mFxListeners;
    std::map<int, List<PresetListener>> mPresetListeners;
    std::multimap<long, Zorvanta::Ref<Zorvanta::Delegate2<long, long, void>>> mKnobDelegates;
};

} // namespace kvtest
