#pragma once
// The guitar knob set and its presets.
//
// Every setting of the performance engine is a knob of one process-wide table
// (guitarKnobsArr, GuitarKnobTable.cpp): 1829 knobs addressed by number, each with a
// four-character id that tags its value in knob files. CGuitarKnobs is the knob set of one
// plug-in instance over that table: the engines of the instance share it and read a knob
// when they need it, and every change is reported to the owning effect object before
// (OnKnobChanging) and after (OnKnobChanged), which hands it on to the guitar engine. The
// set also keeps the defaults of the controller-effect slots consistent when a slot's
// effect changes. CGuitarPresetsMaster holds the instance's preset lists: chart, keyboard,
// controllers, humaniser, and the user and master groups.
//
// Thread roles: the table, its preset types and the presets master are built and changed
// on control threads [control]. Knob values are written from control threads (editor,
// presets, knob files) and from the audio thread (the engine's display outputs); the
// guitar engine serialises those writers with its engine lock (GuitarEngine.h). Reads are
// [any]. FormatFX allocates nothing and is [any].
#include "base/MXKnobs.h"
#include "base/MXPresets.h"
#include "guitar/Config.h"

#include <cstddef>
#include <memory>

class MXApp;
class MXEffect;

namespace guitar::knobs {

// The knob descriptions' attribute word: the low byte marks knobs an editor group opens
// with (1, or 0x81 for the output channel knobs), bit 8 a value that is a MIDI key.
inline constexpr uint32_t kHeadAttribute = 0x01;
inline constexpr uint32_t kHeadChannelAttribute = 0x81;
inline constexpr uint32_t kKeyAttribute = 0x100;

// Remembered hold (D) values of slot 0 start at 1 for these effect types.
inline constexpr int kHoldingEffects[] = {3, 4, 6, 8, 10};

} // namespace guitar::knobs

// The exported table and its length.
extern MXKnobType guitarKnobsArr[];
extern const long guitarKnobsArrSize;

// [control] The process-wide table over guitarKnobsArr, made on first use.
MXKnobsType& GuitarKnobsType();

// [control] The process-wide preset types over it: chart ("CHRT", knobs 85..93),
// keyboard ("KBRD"), full keyboard ("FKBD", listed by no presets master), controllers
// ("CTRL", the slots 3..35 without their shown state) and humaniser ("HUMN").
MXPresetsType& ChartPresetsType();
MXPresetsType& KeyboardPresetsType();
MXPresetsType& FullKeyboardPresetsType();
MXPresetsType& ControllersPresetsType();
MXPresetsType& HumaniserPresetsType();

class CGuitarKnobs : public MXKnobs {
public:
    // [control] Every knob at its default, reporting to owner (null: to nobody). The
    // presets master, for the preset-name knobs, may be null.
    CGuitarKnobs(MXPresetsMaster* presets, MXEffect* owner);
    ~CGuitarKnobs() override;

    // The slot-0 hold memory, then the owner.
    void OnKnobChanging(long id) override;
    // The owner, then the controller-slot defaults for a new effect type.
    void OnKnobChanged(long id) override;
    // Every knob to its default except the guitar model (knob 318), which keeps its value.
    void ResetToDefaults() override;

    MXEffect* GetOwner() const { return mOwner; }

    // --- Keyboard zones and key classes (GuitarKnobZones.cpp) ---------------------------
    // The lowest and highest key of the player's keyboard (knobs 76 and 77).
    int getKbdLeft() const { return static_cast<int>(p(76)); }
    int GetKbdRight() const { return static_cast<int>(p(77)); }
    // Whether a key lies in the strum-test zone; whether it plays strings.
    bool isTestingStrumKey(int key) const;
    bool isStrings(int key) const;

private:
    MXEffect* mOwner;
    // The hold (D) value slot 0 had under each effect type, restored when it returns.
    int mSlot0Hold[guitar::config::kEffects];
};

// The display text of key-switch effect fx with its first two parameters, written into
// out (always terminated when size > 0); empty for fx outside 0..41. A value outside an
// effect's name list prints "?". flag is not used. Returns the text's length.
int FormatFX(int fx, bool flag, int a, int b, char* out, size_t size);

class CGuitarPresetsMaster;

namespace guitar::detail {
// The user and master preset types a presets master owns; a base of the master so that
// they outlive its lists.
class OwnedPresetTypes {
protected:
    OwnedPresetTypes();
    ~OwnedPresetTypes();
    std::unique_ptr<MXPresetsType> mUser;
    std::unique_ptr<MXPresetsType> mMaster;
};
} // namespace guitar::detail

class CGuitarPresetsMaster : private guitar::detail::OwnedPresetTypes, public MXPresetsMaster {
public:
    // [control] The lists "CHRT", "KBRD", "CTRL", "HUMN", then "USER" (the general
    // knobs) and "MSTR" (the playing knobs), preset names left out of both.
    explicit CGuitarPresetsMaster(MXApp* app);
    ~CGuitarPresetsMaster() override;

    MXPresetsType* GetUserType() const { return mUser.get(); }
    MXPresetsType* GetMasterType() const { return mMaster.get(); }
};
