#pragma once
// Zuruvove::Zuruvove: the front object of the Joystick mode, the guitar played from a
// game controller or from MIDI that emulates one. The plug-in object owns one; the editor
// reaches it as "IZuruvove" and its parameter set as "IZuruvovePars".
//
// It owns the mode's parameters, the two performers (strummer and soloist), the attached
// controllers, a queue of controller events, and the echo of controller events to the
// virtual MIDI port. Controller events come from the selected controller (on the device
// thread) and from host MIDI (ProcessEvent), where notes 112 to 127, controllers 91, 92,
// 93 and 123 and pitch bend stand for the controller's touch strip, strum bar, buttons,
// tilt and whammy. All of them wait in one queue; each audio block Render takes them out
// and hands them, at their frame offsets and fret buttons first, to the performer of the
// current play mode (the soloist in play modes 5 and 6, else the strummer), rendering
// both performers in slices between the offsets.
//
// While this object holds an open connection to the virtual MIDI port, controller events
// take a detour: they are sent to the port as MIDI instead of being queued. The echo and
// the MIDI mapping of ProcessEvent are exact inverses, so what the host records from the
// port and plays back gives the same events. Without the connection they are queued.
//
// Audio thread and control threads: the handshake
// -----------------------------------------------
//   * The event queue (500 entries, with the repeat filter's record of every control's
//     last accepted state) is guarded by the queue lock. Control and device threads wait
//     for it; the audio thread only tries it. An event the audio thread cannot file goes
//     into a ring of its own (kAudioPendingEvents), filed first, through the same filter,
//     by the next call that gets the lock; Render with a busy lock renders both performers
//     for the whole block with no events. A full queue drops the event, and a dropped
//     event does not count as the control's state, so a repeat of it is not filtered.
//   * Locks are always taken in one order: the mode's activity lock, the parameter lock,
//     the controller lock, a controller's state lock, the queue lock.
//   * Controller 123 (reset) is a request that the next Render carries out when it can
//     try the controller lock, the controller's state lock and the queue lock together.
//   * Reactions that play - the front object's and the performers' answers to parameter
//     changes, the editor's SetChord, AuditChord, UpdateChord, SetTonality, a new chord
//     tab, a state's Load - run on the audio thread. Made on another thread, the value is
//     stored at once and the reaction goes through a fixed ring (kReactionRingSize) to the
//     next Render; when it overflows, that Render re-applies every parameter instead. A
//     new chord tab is copied under the tab lock and taken over by Render when it can try
//     that lock.
//   * Reactions that do I/O - opening and closing the port, resuming and suspending a
//     controller, reloading the pattern file - never run on the audio thread: parameter
//     changes of ids 0, 1 and 6 start or stop the mode from the mode's control-side
//     thread, and echoes reached on the audio thread (a reset) are sent from there too.
//   * The audio path allocates nothing and never waits; the queue, rings and batch are
//     fixed arrays made at construction.
// The plug-in calls ProcessEvent and Render inside an AudioThreadScope (base/RealTime.h),
// which is how this object tells the audio thread from the others.
//
// Process-wide: one connection to the virtual MIDI port serves every instance, opened by
// the first resume that needs it and closed when the last holder suspends, under
// sMidiHandleLock with an atomic count of holders.
//
// Thread roles are given per function.
#include "base/CircularBuffer.h"
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "chords/Kord.h"
#include "joystick/ChordMap.h"
#include "joystick/Config.h"
#include "joystick/ControlWorker.h"
#include "joystick/Controller.h"
#include "joystick/Event.h"
#include "joystick/HandOverRing.h"
#include "joystick/IZuruvove.h"
#include "joystick/Parameters.h"
#include "joystick/Performers.h"

#include <atomic>
#include <memory>

class IGuitarSynth;
class IMidiOut;

namespace Zuruvove {

// The front object's record of the last accepted state of every control.
class EventLogger final : public Controller {
public:
    Zorvanta::String GetName() const override { return "EventLogger"; }
};

// The parts a front object may be given instead of its own (tests give recording ones).
struct ZuruvoveParts {
    std::unique_ptr<IStrummer> strummer;
    std::unique_ptr<ISoloist> soloist;
};

class Zuruvove : public IZuruvove, public IPickerLord {
public:
    // [control] Parameters, performers, controller manager, locks and queue; the current
    // performer from the play mode; the chord-tab library's tab "Default" (or its first)
    // made current. Reads the chord-tab library (seeding it on first use).
    explicit Zuruvove(ZuruvoveParts parts = {});
    // [control]
    ~Zuruvove() override;
    Zuruvove(const Zuruvove&) = delete;
    Zuruvove& operator=(const Zuruvove&) = delete;

    // [control] At connection: whether the virtual MIDI port may be used (the host does
    // not answer "no tarnel") and the host's MIDI output (recorded only). The first call
    // starts the controller manager and follows its arrivals and removals; later calls
    // only take the new answers.
    void Init(bool driverAllowed, IMidiOut* midiOut);

    // --- IZuruvove ---------------------------------------------------------------------

    // [control] Binds both performers and follows the engine's recognised chords; then
    // loads the factory defaults.
    void SetSynth(IGuitarSynth* synth) override;
    // [control]
    void SetSong(ITransport* transport, IScore* score) override;
    // [any] To the soloist.
    void SetTonality(char root, TonalityTypeT type) override;
    // [any] While parameter 0 is on, to the current performer.
    void SetChord(const Kord& chord) override;
    // [any] To the current performer.
    void AuditChord() override;
    // [control] The tab becomes current (for the strummer from the next block); parameter
    // 47 is toggled so that every parameter listener learns of it.
    void SetCurrentChordMap(const IChordMap& tab) override;
    // [control] A new copy of the current tab; the caller deletes it.
    IChordMap* GetCurrentChordMap() override;
    // [control] Host-requested stop and start.
    void Suspend() override;
    void Resume() override;
    // [audio] One host MIDI message (status, data 1, data 2) at its frame offset in the
    // block; true when it is used here.
    bool ProcessEvent(const unsigned char* message, int frame) override;
    // [audio] Once per block, before the MIDI scheduler runs.
    void Render(int frames) override;
    // [any] To the soloist.
    void OnSongChanged() override;
    void CreateLiveView(int, int, void*) override { }
    void DestroyLiveView() override { }
    // [control] The parameter block alone, with the current tab as it is.
    bool Save(Zorvanta::OutputStream& out) const override;
    // [control] A parameter block (its tag read by the caller); its tab becomes current.
    // Damaged or short data keeps what was read before; nothing is thrown.
    bool Load(Zorvanta::InputStream& in) override;
    // [control]
    void SetController(Zorvanta::Ref<Controller> controller) override;
    Zorvanta::Ref<Controller> GetController() const override;
    // [any] The port may be used and the last attempt to open it failed; false before the
    // first resume.
    bool IsTarnelAbsent() const override;
    IZuruvovePars* GetIZuruvovePars() override { return &mParameters; }
    IControllerManager* GetIControllerManager() override { return &mManager; }
    // [control]
    void AddStrumEventListener(StrumListener* listener) override;
    void RemoveStrumEventListener(StrumListener* listener) override;
    void AddSoloEventListener(SoloListener* listener) override;
    void RemoveSoloEventListener(SoloListener* listener) override;

    // [any] To the current performer.
    void UpdateChord();
    // [any] The sample rate in force (the plug-in's, 44100 until it sets one); both
    // performers hear of a change at the start of the next block.
    void SetSampleRate(int rate) { mSampleRate.store(rate < 0 ? 0 : rate); }
    // [audio] A performer asks for tilt to be echoed as controller 93.
    void EnableTiltEvents(bool on) override { mTiltEcho.store(on); }
    // [any] One event of the current controller: echoed while this object holds the
    // port, else queued at frame 0.
    void onControllerEvent(const Event& event);

    // --- the state blocks --------------------------------------------------------------

    // [control] The tag word, then the parameter block with the current tab stripped of
    // its explicit accidentals.
    bool Save(Zorvanta::OutputStream& out, unsigned int tag) const;
    // [control] Only when the current tab has explicit accidentals: the tag, then the tab.
    bool SaveEx(Zorvanta::OutputStream& out, unsigned int tag) const;
    // [control] One tab (its tag read by the caller), stored in the library under its
    // name (added, or replacing the tab of that name) and made current.
    bool LoadEx(Zorvanta::InputStream& in, unsigned int tag);
    // [any] Read past the block Load or LoadEx reads (its tag read by the caller) without
    // applying anything; false when that block is damaged or short. Nothing is thrown.
    static bool Check(Zorvanta::InputStream& in);
    static bool CheckEx(Zorvanta::InputStream& in);

    static constexpr unsigned int kStateTag = 0x6774726B; // "gtrk"

    // --- for tests and the plug-in -------------------------------------------------------

    Parameters& parameters() { return mParameters; }
    IStrummer& strummer() { return *mStrummer; }
    ISoloist& soloist() { return *mSoloist; }
    ControllerManager& controllerManager() { return mManager; }
    bool isActive() const { return mActive.load(); }
    bool holdsDriver() const { return mDriverHeld.load(); }
    // [control] Waits until the control-side thread has done what was asked of it so far.
    bool WaitForControlWork(int timeoutMs = 5000) { return mWorker.WaitIdle(timeoutMs); }
    // The queue's lock, for tests that hold it from another thread.
    Zorvanta::CriticalSection& queueLockForTesting() const { return mQueueLock; }
    // The echo velocity from a tilt, by parameters 65 to 68.
    int EchoVelocity(int tilt) const;

    // Process-wide connection state.
    static std::atomic<int> sMidiHandle;
    static std::atomic<int> sMidiOpeningCount;
    static std::atomic<bool> sMidiOpened;
    static Zorvanta::CriticalSection& sMidiHandleLock();

private:
    struct QueueEntry {
        Event event;
        int32_t frame = 0;
    };
    struct Reaction {
        enum Kind : uint8_t { kPar, kChord, kAudit, kUpdate, kTonality, kSongChanged };
        Kind kind = kPar;
        int id = 0;
        int value = 0;
        Kord chord;
    };
    enum WorkBits : uint32_t { kWorkSyncActive = 1, kWorkEcho = 2, kWorkReports = 4 };

    // Queue.
    void put(Event event, int frame);
    void putLocked(const Event& event, int frame);
    void fileAudioPending();
    void bufput(const Event& event);
    void sendEvents(const QueueEntry* entries, int count, int frames);
    void carryOutReset();

    // Parameters and reactions.
    void OnParChanged(ParId id, int value);
    void applyParChange(ParId id, int value);
    void react(const Reaction& r);
    void postReaction(const Reaction& r);
    void runReactions();
    void takeOverTab();
    Picker* performerFor(int playMode);
    void SetChordFromMidi(const Kord& chord);

    // Activity, port and controllers.
    void resume();
    void suspend();
    void syncActive();
    bool closeMidiDevice();
    void selectController(Zorvanta::Ref<Controller> controller);
    void OnControllerAdded(Zorvanta::Ref<Controller> controller);
    void OnControllerRemoved(Zorvanta::Ref<Controller> controller);
    void doWork(uint32_t requests);
    bool echoing() const;
    void echoEvent(const Event& event);
    void sendEcho(int status, int data1, int data2);

    Parameters mParameters;
    IGuitarSynth* mSynth = nullptr;
    ITransport* mTransport = nullptr;
    IScore* mScore = nullptr;
    std::unique_ptr<ISoloist> mSoloist;
    std::unique_ptr<IStrummer> mStrummer;
    ControllerManager mManager;
    Zorvanta::Ref<Controller> mController;
    mutable Zorvanta::CriticalSection mControllerLock;
    std::atomic<bool> mTiltEcho {false};
    Zorvanta::CircularBuffer<QueueEntry> mQueue;
    mutable Zorvanta::CriticalSection mQueueLock;
    Picker* mCurrent = nullptr;
    std::atomic<bool> mActive {false};
    bool mDriverAllowed = false;
    std::atomic<bool> mDriverHeld {false};
    std::atomic<bool> mOpenFailed {false};
    IMidiOut* mMidiOut = nullptr;
    bool mInitialised = false;

    // Echo state, under the echo lock.
    mutable Zorvanta::CriticalSection mEchoLock;
    int mPort = 0;
    int mLastDirection = 4;
    int mEchoVelocity = 64;
    int mLastZone = 5;
    // ProcessEvent's memory of the last touch note [audio].
    int mLastTouchNote = -1;

    EventLogger mLogger;
    bool mResetting = false;
    std::atomic<bool> mResetRequested {false};

    // The rate given, and the one the performers were last told of [audio].
    std::atomic<int> mSampleRate {44100};
    int mPerformersRate = -1;

    // Audio side.
    Zorvanta::CircularBuffer<QueueEntry> mAudioPending;
    std::unique_ptr<QueueEntry[]> mBatch;
    HandOverRing<Reaction, config::kReactionRingSize> mReactions;
    Zorvanta::CriticalSection mReactionProducers;
    std::atomic<bool> mReactionsOverflowed {false};
    HandOverRing<Event, config::kEchoRingSize> mEchoRing;

    // The current tab: the control side's copy under the tab lock, and the copy the
    // strummer plays from.
    mutable Zorvanta::CriticalSection mTabLock;
    ChordMap mCurrentTab;
    std::atomic<uint32_t> mTabSerial {0};
    ChordMap mAudioTab;
    uint32_t mAudioTabSerial = 0;

    // Starting and stopping: resume, suspend and controller selection.
    Zorvanta::CriticalSection mActivityLock;

    Zorvanta::Ref<ParListener> mParListener;
    Zorvanta::Ref<Zorvanta::Delegate1<const Kord&>> mChordListener;
    Zorvanta::Ref<Controller::Listener> mControllerListener;
    Zorvanta::Ref<Controller::Listener> mBufputListener;
    Zorvanta::Ref<IControllerManager::Listener> mAddedListener;
    Zorvanta::Ref<IControllerManager::Listener> mRemovedListener;

    // Last: it calls into everything above.
    ControlWorker mWorker;
};

} // namespace Zuruvove
