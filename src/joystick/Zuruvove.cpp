// The front object's life cycle, its reactions to parameter changes and the editor's
// calls, the current chord tab and the state blocks.
#include "joystick/Zuruvove.h"

#include "base/Exception.h"
#include "base/RealTime.h"
#include "guitar/IGuitarSynth.h"
#include "joystick/RoleLock.h"

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;
using Zorvanta::MemberDelegate;
using Zorvanta::Ref;

namespace {
constexpr int kChordRecognitionKnob = 321; // CdRc
} // namespace

Zuruvove::Zuruvove(ZuruvoveParts parts)
    : mSoloist(parts.soloist ? std::move(parts.soloist) : MakeSoloist())
    , mStrummer(parts.strummer ? std::move(parts.strummer) : MakeStrummer())
    , mQueue(config::kEventQueueSize)
    , mAudioPending(config::kAudioPendingEvents)
    , mBatch(new QueueEntry[config::kEventQueueSize])
    , mWorker([this](uint32_t requests) { doWork(requests); })
{
    mParListener = Zorvanta::makeDelegate(this, &Zuruvove::OnParChanged);
    mChordListener = MemberDelegate(this, &Zuruvove::SetChordFromMidi);
    mControllerListener = MemberDelegate(this, &Zuruvove::onControllerEvent);
    mBufputListener = MemberDelegate(this, &Zuruvove::bufput);
    mAddedListener = MemberDelegate(this, &Zuruvove::OnControllerAdded);
    mRemovedListener = MemberDelegate(this, &Zuruvove::OnControllerRemoved);
    mLogger.AddListener(mBufputListener.get());

    mCurrent = performerFor(mParameters.GetPar(par::kPlayMode));

    IChordMapsLib* tabs = mParameters.getChordMapsLib();
    int index = tabs->findByName("Default");
    if (index < 0)
        index = 0;
    ChordMap tab;
    if (tabs->get(index, tab))
        SetCurrentChordMap(tab);
    // Subscribed last, so that the toggle set by SetCurrentChordMap above does not come back to a
    // half-built object.
    mParameters.AddParsListener(mParListener.get());
}

Zuruvove::~Zuruvove()
{
    // The worker goes first, since its callback runs doWork on this object. After that the sources
    // of events are detached, before the controller and the MIDI device are let go.
    mWorker.Stop();
    if (mSynth)
        mSynth->RemoveChordRecognizeListener(mChordListener);
    mParameters.RemoveParsListener(mParListener.get());
    if (mInitialised) {
        mManager.RemoveControllerAddedListener(mAddedListener.get());
        mManager.RemoveControllerRemovedListener(mRemovedListener.get());
        mManager.DeInit();
    }
    suspend();
    selectController(nullptr);
    if (mDriverHeld.load()) {
        closeMidiDevice();
        mDriverHeld.store(false);
    }
    mLogger.RemoveListener(mBufputListener.get());
}

void Zuruvove::Init(bool driverAllowed, IMidiOut* midiOut)
{
    // Taken over on every call, also by a later host.
    mDriverAllowed = driverAllowed;
    mMidiOut = midiOut;
    // A later host only brings its answers: opening the controllers and subscribing again
    // would double every controller event.
    if (mInitialised)
        return;
    mManager.Init();
    mManager.AddControllerAddedListener(mAddedListener.get());
    mManager.AddControllerRemovedListener(mRemovedListener.get());
    mInitialised = true;
}

void Zuruvove::SetSynth(IGuitarSynth* synth)
{
    // The listener leaves the old synth before the pointer changes. A null synth is allowed and
    // just detaches.
    if (mSynth)
        mSynth->RemoveChordRecognizeListener(mChordListener);
    mSynth = synth;
    mSoloist->Init(this, &mParameters, synth);
    mStrummer->Init(this, &mParameters, synth);
    if (mSynth)
        mSynth->AddChordRecognizeListener(mChordListener);
    // Loaded once both players know the synth, so that the parameter changes this causes can reach
    // it.
    mParameters.LoadFactoryDefaults();
}

void Zuruvove::SetSong(ITransport* transport, IScore* score)
{
    mTransport = transport;
    mScore = score;
    mSoloist->SetSong(transport, score);
    mStrummer->SetSong(transport, score);
}

Picker* Zuruvove::performerFor(int playMode)
{
    return par::IsSoloMode(playMode) ? static_cast<Picker*>(mSoloist.get()) : static_cast<Picker*>(mStrummer.get());
}

// ---- reactions

void Zuruvove::postReaction(const Reaction& r)
{
    // Several threads may post, and the lock lets them push one at a time. A full queue does not
    // block the caller; it only leaves a mark for runReactions.
    CriticalSectionLock lock(mReactionProducers);
    if (!mReactions.push(r))
        mReactionsOverflowed.store(true);
}

void Zuruvove::react(const Reaction& r)
{
    switch (r.kind) {
    case Reaction::kPar:
        applyParChange(r.id, r.value);
        break;
    case Reaction::kChord:
        if (mParameters.GetPar(par::kOn) && mCurrent)
            mCurrent->SetChord(r.chord);
        break;
    case Reaction::kAudit:
        if (mCurrent)
            mCurrent->AuditChord();
        break;
    case Reaction::kUpdate:
        if (mCurrent)
            mCurrent->UpdateChord();
        break;
    case Reaction::kTonality:
        mSoloist->SetTonality(static_cast<char>(r.id), static_cast<TonalityTypeT>(r.value));
        break;
    case Reaction::kSongChanged:
        mSoloist->OnSongChanged();
        break;
    }
}

void Zuruvove::runReactions()
{
    Reaction r;
    while (mReactions.pop(r))
        react(r);
    // The mark is cleared before the replay, so an overflow that happens meanwhile is seen at the
    // next call.
    if (mReactionsOverflowed.exchange(false)) {
        // Some changes were lost on the way: play from every parameter's current value.
        for (ParId id = 0; id <= config::kLastParId; ++id) {
            if (par::IsValid(id))
                applyParChange(id, mParameters.GetPar(id));
        }
    }
}

void Zuruvove::OnParChanged(ParId id, int value)
{
    const bool startsOrStops = id == par::kOn || id == par::kPlayMode || id == par::kStrumMode;
    // On the audio thread the change applies at once; from other threads it waits in the queue for
    // runReactions.
    if (Zorvanta::IsAudioThread())
        applyParChange(id, value);
    else
        postReaction({Reaction::kPar, id, value, Kord()});
    // Starting and stopping opens and closes devices: never here, where a parameter
    // listener may hold locks the mode's start needs.
    if (startsOrStops)
        mWorker.Post(kWorkSyncActive);
}

void Zuruvove::applyParChange(ParId id, int value)
{
    if (id == par::kOn || id == par::kPlayMode || id == par::kStrumMode) {
        // Silences the old player while mCurrent still points to it. After the switch below its
        // notes could no longer be reached this way.
        if (((id == par::kOn && value == 0) || id == par::kPlayMode) && mCurrent)
            mCurrent->AllNotesOff();
        const int mode = mParameters.GetPar(par::kPlayMode);
        if (mParameters.GetPar(par::kOn)) {
            if (mSynth) {
                if (par::IsSoloMode(mode)) {
                    mSynth->setJoystickMode(1);
                    mSynth->SetPar(kChordRecognitionKnob, 1);
                } else {
                    // Strum modes 0 and 1 set joystick mode 2, higher ones set 3.
                    mSynth->setJoystickMode(mParameters.GetPar(par::kStrumMode) <= 1 ? 2 : 3);
                    mSynth->SetPar(kChordRecognitionKnob, mode == 1 ? 1 : 0);
                    mSynth->setPosition(0);
                }
            }
            mCurrent = performerFor(mode);
            if (mSynth) {
                Kord chord;
                mSynth->GetStdChord(chord);
                // A chord with -1 in either of its first two frets counts as unset, like an empty
                // one. The new player then keeps the chord it has.
                const bool unset = chord.kind() == Kord::kEmpty
                    || (chord.isFretKord() && (chord.fret(0) == -1 || chord.fret(1) == -1));
                if (!unset)
                    mCurrent->SetChord(chord);
            }
        } else if (mSynth) {
            mSynth->setJoystickMode(0);
            mSynth->SetPar(kChordRecognitionKnob, 0);
        }
    }
    // Both players hear of every change, also the idle one, so that it is up to date when the play
    // mode selects it.
    mSoloist->OnParChanged(id, value);
    mStrummer->OnParChanged(id, value);
}

void Zuruvove::SetChordFromMidi(const Kord& chord)
{
    if (!mParameters.GetPar(par::kOn))
        return;
    // Chord recognition can call from any thread, so the player is touched directly only on the
    // audio thread.
    if (Zorvanta::IsAudioThread()) {
        if (mCurrent)
            mCurrent->SetChord(chord);
    } else {
        postReaction({Reaction::kChord, 0, 0, chord});
    }
}

void Zuruvove::SetChord(const Kord& chord)
{
    if (!mParameters.GetPar(par::kOn))
        return;
    if (Zorvanta::IsAudioThread())
        react({Reaction::kChord, 0, 0, chord});
    else
        postReaction({Reaction::kChord, 0, 0, chord});
}

void Zuruvove::AuditChord()
{
    if (Zorvanta::IsAudioThread())
        react({Reaction::kAudit, 0, 0, Kord()});
    else
        postReaction({Reaction::kAudit, 0, 0, Kord()});
}

void Zuruvove::UpdateChord()
{
    if (Zorvanta::IsAudioThread())
        react({Reaction::kUpdate, 0, 0, Kord()});
    else
        postReaction({Reaction::kUpdate, 0, 0, Kord()});
}

void Zuruvove::SetTonality(char root, TonalityTypeT type)
{
    const Reaction r {Reaction::kTonality, root, type, Kord()};
    if (Zorvanta::IsAudioThread())
        react(r);
    else
        postReaction(r);
}

void Zuruvove::OnSongChanged()
{
    if (Zorvanta::IsAudioThread())
        react({Reaction::kSongChanged, 0, 0, Kord()});
    else
        postReaction({Reaction::kSongChanged, 0, 0, Kord()});
}

void Zuruvove::AddStrumEventListener(StrumListener* listener)
{
    mStrummer->AddStrumEventListener(listener);
}

void Zuruvove::RemoveStrumEventListener(StrumListener* listener)
{
    mStrummer->RemoveStrumEventListener(listener);
}

void Zuruvove::AddSoloEventListener(SoloListener* listener)
{
    mSoloist->AddSoloEventListener(listener);
}

void Zuruvove::RemoveSoloEventListener(SoloListener* listener)
{
    mSoloist->RemoveSoloEventListener(listener);
}

// ---- the current chord tab

void Zuruvove::SetCurrentChordMap(const IChordMap& tab)
{
    {
        CriticalSectionLock lock(mTabLock);
        mCurrentTab = tab;
        // Raised under the same lock as the copy, so that a reader holding the lock finds the
        // serial and the tab in step.
        mTabSerial.fetch_add(1);
    }
    // Toggled, not negated: from 0 a negation stays 0 and nobody would hear of the tab.
    mParameters.SetPar(par::kTabToggle, 1 - mParameters.GetPar(par::kTabToggle));
}

void Zuruvove::takeOverTab()
{
    // Without a new tab this costs one atomic read and no lock.
    const uint32_t serial = mTabSerial.load();
    if (serial == mAudioTabSerial)
        return;
    // Does not wait for the lock. If it is taken, mAudioTabSerial stays behind and the next call
    // tries again.
    TryLock lock(mTabLock);
    if (!lock.held())
        return;
    mAudioTab.assignEntries(mCurrentTab);
    // Read again under the lock, because the tab may have changed since the first look. If that
    // saw 5 and the copied tab is number 6, then 6 must be stored, or the same tab would be taken
    // twice.
    mAudioTabSerial = mTabSerial.load();
    mStrummer->SetCurrentChordMap(mAudioTab);
}

IChordMap* Zuruvove::GetCurrentChordMap()
{
    CriticalSectionLock lock(mTabLock);
    // A fresh copy for each call, so that later changes of the current tab do not touch what the
    // caller holds.
    return new ChordMap(mCurrentTab);
}

// ---- state blocks

bool Zuruvove::Save(Zorvanta::OutputStream& out) const
{
    ChordMap copy;
    {
        // Only the copy is made under the lock. Writing to the stream may take long and would keep
        // other users of the tab out.
        CriticalSectionLock lock(mTabLock);
        copy = mCurrentTab;
    }
    return mParameters.Save(out, &copy);
}

bool Zuruvove::Save(Zorvanta::OutputStream& out, unsigned int tag) const
{
    ChordMap copy;
    {
        CriticalSectionLock lock(mTabLock);
        copy = mCurrentTab;
    }
    // The tagged block goes out without explicit signs. SaveEx writes a tab that has them in a
    // block of its own.
    copy.DiscardExplicitSigns();
    return out.WriteUInt32(tag) && mParameters.Save(out, &copy);
}

bool Zuruvove::SaveEx(Zorvanta::OutputStream& out, unsigned int tag) const
{
    ChordMap copy;
    {
        CriticalSectionLock lock(mTabLock);
        copy = mCurrentTab;
    }
    // Nothing to add is a success: no tag and no data are written.
    if (!copy.HasExplicitSigns())
        return true;
    return out.WriteUInt32(tag) && copy.Save(out);
}

bool Zuruvove::Load(Zorvanta::InputStream& in)
{
    // The loaded tab arrives through SetCurrentChordMap and so gets the lock, the new serial and
    // the toggle. The delegate has to live until Load returns.
    auto listener = MemberDelegate(this, &Zuruvove::SetCurrentChordMap);
    return mParameters.Load(in, listener.get());
}

bool Zuruvove::Check(Zorvanta::InputStream& in)
{
    return Parameters::Check(in);
}

bool Zuruvove::CheckEx(Zorvanta::InputStream& in)
{
    // Reads into a tab that is thrown away, so the current one stays untouched. An exception from
    // the reader counts as a failed check.
    ChordMap tab;
    try {
        return tab.Load(in);
    } catch (const Zorvanta::Exception&) {
        return false;
    }
}

bool Zuruvove::LoadEx(Zorvanta::InputStream& in, unsigned int)
{
    ChordMap tab;
    try {
        if (!tab.Load(in))
            return false;
    } catch (const Zorvanta::Exception&) {
        return false;
    }
    IChordMapsLib* tabs = mParameters.getChordMapsLib();
    int index = tabs->findByName(tab.displayName());
    if (index < 0) {
        index = tabs->add(tab);
    } else {
        tabs->replace(index, tab);
        // Looked up again by name, since the entry's index may differ after the replacement.
        index = tabs->findByName(tab.displayName());
    }
    // Takes the tab back from the library instead of using the one just read, so that the current
    // tab is what the library really holds.
    ChordMap stored;
    if (index < 0 || !tabs->get(index, stored))
        return false;
    SetCurrentChordMap(stored);
    return true;
}

} // namespace Zuruvove
