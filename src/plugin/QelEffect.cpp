// The effect object's life cycle, run hooks, knob and engine callbacks and its
// notifications. Parameters and value sets are in QelEffectPars.cpp, slots, presets and
// keys in QelEffectControls.cpp, files in QelEffectFiles.cpp.
#include "plugin/QelEffect.h"

#include "guitar/GuitarKnobs.h"
#include "plugin/QelEffectApp.h"

#include <algorithm>

using namespace plugin::config;

namespace {

constexpr SPlaybackEvent kAllDisplayNotesOff {255, 0, 0, 0};

// The guard of the playback listeners: the audio thread only tries it.
class PlaybackHold {
public:
    // The lock is taken at most once, in the constructor, and mHeld records the outcome:
    // TryEnter's answer on the audio thread, an Enter result of 0 elsewhere. The destructor leaves
    // the lock only when mHeld is set, so a failed try never releases another thread's hold. Test
    // the object before touching mPlayback.
    explicit PlaybackHold(const Zorvanta::CriticalSection& lock)
        : mLock(lock)
        , mHeld(Zorvanta::IsAudioThread() ? lock.TryEnter() : lock.Enter() == 0)
    {
    }
    ~PlaybackHold()
    {
        if (mHeld)
            mLock.Leave();
    }
    PlaybackHold(const PlaybackHold&) = delete;
    PlaybackHold& operator=(const PlaybackHold&) = delete;
    explicit operator bool() const { return mHeld; }

private:
    const Zorvanta::CriticalSection& mLock;
    bool mHeld;
};

} // namespace

QelEffect::QelEffect()
    : mChordMaps(this)
{
}

// Defined here, where GuitarKnobs.h is included: the header only forward-declares CGuitarKnobs,
// and unique_ptr needs the complete type to delete it.
QelEffect::~QelEffect() = default;

QelEffect::LiveList& QelEffect::Live()
{
    // Function-local, so the list is built on first use, whichever caller comes first.
    static LiveList live;
    return live;
}

int QelEffect::LiveCount()
{
    LiveList& live = Live();
    Zorvanta::CriticalSectionLock lock(live.lock);
    return static_cast<int>(live.effects.size());
}

CGuitarKnobs* QelEffect::GetGuitarKnobs() const
{
    return mOwnedKnobs.get();
}

long QelEffect::Knob(long knob) const
{
    return mKnobs ? mKnobs->p(knob) : 0;
}

void QelEffect::SetKnob(long knob, long value)
{
    if (mKnobs)
        mKnobs->p(knob, value, true, true);
}

int QelEffect::CurrentMode() const
{
    return static_cast<int>(Knob(kKnobMode));
}

// --- Init and DeInit ----------------------------------------------------------------------

bool QelEffect::Init(MXContext* context)
{
    mContext = context;
    // The table comes before the knob set because every knob change passes through ParChanged,
    // which stores into it.
    mSets = std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(kValueSets * kQelPars));

    QelEffectApp* app = QelEffectApp::Instance();
    // Without an application object the member initialisers stand; they match the fallbacks passed
    // here (1, 0 and 240).
    if (app) {
        mExtRealTime = app->GetInt("Undocumented", "ExtRealTime", 1) != 0;
        SetIntRealTime(app->GetInt("Undocumented", "IntRealTime", 0) != 0);
        mStripHoleStep = app->GetInt("Undocumented", "StripHoleStep", 240);
    }

    mOwnedKnobs = std::make_unique<CGuitarKnobs>(app ? app->GetGuitarPresets() : nullptr, this);
    mKnobs = mOwnedKnobs.get();
    mKnobZones = std::make_unique<plugin::KnobKeyZones>(mOwnedKnobs.get());

    LoadDefaults(nullptr, kDefaultsMask);
    LoadUserDefaults(false);
    // Runs after both defaults files, since it copies the current knob values into every mode's
    // set.
    InitIQelPars();

    mEngine.Init(context, this);
    mEngine.SetEventListener(this);
    OnPresetChanged(-1);

    mChordMapListener = Zorvanta::MemberDelegate(this, &QelEffect::OnChordMapChanged);
    mChordMaps.addChangeListener(mChordMapListener);
    // Called by hand because the listener just added hears later changes; this gives the engine
    // the map that is already current.
    OnChordMapChanged(kUserChordMapContentChanged);

    {
        LiveList& live = Live();
        Zorvanta::CriticalSectionLock lock(live.lock);
        // The others' global knobs reach the file before this one reads it.
        for (QelEffect* e : live.effects)
            e->SaveLastFiles();
        // Joined after the loop, so this object does not save its own still unloaded globals over
        // the file it is about to read.
        live.effects.push_back(this);
    }
    LoadLastFiles();
    PrepareRESStruct();
    return true;
}

void QelEffect::DeInit()
{
    // A null mKnobs marks an object that was never initialised or is already shut down, which
    // makes a second call harmless.
    if (!mKnobs)
        return;
    // Has to come first, while the knob set that supplies the values still exists.
    SaveLastFiles();
    mChordMaps.removeChangeListener(mChordMapListener);
    mEngine.FullStop();
    {
        LiveList& live = Live();
        Zorvanta::CriticalSectionLock lock(live.lock);
        // Leaving the list and testing it for empty share one hold of the lock, so when two
        // objects shut down together only the last one out calls DeleteLastFiles.
        std::erase(live.effects, this);
        if (live.effects.empty())
            DeleteLastFiles();
    }
    mEngine.SetEventListener(nullptr);
    mKnobs = nullptr;
    // The zones were built on the raw knob-set pointer, so they go before the set does.
    mKnobZones.reset();
    mOwnedKnobs.reset();
}

void QelEffect::OnChordMapChanged(EUserChordMapEvent what)
{
    if (what != kUserChordMapContentChanged)
        return;
    // When the current map is not a UserChordMap the cast gives null and the engine keeps the map
    // it had.
    if (const auto* map = dynamic_cast<const UserChordMap*>(mChordMaps.getCurrentMap()))
        mEngine.SetUserChordMap(*map);
}

void QelEffect::SetIntRealTime(bool on)
{
    mIntRealTime = on;
}

void QelEffect::DeleteLastFiles() { }

// --- Run hooks ----------------------------------------------------------------------------

void QelEffect::Start(long)
{
    mPlaying = true;
    mLastRunStart = kNoTick;
    mEngine.Start();
    mLastRunEnd = kNoTick;
    mHighestRunEnd = kNoTick;
}

void QelEffect::Stop()
{
    mPlaying = false;
    mLastRunStart = kNoTick;
    mEngine.Stop();
}

void QelEffect::Loop(long)
{
    // mLastRunEnd is left alone; clearing mHighestRunEnd is enough to stop RunEvents from treating
    // the next range as a continuation.
    mLastRunStart = kNoTick;
    mHighestRunEnd = kNoTick;
}

void QelEffect::RunEvents(long from, long to, MXContext* context)
{
    // Only a range ending at or before the last start counts as a loop; a partial step back does
    // not.
    if (to <= mLastRunStart)
        Loop(from);
    mLastRunStart = from;
    int64_t start = from;
    // Skips ticks that were already run. After 0..199 and then 50..149, the furthest end is 199,
    // so a following 150..249 starts at 200 and runs 200..249.
    if (mLastRunEnd != kNoTick && start == mLastRunEnd + 1 && mHighestRunEnd != kNoTick) {
        start = mHighestRunEnd + 1;
        runTrackToTime(static_cast<long>(start));
    }
    mLastRunEnd = to;
    if (mHighestRunEnd == kNoTick || to > mHighestRunEnd)
        mHighestRunEnd = to;
    // Fails when the continued range lies wholly in covered ticks: in the same example 150..180
    // would start at 200, past 199, and nothing is run.
    if (start <= mHighestRunEnd)
        RunEventsInt(static_cast<long>(start), to, context);
}

long QelEffect::GetHostSpecificID()
{
    return 0;
}

long QelEffect::GetHostSpecificLen()
{
    // Measures by saving into a counting stream, so an override of SaveHostSpecific keeps the
    // length in step by itself.
    Zorvanta::CountingStream counter;
    SaveHostSpecific(counter);
    return static_cast<long>(counter.GetCount());
}

void QelEffect::SaveHostSpecific(Zorvanta::OutputStream&) { }

void QelEffect::LoadHostSpecific(Zorvanta::InputStream&) { }

void QelEffect::PrepareRESStruct() { }

void QelEffect::RunEventsInt(long, long, MXContext*) { }

void QelEffect::SendII(const unsigned long&) const { }

// --- Knob and engine callbacks ------------------------------------------------------------

void QelEffect::OnKnobChanged(long knob)
{
    // Stored before the engine's OnKnobChanged closes the bracket opened by OnKnobChanging, so the
    // value sets are written under the engine's lock.
    ParChanged(knob);
    mEngine.OnKnobChanged(knob);
    if (knob >= kCtrlFirstKnob && knob <= kCtrlLastKnob) {
        const long offset = knob - kCtrlFirstKnob;
        // Slots are equal runs of kCtrlSlotKnobs knobs. An offset of exactly kCtrlSlotKnobs is
        // slot 1, remainder 0, and the first knob of a slot is the one reported with changed set.
        FireFx(static_cast<int>(offset / kCtrlSlotKnobs), true, offset % kCtrlSlotKnobs == 0);
    } else if (knob >= kManualFirstKnob && knob <= kManualLastKnob) {
        FireFx(static_cast<int>((knob - kManualFirstKnob) / kManualSlotKnobs), false, false);
    } else if (knob == kKnobCtrlPreset || knob == kKnobHumanPreset) {
        PresetListeners(knob == kKnobCtrlPreset ? kPresetCtrl : kPresetHuman)->ForEach([](PresetListener& l) {
            l.PresetChanged();
        });
    }
}

void QelEffect::OnKnobChanging(long knob)
{
    mEngine.OnKnobChanging(knob);
}

void QelEffect::OnPresetChanged(long presetTypeId)
{
    NotifyAllQelParsChanged();
    // Kind 0 means the id belongs to no preset kind; the parameter listeners and the engine are
    // still told.
    if (const int kind = PresetKindOf(presetTypeId))
        PresetListeners(kind)->ForEach([](PresetListener& l) { l.AllPresetsChanged(); });
    mEngine.OnPresetChanged(presetTypeId);
}

void QelEffect::OnEngineNotify(int what, int value)
{
    if (what == 0)
        SetPar(kQelMode, value);
}

void QelEffect::AllNotesOff()
{
    AllDisplayNotesOff();
}

void QelEffect::startPatternPlay()
{
    // A count, not a flag: from 0, two starts and one stop leave 1, and a stop at 0 changes
    // nothing.
    SetKnob(kKnobPatternStarts, Knob(kKnobPatternStarts) + 1);
}

void QelEffect::stopPatternPlay()
{
    const long started = Knob(kKnobPatternStarts);
    if (started >= 1)
        SetKnob(kKnobPatternStarts, started - 1);
}

int QelEffect::Convert(const StdChord& chord, UserChord& frets)
{
    return mEngine.Convert(chord, frets);
}

// --- Notifications ------------------------------------------------------------------------

void QelEffect::NotifyQelParChanged(EQelPars p)
{
    mParChanged.ForEach([p](Zorvanta::Delegate1<EQelPars>& d) { d(p); });
}

void QelEffect::NotifyAllQelParsChanged()
{
    mAllParsChanged.ForEach([](Zorvanta::Delegate& d) { d(); });
}

void QelEffect::FireFx(int slot, bool control, bool changed)
{
    const FxListenerArgs args {slot, static_cast<uint8_t>(control ? 1 : 0), static_cast<uint8_t>(changed ? 1 : 0)};
    mFxEvent.ForEach([&args](Zorvanta::Delegate1<FxListenerArgs>& d) { d(args); });
}

void QelEffect::AddParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d)
{
    mParChanged.Add(d);
}

void QelEffect::RemoveParChangedDelegate(Zorvanta::Delegate1<EQelPars>* d)
{
    mParChanged.Remove(d);
}

void QelEffect::AddAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    mAllParsChanged.Add(d);
}

void QelEffect::RemoveAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    mAllParsChanged.Remove(d);
}

void QelEffect::AddStrokeNameListener(Zorvanta::Delegate1<const char*>* d)
{
    mStrokeName.Add(d);
}

void QelEffect::RemoveStrokeNameListener(Zorvanta::Delegate1<const char*>* d)
{
    mStrokeName.Remove(d);
}

void QelEffect::AddFxListener(Zorvanta::Delegate1<FxListenerArgs>* d)
{
    mFxEvent.Add(d);
}

void QelEffect::RemoveFxListener(Zorvanta::Delegate1<FxListenerArgs>* d)
{
    mFxEvent.Remove(d);
}

// --- Playback events ----------------------------------------------------------------------

void QelEffect::AddPlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d)
{
    // Declared before the lock and therefore destroyed after it, so this reference to d is given
    // up once the playback lock is free.
    Zorvanta::Ref<Zorvanta::Delegate1<SPlaybackEvent>> hold(d);
    Zorvanta::CriticalSectionLock lock(mPlaybackLock);
    mPlayback = plugin::PlaybackEventMulticaster::combine(mPlayback.get(), d);
}

void QelEffect::RemovePlaybackEventListener(Zorvanta::Delegate1<SPlaybackEvent>* d)
{
    Zorvanta::Ref<Zorvanta::Delegate1<SPlaybackEvent>> hold(d);
    Zorvanta::CriticalSectionLock lock(mPlaybackLock);
    if (mPlayback)
        mPlayback->remove(d);
}

void QelEffect::DeliverPlayback(SPlaybackEvent e)
{
    if (mPlayback)
        (*mPlayback)(e);
}

void QelEffect::OnEvent(SPlaybackEvent e)
{
    PlaybackHold hold(mPlaybackLock);
    if (!hold)
        return; // an ordinary display event is not worth waiting for
    // The overdue clear goes out ahead of the new event; delivered after it, it would wipe the
    // note just shown. The exchange takes the flag in one step, so one request is delivered once.
    if (mAllOffPending.exchange(false))
        DeliverPlayback(kAllDisplayNotesOff);
    DeliverPlayback(e);
}

void QelEffect::AllDisplayNotesOff()
{
    PlaybackHold hold(mPlaybackLock);
    if (!hold) {
        mAllOffPending.store(true);
        return;
    }
    // This delivery also settles an earlier pending request; left set, the flag would make the
    // next OnEvent clear the displays again.
    mAllOffPending.store(false);
    DeliverPlayback(kAllDisplayNotesOff);
}

void QelEffect::FlushDisplayEvents()
{
    // A cheap look without the lock, as there is usually nothing pending.
    if (!mAllOffPending.load())
        return;
    PlaybackHold hold(mPlaybackLock);
    // The order matters: with the lock busy the exchange is not reached and the request stays
    // pending. The flag is tested again because another call may have delivered it since the first
    // look.
    if (hold && mAllOffPending.exchange(false))
        DeliverPlayback(kAllDisplayNotesOff);
}

void QelEffect::OnStroke(const char* name)
{
    mStrokeName.ForEach([name](Zorvanta::Delegate1<const char*>& d) { d(name); });
}
