// The editor's controls over knobs: effect-control and manual effect slots, presets of
// the kinds that have a preset knob, the editor's keyboard and fretboard, the instrument.
#include "plugin/QelEffect.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/KnobIds.h"

#include <cstring>

using namespace plugin::config;

namespace {

bool IsCtrlSlot(int slot)
{
    return slot >= 0 && slot < kCtrlSlots;
}

bool IsManualSlot(int slot)
{
    return slot >= 0 && slot < kManualSlots;
}

using gk::SlotKnob;

// The manual effect's on knob (field 0) and its values (1..3).
long ManualKnob(int slot, int field)
{
    return gk::FxKnob(slot, field);
}

// The knob of attribute 0..3 (toggle, hold, key plays, shown state), or -1.
long AttrKnob(int slot, int attr)
{
    // Attributes 0..2 are added to kSlotToggle, so the toggle, hold and key-plays fields must stay
    // consecutive and in this order; the shown state is looked up by its own field.
    if (attr >= 0 && attr <= 2)
        return SlotKnob(slot, gk::kSlotToggle + attr);
    return attr == 3 ? SlotKnob(slot, gk::kSlotState) : -1;
}

// Hands each preset name on to a delegate the caller keeps.
class NameForwarder : public Zorvanta::Delegate1<const char*>, public Zorvanta::Object {
public:
    // Only the reference is kept, so the target must outlive every Ref to this forwarder.
    explicit NameForwarder(Zorvanta::Delegate1<const char*>& target)
        : mTarget(target)
    {
    }
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(const char* name) override { mTarget(name); }

private:
    Zorvanta::Delegate1<const char*>& mTarget;
};

// Knob values are longs, so a text knob is given its name as a pointer cast to long; GetPreset
// casts it back. A null name becomes 0, the value RemovePreset writes for no preset.
long TextValue(const char* text)
{
    return reinterpret_cast<long>(text);
}

} // namespace

// --- Effect-control slots -----------------------------------------------------------------

int QelEffect::FxControl_Fx(int slot)
{
    return IsCtrlSlot(slot) && mKnobs ? static_cast<int>(Knob(SlotKnob(slot, gk::kSlotEffect))) : -1;
}

void QelEffect::FxControl_SetFx(int slot, int fx)
{
    if (IsCtrlSlot(slot))
        SetKnob(SlotKnob(slot, gk::kSlotEffect), fx);
}

bool QelEffect::FxControl_IsOn(int slot)
{
    return IsCtrlSlot(slot) && Knob(SlotKnob(slot, gk::kSlotOn)) != 0;
}

void QelEffect::FxControl_SetOn(int slot, bool on)
{
    if (IsCtrlSlot(slot))
        SetKnob(SlotKnob(slot, gk::kSlotOn), on ? 1 : 0);
}

int QelEffect::FxControl_Param(int slot, int i)
{
    if (!IsCtrlSlot(slot) || i < 0 || i >= kCtrlParams)
        return 0;
    return static_cast<int>(Knob(SlotKnob(slot, gk::kSlotP + i)));
}

void QelEffect::FxControl_SetParam(int slot, int i, int value)
{
    if (IsCtrlSlot(slot) && i >= 0 && i < kCtrlParams)
        SetKnob(SlotKnob(slot, gk::kSlotP + i), value);
}

// Slot 0 has attributes 0 and 1 but not 2, slots 1 and 2 have none of them, and slots from 3 up
// have all three. Attribute 3 is answered with false although FxControl_Attr can read it.
bool QelEffect::FxControl_HasAttr(int slot, int attr)
{
    if (!IsCtrlSlot(slot))
        return false;
    if (attr == 0 || attr == 1)
        return slot != 1 && slot != 2;
    if (attr == 2)
        return slot > 2;
    return false;
}

int QelEffect::FxControl_Attr(int slot, int attr)
{
    const long knob = IsCtrlSlot(slot) ? AttrKnob(slot, attr) : -1;
    return knob >= 0 ? static_cast<int>(Knob(knob)) : 0;
}

void QelEffect::FxControl_SetAttr(int slot, int attr, int value)
{
    // Attribute 3 is the engine's to write.
    if (IsCtrlSlot(slot) && attr >= 0 && attr <= 2)
        SetKnob(AttrKnob(slot, attr), value);
}

// --- Manual effects -----------------------------------------------------------------------

bool QelEffect::FxManual_IsOn(int slot)
{
    return IsManualSlot(slot) && Knob(ManualKnob(slot, 0)) != 0;
}

void QelEffect::FxManual_SetOn(int slot, bool on)
{
    if (IsManualSlot(slot))
        SetKnob(ManualKnob(slot, 0), on ? 1 : 0);
}

int QelEffect::FxManual_Value(int slot, int i)
{
    if (!IsManualSlot(slot) || i < 0 || i >= kManualValues)
        return 0;
    // Field 0 is the on knob, so value i sits one field further: value 0 is field 1 and value 2 is
    // field 3.
    return static_cast<int>(Knob(ManualKnob(slot, 1 + i)));
}

bool QelEffect::FxManual_SetValue(int slot, int i, int value)
{
    if (!IsManualSlot(slot) || i < 0 || i >= kManualValues)
        return false;
    SetKnob(ManualKnob(slot, 1 + i), value);
    return true;
}

// --- Presets ------------------------------------------------------------------------------

long QelEffect::PresetKnob(int kind)
{
    switch (kind) {
    case kPresetCtrl:
        return kKnobCtrlPreset;
    case kPresetHuman:
        return kKnobHumanPreset;
    default:
        return -1;
    }
}

plugin::ListenerSet<IQel::PresetListener>* QelEffect::PresetListeners(int kind)
{
    switch (kind) {
    case kPresetCtrl:
        return &mCtrlPresetListeners;
    case kPresetHuman:
        return &mHumanPresetListeners;
    default:
        return nullptr;
    }
}

// The reverse of PresetList's lookup: a preset list is known by the ID of its preset knob's type,
// so each kind's knob type is compared with the id. 0 means that no kind matches.
int QelEffect::PresetKindOf(long presetTypeId) const
{
    if (!mKnobs)
        return 0;
    for (int kind : {kPresetCtrl, kPresetHuman}) {
        const MXKnobType* type = mKnobs->GetKnobType(PresetKnob(kind));
        if (type && static_cast<long>(type->ID()) == presetTypeId)
            return kind;
    }
    return 0;
}

MXPresets* QelEffect::PresetList(int kind) const
{
    const long knob = PresetKnob(kind);
    if (knob < 0 || !mKnobs || !mKnobs->GetPresetsMaster())
        return nullptr;
    const MXKnobType* type = mKnobs->GetKnobType(knob);
    return type ? mKnobs->GetPresetsMaster()->GetPresetByID(type->ID()) : nullptr;
}

void QelEffect::EnumPresets(int kind, Zorvanta::Delegate1<const char*>& d)
{
    // Iterate wants a counted Ref, but the caller's delegate is only borrowed; the forwarder takes
    // the counting, and its release leaves d alone.
    if (MXPresets* list = PresetList(kind))
        list->Iterate(Zorvanta::Ref<Zorvanta::Delegate1<const char*>>(new NameForwarder(d)));
}

int QelEffect::GetPreset(int kind, char* buffer, int length)
{
    const long knob = PresetKnob(kind);
    if (knob < 0)
        return -1;
    const char* name = mKnobs ? reinterpret_cast<const char*>(mKnobs->p(knob)) : nullptr;
    const int n = name ? static_cast<int>(std::strlen(name)) : 0;
    // Without a buffer this is a size query: the length comes back without the terminator, so the
    // caller needs n + 1 bytes.
    if (!buffer)
        return n;
    // The terminator needs a byte too: a buffer of 8 takes at most 7 characters. A longer name is
    // not cut but dropped, leaving an empty string and 0, the same answer as for an empty name.
    if (n >= length) {
        if (length > 0)
            buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, name ? name : "", static_cast<size_t>(n) + 1);
    return n;
}

void QelEffect::SetPreset(int kind, const char* name)
{
    const long knob = PresetKnob(kind);
    if (knob < 0 || !mKnobs)
        return;
    mKnobs->p(knob, TextValue(name), true, true);
    // Comes after the preset knob is set, so that these knobs end at their defaults whatever
    // choosing the preset did to them.
    if (kind == kPresetHuman) {
        for (long k : kHumanResetKnobs)
            SetKnobValue(k, mKnobs->GetDefKnobValue(k));
    }
}

bool QelEffect::AddPreset(int kind, const char* name)
{
    MXPresets* list = PresetList(kind);
    // PresetList returns a list only when mKnobs is set, which is what allows the dereference here
    // and the use of mKnobs below.
    if (!list || !name || !list->AddPreset(name, *mKnobs))
        return false;
    mKnobs->p(PresetKnob(kind), TextValue(name), false, false);
    return true;
}

bool QelEffect::RemovePreset(int kind, const char* name)
{
    MXPresets* list = PresetList(kind);
    if (!list)
        return false;
    list->DeletePreset(name);
    // Cleared whichever preset was deleted, so no name remains selected even when another one was.
    mKnobs->p(PresetKnob(kind), 0, false, false);
    return true;
}

void QelEffect::AddPresetListener(int kind, PresetListener* listener)
{
    if (auto* set = PresetListeners(kind))
        set->Add(listener);
}

void QelEffect::RemovePresetListener(int kind, PresetListener* listener)
{
    if (auto* set = PresetListeners(kind))
        set->RemoveSame(listener);
}

// --- Keys, fretboard, instrument ----------------------------------------------------------

void QelEffect::OnKey(bool down, int key)
{
    // The mask keeps the key within 0..127 by wrapping it: 130 becomes 2.
    const uint8_t k = static_cast<uint8_t>(key & 127);
    PutToRTBuf(MXMidiPkt(down ? 0x90 : 0x80, k, 100), 1);
    // Kinds 11 and 10 are the keyboard press and release, the two that AuditionNeck turns away.
    OnEvent(SPlaybackEvent {static_cast<uint8_t>(down ? 11 : 10), k, 0, 100});
}

int QelEffect::AuditionNeck(SPlaybackEvent e)
{
    // A keyboard event is no fretboard position: nothing is played.
    if (e.kind == 10 || e.kind == 11)
        return -1;
    // 'U' sounds the position, 'E' releases it.
    PutToRTBuf(MXMidiPkt(e.kind == 1 ? 0x55 : 0x45, e.key, e.fret), 1);
    // The packet has gone out by now, so -1 from here on means only that the position has no key
    // to show, not that nothing was sent.
    SPlaybackEvent key;
    return mEngine.NeckToKbd(e, key) ? key.key : -1;
}

int QelEffect::GetKeyType(int key)
{
    const plugin::IKeyZones* zones = mZones ? mZones : mKnobZones.get();
    if (!zones || key < zones->getKbdLeft())
        return 0;
    switch (zones->FindKbdZone(key)) {
    case plugin::IKeyZones::kZoneSolo:
        return 5;
    case plugin::IKeyZones::kZoneBass:
        return 8;
    case plugin::IKeyZones::kZoneStrum:
        break;
    default:
        return 0;
    }
    // Tested before the strum keys, so in mode 1 a key switch reports 6 even where the key would
    // also count as a strum key.
    if (CurrentMode() == 1 && zones->GetKeySwitchIdx(key) >= 0)
        return 6;
    if (!zones->isTestingStrumKey(key))
        return 5;
    // A strum key that is not a string gets 8, as the bass zone does.
    return zones->isStrings(key) ? 4 : 8;
}

bool QelEffect::IsElectric()
{
    return mKnobs && Knob(kKnobElectric) != 0;
}

// --- The knob set's own key zones ---------------------------------------------------------

namespace plugin {

// Without a knob set these methods give neutral answers: no zone, left edge 0, no key switch, no
// strum key. GetKeyType then falls into its default case and answers 0.
int KnobKeyZones::FindKbdZone(int key) const
{
    return mKnobs ? mKnobs->FindKbdZone(key) : kNoZone;
}

int KnobKeyZones::getKbdLeft() const
{
    return mKnobs ? mKnobs->getKbdLeft() : 0;
}

int KnobKeyZones::GetKeySwitchIdx(int key) const
{
    return mKnobs ? mKnobs->GetKeySwitchIdx(key) : -1;
}

bool KnobKeyZones::isTestingStrumKey(int key) const
{
    return mKnobs && mKnobs->isTestingStrumKey(key);
}

bool KnobKeyZones::isStrings(int key) const
{
    return mKnobs && mKnobs->isStrings(key);
}

} // namespace plugin
