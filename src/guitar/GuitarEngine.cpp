/*
 * Feeds packets, timer steps, transport, knob changes and service calls to performance engines
 * that share one lock. Step and OnInput first run what waits in mDeferred and then drive the
 * engines; Call does its work at once or queues a record of it; Query gives a neutral answer when
 * the lock is busy. Run turns queued records back into engine calls, so the arguments given to
 * Defer and the cases in Run must match. A knob change spans two callbacks, OnKnobChanging and
 * OnKnobChanged, tied together by per-thread brackets. What the engines send returns through the
 * host methods near the end, where mControlDepth chooses between ring 0 and direct output. Init
 * comes first, since it supplies the knobs and sets up the engines.
 */
#include "guitar/GuitarEngine.h"

#include "guitar/ChordConstructor.h"
#include "guitar/ChordPacket.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/InputRouting.h"
#include "guitar/KnobIds.h"

#include "base/Assert.h"
#include "base/RealTime.h"

#include <cstring>

using namespace guitar::config;

namespace {

// The knob-change brackets open on this thread, innermost in bit 0: whether each took
// the engine lock, and whether it was an engine's own counter write that needs neither
// the lock nor a reaction. The knob set raises OnKnobChanging and OnKnobChanged in pairs,
// and nested changes (a reaction that sets another knob) nest properly.
struct KnobBrackets {
    uint64_t held = 0;
    uint64_t own = 0;
    int depth = 0;
};
// Per thread, because a change opens and closes on the thread that sets the knob; no lock is
// needed to read or shift the bits.
thread_local KnobBrackets tBrackets;
// Each open bracket takes one bit of a 64-bit word, so a 65th would push the outermost bracket's
// bit out.
constexpr int kMaxBracketDepth = 64;

// Packs the status into the lowest byte so that a packet fits the queue's 32-bit argument: 90 3C
// 64 00 (hex) becomes 0x00643C90. WordPacket is the inverse, and the two must keep the same byte
// order.
int32_t PacketWord(const MXMidiPkt& pkt)
{
    return static_cast<int32_t>(pkt.mStatus | static_cast<uint32_t>(pkt.mData1) << 8
        | static_cast<uint32_t>(pkt.mData2) << 16 | static_cast<uint32_t>(pkt.mData3) << 24);
}

MXMidiPkt WordPacket(uint32_t word)
{
    return MXMidiPkt(static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
        static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24));
}

} // namespace

// --- Holding the engine lock ----------------------------------------------------------

GuitarEngine::AudioSection::AudioSection(GuitarEngine& engine)
    : mEngine(engine)
    , mHeld(Zorvanta::IsAudioThread() ? engine.mLock.TryEnter() : (engine.mLock.Enter(), true))
{
    if (mHeld) {
        // The calls it runs change the engines; holding the block alone does not.
        if (!mEngine.mDeferred.Empty())
            mEngine.mEntered = true;
        // Calls queued before the block run ahead of anything the block itself does. Steps inside
        // the block then enter the lock again by its depth count.
        mEngine.RunDeferred();
    }
}

GuitarEngine::AudioSection::~AudioSection()
{
    // Leave must match a successful entry: without this test a section that failed to get the lock
    // would undo an entry it never made.
    if (mHeld)
        mEngine.mLock.Leave();
}

// Copies the chord into the record, so the caller's object may go away before the call runs. False
// means the queue was full and the call is dropped; the callers here do not act on it.
bool GuitarEngine::Defer(Deferred::Op op, int32_t a, int32_t b, const Kord* chord)
{
    Deferred call;
    call.op = op;
    call.a = a;
    call.b = b;
    if (chord)
        call.chord = *chord;
    return mDeferred.Push(call);
}

void GuitarEngine::RunQueued()
{
    // A queued call may lead back to a step that drains the queue. Returning here lets the outer
    // drain finish its current call before a later one starts. A plain flag is enough because the
    // lock is held.
    if (mRunningDeferred)
        return;
    mRunningDeferred = true;
    mDeferred.TryDrain([this](const Deferred& call) { Run(call); });
    mRunningDeferred = false;
}

// Calls the engines directly instead of the public methods, because the lock is already held and
// SetChord or OnMidiEvent would queue themselves again when the drain happens off the audio
// thread. Each case unpacks a and b the way the queuing method packed them.
void GuitarEngine::Run(const Deferred& call)
{
    CQBEngine& main = Main();
    switch (call.op) {
    case Deferred::kInput:
        RouteInput(WordPacket(static_cast<uint32_t>(call.a)), call.b != 0);
        break;
    case Deferred::kKnobChanged:
        KnobChanged(call.a);
        break;
    case Deferred::kStart:
        // The set of active engines is taken from the play mode now, when the call runs, not from
        // the mode at the time it was queued.
        ForActive([](CQBEngine& e) { e.Start(); });
        break;
    case Deferred::kStop:
        ForActive([](CQBEngine& e) { e.Stop(); });
        break;
    case Deferred::kLoop:
        ForActive([](CQBEngine& e) { e.Loop(); });
        break;
    case Deferred::kFullStop:
        ForActive([](CQBEngine& e) { e.FullStop(); });
        break;
    case Deferred::kReset:
        for (CQBEngine& e : mEngines)
            e.Reset();
        break;
    case Deferred::kSetChord:
        main.SetChord(call.chord);
        break;
    case Deferred::kSetChordValues:
        // The Kord only carried the six numbers through the queue; they are unpacked so that the
        // same six-value overload runs as on the direct path.
        main.SetChord(call.chord.root(), call.chord.type(), call.chord.bass(), call.chord.position(),
            call.chord.sign(), call.chord.bassSign());
        break;
    case Deferred::kSetFretChord: {
        char frets[Kord::kStrings];
        for (int s = 0; s < Kord::kStrings; ++s)
            frets[s] = static_cast<char>(call.chord.fret(s));
        main.SetFretChord(frets);
        break;
    }
    case Deferred::kSelectChord:
        main.SelectChord(call.chord);
        break;
    case Deferred::kMidiEvent:
        main.OnMidiEvent(static_cast<unsigned int>(call.a));
        break;
    case Deferred::kSetPosition:
        main.setPosition(call.a);
        break;
    case Deferred::kSetNoteTrans:
        main.setNoteTrans(call.a, call.b);
        break;
    case Deferred::kDisablePullOff:
        main.disablePullOff(call.a);
        break;
    case Deferred::kSustPedalBlink:
        main.sustPedalBlink();
        break;
    case Deferred::kDisableBendModul:
        main.DisableBendModul(call.a);
        break;
    case Deferred::kDoCtrlFX:
        main.doCtrlFX(call.a, call.b);
        break;
    case Deferred::kReadSustPedalIdx:
        // The result is dropped: the caller was already told false when the call was queued.
        main.readSustPedalIdx(static_cast<short>(call.a), call.b);
        break;
    case Deferred::kSetJoystickMode:
        main.setJoystickMode(call.a);
        break;
    case Deferred::kSetJsHammerOnKeys:
        main.setJsHammerOnKeys(call.a != 0);
        break;
    case Deferred::kSetJsGliss:
        main.setJsGliss(call.a);
        break;
    }
}

// The work is described twice, by f for the direct path and by op with its arguments for the
// queued one, and both must mean the same. f may capture the caller's locals by reference, since
// it runs before Call returns or not at all. Call does not drain the queue; steps and AudioSection
// do that.
template<class F> void GuitarEngine::Call(Deferred::Op op, int32_t a, int32_t b, const Kord* chord, F&& f)
{
    Hold hold(*this);
    if (hold)
        f();
    else
        Defer(op, a, b, chord);
}

// The neutral value is returned only on the audio thread, since other threads wait for the lock. A
// caller cannot tell it from a real answer of the same value.
template<class R, class F> R GuitarEngine::Query(R neutral, F&& f) const
{
    Hold hold(*this, Hold::kReads);
    return hold ? f() : neutral;
}

template<class F> void GuitarEngine::Step(Deferred::Op op, F&& f)
{
    StepHold hold(*this);
    if (!hold) {
        Defer(op);
        return;
    }
    // Makes the next timer step run the engines in full, since a transport step can end the quiet
    // state that OnTimer relies on.
    mEntered = true;
    RunDeferred();
    ForActive(f);
}

template<class F> void GuitarEngine::ForActive(F&& f)
{
    // The count is read once, so a play mode change made by f does not alter this round. Index 0,
    // the main engine, is included in both modes.
    const int n = ActiveEngines();
    for (int i = 0; i < n; ++i)
        f(mEngines[i]);
}

// --- Life cycle -------------------------------------------------------------------------

GuitarEngine::GuitarEngine() = default;

GuitarEngine::~GuitarEngine() = default;

void GuitarEngine::Init(MXContext* context, MXEffect* effect)
{
    Hold hold(*this);
    MXEngine::Init(context, effect);
    // The cast is unchecked, so the effect's knob set has to be a CGuitarKnobs. With no effect
    // mKnobs stays null, which IsMidiGuitarMode reads as the mode being off.
    mKnobs = effect ? static_cast<CGuitarKnobs*>(effect->GetKnobs()) : nullptr;
    if (mKnobs)
        mKnobs->SetTransposeSource(&mEngines[0]);
    for (int i = 0; i < kEngines; ++i) {
        mEngines[i].Init(mKnobs, this);
        // The main engine gets string index -1, meaning no string of its own, and engines 1 to 6
        // get 0 to 5.
        mEngines[i].SetStringIndex(i - 1);
        mEngines[i].SetMainEngine(i == 0);
    }
}

void GuitarEngine::Reset()
{
    Call(Deferred::kReset, 0, 0, nullptr, [this] {
        // Idle string engines are reset as well, so they carry nothing old into a later switch to
        // MIDI-guitar mode.
        for (CQBEngine& e : mEngines)
            e.Reset();
    });
}

void GuitarEngine::SetEventListener(IPlaybackEventListener* listener)
{
    Hold hold(*this);
    for (CQBEngine& e : mEngines)
        e.SetEventListener(listener);
}

void GuitarEngine::SetUserChordMap(const UserChordMap& map)
{
    // The main engine's double buffer takes the copy; no engine lock needed.
    Main().SetUserChordMap(map);
}

int GuitarEngine::Convert(const StdChord& chord, UserChord& frets)
{
    Hold hold(*this);
    // When the audio thread finds the lock busy the answer is 0 and frets is left as the caller
    // passed it.
    return hold ? Main().Convert(chord, frets) : 0;
}

void GuitarEngine::SetChord(int root, int type, int bass, int position, int sign, int bassSign)
{
    const Kord values(root, type, bass, position, sign, bassSign);
    Call(Deferred::kSetChordValues, 0, 0, &values,
        [&] { Main().SetChord(root, type, bass, position, sign, bassSign); });
}

void GuitarEngine::SetFretChord(const char* frets)
{
    if (!frets)
        return;
    Kord chord;
    int values[Kord::kStrings];
    for (int s = 0; s < Kord::kStrings; ++s)
        values[s] = static_cast<signed char>(frets[s]);
    chord.setFretKord(values);
    // The direct path reads the caller's array, while the queued one relies on the frets stored in
    // chord, because the array may be gone by then.
    Call(Deferred::kSetFretChord, 0, 0, &chord, [&] { Main().SetFretChord(frets); });
}

bool GuitarEngine::IsWahWahCtrl(int controller) const
{
    return Query(false, [&] { return Main().IsWahWahCtrl(controller); });
}

void GuitarEngine::Pitch2FretX(int key, int& string, int& fret) const
{
    Main().Pitch2FretX(key, string, fret);
}

int GuitarEngine::Fret2Pitch(int string, int& fret) const
{
    return Main().Fret2Pitch(string, fret);
}

int GuitarEngine::SoundingPitch(int key) const
{
    return Main().SoundingPitch(key);
}

bool GuitarEngine::NeckToKbd(SPlaybackEvent event, SPlaybackEvent& out) const
{
    return Main().NeckToKbd(event, out);
}

bool GuitarEngine::IsSoloOutOfRange(int key) const
{
    return Query(false, [&] { return Main().IsSoloOutOfRange(key); });
}

int GuitarEngine::GetTranspose() const
{
    return Query(0, [&] { return Main().GetTranspose(); });
}

int GuitarEngine::ActiveEngines() const
{
    // Read from the knob at each call, so two calls can differ if the play mode changes between
    // them. Before Init there is no knob set and the answer is 1.
    return IsMidiGuitarMode() ? kEngines : 1;
}

MXKnobs& GuitarEngine::Knobs() const
{
    ZV_ASSERT(mKnobs);
    return *mKnobs;
}

// --- MXEngine ---------------------------------------------------------------------------

void GuitarEngine::OnKnobChanging(long id)
{
    // OnKnobChanged makes the same test, so a notification that opens no bracket here closes none
    // there.
    if (!mEffect)
        return;
    ZV_ASSERT(tBrackets.depth < kMaxBracketDepth);
    // Decided once here and remembered in the bracket, so that the closing hook takes the matching
    // path without asking again.
    if (IsOwnCounterWrite(id)) {
        // Both words shift together to keep their bits aligned. With an outer change that holds
        // the lock (held 1, own 0), a counter write inside it gives held binary 10, own binary 01
        // and depth 2; closing it shifts both back to 1 and 0.
        tBrackets.held <<= 1;
        tBrackets.own = tBrackets.own << 1 | 1u;
        ++tBrackets.depth;
        return;
    }
    const bool audio = Zorvanta::IsAudioThread();
    bool held;
    if (audio) {
        held = mLock.TryEnter();
    } else {
        mLock.Enter();
        held = true;
    }
    // The failed try is recorded too: OnKnobChanged must know whether it has a lock to give back
    // or a reaction to queue.
    tBrackets.held = tBrackets.held << 1 | (held ? 1u : 0u);
    tBrackets.own <<= 1;
    ++tBrackets.depth;
    if (!held)
        return; // the reaction to the new value is deferred when it comes
    mEntered = true;
    // Changed only under the lock, as it is a plain int. From here to the closing hook, what the
    // engines send goes to ring 0.
    if (!audio)
        ++mControlDepth;
    // The engines react to none of their published counters (the lock is taken as for
    // any knob, the value being stored under it).
    if (!gk::IsPublishedCounter(id))
        ForActive([id](CQBEngine& e) { e.OnKnobChanging(id); });
}

void GuitarEngine::OnKnobChanged(long id)
{
    if (!mEffect)
        return;
    if (tBrackets.depth == 0) {
        // Not inside a knob set's change: take the lock for this call alone.
        Hold hold(*this);
        if (hold)
            KnobChanged(id);
        else
            Defer(Deferred::kKnobChanged, static_cast<int32_t>(id));
        return;
    }
    const bool held = (tBrackets.held & 1u) != 0;
    const bool own = (tBrackets.own & 1u) != 0;
    // Popped before the early returns below, so that every path leaves the enclosing change's
    // bracket in bit 0.
    tBrackets.held >>= 1;
    tBrackets.own >>= 1;
    --tBrackets.depth;
    if (own)
        return;
    if (!held) {
        // Only the knob's number is queued, not its value, so the engines react to whatever the
        // knob holds when the call runs.
        Defer(Deferred::kKnobChanged, static_cast<int32_t>(id));
        return;
    }
    // Runs under the lock taken in OnKnobChanging, so the stored value and the engines' reaction
    // to it appear as one change to other threads.
    KnobChanged(id);
    // Lowered before Leave, because once the lock is free another thread may be changing the
    // count.
    if (!Zorvanta::IsAudioThread())
        --mControlDepth;
    mLock.Leave();
}

void GuitarEngine::KnobChanged(long id)
{
    // The same exclusion as in OnKnobChanging; it is repeated here because this is also reached
    // from the queue and from outside a bracket.
    if (!gk::IsPublishedCounter(id))
        ForActive([id](CQBEngine& e) { e.OnKnobChanged(id); });
}

void GuitarEngine::OnPresetChanged(long presetTypeId)
{
    if (!mEffect)
        return;
    Hold hold(*this);
    if (hold)
        Main().OnPresetChanged(presetTypeId);
}

void GuitarEngine::Start()
{
    Step(Deferred::kStart, [](CQBEngine& e) { e.Start(); });
}

void GuitarEngine::Stop()
{
    Step(Deferred::kStop, [](CQBEngine& e) { e.Stop(); });
}

void GuitarEngine::Loop()
{
    Step(Deferred::kLoop, [](CQBEngine& e) { e.Loop(); });
}

void GuitarEngine::FullStop()
{
    Step(Deferred::kFullStop, [](CQBEngine& e) { e.FullStop(); });
}

void GuitarEngine::OnInput(const MXMidiPkt& pkt, bool flag)
{
    StepHold hold(*this);
    if (!hold) {
        // The packet is kept whole in a. It is not routed until it runs, so the play mode of that
        // moment decides which engine gets it.
        Defer(Deferred::kInput, PacketWord(pkt), flag ? 1 : 0);
        return;
    }
    mEntered = true;
    // Must come before this packet's own routing: a note-on queued while the lock was busy has to
    // reach the engine before the note-off that arrives now.
    RunDeferred();
    RouteInput(pkt, flag);
}

void GuitarEngine::RouteInput(const MXMidiPkt& pkt, bool flag)
{
    const InputRoute route = RouteInputPacket(pkt, IsMidiGuitarMode());
    switch (route.kind) {
    case InputRoute::kChord: {
        Kord chord;
        // A packet that does not unpack to a chord is discarded and the present chord stays.
        if (pkt2Chord(chord, pkt))
            Main().SetChord(chord);
        break;
    }
    case InputRoute::kAllActive:
        ForActive([&](CQBEngine& e) { e.OnInput(pkt, flag); });
        break;
    case InputRoute::kEngine:
        // The index is used unchecked, so RouteInputPacket has to keep it from 0 to kEngines - 1.
        mEngines[route.engine].OnInput(pkt, flag);
        break;
    case InputRoute::kDrop:
        break;
    }
}

void GuitarEngine::OnTimer()
{
    StepHold hold(*this);
    if (!hold)
        return; // the next step does what is due by then
    // Most steps of a performance find nothing to do. While only timer steps came since
    // one that found so, nothing changed but the time: that step's answer holds until
    // its first work falls due, or until a knob changes.
    if (!mEntered && mDeferred.Empty() && !mMidiGuitarWasOn && Main().isStillQuiet(GetMsec())
        && !IsMidiGuitarMode())
        return;
    // Cleared before the work, not after it: a knob set by a queued call or by an engine's timer
    // raises the flag again, and that mark must survive so that the next step is not skipped.
    mEntered = false;
    RunDeferred();
    Timer();
}

inline void GuitarEngine::Timer()
{
    // The mode is compared at every step rather than only after a change was announced,
    // so a mode that arrived without notification (a state loaded before Init) still
    // ends the string engines' notes when it is left.
    const bool midiGuitar = IsMidiGuitarMode();
    // Handled ahead of the engines' timers, so that string engines are silenced in the very step
    // that finds the mode gone.
    if (midiGuitar != mMidiGuitarWasOn)
        MidiGuitarModeChanged(midiGuitar);
    mEngines[0].OnTimer();
    if (midiGuitar)
        StringEnginesTimer();
}

void GuitarEngine::MidiGuitarModeChanged(bool on)
{
    // The string engines get no more timer steps once the mode is left, so anything they still had
    // scheduled would never be sent; they are stopped here. Entering the mode needs no work.
    if (!on)
        for (int i = 1; i < kEngines; ++i)
            mEngines[i].FullStop();
    // While this is true OnTimer cannot take its early return, which is how leaving the mode is
    // noticed even in a quiet stretch.
    mMidiGuitarWasOn = on;
}

void GuitarEngine::StringEnginesTimer()
{
    for (int i = 1; i < kEngines; ++i)
        mEngines[i].OnTimer();
}

// --- IGuitarSynth -----------------------------------------------------------------------

void GuitarEngine::SetChord(const Kord& chord)
{
    if (!Zorvanta::IsAudioThread()) {
        // Sound is made on the audio thread only: the chord waits for the next step.
        Defer(Deferred::kSetChord, 0, 0, &chord);
        return;
    }
    // On the audio thread the chord may still be queued, when a control thread holds the lock.
    Call(Deferred::kSetChord, 0, 0, &chord, [&] { Main().SetChord(chord); });
}

void GuitarEngine::SetChordSafe(const Kord& chord)
{
    MXMidiPkt pkt;
    // RouteInput unpacks this packet form with pkt2Chord. A chord that cannot be packed is not
    // posted.
    if (chord2Pkt(pkt, chord))
        PutToRTBuf(pkt, 1);
}

void GuitarEngine::SelectChord(const Kord& chord)
{
    Call(Deferred::kSelectChord, 0, 0, &chord, [&] { Main().SelectChord(chord); });
}

void GuitarEngine::OnMidiEvent(unsigned int packet)
{
    if (!Zorvanta::IsAudioThread()) {
        // The cast to a signed argument keeps all 32 bits, and Run casts them back.
        Defer(Deferred::kMidiEvent, static_cast<int32_t>(packet));
        return;
    }
    Call(Deferred::kMidiEvent, static_cast<int32_t>(packet), 0, nullptr, [&] { Main().OnMidiEvent(packet); });
}

void GuitarEngine::OnMidiEventSafe(unsigned int packet)
{
    PutToRTBuf(WordPacket(packet), 1);
}

void GuitarEngine::SetPar(int id, int value)
{
    // An unknown knob number from a caller is ignored rather than stopping the host.
    if (!mKnobs || !mKnobs->GetKnobType(id))
        return;
    // No lock is taken here, because the knob set's notifications call OnKnobChanging and
    // OnKnobChanged, which take and release it around the change.
    mKnobs->p(id, value, true, true);
}

int GuitarEngine::GetPar(int id) const
{
    if (!mKnobs || !mKnobs->GetKnobType(id))
        return 0;
    // On the audio thread a busy lock does not stop the read: the value is one aligned
    // word, old or new. A caller inside an AudioSection never gets that far.
    Hold hold(*this);
    return static_cast<int>(mKnobs->p(id));
}

void GuitarEngine::AddChordRecognizeListener(ChordListener listener)
{
    Hold hold(*this);
    if (hold)
        Main().AddChordRecognizeListener(listener);
}

void GuitarEngine::RemoveChordRecognizeListener(ChordListener listener)
{
    Hold hold(*this);
    if (hold)
        Main().RemoveChordRecognizeListener(listener);
}

void GuitarEngine::AddZuruvoveChordListener(ChordListener listener)
{
    Hold hold(*this);
    if (hold)
        Main().AddZuruvoveChordListener(listener);
}

void GuitarEngine::RemoveZuruvoveChordListener(ChordListener listener)
{
    Hold hold(*this);
    if (hold)
        Main().RemoveZuruvoveChordListener(listener);
}

void GuitarEngine::Pitch2Fret(int pitch, int& string, int& fret) const
{
    Main().Pitch2Fret(pitch, string, fret);
}

int GuitarEngine::Fret2PitchX(int string, int& fret) const
{
    return Main().Fret2PitchX(string, fret);
}

void GuitarEngine::DisableBendModul(int key)
{
    Call(Deferred::kDisableBendModul, key, 0, nullptr, [&] { Main().DisableBendModul(key); });
}

int64_t GuitarEngine::GetMsecTime() const
{
    return GetMsec();
}

// Writes chord on both paths, so a caller never mistakes its own old content for the current
// chord; a busy lock gives a default Kord.
void GuitarEngine::GetStdChord(Kord& chord) const
{
    Hold hold(*this);
    if (hold)
        Main().GetStdChord(chord);
    else
        chord = Kord();
}

bool GuitarEngine::IsStrokeKey(int key) const
{
    return Query(false, [&] { return Main().IsStrokeKey(key); });
}

void GuitarEngine::setPosition(int fret)
{
    Call(Deferred::kSetPosition, fret, 0, nullptr, [&] { Main().setPosition(fret); });
}

int GuitarEngine::topNote() const
{
    // A non-zero kElectricModel raises the top from 83 to 86. Before Init, with no knob set, the
    // answer is 83.
    return mKnobs && mKnobs->Get(gk::kElectricModel) != 0 ? 86 : 83;
}

int GuitarEngine::lowNote() const
{
    return 40;
}

void GuitarEngine::setNoteTrans(int key, int trans)
{
    Call(Deferred::kSetNoteTrans, key, trans, nullptr, [&] { Main().setNoteTrans(key, trans); });
}

void GuitarEngine::disablePullOff(int key)
{
    Call(Deferred::kDisablePullOff, key, 0, nullptr, [&] { Main().disablePullOff(key); });
}

void GuitarEngine::sustPedalBlink()
{
    Call(Deferred::kSustPedalBlink, 0, 0, nullptr, [&] { Main().sustPedalBlink(); });
}

bool GuitarEngine::isTremolo() const
{
    return Query(false, [&] { return Main().isTremolo(); });
}

int64_t GuitarEngine::lastOnKeyTime() const
{
    // The type of the neutral value sets the return type of Query: a plain -1 would make it int
    // and cut the 64-bit time.
    return Query(int64_t {-1}, [&] { return Main().lastOnKeyTime(); });
}

bool GuitarEngine::isFxActive(int fx) const
{
    return Query(false, [&] { return Main().isFxActive(fx); });
}

// When the audio thread finds the lock busy, the three results keep the values the caller put in
// them.
void GuitarEngine::countBass12(short& bass1, short& bass2, short& pitch, const CChordConstructor* cc) const
{
    Hold hold(*this);
    if (hold)
        Main().countBass12(bass1, bass2, pitch, cc);
}

void GuitarEngine::doCtrlFX(int slot, int value)
{
    Call(Deferred::kDoCtrlFX, slot, value, nullptr, [&] { Main().doCtrlFX(slot, value); });
}

// Cannot use Call, as it has a result to return. False therefore also stands for a read that has
// been queued and not yet done.
bool GuitarEngine::readSustPedalIdx(short value, int slot)
{
    Hold hold(*this);
    if (hold)
        return Main().readSustPedalIdx(value, slot);
    Defer(Deferred::kReadSustPedalIdx, value, slot);
    return false;
}

void GuitarEngine::setJoystickMode(int mode)
{
    Call(Deferred::kSetJoystickMode, mode, 0, nullptr, [&] { Main().setJoystickMode(mode); });
}

void GuitarEngine::setJsHammerOnKeys(bool on)
{
    Call(Deferred::kSetJsHammerOnKeys, on ? 1 : 0, 0, nullptr, [&] { Main().setJsHammerOnKeys(on); });
}

void GuitarEngine::setJsGliss(int value)
{
    Call(Deferred::kSetJsGliss, value, 0, nullptr, [&] { Main().setJsGliss(value); });
}

void GuitarEngine::initCC(CChordConstructor* cc) const
{
    if (cc)
        cc->setKnobs(mKnobs);
}

bool GuitarEngine::handleUserChord(
    CChordConstructor& cc, int root, int type, int bass, int position, bool keepInput) const
{
    return Query(
        false, [&] { return Main().handleUserChord(cc, root, type, bass, position, keepInput, false); });
}

// --- IQBEngineHost ----------------------------------------------------------------------

void GuitarEngine::OnCtrlChanged(int slot)
{
    if (slot < 0 || slot >= kCtrlSlots || !mKnobs)
        return;
    bool on = false;
    const int n = ActiveEngines();
    // One knob shows the slot for all active engines, so it reads on while any of them has it on.
    // In MIDI-guitar mode with the slot on in engine 3 alone, the loop stops after i = 3 and 1 is
    // written, even if engine 1 has just turned its own off.
    for (int i = 0; i < n && !on; ++i)
        on = mEngines[i].isSlotOn(slot);
    // Off is stored as -1, not 0, so readers of this knob must not test it for non-zero.
    mKnobs->p(gk::SlotKnob(slot, gk::kSlotState), on ? 1 : -1, true, true);
}

void GuitarEngine::OnOutput(const MXMidiPkt& pkt, unsigned long hMidiOut)
{
    if (!mContext)
        return;
    // Raised by Hold and by a control thread's knob change, but not by StepHold, so packets and
    // timer steps send directly whatever thread drives them. The ring takes just the packet;
    // hMidiOut is not passed on.
    if (mControlDepth > 0)
        mContext->PutToRTBuf(pkt, 0); // sound leaves from the audio thread only
    else
        mContext->OnOutput(pkt, hMidiOut);
}

void GuitarEngine::OnIndicatorInfo(const unsigned long& info)
{
    if (mContext)
        mContext->OnIndicatorInfo(info);
}

long GuitarEngine::GetTick() const
{
    return mContext ? static_cast<long>(mContext->mCurrTick) : 0;
}

int64_t GuitarEngine::GetMsec() const
{
    return mContext ? mContext->mCurrMsec : 0;
}

unsigned long GuitarEngine::GetHMidiOut() const
{
    return mContext ? mContext->GetHMidiOut() : 0;
}

long GuitarEngine::GetTPQ() const
{
    return mContext ? mContext->GetTPQ() : 0;
}

int GuitarEngine::GetVeloP() const
{
    // The cast to a signed byte keeps negative amounts: a raw 0xFB comes back as -5, not 251.
    // GetKeyP does the same.
    return mContext ? static_cast<int8_t>(mContext->GetVeloP()) : 0;
}

int GuitarEngine::GetKeyP() const
{
    return mContext ? static_cast<int8_t>(mContext->GetKeyP()) : 0;
}

long GuitarEngine::GetTimeP() const
{
    return mContext ? mContext->GetTimeP() : 0;
}

int GuitarEngine::GetTempoIndexForTime(long time) const
{
    return mContext ? mContext->GetTempoIndexForTime(time) : 0;
}

int GuitarEngine::GetTempoCount() const
{
    return mContext ? mContext->GetTempoCount() : 0;
}

bool GuitarEngine::GetTempoAt(int index, long& time, int& tempo) const
{
    return mContext && mContext->GetTempoAt(index, time, tempo);
}

long GuitarEngine::MsecsToTicks(long msecs) const
{
    // With no context the number is returned unchanged, one tick per millisecond, instead of 0, so
    // a length does not collapse. TicksToMsecs mirrors this.
    return mContext ? mContext->MsecsToTicks(msecs) : msecs;
}

long GuitarEngine::TicksToMsecs(long ticks) const
{
    return mContext ? mContext->TicksToMsecs(ticks) : ticks;
}

bool GuitarEngine::PutToRTBuf(const MXMidiPkt& pkt, int ring)
{
    return mContext && mContext->PutToRTBuf(pkt, ring);
}

bool GuitarEngine::isAnyFxActive(int fx) const
{
    // Asked at every knob service step; outside the MIDI-guitar mode only the main engine plays.
    if (!IsMidiGuitarMode())
        return Main().isFxActive(fx);
    const int n = kEngines;
    // Starts at 0, so the main engine counts along with the string engines, and ends at the first
    // one that has the effect active.
    for (int i = 0; i < n; ++i)
        if (mEngines[i].isFxActive(fx))
            return true;
    return false;
}

void GuitarEngine::OnEngineNotify(int what, int value)
{
    if (mEffect)
        mEffect->OnEngineNotify(what, value);
}
