/*
 * Keeps the parameter values in a knob set, mirrors each one in an atomic word, and passes changes
 * on to listeners. A write goes from SetPar to SetLocked and into the knob set, which calls back
 * into KnobChanged; that updates the mirror and fires the event. When the audio thread finds the
 * lock busy, the write waits in mDeferred until ApplyDeferred runs it through SetLocked. The state
 * block is three parts in a fixed order (knobs, patterns, chord tab), and Save, Load and Check
 * must agree on it. After patterns are reloaded or read, RepointPatterns turns the library's new
 * places back into parameter values.
 */
#include "joystick/Parameters.h"

#include "base/MXEffect.h"
#include "base/RealTime.h"
#include "base/StreamBuffer.h"
#include "joystick/Folders.h"
#include "joystick/RoleLock.h"
#include "joystick/StrummerParams.h"

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;
using Zorvanta::String;

namespace {
constexpr const char* kDefaultsFile = "Defaults.gp";
} // namespace

// ---- tables and presets

MXKnobsType& zuruvoveKnobsType()
{
    static MXKnobsType type(zuruvoveKnobsArr.data(), static_cast<long>(zuruvoveKnobsArr.size()));
    return type;
}

const MXKnobType* BuiltInKnob(ParId id)
{
    if (!par::IsValid(id))
        return nullptr;
    // Searched by mIndex, because position and id part company after the skipped id: the row at
    // position 86 is id 87.
    for (const MXKnobType& t : kBuiltInKnobs) {
        if (t.mIndex == id)
            return &t;
    }
    return nullptr;
}

MXPresetsType& GpCtrlsPresetType()
{
    static MXPresetsType type(MXFourCC("CTRL"), &zuruvoveKnobsType(), gPctrlsPArr.data(), gPctrlsPArr.size());
    return type;
}

ZuruvovePresetsMaster::ZuruvovePresetsMaster(MXApp* app)
    : MXPresetsMaster(app)
{
    // The ids are all collected before their data pointer and count go to the kind below; a later
    // push_back could move the array.
    for (const MXKnobType& t : kBuiltInKnobs) {
        if ((t.mFlags & MXKNOB_F_USER) && t.mType != MXKNOB_PRESET)
            mUserIds.push_back(static_cast<long>(t.mIndex));
    }
    mUserType = std::make_unique<MXPresetsType>(MXFourCC("USER"), &zuruvoveKnobsType(), mUserIds.data(), mUserIds.size());
    AddPresets(&GpCtrlsPresetType());
    AddPresets(mUserType.get());
}

// The lists go first (the base destroys them), then the 'USER' kind and its ids.
ZuruvovePresetsMaster::~ZuruvovePresetsMaster() = default;

ZuruvovePresetsMaster& gZuruvovePresetsMaster()
{
    // Built once, at the first call, which may be the one made while the first Parameters
    // constructs its knob set.
    static ZuruvovePresetsMaster master(MXApp::theApp);
    return master;
}

// ---- the knob set

Parameters::MXKnobs_Impl::MXKnobs_Impl(Parameters& owner)
    : MXKnobs(&zuruvoveKnobsType(), &gZuruvovePresetsMaster())
    , mOwner(owner)
{
}

void Parameters::MXKnobs_Impl::OnKnobChanged(long index)
{
    mOwner.KnobChanged(static_cast<ParId>(index));
}

Parameters::Parameters()
    : mKnobs(*this)
    , mDeferred(config::kDeferredParWrites)
{
    // Every slot gets a value first, including the one for the id that has no knob and so is not
    // reached by the loop below.
    for (auto& v : mValues)
        v.store(0, std::memory_order_relaxed);
    for (const MXKnobType& t : zuruvoveKnobsArr)
        mValues[static_cast<size_t>(t.mIndex)].store(t.IsText() ? 0 : static_cast<int>(mKnobs.p(t.mIndex)));
}

Parameters::~Parameters() = default;

void Parameters::KnobChanged(ParId id)
{
    // Runs inside every change of the knob set, with the parameter lock held.
    const MXKnobType* t = mKnobs.GetKnobType(id);
    if (!t)
        return;
    const long raw = mKnobs.p(id);
    // A text knob's raw value does not fit the integer interface, so only whether it is set is
    // published, as 1 or 0.
    const int value = t->IsText() ? (raw != 0 ? 1 : 0) : static_cast<int>(raw);
    // Stored before the event, so that a listener calling GetPar for this id already reads the new
    // value.
    mValues[static_cast<size_t>(id)].store(value, std::memory_order_relaxed);
    mEvent(id, value);
}

int Parameters::GetPar(ParId id) const
{
    if (!par::IsValid(id))
        return 0;
    return mValues[static_cast<size_t>(id)].load(std::memory_order_relaxed);
}

// The shared last step of SetPar and ApplyDeferred. The caller must hold mLock, because the knob
// set calls KnobChanged and the listeners from inside the write.
void Parameters::SetLocked(ParId id, int value)
{
    if (id == par::kCtrlPreset) {
        // The knob holds a preset's name; a number can only ask for the kind's defaults.
        if (value == 0)
            mKnobs.p(id, 0, true, false);
        return;
    }
    const MXKnobType* t = mKnobs.GetKnobType(id);
    if (!t)
        return;
    // With a range of 1 to 7, a value of 9 is written as 7.
    mKnobs.p(id, t->Validate(value), true, true);
}

void Parameters::SetPar(ParId id, int value)
{
    if (!par::IsValid(id))
        return;
    if (!Zorvanta::IsAudioThread()) {
        CriticalSectionLock lock(mLock);
        SetLocked(id, value);
        return;
    }
    TryLock lock(mLock);
    if (lock.held()) {
        // Queued writes go in before the new one. If 5 is waiting for an id and 8 arrives now, 5
        // is applied and then 8; the other way round the stale 5 would win.
        ApplyDeferred();
        SetLocked(id, value);
        return;
    }
    const MXKnobType* t = mKnobs.GetKnobType(id);
    if (t && !t->IsText()) {
        // Clamped here as well, so that GetPar does not show an out-of-range number while the
        // write is waiting.
        const int clamped = static_cast<int>(t->Validate(value));
        mValues[static_cast<size_t>(id)].store(clamped, std::memory_order_relaxed);
        mDeferred.put({id, clamped});
    }
}

void Parameters::ApplyDeferred()
{
    // Spares the lock when nothing waits, as this is called for each block. If the lock is busy
    // below, the queue stays as it is for the next call.
    if (mDeferred.empty())
        return;
    TryLock lock(mLock);
    if (!lock.held())
        return;
    std::pair<ParId, int> write;
    while (mDeferred.get(write))
        SetLocked(write.first, write.second);
}

void Parameters::Notify(ParId id)
{
    if (!par::IsValid(id))
        return;
    // Fires the event directly, past the knob set, so neither the knob nor its atomic copy is
    // written.
    RoleLock lock(mLock);
    if (lock.held())
        mEvent(id, GetPar(id));
}

void Parameters::AddParsListener(ParListener* listener)
{
    Zorvanta::Ref<ParListener> hold(listener);
    CriticalSectionLock lock(mLock);
    mEvent.Add(hold);
}

void Parameters::RemoveParsListener(ParListener* listener)
{
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // listener is not destroyed under the lock.
    Zorvanta::Ref<ParListener> hold(listener);
    CriticalSectionLock lock(mLock);
    mEvent.Remove(hold);
}

void Parameters::ResetToDefaults()
{
    CriticalSectionLock lock(mLock);
    mKnobs.ResetToDefaults();
}

IZuruvoveParInfo* Parameters::copyParameterInfo(ParId id) const
{
    // Taken from the table as built, so the default reported here does not follow the factory
    // file, unlike the knob set's own.
    const MXKnobType* t = BuiltInKnob(id);
    auto* info = new ParameterInfo(t ? *t : MXKnobType {});
    info->keepRef();
    return info;
}

// ---- factory defaults

void Parameters::LoadFactoryDefaults()
{
    CriticalSectionLock lock(mLock);
    // The preset goes first so that values from the file can override it.
    mKnobs.p(par::kCtrlPreset, 0, true, false);
    const JoyFolders folders = Folders();
    for (const String& folder : {folders.appData, folders.module, folders.resources}) {
        if (!folder.IsEmpty() && mKnobs.Load((folder + kDefaultsFile).c_str(), kFactoryMask))
            break;
    }
    // Also reached when no folder had a loadable file; the values then current become the
    // defaults.
    mKnobs.SetAsDefaults();
}

void Parameters::SaveFactoryDefaults()
{
    const String folder = MadeAppDataFolder();
    if (folder.IsEmpty())
        return;
    CriticalSectionLock lock(mLock);
    mKnobs.Save((folder + kDefaultsFile).c_str(), kFactoryMask);
}

// ---- libraries

IChordMapsLib* Parameters::getChordMapsLib()
{
    std::call_once(mTabsLoaded, [this] { mChordLib.Load(nullptr); });
    return &mChordLib;
}

UsedPickingPatternsIdx Parameters::CurrentPatternIndices() const
{
    UsedPickingPatternsIdx used;
    for (int m = 0; m < config::kStrumModes; ++m) {
        // A strum mode without a pattern-index parameter gives a negative id and is recorded as
        // -1.
        const ParId id = PatternIndexPar(m);
        used.idx[m] = id >= 0 ? GetPar(id) : -1;
    }
    return used;
}

void Parameters::RepointPatterns(const UsedPickingPatternsIdx& used)
{
    for (int m = 0; m < config::kStrumModes; ++m) {
        const ParId id = PatternIndexPar(m);
        const int place = used.idx[m];
        // A mode without a parameter, or without a re-found pattern, keeps its current value.
        if (id < 0 || place < 0)
            continue;
        // The number may be the one it had; the listeners must hear of the pattern anyway.
        if (GetPar(id) == place)
            Notify(id);
        else
            SetPar(id, place);
    }
}

IPatLib* Parameters::getPatLib_WithRefresh(bool force)
{
    // One lock for the whole refresh: it may be reached from a parameter listener, which
    // already holds it.
    CriticalSectionLock lock(mLock);
    if (!mPatternsStale.load() && !force)
        return &mPatLib;
    UsedPickingPatternsIdx keep;
    if (force)
        keep = CurrentPatternIndices();
    // Must precede the load, which copies the patterns at these places before emptying the
    // library. Forced, with a parameter at 5 whose pattern is now at 8 in the file, the parameter
    // becomes 8. Not forced, the record is all -1 and the parameters keep their numbers.
    mPatLib.setUsed(keep);
    mPatLib.Load(static_cast<const char*>(nullptr));
    RepointPatterns(mPatLib.used());
    mPatternsStale.store(false);
    return &mPatLib;
}

// ---- the parameter block

bool Parameters::Save(Zorvanta::OutputStream& out, const IChordMap* chordTab) const
{
    CriticalSectionLock lock(mLock);
    // Stops at the first part that fails; the order is the one Load and Check read.
    return mKnobs.Save(out, kFactoryMask) && mPatLib.Save(out, CurrentPatternIndices())
        && mChordLib.Save(out, chordTab);
}

bool Parameters::Check(Zorvanta::InputStream& in)
{
    try {
        // Needs no lock, since it uses static readers and no member.
        return MXKnobs::Skip(in) && PatLib::Check(in) && ChordMapsLib::Check(in);
    } catch (const Zorvanta::Exception&) {
        return false;
    }
}

bool Parameters::Load(Zorvanta::InputStream& in, IChordMapsLib::TabListener* tabListener)
{
    CriticalSectionLock lock(mLock);
    try {
        if (!mKnobs.Load(in, kFactoryMask))
            return false;
        // Only what this block says counts: positions of earlier loads are forgotten.
        mPatLib.setUsed(UsedPickingPatternsIdx());
        if (!mPatLib.Load(in))
            return false;
        // The library now holds the file and the state's patterns: reloading it at the
        // next resume would drop the patterns the state brought.
        mPatternsStale.store(false);
        // A pattern number from the knob block counts places in the library of the time of saving.
        // If it says 12 and the pattern is at 3 here, the parameter becomes 3.
        RepointPatterns(mPatLib.used());
        return mChordLib.Load(in, tabListener);
    } catch (const Zorvanta::Exception&) {
        return false;
    }
}

} // namespace Zuruvove
