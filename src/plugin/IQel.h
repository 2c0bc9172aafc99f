#pragma once
// IQel: the engine's control interface as the editor sees it (by the name "IQel"):
// editor parameters and their listeners, keys and the fretboard, the effect-control and
// manual effect slots, presets, wah-wah and output settings, files, knobs and the song
// track. The editor lives in another deliverable, so the operations keep a fixed slot
// order: never reorder, insert or remove one.
//
// Bad arguments get neutral answers and change nothing: a parameter id outside 0..121,
// an effect-control slot outside 0..36, a manual slot outside 0..41, a preset kind other
// than 1 and 3, a preset buffer too small.
//
// Delegates and listeners are reference counted; every add and remove holds a reference
// for the length of the call.
//
// Thread roles are given per operation. Events are raised on the thread that caused them;
// the playback, stroke-name and display-parameter events come from the audio thread, so
// their listeners must not block, allocate or do I/O.
#include "base/Delegate.h"
#include "base/MXKnobs.h"
#include "guitar/PlaybackEvent.h"
#include "plugin/ParamInfo.h"
#include "plugin/QelPars.h"

#include <cstdarg>
#include <cstdint>

class IQel {
public:
    // What an effect event tells: the slot, whether it is an effect-control slot (1) or a
    // manual effect (0), and whether the slot's effect choice changed (1).
    struct FxListenerArgs {
        int32_t slot = 0;
        uint8_t control = 0;
        uint8_t changed = 0;
        bool operator==(const FxListenerArgs&) const = default;
    };

    // The preset kinds that have a preset knob.
    enum PresetKind : int32_t {
        kPresetCtrl = 1, // effect-control preset, knob 915
        kPresetHuman = 3, // humanise preset, knob 1253
    };

    // Told when the preset of its kind was chosen, and when the kind's preset list changed.
    class PresetListener : public Zorvanta::AbstractDelegate {
    public:
        virtual void PresetChanged() = 0;
        virtual void AllPresetsChanged() = 0;
    };

    // The output-event callback: the user data, the event code and the event's arguments.
    using OutputEventCallback = void (*)(void* data, int event, va_list args);

    // --- 1. Parameters and listeners ---------------------------------------------------
    // [any]
    virtual void SetParCapture(EQelPars p, bool on) = 0;
    // [any] Clamped into the parameter's range, written to its knob; listeners hear it.
    virtual void SetPar(EQelPars p, int value) = 0;
    // [any] The value of the parameter's knob; 0 for a bad id.
    virtual int GetPar(EQelPars p) = 0;
    // [control]
    virtual void AddParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d) = 0;
    virtual void RemoveParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d) = 0;
    virtual void AddAllParsChangedDelegate(Zorvanta::Delegate* d) = 0;
    virtual void RemoveAllParsChangedDelegate(Zorvanta::Delegate* d) = 0;
    virtual void AddPlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d) = 0;
    virtual void RemovePlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d) = 0;
    virtual void AddStrokeNameListener(Zorvanta::Delegate1<const char*>* d) = 0;
    virtual void RemoveStrokeNameListener(Zorvanta::Delegate1<const char*>* d) = 0;
    // [control] Every knob to its default; mode and instrument type stay.
    virtual void ResetPars() = 0;
    // [any] The knob set's default of the parameter's knob; 0 for a bad id.
    virtual int GetDefVal(EQelPars p) = 0;

    // --- 2. Keys and fretboard -----------------------------------------------------------
    // [any] Plays (kind 1) or releases (any other kind) a fretboard position; the key of
    // the keyboard event that plays it. Keyboard events (kinds 10 and 11) are refused: -1.
    virtual int AuditionNeck(SPlaybackEvent e) = 0;
    // [any] Plays or releases a key of the editor's keyboard.
    virtual void OnKey(bool down, int key) = 0;
    // [any] The class of a key for the editor's keyboard display.
    virtual int GetKeyType(int key) = 0;

    // --- 3. Effect-control slots 0..36 [any] ---------------------------------------------
    virtual int FxControl_Fx(int slot) = 0;
    virtual void FxControl_SetFx(int slot, int fx) = 0;
    virtual bool FxControl_IsOn(int slot) = 0;
    virtual void FxControl_SetOn(int slot, bool on) = 0;
    virtual int FxControl_Param(int slot, int i) = 0;
    virtual void FxControl_SetParam(int slot, int i, int value) = 0;
    virtual bool FxControl_HasAttr(int slot, int attr) = 0;
    virtual int FxControl_Attr(int slot, int attr) = 0;
    virtual void FxControl_SetAttr(int slot, int attr, int value) = 0;

    // --- 4. Manual effects 0..41 and effect events -----------------------------------
    // [any]
    virtual bool FxManual_IsOn(int slot) = 0;
    virtual void FxManual_SetOn(int slot, bool on) = 0;
    virtual int FxManual_Value(int slot, int i) = 0;
    // [any] False when slot or i is out of range.
    virtual bool FxManual_SetValue(int slot, int i, int value) = 0;
    // [control]
    virtual void AddFxListener(Zorvanta::Delegate1<FxListenerArgs>* d) = 0;
    virtual void RemoveFxListener(Zorvanta::Delegate1<FxListenerArgs>* d) = 0;

    // --- 5. Presets [control] -------------------------------------------------------
    // Hands every preset name of the kind to d.
    virtual void EnumPresets(int kind, Zorvanta::Delegate1<const char*>& d) = 0;
    // -1 for a kind without a knob; otherwise the length of the current preset name (0 for
    // none), copied into buffer when it fits with its terminator. A null buffer only gets
    // the length; a name that does not fit leaves an empty text and gives 0.
    virtual int GetPreset(int kind, char* buffer, int length) = 0;
    // Selects (applies) a preset; null applies the kind's defaults.
    virtual void SetPreset(int kind, const char* name) = 0;
    // Stores the current values under name / deletes the preset; true when the kind's
    // preset list exists.
    virtual bool AddPreset(int kind, const char* name) = 0;
    virtual bool RemovePreset(int kind, const char* name) = 0;
    virtual void AddPresetListener(int kind, PresetListener* listener) = 0;
    virtual void RemovePresetListener(int kind, PresetListener* listener) = 0;

    // --- 6. Wah-wah and output [any] --------------------------------------------------
    virtual bool WahWahIsOn(bool) { return false; }
    virtual void WahWahSetOn(bool) { }
    virtual long WahWahMode() { return 0; }
    virtual void WahWahSetMode(long) { }
    // 0: whether the host gave a MIDI output; 1: the output mode (bit 0 the sampler
    // sounds, bit 1 MIDI goes to the host); 2: the MIDI output channel.
    virtual int OutputParameter(int i) { return i == 1; }
    virtual void SetOutputParameter(int, int) { }
    // [control]
    virtual int AddOutputEventListener(void*, OutputEventCallback) { return 0; }
    virtual int RemoveOutputEventListener(void*, OutputEventCallback) { return 0; }

    // --- 7. Files [control] -------------------------------------------------------
    virtual bool Save(const char* path) = 0;
    virtual bool Load(const char* path) = 0;
    virtual bool SaveAsDefault() = 0;
    virtual bool SaveGuitarDefault() = 0;
    virtual bool SaveZuruvoveDefault() = 0;

    // --- 8. Instrument and knobs ---------------------------------------------------
    // [any]
    virtual bool IsElectric() = 0;
    virtual int Fret2Pitch(int string, int fret) = 0;
    virtual bool KnobType(long knob, MXKnobType& type) = 0;
    virtual long KnobValue(long knob) = 0;
    virtual void SetKnobValue(long knob, long value) = 0;
    // [control]
    virtual void AddKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>* d, long knob)
    {
        AddKnobChangedDelegate(d, &knob, 1);
    }
    virtual void AddKnobChangedDelegate(
        Zorvanta::Delegate2<long, long, void>* d, const long* knobs, unsigned long count)
        = 0;
    virtual void RemoveKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>* d) = 0;
    // [any]
    virtual bool GetParInfo(EQelPars p, IZVSSExParamInfo::Info* info) = 0;

    // --- 9. Song track [control] -------------------------------------------------
    virtual bool SaveTrack(const char* path) = 0;
    virtual bool LoadTrack(const char* path) = 0;
    virtual bool ExportTrackToMidi(const char* path) = 0;

protected:
    ~IQel() = default;
};
