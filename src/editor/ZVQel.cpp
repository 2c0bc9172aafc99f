/*
 * Stands between the editor and a replaceable engine: calls go down to the bound engine, and
 * callbacks come up through listeners that Init moves from one engine to the next. Editor
 * listeners stay in the proxy's own lists, so they survive rebinding. Effect and playback events
 * fire directly from the engine's callback under a lock each; a thread that cannot get the lock
 * leaves a mark, which the holder turns into a catch-up event on leaving. Preset listeners hang on
 * one relay per preset kind, which is what the engine sees.
 */
#include "editor/ZVQel.h"

#include "base/Assert.h"
#include "base/RealTime.h"

#include <cstring>

namespace Zorvanta {

// --- Preset relays ----------------------------------------------------------------------

void ZVQel::PresetListener::Add(IQel::PresetListener* l)
{
    // Duplicates are not filtered: a listener added twice is called twice and needs two removals.
    if (l)
        mListeners.emplace_back(l);
}

void ZVQel::PresetListener::Remove(IQel::PresetListener* l)
{
    if (!l)
        return;
    for (auto it = mListeners.begin(); it != mListeners.end(); ++it) {
        // Matches the same object or one that calls itself equal, and drops only the first match.
        // The reference is moved out before the erase, so a listener freed by its last release
        // goes when the list is already in order.
        if (it->get() == l || (*it)->equals_to(*l)) {
            Ref<IQel::PresetListener> dropped = std::move(*it);
            mListeners.erase(it);
            return;
        }
    }
}

void ZVQel::PresetListener::PresetChanged()
{
    // A listener may remove itself: walk a copy of the references.
    std::vector<Ref<IQel::PresetListener>> hold = mListeners;
    for (const Ref<IQel::PresetListener>& l : hold)
        l->PresetChanged();
}

void ZVQel::PresetListener::AllPresetsChanged()
{
    // The copy also holds references, so a listener removed during the walk stays alive until the
    // end and is still called in this round.
    std::vector<Ref<IQel::PresetListener>> hold = mListeners;
    for (const Ref<IQel::PresetListener>& l : hold)
        l->AllPresetsChanged();
}

// --- Binding ----------------------------------------------------------------------------

ZVQel::ZVQel(ZVProxySite* site) : mSite(site) { ZV_ASSERT(site); }

ZVQel::~ZVQel()
{
    // Only a bound proxy has anything to take back, and only then is the site told.
    if (mEngine)
        Init(nullptr);
    // The proxy owns the relays. They may be deleted only now, after Init(nullptr) has taken them
    // off the engine.
    for (auto& [kind, relay] : mPresetRelays)
        delete relay;
    mPresetRelays.clear();
}

void ZVQel::Register(IQel& engine)
{
    // The casts choose which listener base the engine gets; Unregister must pass the same ones in
    // order to find them again.
    engine.AddParChangedDelegate(static_cast<ParListener*>(this));
    engine.AddAllParsChangedDelegate(static_cast<AllParsListener*>(this));
    engine.AddPlaybackEventListener(static_cast<PlaybackListener*>(this));
    engine.AddStrokeNameListener(static_cast<StrokeListener*>(this));
    engine.AddFxListener(static_cast<FxListener*>(this));
    // Relays made while the proxy was unbound reach an engine for the first time here.
    for (auto& [kind, relay] : mPresetRelays)
        engine.AddPresetListener(kind, relay);
}

void ZVQel::Unregister(IQel& engine)
{
    engine.RemoveParChangedDelegate(static_cast<ParListener*>(this));
    engine.RemoveAllParsChangedDelegate(static_cast<AllParsListener*>(this));
    engine.RemovePlaybackEventListener(static_cast<PlaybackListener*>(this));
    engine.RemoveStrokeNameListener(static_cast<StrokeListener*>(this));
    engine.RemoveFxListener(static_cast<FxListener*>(this));
    for (auto& [kind, relay] : mPresetRelays)
        engine.RemovePresetListener(kind, relay);
}

void ZVQel::Init(IQel* engine)
{
    // Captures still open are closed on the old engine while it is still known; after the switch,
    // the matching SetParCapture(p, false) would go to the new engine. Binding the same engine
    // again also runs through all of this.
    if (mEngine) {
        for (int p = 0; p < plugin::config::kQelPars; ++p)
            if (mCaptured.test(static_cast<size_t>(p)))
                mEngine->SetParCapture(static_cast<EQelPars>(p), false);
        Unregister(*mEngine);
    }
    // The new engine starts with no captures from this proxy, so the record must start empty too.
    mCaptured.reset();
    mEngine = engine;
    if (mEngine) {
        Register(*mEngine);
        (*this)(AllFxSlots());
    }
    // Sent for null as well, so that the owner can show the unbound values. It comes after mEngine
    // is set, so a listener that reads back already gets the new answers.
    mSite->OnQelAllParametersChanged();
    for (auto& [kind, relay] : mPresetRelays)
        relay->AllPresetsChanged();
}

// --- Listener lists the proxy answers itself -------------------------------------------

void ZVQel::AddParChangedDelegate(Delegate1<EQelPars>* d) { mParChanged.Add(d); }
void ZVQel::RemoveParChangedDelegate(Delegate1<EQelPars>* d) { mParChanged.Remove(d); }
void ZVQel::AddAllParsChangedDelegate(Delegate* d) { mAllParsChanged.Add(d); }
void ZVQel::RemoveAllParsChangedDelegate(Delegate* d) { mAllParsChanged.Remove(d); }
void ZVQel::AddStrokeNameListener(Delegate1<const char*>* d) { mStrokeName.Add(d); }
void ZVQel::RemoveStrokeNameListener(Delegate1<const char*>* d) { mStrokeName.Remove(d); }

void ZVQel::AddPlaybackEventListener(Delegate1<SPlaybackEvent>* d)
{
    // Declared before the lock is taken and destroyed after LeavePlayback, so a last reference is
    // never released under the lock.
    Ref<Delegate1<SPlaybackEvent>> hold(d);
    mPlaybackLock.Enter();
    mPlayback.Add(d);
    // Every holder leaves through LeavePlayback, not a bare Leave: an all-notes-off that arrived
    // during the Add is delivered there.
    LeavePlayback();
}

void ZVQel::RemovePlaybackEventListener(Delegate1<SPlaybackEvent>* d)
{
    Ref<Delegate1<SPlaybackEvent>> hold(d); // freed, if last, once the lock is let go of
    mPlaybackLock.Enter();
    mPlayback.Remove(d);
    LeavePlayback();
}

void ZVQel::AddFxListener(Delegate1<FxListenerArgs>* d)
{
    // Outlives the lock, as in the playback pair above.
    Ref<Delegate1<FxListenerArgs>> hold(d);
    mFxLock.Enter();
    mFxEvent.Add(d);
    // A notice that came in during the Add only left a mark; LeaveFx delivers it, and the new
    // listener gets it too.
    LeaveFx();
}

void ZVQel::RemoveFxListener(Delegate1<FxListenerArgs>* d)
{
    Ref<Delegate1<FxListenerArgs>> hold(d);
    mFxLock.Enter();
    mFxEvent.Remove(d);
    LeaveFx();
}

void ZVQel::AddPresetListener(int kind, IQel::PresetListener* listener)
{
    // The engine gets one relay per kind, however many listeners share it: the second listener of
    // a kind only joins the relay's list. Without an engine, the relay waits for Register.
    auto it = mPresetRelays.find(kind);
    if (it == mPresetRelays.end()) {
        it = mPresetRelays.emplace(kind, new PresetListener).first;
        if (mEngine)
            mEngine->AddPresetListener(kind, it->second);
    }
    it->second->Add(listener);
}

void ZVQel::RemovePresetListener(int kind, IQel::PresetListener* listener)
{
    // The relay stays, registered, even when it is left empty.
    auto it = mPresetRelays.find(kind);
    if (it != mPresetRelays.end())
        it->second->Remove(listener);
}

// --- The engine's callbacks ---------------------------------------------------------

void ZVQel::operator()(IQel::FxListenerArgs a)
{
    // While suspended, notices are dropped without a mark, so nothing is replayed for them later.
    if (mFxSuspended.load())
        return;
    // Never waits, since the caller may be the audio thread. The arguments of a missed notice are
    // not kept; the mark stands for "something changed" and is answered with an all-slots notice.
    if (!mFxLock.TryEnter()) {
        mFxMissed.store(true);
        // The holder may have looked for a mark already: one more try, so that the mark
        // is not left for a notice that may never come.
        if (mFxLock.TryEnter())
            LeaveFx();
        return;
    }
    FireFx(a);
    LeaveFx();
}

void ZVQel::FireFx(FxListenerArgs a) { mFxEvent(a); }

// Called with the lock held; returns with it released. Example: while one thread adds a listener,
// a notice for slot 5 fails to get the lock and sets the mark; the adding thread then fires one
// all-slots notice here. Several missed notices merge into one.
void ZVQel::LeaveFx()
{
    for (;;) {
        // The exchange comes first, so the mark is cleared even while suspended, and the catch-up
        // is then dropped.
        if (mFxMissed.exchange(false) && !mFxSuspended.load())
            FireFx(AllFxSlots());
        mFxLock.Leave();
        // A notice marked after the look above: whoever holds the lock now looks again
        // when it lets go, so only a free lock needs taking.
        if (!mFxMissed.load() || !mFxLock.TryEnter())
            return;
    }
}

void ZVQel::qelOnPlaybackEvent(SPlaybackEvent e)
{
    // All-notes-off is the one event that must not be lost, since a missed one would leave notes
    // showing; other events may be dropped.
    const bool allOff = e.kind == kAllDisplayNotesOff.kind;
    // Other threads wait: a playback listener only queues, so the wait is short, and a
    // keyboard event the UI thread caused is not lost.
    const bool held = IsAudioThread() ? mPlaybackLock.TryEnter() : mPlaybackLock.Enter() == 0;
    if (!held) {
        if (!allOff)
            return; // an ordinary display event: the next one redraws
        // The mark is set before the second try. If that try succeeds, LeavePlayback fires the
        // event here; if it fails, the present holder finds the mark when it leaves.
        mAllOffPending.store(true);
        if (mPlaybackLock.TryEnter())
            LeavePlayback();
        return;
    }
    // A waiting all-notes-off is older than e, so it goes out first; sent after a new note, it
    // would wipe that note from the display. If e is itself an all-notes-off, it covers the
    // waiting one, and the mark is just cleared.
    if (allOff)
        mAllOffPending.store(false);
    else if (mAllOffPending.exchange(false))
        mPlayback(kAllDisplayNotesOff);
    mPlayback(e);
    LeavePlayback();
}

void ZVQel::LeavePlayback()
{
    // Same scheme as LeaveFx: deliver what is marked, release, then look again, because a mark may
    // be set between the exchange and the Leave.
    for (;;) {
        if (mAllOffPending.exchange(false))
            mPlayback(kAllDisplayNotesOff);
        mPlaybackLock.Leave();
        if (!mAllOffPending.load() || !mPlaybackLock.TryEnter())
            return;
    }
}

// --- Forwarding -------------------------------------------------------------------------

void ZVQel::SetParCapture(EQelPars p, bool on)
{
    // Without an engine nothing is recorded either, so mCaptured lists only captures that the
    // bound engine was really given.
    if (!mEngine)
        return;
    // The range check guards only the record; an id outside it is still forwarded, but Init will
    // not release it.
    if (p >= 0 && p < plugin::config::kQelPars)
        mCaptured.set(static_cast<size_t>(p), on);
    mEngine->SetParCapture(p, on);
}

void ZVQel::SetPar(EQelPars p, int value)
{
    // A value set while unbound is lost; it is not replayed at the next binding.
    if (mEngine)
        mEngine->SetPar(p, value);
}

int ZVQel::GetPar(EQelPars p) { return mEngine ? mEngine->GetPar(p) : 0; }

void ZVQel::ResetPars()
{
    if (mEngine)
        mEngine->ResetPars();
}

int ZVQel::GetDefVal(EQelPars p) { return mEngine ? mEngine->GetDefVal(p) : 0; }
int ZVQel::AuditionNeck(SPlaybackEvent e) { return mEngine ? mEngine->AuditionNeck(e) : 0; }

void ZVQel::OnKey(bool down, int key)
{
    if (mEngine)
        mEngine->OnKey(down, key);
}

int ZVQel::GetKeyType(int key) { return mEngine ? mEngine->GetKeyType(key) : 0; }
// Unbound, the answer is -1 and not the 0 of the other getters.
int ZVQel::FxControl_Fx(int slot) { return mEngine ? mEngine->FxControl_Fx(slot) : -1; }

void ZVQel::FxControl_SetFx(int slot, int fx)
{
    if (mEngine)
        mEngine->FxControl_SetFx(slot, fx);
}

bool ZVQel::FxControl_IsOn(int slot) { return mEngine && mEngine->FxControl_IsOn(slot); }

void ZVQel::FxControl_SetOn(int slot, bool on)
{
    if (mEngine)
        mEngine->FxControl_SetOn(slot, on);
}

int ZVQel::FxControl_Param(int slot, int i) { return mEngine ? mEngine->FxControl_Param(slot, i) : 0; }

void ZVQel::FxControl_SetParam(int slot, int i, int value)
{
    if (mEngine)
        mEngine->FxControl_SetParam(slot, i, value);
}

bool ZVQel::FxControl_HasAttr(int slot, int attr) { return mEngine && mEngine->FxControl_HasAttr(slot, attr); }
int ZVQel::FxControl_Attr(int slot, int attr) { return mEngine ? mEngine->FxControl_Attr(slot, attr) : 0; }

void ZVQel::FxControl_SetAttr(int slot, int attr, int value)
{
    if (mEngine)
        mEngine->FxControl_SetAttr(slot, attr, value);
}

bool ZVQel::FxManual_IsOn(int slot) { return mEngine && mEngine->FxManual_IsOn(slot); }

void ZVQel::FxManual_SetOn(int slot, bool on)
{
    if (mEngine)
        mEngine->FxManual_SetOn(slot, on);
}

int ZVQel::FxManual_Value(int slot, int i) { return mEngine ? mEngine->FxManual_Value(slot, i) : 0; }

bool ZVQel::FxManual_SetValue(int slot, int i, int value)
{
    return mEngine && mEngine->FxManual_SetValue(slot, i, value);
}

void ZVQel::EnumPresets(int kind, Delegate1<const char*>& d)
{
    if (mEngine)
        mEngine->EnumPresets(kind, d);
}

int ZVQel::GetPreset(int kind, char* buffer, int length)
{
    // Unbound, this answers -1 and leaves the buffer untouched, unlike GetFxPreset.
    return mEngine ? mEngine->GetPreset(kind, buffer, length) : -1;
}

void ZVQel::SetPreset(int kind, const char* name)
{
    if (mEngine)
        mEngine->SetPreset(kind, name);
}

bool ZVQel::AddPreset(int kind, const char* name) { return mEngine && mEngine->AddPreset(kind, name); }
bool ZVQel::RemovePreset(int kind, const char* name) { return mEngine && mEngine->RemovePreset(kind, name); }

// Unbound, the interface's own default answers in place of a fixed value.
int ZVQel::OutputParameter(int i) { return mEngine ? mEngine->OutputParameter(i) : IQel::OutputParameter(i); }

void ZVQel::SetOutputParameter(int i, int value)
{
    if (mEngine)
        mEngine->SetOutputParameter(i, value);
}

int ZVQel::AddOutputEventListener(void* data, OutputEventCallback callback)
{
    // Goes straight to the engine and is not kept here, so it has to be added again after a
    // rebinding.
    return mEngine ? mEngine->AddOutputEventListener(data, callback) : 0;
}

int ZVQel::RemoveOutputEventListener(void* data, OutputEventCallback callback)
{
    return mEngine ? mEngine->RemoveOutputEventListener(data, callback) : 0;
}

bool ZVQel::Save(const char* path) { return mEngine && mEngine->Save(path); }
bool ZVQel::Load(const char* path) { return mEngine && mEngine->Load(path); }
bool ZVQel::SaveAsDefault() { return mEngine && mEngine->SaveAsDefault(); }
bool ZVQel::SaveGuitarDefault() { return mEngine && mEngine->SaveGuitarDefault(); }
bool ZVQel::SaveZuruvoveDefault() { return mEngine && mEngine->SaveZuruvoveDefault(); }
bool ZVQel::IsElectric() { return mEngine && mEngine->IsElectric(); }

int ZVQel::Fret2Pitch(int string, int fret)
{
    IQel* qel = mEngine;
    ZV_ASSERT(qel);
    return qel->Fret2Pitch(string, fret);
}

bool ZVQel::KnobType(long knob, MXKnobType& type) { return mEngine && mEngine->KnobType(knob, type); }
long ZVQel::KnobValue(long knob) { return mEngine ? mEngine->KnobValue(knob) : 0; }

void ZVQel::SetKnobValue(long knob, long value)
{
    if (mEngine)
        mEngine->SetKnobValue(knob, value);
}

void ZVQel::AddKnobChangedDelegate(Delegate2<long, long, void>* d, long knob)
{
    // Knob listeners also need a bound engine and live in that engine, not in the proxy; Init does
    // not carry them over.
    IQel* qel = mEngine;
    ZV_ASSERT(qel);
    qel->AddKnobChangedDelegate(d, knob);
}

void ZVQel::AddKnobChangedDelegate(Delegate2<long, long, void>* d, const long* knobs, unsigned long count)
{
    IQel* qel = mEngine;
    ZV_ASSERT(qel);
    qel->AddKnobChangedDelegate(d, knobs, count);
}

void ZVQel::RemoveKnobChangedDelegate(Delegate2<long, long, void>* d)
{
    // Must run while the engine that received the delegate is still bound, as only the current one
    // is asked.
    IQel* qel = mEngine;
    ZV_ASSERT(qel);
    qel->RemoveKnobChangedDelegate(d);
}

bool ZVQel::GetParInfo(EQelPars p, IZVSSExParamInfo::Info* info) { return mEngine && mEngine->GetParInfo(p, info); }
bool ZVQel::SaveTrack(const char* path) { return mEngine && mEngine->SaveTrack(path); }
bool ZVQel::LoadTrack(const char* path) { return mEngine && mEngine->LoadTrack(path); }
bool ZVQel::ExportTrackToMidi(const char* path) { return mEngine && mEngine->ExportTrackToMidi(path); }

// --- Effect presets -------------------------------------------------------------------

void ZVQel::EnumFxPresets(Delegate1<const char*>& d) { EnumPresets(kPresetCtrl, d); }

int ZVQel::GetFxPreset(char* buffer, int length)
{
    // Unbound, the caller gets an empty text and 0, so the buffer can be read without checking the
    // result, provided its length is above 0.
    if (mEngine)
        return mEngine->GetPreset(kPresetCtrl, buffer, length);
    if (buffer && length > 0)
        buffer[0] = '\0';
    return 0;
}

void ZVQel::SetFxPreset(const char* name) { SetPreset(kPresetCtrl, name); }
bool ZVQel::AddFxPreset(const char* name) { return AddPreset(kPresetCtrl, name); }
bool ZVQel::RemoveFxPreset(const char* name) { return RemovePreset(kPresetCtrl, name); }

} // namespace Zorvanta
