#pragma once
// Zuruvove::Parameters: every setting of the Joystick mode, 201 integer parameters with
// ids 0 to 201 (no 86), held in a knob set of the MIDI-effect framework. It reads and
// writes them by id, tells listeners of every change, describes each parameter to the
// editor, loads and saves the factory defaults ("Defaults.gp"), and owns the mode's two
// libraries, the chord tabs and the picking patterns.
//
// Ids outside 0 to 201, and 86, are ignored by SetPar and read 0. Setting a value equal
// to the current one notifies nobody; Notify(id) tells the listeners of the current value
// when a caller must be heard anyway (a pattern that moved to the position it already
// had).
//
// "Defaults.gp" is read from the application-data folder first, then the module folder,
// then the engine's resources, and written only to the application-data folder.
//
// Threads
// -------
// The knob set, its listener chain and the libraries' use by the state blocks are guarded
// by the parameter lock. Control threads wait for it; the audio thread only tries it.
//   * GetPar reads a copy of each value kept in an atomic word: [any], never waits.
//   * SetPar [any]: on a control thread it takes the lock; on the audio thread it tries
//     it and, when busy, stores the value in the atomic copy at once and keeps the write
//     for ApplyDeferred (the front object calls it each block), where the knob set takes
//     it and the listeners hear of it.
//   * Listeners run on the thread that made the change, with the lock held; a listener
//     that must act on the audio thread hands the change over itself (the front object
//     does, for the performers).
//   * Everything else is [control].
#include "base/CircularBuffer.h"
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/MXKnobs.h"
#include "base/MXPresets.h"
#include "base/Object.h"
#include "joystick/ChordMapsLib.h"
#include "joystick/Config.h"
#include "joystick/PatLib.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Zuruvove {

using ParId = int;
using ParListener = Zorvanta::Delegate2<ParId, int, void>;

// Ids the code names.
namespace par {
inline constexpr ParId kOn = 0; // GkOn
inline constexpr ParId kPlayMode = 1; // GMod, 1 to 7; 5 and 6 solo
inline constexpr ParId kStrumMode = 6; // SMod
inline constexpr ParId kRandomOn = 42;
inline constexpr ParId kRandomOffset = 43;
inline constexpr ParId kRandomMinus = 44;
inline constexpr ParId kRandomPlus = 45;
inline constexpr ParId kRandomStrength = 46;
inline constexpr ParId kTabToggle = 47; // CmId
inline constexpr ParId kTransposition = 48; // CmTr
inline constexpr ParId kChordPosition = 49; // CmPs
inline constexpr ParId kTilt1 = 61;
inline constexpr ParId kTilt2 = 62;
inline constexpr ParId kTilt3 = 63;
inline constexpr ParId kTilt4 = 64;
inline constexpr ParId kTiltHigh = 65;
inline constexpr ParId kTiltLevel = 66;
inline constexpr ParId kTiltLow = 67;
inline constexpr ParId kTiltReverse = 68;
inline constexpr ParId kSoloPosition = 75; // SlPs
inline constexpr ParId kWhammyVelocity = 78; // V+BB
inline constexpr ParId kSoloRoot = 81; // SlTr
inline constexpr ParId kSoloType = 82; // SlTt
inline constexpr ParId kCtrlPreset = 93; // the preset-name knob of the kind 'CTRL'

inline bool IsSoloMode(int playMode) { return playMode == 5 || playMode == 6; }
inline bool IsValid(ParId id) { return id >= 0 && id <= config::kLastParId && id != config::kNoParId; }
// The slot parameters: id 94 + 9 k + j.
inline constexpr ParId Slot(int k, int j) { return config::kFirstSlotParId + config::kSlotPars * k + j; }
} // namespace par

// The parameter table, in id order, as the knob set uses it (its defaults become those of
// the factory file once that is loaded), and the same table as built.
extern std::array<MXKnobType, config::kParameterCount> zuruvoveKnobsArr;
extern const std::array<MXKnobType, config::kParameterCount> kBuiltInKnobs;
MXKnobsType& zuruvoveKnobsType();
// The built-in record of an id, or null.
const MXKnobType* BuiltInKnob(ParId id);

// Presets over the parameters: 'CTRL' holds the 96 controller-effect parameters (94 to
// 201 less each slot's T), 'USER' every parameter in the presets (179: ids 0 to 46, 48
// to 83 and the 96 of 'CTRL'). The application object loads and saves them.
extern const std::array<long, 96> gPctrlsPArr;
MXPresetsType& GpCtrlsPresetType();

class ZuruvovePresetsMaster : public MXPresetsMaster {
public:
    explicit ZuruvovePresetsMaster(MXApp* app);
    ~ZuruvovePresetsMaster() override;

    MXPresetsType& userType() { return *mUserType; }
    MXPresets* ctrlPresets() const { return GetPresetByID(MXFourCC("CTRL")); }
    MXPresets* userPresets() const { return GetPresetByID(MXFourCC("USER")); }

private:
    std::vector<long> mUserIds;
    std::unique_ptr<MXPresetsType> mUserType;
};

// [control] The process's master, made on first use with the application object of that
// time.
ZuruvovePresetsMaster& gZuruvovePresetsMaster();

class IZuruvoveParInfo : public Zorvanta::RefCounted {
public:
    virtual long MinimumValue() const = 0;
    virtual long MaximumValue() const = 0;
    virtual long DefaultValue() const = 0;
};

class ParameterInfo : public IZuruvoveParInfo, public Zorvanta::Object {
public:
    explicit ParameterInfo(const MXKnobType& record)
        : mRecord(record)
    {
    }
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    long MinimumValue() const override { return static_cast<long>(mRecord.mMin); }
    long MaximumValue() const override { return static_cast<long>(mRecord.mMax); }
    long DefaultValue() const override { return static_cast<long>(mRecord.mDef); }

private:
    MXKnobType mRecord;
};

class IZuruvovePars {
public:
    virtual void SetPar(ParId id, int value) = 0;
    virtual int GetPar(ParId id) const = 0;
    virtual void AddParsListener(ParListener* listener) = 0;
    virtual void RemoveParsListener(ParListener* listener) = 0;
    virtual void ResetToDefaults() = 0;
    virtual IChordMapsLib* getChordMapsLib() = 0;
    virtual IPatLib* getPatLib_WithRefresh(bool force) = 0;
    // A new description with one reference for the caller; empty (all 0) for an id
    // without a parameter.
    virtual IZuruvoveParInfo* copyParameterInfo(ParId id) const = 0;
    virtual void SaveFactoryDefaults() = 0;

protected:
    ~IZuruvovePars() = default;
};

class Parameters : public IZuruvovePars {
public:
    // Mask of the knobs in the factory file and the state block.
    static constexpr long kFactoryMask = 15;

    Parameters();
    ~Parameters();
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    // [any] See the header comment. Out-of-range values are clamped to the parameter's
    // range first. Parameter 93 takes only 0, which applies the 'CTRL' defaults.
    void SetPar(ParId id, int value) override;
    int GetPar(ParId id) const override;
    // [control]
    void AddParsListener(ParListener* listener) override;
    void RemoveParsListener(ParListener* listener) override;
    void ResetToDefaults() override;
    // [control] The chord-tab library, loaded from its file on the first call.
    IChordMapsLib* getChordMapsLib() override;
    // [control] The pattern library, reloaded first when stale or when forced; the three
    // pattern-index parameters are then set to their patterns' new places (and announced
    // even when the number stays).
    IPatLib* getPatLib_WithRefresh(bool force) override;
    IZuruvoveParInfo* copyParameterInfo(ParId id) const override;
    // [control] Writes the knob set to "Defaults.gp" in the application-data folder.
    void SaveFactoryDefaults() override;

    // [control] The parameter block of the state: the knob set, the patterns the five
    // strum modes use, the chord tab given (or none).
    bool Save(Zorvanta::OutputStream& out, const IChordMap* chordTab) const;
    // [control] Reads it back: the knob set (listeners hear every value), the patterns
    // (the pattern-index parameters are pointed at their places in this library and
    // announced), the chord tab (handed to the listener). Damaged or short data keeps what
    // was read before and answers false; nothing is thrown.
    bool Load(Zorvanta::InputStream& in, IChordMapsLib::TabListener* tabListener);
    // [any] Reads past a parameter block without applying anything; false (nothing
    // thrown) when Load would find it damaged or short.
    static bool Check(Zorvanta::InputStream& in);
    // [control] The 'CTRL' defaults, then "Defaults.gp" (application data, module
    // folder, resources: the first that loads), then the values become the defaults.
    void LoadFactoryDefaults();
    // [any] Tells the listeners of the id's current value.
    void Notify(ParId id);
    // [audio] Applies the writes the audio thread could not make earlier.
    void ApplyDeferred();

    // Marks the pattern library for reloading at its next use.
    void MarkPatternsStale() { mPatternsStale.store(true); }

    PatLib& patterns() { return mPatLib; }
    ChordMapsLib& chordTabs() { return mChordLib; }
    Zorvanta::CriticalSection& lock() const { return mLock; }

private:
    class MXKnobs_Impl : public MXKnobs {
    public:
        explicit MXKnobs_Impl(Parameters& owner);
        void OnKnobChanged(long index) override;
        void OnKnobChanging(long) override { }

    private:
        Parameters& mOwner;
    };

    void KnobChanged(ParId id);
    void SetLocked(ParId id, int value);
    void RepointPatterns(const UsedPickingPatternsIdx& used);
    UsedPickingPatternsIdx CurrentPatternIndices() const;

    PatLib mPatLib;
    ChordMapsLib mChordLib;
    std::once_flag mTabsLoaded;
    std::atomic<bool> mPatternsStale {true};
    mutable Zorvanta::CriticalSection mLock;
    Zorvanta::Event2<ParId, int, void> mEvent;
    MXKnobs_Impl mKnobs;
    std::array<std::atomic<int>, config::kParIdCount> mValues;
    Zorvanta::CircularBuffer<std::pair<ParId, int>> mDeferred;
};

} // namespace Zuruvove
