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
#include "guitar/KnobIds.h"

#include <algorithm>
#include <cstddef>
#include <memory>

class CQBEngine;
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

// A source of pseudo-random integers 0..n for the humanisers (the engine's own sequence).
class IRandomSource {
public:
    virtual int random_value(int n) = 0;

protected:
    ~IRandomSource() = default;
};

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
    // As new, the slot-0 hold memory and the shown-value count included; the owner and
    // the transposition source stay.
    void Renew() override;

    MXEffect* GetOwner() const { return mOwner; }

    // [any] The read of the key path: p(n) as one indexed load, the table's layout being
    // known here; a number the table does not hold stops the program, as p does.
    long Get(long n) const
    {
        ZV_ASSERT(guitar::config::IsGuitarKnob(n));
        return Values()[guitar::config::GuitarKnobPos(n)];
    }

    // [any] True when setting n to value with onlyIfChanged would do nothing: the value is
    // the one held and n is no preset-name knob (those apply their preset every time).
    bool Holds(long n, long value) const
    {
        return Get(n) == value && GetKnobsType()->GetType(guitar::config::GuitarKnobPos(n)).mType != MXKNOB_PRESET;
    }

    // [audio] p(id, value, true, true) for a published counter (gk::IsPublishedCounter):
    // the same hooks, store and counts, without the general path's look-ups. Counters
    // are plain numbers outside the controller slots, so neither the slot hooks nor a
    // preset apply.
    void SetCounter(long id, long value);

    // [audio] A value the engine only shows (the humanisers' last offsets): stored without
    // notifying anyone and not counted as a change of the settings, so a stroke does not
    // wake the editor or the timer's knob services.
    void ShowValue(long id, long value);
    // Changes of the settings: every counted change less the shown values.
    int64_t GetSettingsChangeCount() const { return GetChangeCount() - mShownChanges; }
    // The same less the changes of the engines' published counters (gk::IsPublishedCounter),
    // for services that read only other knobs.
    int64_t GetOwnSettingsChangeCount() const { return GetSettingsChangeCount() - mCounterChanges; }

    // --- Keyboard zones and key classes (GuitarKnobZones.cpp) ---------------------------
    // Keys 0..127 are MIDI keys, 128..185 the special keys controllers and the Joystick
    // mode send; a key outside 0..185 lies in no zone. Zone bounds are relative keys: see
    // rel2absKey. Out-parameters receive a zone's absolute bounds and key filter (1 all
    // keys, 2 black, 3 white) whether or not the key lies in it.

    // The keyboard zones, each a switch, left and right bound and key filter knob.
    enum Zone { kZoneP, kZoneS, kZoneB, kZoneR, kZone1, kZone2, kZoneK, kZoneA };
    static constexpr long ZoneKnob(Zone zone) { return kZoneKnobs[zone]; }

    // The lowest and highest key of the player's keyboard (knobs 76 and 77).
    int getKbdLeft() const { return static_cast<int>(Get(76)); }
    int GetKbdRight() const { return static_cast<int>(Get(77)); }
    static bool isPatternKey(int key) { return static_cast<unsigned>(key) < 23; }
    static bool isSpecialKey(int key) { return key >= 128 && key <= 185; }
    static bool isBlack(int key);
    static bool isBWOkey(int key, int filter);
    static int nearestBlack(int key);
    static int nearestWhite(int key);
    static int nearestDownBlack(int key);
    static int nearestDownWhite(int key);
    bool isIntervalMode() const;
    static bool isInZoneAbs(int key, int left, int right, int filter);
    bool isInZone(
        int key, int relLeft, int relRight, int filter, int& left, int& right, int& filterOut) const;
    bool isInZone(int key, int relLeft, int relRight, int filter) const;
    // Whether zone z is on and holds the key; its bounds and filter go to the out-parameters.
    bool isInZone(Zone zone, int key, int& left, int& right, int& filter) const;
    bool isInZone(Zone zone, int key) const;
    // Relative key to absolute: from C0 (the octave start at or below knob 76) for r > 0
    // and for a left bound r = 0, else from C1 (the octave start at or above knob 77).
    int rel2absKey(int rel, bool isLeft) const;
    int abs2relKey(int key, bool isLeft) const;
    int getLeftStrokeKey() const;
    // The key from which playing keys start (below it: chord keys).
    int getSplit() const;
    int getLeftStringKey() const;
    int getVirtLeftStringKey() const;
    int getRightStringKey() const;
    bool isVirtPickChordKey(int key) const;
    bool isRealPickChordKey(int key) const;
    // Whether a key lies in the strum-test zone; whether it plays strings.
    bool isTestingStrumKey(int key) const;
    bool isStrings(int key) const;
    bool isBass1Key(int key) const;
    bool isBass2Key(int key) const;
    // The strum-test zone: lo relative to C0, hi absolute.
    void getTestingStrumOff(int& lo, int& hi) const;
    void getChordZoneLR(int& left, int& right) const;
    bool isIntervalStrumKey(int key) const;
    bool isSmartStrumChangeChordBass(int key) const;
    // The key-switch index of a key (3.. for the low switches, 19..35 for the high), -1 none.
    int GetKeySwitchIdx(int key) const;
    // The zone code the input pipeline dispatches a key by (see GuitarKnobZones.cpp).
    int FindKbdZone(int key, int& left, int& right, int& filter) const;
    int FindKbdZone(int key) const;

    // --- Strum velocity balance and strum time (GuitarKnobsStrum.cpp) -----------------
    // The velocity of voice i (0 the highest) of n in a stroke of velocity v: the balance
    // across the strings from up to three (velocity, amount) points, by the stroke's
    // direction and type (0 strum, 1 muted, 2 slow, 3 its own amounts), then the voice's
    // own offset. mid receives the middle voice the balance counts from. Forced applies
    // the balance even where knob 264 keeps the velocity.
    int countVelo(int i, int n, int v, bool up, int type, int& mid, bool forced) const;
    // v with voice i's offset (knobs 67..72) added, or subtracted, held to 1..127.
    int applyVoiceVelo(int v, int i, bool subtract) const;
    // The strum time in ms for a stroke over b strings: a the stroke's velocity, c the
    // slow value (127 a slow stroke, 0 not), mode the time class (1 key 153.., 2 velocity
    // effect, 3 audition); e muted, f pick chord, g a fast stroke, h an up stroke. The
    // humaniser's random addition comes from rng (none without one).
    int countTime(int a, int b, int c, int mode, bool e, bool f, bool g, bool h, IRandomSource* rng);
    // Adds a random amount 0..range to t with the given probability (percent x 100 by the
    // humaniser's depth), showing it in the display knob; true when it did.
    bool humanize_stime(int64_t& t, long probability, long range, long displayKnob, IRandomSource& rng);

    // [control] The engine whose effect transposition the zones follow (the main engine);
    // none: no transposition.
    void SetTransposeSource(const CQBEngine* engine) { mTransposeSource = engine; }

private:
    static constexpr long kZoneKnobs[8] = {325, 329, 333, 337, 342, 346, 350, 354};
    // A zone's knob i (0 switch, 1 left, 2 right, 3 filter). Every zone's four knobs lie
    // in the table one after another (checked below, at compile time), so a zone given at
    // run time is read without Get's check.
    long ZoneValue(Zone zone, int i) const
    {
        return Values()[guitar::config::GuitarKnobPos(ZoneKnob(zone)) + i];
    }
    static constexpr bool ZoneKnobsInTable()
    {
        for (long base : kZoneKnobs)
            for (long i = 0; i < 4; ++i)
                if (!guitar::config::IsGuitarKnob(base + i)
                    || guitar::config::GuitarKnobPos(base + i) != guitar::config::GuitarKnobPos(base) + i)
                    return false;
        return true;
    }
    int PlayMode() const { return static_cast<int>(Get(364)); }
    int Transpose() const;
    void ForgetHolds();

    MXEffect* mOwner;
    const CQBEngine* mTransposeSource = nullptr;
    int64_t mShownChanges = 0;
    int64_t mCounterChanges = 0; // notified changes of the published counters
    // The hold (D) value slot 0 had under each effect type, restored when it returns.
    int mSlot0Hold[guitar::config::kEffects];
};

// The zone primitives every key event asks for several times over, inline so that a
// caller reads each knob once.

inline bool CGuitarKnobs::isBlack(int key)
{
    constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    return key >= 0 && kBlack[key % 12];
}

inline bool CGuitarKnobs::isBWOkey(int key, int filter)
{
    if (filter == 1)
        return true;
    if (key < 0)
        return false;
    return (filter == 2 && isBlack(key)) || (filter == 3 && !isBlack(key));
}

inline bool CGuitarKnobs::isInZoneAbs(int key, int left, int right, int filter)
{
    return key >= left && key <= right && isBWOkey(key, filter);
}

inline bool CGuitarKnobs::isInZone(
    int key, int relLeft, int relRight, int filter, int& left, int& right, int& filterOut) const
{
    left = rel2absKey(relLeft, true);
    right = rel2absKey(relRight, false);
    filterOut = filter;
    return isInZoneAbs(key, left, right, filter);
}

inline bool CGuitarKnobs::isInZone(Zone zone, int key, int& left, int& right, int& filter) const
{
    static_assert(ZoneKnobsInTable());
    const bool in = isInZone(key, static_cast<int>(ZoneValue(zone, 1)), static_cast<int>(ZoneValue(zone, 2)),
        static_cast<int>(ZoneValue(zone, 3)), left, right, filter);
    return ZoneValue(zone, 0) != 0 && in;
}

inline int CGuitarKnobs::rel2absKey(int rel, bool isLeft) const
{
    if (rel > 0 || (rel == 0 && isLeft))
        return rel + getKbdLeft() / 12 * 12;
    return rel + (GetKbdRight() + 11) / 12 * 12;
}

inline int CGuitarKnobs::getLeftStrokeKey() const
{
    return rel2absKey(static_cast<int>(Get(78)), false);
}

inline int CGuitarKnobs::getLeftStringKey() const
{
    if (PlayMode() == kModeSmartStrum && Get(247) == 2)
        return getKbdLeft() + 12;
    int k = rel2absKey(static_cast<int>(Get(ZoneKnob(kZoneR) + 1)), false);
    if (Get(gk::kElectricModel) == 2)
        k -= 12;
    const int stroke = getLeftStrokeKey();
    return k < stroke ? stroke : k;
}

inline int CGuitarKnobs::getVirtLeftStringKey() const
{
    const int k = getLeftStringKey();
    return k >= 0 ? k / 12 * 12 : (k - 11) / 12 * 12;
}

inline int CGuitarKnobs::getRightStringKey() const
{
    if (PlayMode() == kModeSmartStrum && Get(247) == 2)
        return getKbdLeft() + 21;
    return std::min(
        rel2absKey(static_cast<int>(Get(ZoneKnob(kZoneR) + 2)), false), getVirtLeftStringKey() + 12);
}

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
