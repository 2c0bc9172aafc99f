/*
 * Keeps an in-memory model of the engine behind IQel: parameters, effect slots, presets and knobs
 * are plain stored values, and no sound or file is made. An interface call first puts its name and
 * arguments in the log, then checks its indexes, stores, and tells the listeners on the calling
 * thread. Because the log comes first, refused calls and calls that change nothing show up in it
 * too. The test's own side (SetKeyType, SetIndicator, DefineKnob, the Fire methods) is not logged,
 * and Take empties the log. Knobs exist only after DefineKnob.
 */
#include "editor/FakeQel.h"

#include "plugin/QelPars.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace kvtest {

namespace {

const char* OnOff(bool on) { return on ? "on" : "off"; }

// Builds a log line from a name and numbers, split by single spaces: Call("SetPar", 3, 5) gives
// "SetPar 3 5". Take with names relies on the name ending at the first space.
template <class... A>
std::string Call(const char* name, A... args)
{
    std::string s = name;
    ((s += " " + std::to_string(args)), ...);
    return s;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < FakeQel::kSlots; }
bool ValidManual(int slot) { return slot >= 0 && slot < FakeQel::kManuals; }
bool ValidValue(int i) { return i >= 0 && i < FakeQel::kValues; }
// The two kinds that have preset lists; the preset Fire methods tell nobody about another kind.
bool ValidKind(int kind) { return kind == IQel::kPresetCtrl || kind == IQel::kPresetHuman; }

} // namespace

FakeQel::FakeQel()
{
    for (int p = 0; p < plugin::config::kQelPars; ++p) {
        const QelParRecord* r = QelPar(p);
        // The starting value is the one nearest to 0 that the range allows: a range of 1 to 10
        // starts at 1, one of -5 to 5 starts at 0. The same value becomes the default that
        // ResetPars restores. Every index below kQelPars needs a record here, as r is used
        // unchecked.
        mPars[static_cast<size_t>(p)] = std::clamp(0, r->min, r->max);
        mDefaults[static_cast<size_t>(p)] = mPars[static_cast<size_t>(p)];
    }
    // Naming the key is enough to create an empty entry. These two are the only kinds ever
    // entered, so the find calls below fail for any other kind.
    mPresets[kPresetCtrl];
    mPresets[kPresetHuman];
}

// --- Parameters --------------------------------------------------------------------------

void FakeQel::SetParCapture(EQelPars p, bool on)
{
    Record(Call("SetParCapture", int(p)) + " " + OnOff(on));
    if (IsQelPar(p))
        mCaptured[static_cast<size_t>(p)] = on;
}

void FakeQel::SetPar(EQelPars p, int value)
{
    Record(Call("SetPar", int(p), value));
    const QelParRecord* r = QelPar(p);
    if (!r)
        return;
    // Clamping comes before the comparison, so a request beyond the end where the value already
    // stands counts as no change: with a maximum of 10 and 10 stored, 15 raises nothing.
    const int v = std::clamp(value, r->min, r->max);
    int& stored = mPars[static_cast<size_t>(p)];
    // Parameter 39 is the exception: its listeners are told on every set, even when the value
    // stays the same.
    if (v == stored && p != 39)
        return;
    stored = v;
    FireParChanged(p);
}

int FakeQel::GetPar(EQelPars p)
{
    Record(Call("GetPar", int(p)));
    return IsQelPar(p) ? mPars[static_cast<size_t>(p)] : 0;
}

int FakeQel::GetDefVal(EQelPars p)
{
    Record(Call("GetDefVal", int(p)));
    return IsQelPar(p) ? mDefaults[static_cast<size_t>(p)] : 0;
}

void FakeQel::ResetPars()
{
    Record("ResetPars");
    // Listeners get one event for the whole set; the per-parameter listeners are not told, even
    // for values that changed.
    mPars = mDefaults;
    FireAllParsChanged();
}

void FakeQel::AddParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d)
{
    Record("AddParChangedDelegate");
    AddDelegate(mParListeners, d);
}

void FakeQel::RemoveParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d)
{
    Record("RemoveParChangedDelegate");
    RemoveDelegate(mParListeners, d);
}

void FakeQel::AddAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    Record("AddAllParsChangedDelegate");
    AddDelegate(mAllParsListeners, d);
}

void FakeQel::RemoveAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    Record("RemoveAllParsChangedDelegate");
    RemoveDelegate(mAllParsListeners, d);
}

void FakeQel::AddPlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d)
{
    Record("AddPlaybackEventListener");
    AddDelegate(mPlaybackListeners, d);
}

void FakeQel::RemovePlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d)
{
    Record("RemovePlaybackEventListener");
    RemoveDelegate(mPlaybackListeners, d);
}

void FakeQel::AddStrokeNameListener(Zorvanta::Delegate1<const char*>* d)
{
    Record("AddStrokeNameListener");
    AddDelegate(mStrokeListeners, d);
}

void FakeQel::RemoveStrokeNameListener(Zorvanta::Delegate1<const char*>* d)
{
    Record("RemoveStrokeNameListener");
    RemoveDelegate(mStrokeListeners, d);
}

// --- Keys and fretboard -----------------------------------------------------------------

int FakeQel::AuditionNeck(SPlaybackEvent e)
{
    Record(Call("AuditionNeck", int(e.kind), int(e.key), int(e.fret), int(e.velocity)));
    // Kinds 10 and 11, the ones OnKey sends, are refused with -1. For other kinds the key field is
    // read as a string number, and 6 or more answers 0.
    if (e.kind == 10 || e.kind == 11)
        return -1;
    const int string = e.key;
    // The fret is taken as a signed byte, so 255 means -1 and gives one below the string's kTuning
    // entry. The mask keeps the answer within 0 to 255.
    return string < 6 ? (kTuning[string] + static_cast<int8_t>(e.fret)) & 0xFF : 0;
}

void FakeQel::OnKey(bool down, int key)
{
    Record(Call("OnKey", int(down), key));
    // The key is cut to seven bits for the event only: key 130 is logged as 130 but reaches the
    // listeners as 2. Nothing is stored, so a repeated key down is sent again.
    FirePlayback(SPlaybackEvent {static_cast<uint8_t>(down ? 11 : 10), static_cast<uint8_t>(key & 0x7F), 0, 100});
}

int FakeQel::GetKeyType(int key)
{
    Record(Call("GetKeyType", key));
    return key >= 0 && key < 128 ? mKeyTypes[static_cast<size_t>(key)] : 0;
}

void FakeQel::SetKeyType(int key, int type)
{
    // A key outside 0 to 127 is ignored here, and GetKeyType answers 0 for it.
    if (key >= 0 && key < 128)
        mKeyTypes[static_cast<size_t>(key)] = type;
}

int FakeQel::Fret2Pitch(int string, int fret)
{
    Record(Call("Fret2Pitch", string, fret));
    // Unlike AuditionNeck, this neither reads the fret as a signed byte nor masks the sum, so
    // large and negative frets go straight into the answer.
    return string >= 0 && string < 6 ? kTuning[string] + fret : 0;
}

// --- Effect slots and manual effects ---------------------------------------------------

void FakeQel::SlotChanged(int slot, bool fxChanged) { FireFx({slot, 1, static_cast<uint8_t>(fxChanged)}); }
// The second field separates the two families that share slot numbers: 0 for a manual effect, 1
// for an effect slot. The third is 1 only when FxControl_SetFx put another effect in the slot.
void FakeQel::ManualChanged(int slot) { FireFx({slot, 0, 0}); }

int FakeQel::FxControl_Fx(int slot)
{
    Record(Call("FxControl_Fx", slot));
    // A slot out of range answers -1 here, where the parameter and attribute readers answer 0.
    return ValidSlot(slot) ? mSlotState[static_cast<size_t>(slot)].fx : -1;
}

void FakeQel::FxControl_SetFx(int slot, int fx)
{
    Record(Call("FxControl_SetFx", slot, fx));
    if (!ValidSlot(slot) || mSlotState[static_cast<size_t>(slot)].fx == fx)
        return;
    // Only the effect number changes; the slot's on state, values and attributes stay as they were
    // under the former effect.
    mSlotState[static_cast<size_t>(slot)].fx = fx;
    SlotChanged(slot, true);
}

bool FakeQel::FxControl_IsOn(int slot)
{
    Record(Call("FxControl_IsOn", slot));
    return ValidSlot(slot) && mSlotState[static_cast<size_t>(slot)].on;
}

void FakeQel::FxControl_SetOn(int slot, bool on)
{
    Record(Call("FxControl_SetOn", slot, int(on)));
    if (!ValidSlot(slot) || mSlotState[static_cast<size_t>(slot)].on == on)
        return;
    mSlotState[static_cast<size_t>(slot)].on = on;
    SlotChanged(slot, false);
}

int FakeQel::FxControl_Param(int slot, int i)
{
    Record(Call("FxControl_Param", slot, i));
    return ValidSlot(slot) && ValidValue(i) ? mSlotState[static_cast<size_t>(slot)].values[static_cast<size_t>(i)] : 0;
}

void FakeQel::FxControl_SetParam(int slot, int i, int value)
{
    Record(Call("FxControl_SetParam", slot, i, value));
    if (!ValidSlot(slot) || !ValidValue(i))
        return;
    // The value is stored as given, with no range check. Writing the same value again raises no
    // event.
    int& v = mSlotState[static_cast<size_t>(slot)].values[static_cast<size_t>(i)];
    if (v == value)
        return;
    v = value;
    SlotChanged(slot, false);
}

bool FakeQel::FxControl_HasAttr(int slot, int attr)
{
    Record(Call("FxControl_HasAttr", slot, attr));
    return ValidSlot(slot) && attr >= 0 && attr < kAttrs;
}

int FakeQel::FxControl_Attr(int slot, int attr)
{
    Record(Call("FxControl_Attr", slot, attr));
    return ValidSlot(slot) && attr >= 0 && attr < kAttrs
        ? mSlotState[static_cast<size_t>(slot)].attrs[static_cast<size_t>(attr)]
        : 0;
}

void FakeQel::FxControl_SetAttr(int slot, int attr, int value)
{
    Record(Call("FxControl_SetAttr", slot, attr, value));
    // The writable attributes end below kIndicatorAttr, although FxControl_Attr can read up to
    // kAttrs. The indicator itself moves only through SetIndicator.
    if (!ValidSlot(slot) || attr < 0 || attr >= kIndicatorAttr)
        return;
    int& v = mSlotState[static_cast<size_t>(slot)].attrs[static_cast<size_t>(attr)];
    if (v == value)
        return;
    v = value;
    SlotChanged(slot, false);
}

void FakeQel::SetIndicator(int slot, int value)
{
    if (!ValidSlot(slot))
        return;
    // Listeners hear of the indicator through the same event as any other slot change, with the
    // last field 0, so they have to read the attribute to see what moved.
    int& v = mSlotState[static_cast<size_t>(slot)].attrs[kIndicatorAttr];
    if (v == value)
        return;
    v = value;
    SlotChanged(slot, false);
}

bool FakeQel::FxManual_IsOn(int slot)
{
    Record(Call("FxManual_IsOn", slot));
    return ValidManual(slot) && mManualState[static_cast<size_t>(slot)].on;
}

void FakeQel::FxManual_SetOn(int slot, bool on)
{
    Record(Call("FxManual_SetOn", slot, int(on)));
    if (!ValidManual(slot) || mManualState[static_cast<size_t>(slot)].on == on)
        return;
    mManualState[static_cast<size_t>(slot)].on = on;
    ManualChanged(slot);
}

int FakeQel::FxManual_Value(int slot, int i)
{
    Record(Call("FxManual_Value", slot, i));
    return ValidManual(slot) && ValidValue(i) ? mManualState[static_cast<size_t>(slot)].values[static_cast<size_t>(i)]
                                              : 0;
}

bool FakeQel::FxManual_SetValue(int slot, int i, int value)
{
    Record(Call("FxManual_SetValue", slot, i, value));
    if (!ValidManual(slot) || !ValidValue(i))
        return false;
    int& v = mManualState[static_cast<size_t>(slot)].values[static_cast<size_t>(i)];
    // An unchanged value raises no event but still answers true; false is kept for a slot or index
    // out of range.
    if (v != value) {
        v = value;
        ManualChanged(slot);
    }
    return true;
}

void FakeQel::AddFxListener(Zorvanta::Delegate1<FxListenerArgs>* d)
{
    Record("AddFxListener");
    AddDelegate(mFxListeners, d);
}

void FakeQel::RemoveFxListener(Zorvanta::Delegate1<FxListenerArgs>* d)
{
    Record("RemoveFxListener");
    RemoveDelegate(mFxListeners, d);
}

// --- Presets ---------------------------------------------------------------------------

void FakeQel::EnumPresets(int kind, Zorvanta::Delegate1<const char*>& d)
{
    Record(Call("EnumPresets", kind));
    auto it = mPresets.find(kind);
    if (it == mPresets.end())
        return;
    // The names are copied first, so the delegate may add or remove presets while it is being
    // called; it still gets the list as it stood at the start.
    const std::vector<std::string> names = it->second.names;
    for (const std::string& name : names)
        d(name.c_str());
}

int FakeQel::GetPreset(int kind, char* buffer, int length)
{
    Record(Call("GetPreset", kind, length));
    auto it = mPresets.find(kind);
    if (it == mPresets.end())
        return -1;
    const std::string& name = it->second.current;
    // A null buffer asks for the length alone, without the closing zero, so a caller has to
    // allocate one byte more than the answer.
    if (!buffer)
        return static_cast<int>(name.size());
    // The closing zero must fit too: for "Rock", a length of 5 copies the name and answers 4,
    // while a length of 4 leaves an empty string and answers 0. An empty current name also answers
    // 0, so 0 alone does not mean the buffer was too small.
    if (static_cast<int>(name.size()) + 1 > length) {
        if (length > 0)
            buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<int>(name.size());
}

void FakeQel::SetPreset(int kind, const char* name)
{
    Record(Call("SetPreset", kind) + " " + (name ? name : "(null)"));
    auto it = mPresets.find(kind);
    if (it == mPresets.end())
        return;
    // The name is not looked up in the list, so any text can become current; null clears it.
    // Listeners are told even when the name is the same.
    it->second.current = name ? name : "";
    FirePresetChanged(kind);
}

bool FakeQel::AddPreset(int kind, const char* name)
{
    Record(Call("AddPreset", kind) + " " + (name ? name : "(null)"));
    auto it = mPresets.find(kind);
    if (it == mPresets.end() || !name)
        return false;
    std::vector<std::string>& names = it->second.names;
    // Adding a name that is already there keeps one entry, but still makes it current and tells
    // the listeners.
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
    it->second.current = name;
    FireAllPresetsChanged(kind);
    return true;
}

bool FakeQel::RemovePreset(int kind, const char* name)
{
    Record(Call("RemovePreset", kind) + " " + (name ? name : "(null)"));
    auto it = mPresets.find(kind);
    if (it == mPresets.end() || !name)
        return false;
    std::vector<std::string>& names = it->second.names;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    // No preset is current after a removal, whichever name was given, and the answer is true even
    // if the name was not in the list.
    it->second.current.clear();
    FireAllPresetsChanged(kind);
    return true;
}

void FakeQel::AddPresetListener(int kind, PresetListener* listener)
{
    Record(Call("AddPresetListener", kind));
    // A list is created for whatever kind is asked. A listener under a kind that ValidKind refuses
    // is counted by PresetListeners but never told.
    AddDelegate(mPresetListeners[kind], listener);
}

void FakeQel::RemovePresetListener(int kind, PresetListener* listener)
{
    Record(Call("RemovePresetListener", kind));
    // Looking up with find avoids creating an empty list for a kind that never had a listener.
    auto it = mPresetListeners.find(kind);
    if (it != mPresetListeners.end())
        RemoveDelegate(it->second, listener);
}

int FakeQel::PresetListeners(int kind) const
{
    auto it = mPresetListeners.find(kind);
    return it == mPresetListeners.end() ? 0 : static_cast<int>(it->second.size());
}

// --- Wah-wah and output ----------------------------------------------------------------

bool FakeQel::WahWahIsOn(bool)
{
    Record("WahWahIsOn");
    return true;
}

// The wah-wah setters leave only a log line; WahWahIsOn goes on answering true and WahWahMode 2.
void FakeQel::WahWahSetOn(bool on) { Record(Call("WahWahSetOn", int(on))); }

long FakeQel::WahWahMode()
{
    Record("WahWahMode");
    return 2;
}

void FakeQel::WahWahSetMode(long mode) { Record(Call("WahWahSetMode", mode)); }

int FakeQel::OutputParameter(int i)
{
    Record(Call("OutputParameter", i));
    return i >= 0 && i < 3 ? mOutput[static_cast<size_t>(i)] : 0;
}

void FakeQel::SetOutputParameter(int i, int value)
{
    Record(Call("SetOutputParameter", i, value));
    if (i >= 0 && i < 3)
        mOutput[static_cast<size_t>(i)] = value;
}

int FakeQel::AddOutputEventListener(void* data, OutputEventCallback callback)
{
    Record("AddOutputEventListener");
    // There is room for one output listener: a second call replaces the first, and the answer is 1
    // both times.
    mOutputData = data;
    mOutputCallback = callback;
    return 1;
}

int FakeQel::RemoveOutputEventListener(void* data, OutputEventCallback callback)
{
    Record("RemoveOutputEventListener");
    // Data and callback must both match the held pair. Otherwise the listener stays, though the
    // answer is still 1.
    if (data == mOutputData && callback == mOutputCallback) {
        mOutputData = nullptr;
        mOutputCallback = nullptr;
    }
    return 1;
}

namespace {

// The callback takes a va_list, which only a function with variable arguments can make, so this
// one exists to wrap them. FireOutputEvent passes two ints, and the callback has to read them in
// that order: parameter, then value.
void CallOutputListener(IQel::OutputEventCallback callback, void* data, int event, ...)
{
    va_list args;
    va_start(args, event);
    callback(data, event, args);
    va_end(args);
}

} // namespace

void FakeQel::FireOutputEvent(int event, int parameter, int value)
{
    if (mOutputCallback)
        CallOutputListener(mOutputCallback, mOutputData, event, parameter, value);
}

// --- Files -----------------------------------------------------------------------------

bool FakeQel::Save(const char* path)
{
    // The file calls only log the path and give the answer the test set. Loading therefore changes
    // no parameter and raises no event; a test that needs one has to fire it itself.
    Record(std::string("Save ") + (path ? path : "(null)"));
    return mFileAnswer;
}

bool FakeQel::Load(const char* path)
{
    Record(std::string("Load ") + (path ? path : "(null)"));
    return mFileAnswer;
}

bool FakeQel::SaveAsDefault()
{
    Record("SaveAsDefault");
    return mFileAnswer;
}

bool FakeQel::SaveGuitarDefault()
{
    Record("SaveGuitarDefault");
    return mFileAnswer;
}

bool FakeQel::SaveZuruvoveDefault()
{
    Record("SaveZuruvoveDefault");
    return mFileAnswer;
}

bool FakeQel::SaveTrack(const char* path)
{
    Record(std::string("SaveTrack ") + (path ? path : "(null)"));
    return mFileAnswer;
}

bool FakeQel::LoadTrack(const char* path)
{
    Record(std::string("LoadTrack ") + (path ? path : "(null)"));
    return mFileAnswer;
}

bool FakeQel::ExportTrackToMidi(const char* path)
{
    Record(std::string("ExportTrackToMidi ") + (path ? path : "(null)"));
    return mFileAnswer;
}

// --- Instrument and knobs --------------------------------------------------------------

bool FakeQel::IsElectric()
{
    Record("IsElectric");
    return mElectric;
}

void FakeQel::DefineKnob(long id, long minimum, long maximum, long def)
{
    // Defining an id again replaces its type and puts the value back to def. Delegates are held
    // apart from the knobs, so they stay registered and are not told.
    Knob& k = mKnobs[id];
    k.type = MXKnobType {};
    k.type.mType = MXKNOB_NUMBER;
    k.type.mID = static_cast<uint64_t>(id);
    k.type.mIndex = id;
    k.type.mMin = minimum;
    k.type.mMax = maximum;
    k.type.mDef = def;
    k.value = def;
}

bool FakeQel::KnobType(long knob, MXKnobType& type)
{
    Record(Call("KnobType", knob));
    auto it = mKnobs.find(knob);
    // An unknown knob leaves type untouched, so the caller must look at the answer before using
    // it.
    if (it == mKnobs.end())
        return false;
    type = it->second.type;
    return true;
}

long FakeQel::KnobValue(long knob)
{
    Record(Call("KnobValue", knob));
    auto it = mKnobs.find(knob);
    return it == mKnobs.end() ? 0 : it->second.value;
}

void FakeQel::SetKnobValue(long knob, long value)
{
    Record(Call("SetKnobValue", knob, value));
    auto it = mKnobs.find(knob);
    if (it == mKnobs.end())
        return;
    // With a range of 0 to 127, a value of 200 is stored as 127. Unlike SetPar, there is no test
    // for an unchanged value: each set of a known knob tells its delegates.
    it->second.value = std::clamp<long>(value, it->second.type.mMin, it->second.type.mMax);
    // The delegates are gathered before any is called, because one that adds or removes delegates
    // would change mKnobDelegates under the loop. The references keep a delegate alive if it is
    // removed meanwhile, and it is still told in this round.
    std::vector<Zorvanta::Ref<Zorvanta::Delegate2<long, long, void>>> told;
    auto [first, last] = mKnobDelegates.equal_range(knob);
    for (auto d = first; d != last; ++d)
        told.push_back(d->second);
    for (auto& d : told)
        (*d)(knob, it->second.value);
}

void FakeQel::AddKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>* d, long knob)
{
    Record(Call("AddKnobChangedDelegate", knob));
    if (d)
        mKnobDelegates.emplace(knob, Zorvanta::Ref<Zorvanta::Delegate2<long, long, void>>(d));
}

void FakeQel::AddKnobChangedDelegate(
    Zorvanta::Delegate2<long, long, void>* d, const long* knobs, unsigned long count)
{
    std::string call = "AddKnobChangedDelegate [";
    // The knobs are logged in one bracketed word, so 3 and 7 give "AddKnobChangedDelegate [3,7]".
    // The name before the space is the same as for the single-knob form, and Take with names finds
    // both.
    for (unsigned long i = 0; i < count; ++i)
        call += (i ? "," : "") + std::to_string(knobs[i]);
    Record(call + "]");
    if (!d)
        return;
    // The delegate gets one entry per knob, so a knob listed twice tells it twice.
    for (unsigned long i = 0; i < count; ++i)
        mKnobDelegates.emplace(knobs[i], Zorvanta::Ref<Zorvanta::Delegate2<long, long, void>>(d));
}

void FakeQel::RemoveKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>* d)
{
    Record("RemoveKnobChangedDelegate");
    if (!d)
        return;
    // The loop may drop the last reference in the table while later turns still compare against d,
    // so this one keeps it alive to the end.
    Zorvanta::Ref<Zorvanta::Delegate2<long, long, void>> hold(d);
    for (auto it = mKnobDelegates.begin(); it != mKnobDelegates.end();) {
        // An equal delegate counts as well as the same object, so a caller can remove with a newly
        // made one. All its entries go, whatever knob they are under.
        if (it->second.get() == d || it->second->equals_to(*d))
            it = mKnobDelegates.erase(it);
        else
            ++it;
    }
}

int FakeQel::KnobDelegates(long knob) const { return static_cast<int>(mKnobDelegates.count(knob)); }

bool FakeQel::GetParInfo(EQelPars p, IZVSSExParamInfo::Info* info)
{
    Record(Call("GetParInfo", int(p)));
    const QelParRecord* r = QelPar(p);
    if (!r || !info)
        return false;
    info->type = IZVSSExParamInfo::Info::kInteger;
    info->min = static_cast<float>(r->min);
    info->max = static_cast<float>(r->max);
    // The default comes from mDefaults, so it agrees with GetDefVal and with what ResetPars
    // restores.
    info->def = static_cast<float>(mDefaults[static_cast<size_t>(p)]);
    std::strncpy(info->name, r->name, sizeof info->name - 1);
    std::strncpy(info->label, r->label, sizeof info->label - 1);
    return true;
}

// --- The test's side ----------------------------------------------------------------------

std::vector<std::string> FakeQel::Take()
{
    std::vector<std::string> out;
    out.swap(mLog);
    return out;
}

std::vector<std::string> FakeQel::Take(std::initializer_list<const char*> names)
{
    std::vector<std::string> out;
    // Take() empties the whole log, so calls with other names are dropped, not kept for a later
    // Take. A test that needs several names from one stretch must ask for them together.
    for (const std::string& call : Take()) {
        // The whole first word is compared, so "SetPar" does not pick up "SetParCapture 3 on". A
        // call without arguments has no space, and then the entire line is the name.
        const std::string op = call.substr(0, call.find(' '));
        for (const char* name : names) {
            if (op == name) {
                out.push_back(call);
                break;
            }
        }
    }
    return out;
}

void FakeQel::FireParChanged(EQelPars p)
{
    // Going by index and reading the size on each turn lets the list grow while a listener is
    // being told. The other Fire loops work the same way.
    for (size_t i = 0; i < mParListeners.size(); ++i)
        (*mParListeners[i])(p);
}

void FakeQel::FireAllParsChanged()
{
    for (size_t i = 0; i < mAllParsListeners.size(); ++i)
        (*mAllParsListeners[i])();
}

void FakeQel::FirePlayback(SPlaybackEvent e)
{
    for (size_t i = 0; i < mPlaybackListeners.size(); ++i)
        (*mPlaybackListeners[i])(e);
}

void FakeQel::FireStroke(const char* name)
{
    for (size_t i = 0; i < mStrokeListeners.size(); ++i)
        (*mStrokeListeners[i])(name);
}

void FakeQel::FireFx(FxListenerArgs a)
{
    for (size_t i = 0; i < mFxListeners.size(); ++i)
        (*mFxListeners[i])(a);
}

void FakeQel::FirePresetChanged(int kind)
{
    // Using find means that a kind nobody listens to ends here without a list being created.
    auto it = mPresetListeners.find(kind);
    if (it == mPresetListeners.end() || !ValidKind(kind))
        return;
    for (size_t i = 0; i < it->second.size(); ++i)
        it->second[i]->PresetChanged();
}

void FakeQel::FireAllPresetsChanged(int kind)
{
    auto it = mPresetListeners.find(kind);
    if (it == mPresetListeners.end() || !ValidKind(kind))
        return;
    for (size_t i = 0; i < it->second.size(); ++i)
        it->second[i]->AllPresetsChanged();
}

void FakeQel::OnThread(const char* name, const std::function<void()>& f)
{
    // Capturing by reference is sound only because of the join below: name and f outlive the
    // thread. The caller is blocked meanwhile, so f must not wait for anything the calling thread
    // has yet to do.
    std::thread t([&] {
        // Linux takes at most 15 characters for a thread name; a longer one is refused and the
        // thread keeps the name it had.
        pthread_setname_np(pthread_self(), name);
        f();
    });
    t.join();
}

int FakeQel::AllListeners() const
{
    // Registrations are added up, not distinct listeners: a delegate entered for three knobs
    // counts as three. Preset lists of all kinds are included, even those that are never told.
    int n = ParListeners() + AllParsListeners() + PlaybackListeners() + StrokeListeners() + FxListeners();
    for (auto& [kind, list] : mPresetListeners)
        n += static_cast<int>(list.size());
    return n + static_cast<int>(mKnobDelegates.size()) + OutputListeners();
}

} // namespace kvtest
