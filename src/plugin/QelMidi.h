#pragma once
// Zorvanta::QelMidi: the MIDI part of the soft-synth object. It sits between the host's
// MIDI input and the object's event handler:
//   * it keeps a musical clock of 960 ticks per quarter note that follows the host's
//     transport ("Zorvanta::MidiTransportNotifier") or runs by itself from a start that a
//     key or a play request gave;
//   * it receives MIDI from the host (ProcessEvent) and from the editor (OnKey) and works
//     through it in frame order inside each block;
//   * it runs the MIDI-effect chain (chord track, song track, pattern looper) up to each
//     event's time, and hands what the chain plays to the event handler at its frame,
//     after the block's received events;
//   * it starts and stops pattern playback from the keys held in the key zone, "Latch"
//     and the sustain pedal;
//   * it answers the editor's play, stop, locate and preview requests (MidiContext2).
// In play mode Off the part is disabled: host events go straight to the event handler.
//
// The chain: 1 the chord track (over the effect's guitar engine), 2 the song track (over
// the preview looper's play parameters), 3 the pattern looper; beside them the preview
// looper, which auditions library patterns. Pattern mode enables the looper only, Song
// and Preview the chord and song tracks (and the preview looper while a preview plays).
// The part owns the members from the first EnsurePluginsLoaded until Terminate.
// What the chain plays goes to the "input" and "preview" queues and from there, in frame
// order, to the "play" queue, handed on after the block's received events.
//
// The part's state: the pattern-looper block (SaveTo / LoadFrom, versions 2 to 7) and
// the song-track block (SaveTrack / LoadTrack: chord track, preview looper and song
// track, each as a length-prefixed member block). Loads are whole or nothing: every part
// is first read into fresh members of the same kinds, outside the chain, and only when
// all of it reads are the same bytes loaded into the live members; a damaged block leaves
// every member as it was. CheckFrom and CheckTrack read without applying anything.
// The export (ExportTrackToMidi) plays private copies of the song, made under the chain
// lock, on the calling thread.
//
// Audio thread and control threads: the handshake
// ------------------------------------------------
// The clock, the queues, the key masks, the state bits and the chain belong to the audio
// thread while processing runs. Other threads reach them only through two fixed rings,
// each filled by one producer at a time (producers on several control threads take the
// ring's producer lock, which the audio thread never touches) and emptied by the audio
// thread at the start of the next block:
//   * the receive ring (kAsyncRingEntries, one entry fewer usable) carries MIDI from other
//     threads: the editor's keys, and any Receive with async set, in every play mode;
//   * the command ring (kCommandRingEntries) carries every MidiContext2 request (SetState,
//     SetLocation, PlayPreview, StopPreview), the pattern stop of the host extension and
//     every editor-parameter reaction made off the audio thread (the play mode among
//     them), applied in order. When it is full, a parameter reaction makes the next block
//     re-read every parameter the part follows instead, and a request waits up to 50 ms
//     for room (the control thread sleeps; the audio thread is never waited for), then is
//     dropped and counted.
// Made on the audio thread (host automation, the host transport), reactions apply at once;
// a request made there (a play or preview request of the host's render thread) goes into
// a ring of its own, which only the audio thread fills, without a lock or a wait, applied
// at the next block after the other ring; full, it is dropped and counted.
// State(), IsPreviewing() and GetLocation() read values the audio thread publishes as
// atomic words at the end of each block and of each command it applies.
// Full queues drop the newest event and count it. The life-cycle calls (Reset, Resume,
// SetSampleRate, SetBlockSize, SetMidiHost) run while no block is processed, as the
// soft-synth object's host guarantees; Resume also applies the commands still waiting.
// The audio path allocates nothing, takes no blocking lock and does no I/O.
//
// The chain lock: the chain vector and its members change only on control threads
// (EnsurePluginsLoaded, Terminate, LoadFrom, LoadTrack, the export's copy), which hold
// the chain lock (after a control lock that serialises those threads among themselves;
// saving takes only the control lock, the members guard their own audio side). The audio thread only tries it at the start of each block (and in the
// transport notifications that reach the chain outside a block): when it is busy, that
// block runs without the chain (received events still reach the engine, nothing the
// chain would play is made) and the members are brought in line with the play mode at
// the next block that has it.
//
// The events of MidiContext2 may be raised on the audio thread (MidiContext2.h).
//
// Thread roles are given per function.
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/MidiTrack.h"
#include "looper/MidiEffect.h"
#include "plugin/Config.h"
#include "plugin/MidiContext2.h"
#include "plugin/MidiQueues.h"
#include "plugin/MidiTransport.h"
#include "plugin/QelMidiContext.h"
#include "plugin/QelPars.h"
#include "plugin/SoftSynthParts.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CLooper;
namespace looper {
class PatternTrack;
}

// Told when the self-running clock enters another beat: the beat (from 1), the beats of a
// bar and 0. Called on the audio thread: an implementation only hands the value over.
class ZVMusicTimeListener {
public:
    virtual void MusicTimeChanged(int beat, int beatsPerBar, int reserved) = 0;

protected:
    ~ZVMusicTimeListener() = default;
};

namespace Zorvanta {

class MidiChordTrack;

class QelMidi : public MidiContext2, public MidiEffect, public MidiTransportListener, public plugin::IMidiPart {
public:
    enum PlayMode : int { kModeOff = 0, kModePattern = 1, kModeSong = 2, kModePreview = 3 };
    enum StateBit : int { kPlaying = 1, kPreviewing = 2 };
    enum ChangeBit : int { kPlayingChanged = 1, kPreviewingChanged = 2 };

    // The play location: the main clock's position with the play position in ticks and
    // the host's loop.
    struct PlayLocation : MidiClock {
        PlayLocation() { quartersPerFrame = 2.0; }
        int64_t currentTick = 0;
        int64_t loopStart = kNoTick;
        int64_t loopEnd = kNoLoopEnd;
        bool HasLoop() const { return loopStart != kNoTick && loopEnd != kNoLoopEnd; }
    };

    // [control] Queues, ring and clocks made; the chain (still empty) initialised with the
    // main clock and disabled.
    QelMidi();
    // [control] Ends the chain.
    ~QelMidi() override;

    // --- IMidiPart --------------------------------------------------------------------
    void Attach(plugin::IMidiPartOwner* owner) override;
    // [control] No longer follows the host; stops playback; unhooks the parameter
    // reactions.
    void Reset() override;
    // [control] Loads the chain when empty, applies waiting commands, hooks the parameter
    // reactions and applies every parameter once.
    void Resume() override;
    void SetSampleRate(float rate) override;
    void SetBlockSize(int frames) override;
    void SetMidiHost(IZorvantaHost* host) override;
    // Off mode hands the message on at once (unless its frame lies past the block, when
    // it waits for its pass); otherwise it is queued at its frame, except notes of keys up
    // to 22 while the pattern looper plays them itself. async always goes through the
    // receive ring. Frames below 0 count as 0.
    void Receive(const uint8_t* message, long frame, bool async) override;
    void Process(int frames, bool last) override;
    // [control] Clears the play-held bit and stops playback (a command).
    void Stop() override;
    MidiEffect* Effect() override { return this; }
    QelMidi* Scheduler() override { return this; }
    // [control] The host extension's pattern-play request; only in play mode Preview: the
    // preview looper starts from its first tick with this velocity (a command).
    void Play(int velocity);

    // --- MidiContext2 [control]; the queries [any] ----------------------------------
    long GetLocation() override;
    bool SetLocation(long tick) override;
    void SetState(PlayState state) override;
    int State() override;
    void PlayPreview() override;
    void StopPreview() override;
    bool IsPreviewing() override;

    // --- MidiTransportListener [audio] ---------------------------------------------
    void OnStart(long position) override;
    void OnStop(long position) override;
    void OnLoop(long from, long to) override;
    void OnPosition(long position) override;

    // --- MidiEffect: the chain --------------------------------------------------------
    void Initialize(MidiContext* context) override; // [control]
    void Terminate() override; // [control]
    void Enable() override; // [any] by play mode
    void Disable() override;
    void processStart(long tick) override; // [audio] to every member
    void processStop(long tick) override;
    void processLoop(long from, long to) override;
    void process(long from, long to, MidiQueue& out) override; // [audio] enabled members
    void processInput(MidiQueue& in) override; // [audio] enabled members
    bool hasEditor() override; // [control] the first member's
    void* createEditor() override;
    // [control] The pattern-looper block of version 7 (SaveTo, LoadFrom below).
    bool SaveTo(OutputStream& out) override;
    bool LoadFrom(InputStream& in) override;
    using MidiEffect::LoadFrom;
    // [control] "CLooper" (the pattern looper's own facet), "PreviewLooper", "ChordTrack",
    // "PatternTrack", "Zorvanta::MidiContext2" (this part); null for any other name and
    // for a member that does not exist.
    void* get_interface(const char* name) override;

    // [control] Loads the chain when it is empty, and initialises it with the main clock.
    void EnsurePluginsLoaded() override;

    // --- State [control] -------------------------------------------------------------
    // The pattern-looper block as the plug-in state of that version embeds it: nothing
    // below version 2; for version 2 the looper's own block alone; above, an Int32 (1
    // with a looper, else 0) and the looper's block.
    bool SaveTo(OutputStream& out, int version);
    // Reads that block (a stream already at its end reads as nothing). Whole or nothing:
    // false, every member unchanged, when any part of it is damaged; the stream then
    // stands anywhere inside the block. On success it stands at the block's end.
    bool LoadFrom(InputStream& in, int version);
    // Reads the block as LoadFrom does and applies nothing.
    bool CheckFrom(InputStream& in, int version);
    // The song-track block: Int32 1, then the chord track, the preview looper and the song
    // track, each as an Int32 byte count and that many bytes (0 for a member that does not
    // exist).
    bool SaveTrack(OutputStream& out);
    // Whole or nothing, as LoadFrom. A member block of count 0 leaves its member as it is.
    bool LoadTrack(InputStream& in);
    bool CheckTrack(InputStream& in);
    // The song's length in ticks: at least a 4/4 bar, the song track's last tick and the
    // last chord plus a bar.
    long TrackLength();
    // The chart: the song track's notes, the chord track's chords and an end event for
    // every note below key 23 that has a duration, at 960 ticks a quarter in the meter of
    // editor knobs 11 and 12 (4/4 without the editor's knobs). Rendered from private
    // copies of the members. True.
    bool GetChartTrack(CMidiTrack& track);
    // Writes the song as a Standard MIDI File at path (markers when editor knob 17 is
    // set; roots without a sign of their own in flats when editor knob 0 is set) and
    // returns true; false, with nothing written, when any step fails.
    bool ExportTrackToMidi(const char* path);
    // The file's bytes of such an export, written nowhere.
    bool ExportTrackToMidi(std::string& bytes);

    // --- The members [control, or audio with the chain lock] -------------------------
    CLooper* PatternLooper() const { return mPatternLooper; }
    CLooper* PreviewLooper() const { return mPreviewLooper.get(); }
    MidiChordTrack* ChordTrack() const { return mChordTrack; }
    looper::PatternTrack* SongTrack() const { return mSongTrack; }

    // --- Parameter reactions ----------------------------------------------------------
    // [any] Registered with the effect object by Resume.
    void OnQelParChanged(EQelPars p);
    void OnQelAllParsChanged();

    // --- Music-time listeners [control] -------------------------------------------------
    bool AddMusicTimeListener(ZVMusicTimeListener* listener);
    bool RemoveMusicTimeListener(ZVMusicTimeListener* listener);

    // --- Inspection [audio, or with processing stopped] -------------------------------
    const PlayLocation& Location() const { return mLoc; }
    const QelMidiContext& MainContext() const { return mMain; }
    const QelMidiContext& PreviewContext() const { return mPreview; }
    int StateBits() const { return mState; }
    int PlayModeNow() const { return mPlayMode; }
    bool FollowingHost() const { return mFollowingHost; }
    bool SelfPlaying() const { return mSelfPlaying; }
    bool Hold() const { return mHold; }
    int64_t LocationTick() const { return mLocationTick; }
    double StartDelay() const { return mDelay; }
    int LowEdge() const { return mLowEdge; }
    int HighEdge() const { return mHighEdge; }
    InputQueue& InputEvents() { return mInputQueue; }
    InputQueue& PreviewEvents() { return mPreviewQueue; }
    int64_t PreviewTick() const { return mPreviewTick; }
    bool PlayHeldBit() const { return PlayHeld(); }
    size_t ReceiveQueued() const { return mReceived.size(); }
    // [any] Events and requests the rings and queues had to drop.
    size_t DroppedAsync() const { return mAsyncDropped.load(std::memory_order_relaxed); }
    size_t DroppedCommands() const { return mCommandsDropped.load(std::memory_order_relaxed); }
    size_t DroppedReceived() const { return mReceived.Dropped(); }

protected:
    // [control] Fills the chain (the chain lock held): with an owner the chord track, the
    // preview looper and the song track over its parameters; in any case the pattern
    // looper.
    virtual void load_midi_plugins();

    std::vector<MidiEffect*> mChain;
    std::vector<std::unique_ptr<MidiEffect>> mOwnedMembers;
    // The pattern looper's one-based position in the chain, 0 without one.
    size_t mLooperPosition = 0;
    plugin::IMidiPartOwner* mOwner = nullptr;
    // The members by role (owned through mOwnedMembers; the preview looper here), null
    // when not made.
    MidiChordTrack* mChordTrack = nullptr;
    looper::PatternTrack* mSongTrack = nullptr;
    CLooper* mPatternLooper = nullptr;
    std::unique_ptr<CLooper> mPreviewLooper;

private:
    struct Command {
        enum Kind : uint8_t { kSetState, kSetLocation, kPlayPreview, kStopPreview, kStop, kParameter, kAllParameters, kPlay };
        Kind kind = kSetState;
        int32_t id = 0;
        int64_t value = 0;
    };

    // Commands.
    void post(const Command& c);
    void applyCommands();
    void apply(const Command& c);
    void applyParameter(int id, int value);
    // [any, on the thread that changed them] The followed parameters read into the latest
    // values; the audio thread applies those (the knob set is never read there while
    // another thread writes it).
    void rememberParameters();
    void applyAllParameters();
    void publish();

    // The block.
    void UpdateTime();
    void process1(int64_t limit, bool final);
    void process_events(int64_t frame);
    void handleReceived(const ReceivedEvent& e, int64_t frame);
    void performLoop();
    void activateEvents(InputQueue& queue, const MidiClock& clock, int64_t limit, bool preview);
    void sendActivatedEvents(int frames);
    void advanceSelfPlaying(int frames);

    // Transport and positions.
    void set_position(int64_t tick);
    void start_self_playing(int64_t frame);
    void onStart();
    void onStop();
    void applySetState(PlayState state);
    int64_t HostToTicks(long position) const;
    void takeHostPosition();

    // Keys.
    void process_event(const uint8_t* message, int64_t frame);
    void processNoteOn(const uint8_t* message, int64_t frame);
    void processNoteOff(const uint8_t* message, int64_t frame);
    void UpdateHold();
    void broadcastVelocityToAll(int velocity);
    bool InZone(int key) const;
    bool ZoneKeyHeld() const;
    bool PlayHeld() const;
    void ClearKeyMasks();

    // Play mode and preview.
    void SetPlayingMode(int mode);
    void updatePreviewState(int mode);
    void startPreviewing();
    void stopPreviewing();
    void applyPreviewChange();
    void applyPlay(int velocity);
    void onPatternTrackEnded();
    void runPreview(int64_t frame);
    void Forward(const uint8_t* message, int64_t frame);

    // The members made enabled or disabled by the play mode.
    void syncMembers();

    // State.
    struct StateParts;
    bool readFrom(InputStream& in, int version, StateParts& parts);
    bool readTrack(InputStream& in, StateParts& parts);
    // Every part into fresh members first; then, with apply, into the live ones.
    bool applyParts(const StateParts& parts, bool apply);
    // Private copies of the song for the export, made under the chain lock.
    struct SongCopy;
    bool copySong(SongCopy& copy);
    bool renderChart(SongCopy& copy, CMidiTrack& track, long length);

    const MidiContext* mHostContext = nullptr;
    MidiTransportNotifier* mNotifier = nullptr;
    double mDelay = (20 + 3) / 1000.0;
    int mBlockSize = 1024;

    ReceiveQueue mReceived;
    InputQueue mPreviewQueue;
    InputQueue mInputQueue;
    InputQueue mPlayQueue;
    // The temporary "input queue" offered to the chain (program change, pitch bend,
    // velocity broadcast).
    InputQueue mOfferQueue;
    TrashQueue mTrash;
    AsyncRing<ReceivedEvent, plugin::config::kAsyncRingEntries> mAsync;
    std::mutex mAsyncProducers;
    std::atomic<size_t> mAsyncDropped {0};
    AsyncRing<Command, plugin::config::kCommandRingEntries> mCommands;
    std::mutex mCommandProducers;
    // The requests made on the audio thread itself, applied after the others.
    AsyncRing<Command, plugin::config::kCommandRingEntries> mAudioCommands;
    std::atomic<bool> mCommandsOverflowed {false};
    std::atomic<size_t> mCommandsDropped {0};

    QelMidiContext mMain;
    QelMidiContext mPreview;
    PlayLocation mLoc;
    int64_t mLocationTick = 0;
    int64_t mPreviewTick = 0;
    int64_t mBlockStartTick = 0;
    int64_t mBlockEndTick = 0;
    int mLowEdge = 128;
    int mHighEdge = 128;
    bool mHold = false;
    bool mPedal = false;
    // One bit per MIDI channel for each key; bit 0 of the last is the play-held bit.
    uint16_t mKeyMasks[plugin::config::kKeyMasks] = {};
    int mState = 0;
    int mChanges = 0;
    bool mFollowingHost = false;
    bool mTimeKnown = false;
    bool mWatchVelocity = true;
    bool mSelfPlaying = false;
    bool mHostMovedBack = false;
    int mPlayMode = kModeOff;

    Ref<Delegate1<EQelPars>> mParDelegate;
    Ref<Delegate> mAllParsDelegate;
    Ref<Delegate> mEndedDelegate;
    bool mSubscribed = false;

    // Recursive; see the chain lock above.
    CriticalSection mChainLock;
    // Serialises the control threads' use of the chain (loading, saving, the export's
    // copy, the names); taken before the chain lock, never by the audio thread.
    CriticalSection mControlLock;
    // The pattern looper as Receive sees it (thru mode), published after loading.
    std::atomic<CLooper*> mLooperFace {nullptr};
    // Set when the members may not match the play mode any more.
    std::atomic<bool> mMembersStale {true};

    CriticalSection mListenersLock;
    std::vector<ZVMusicTimeListener*> mMusicTimeListeners;

    std::atomic<int> mLatestPars[plugin::config::kFollowedParameters] = {};
    std::atomic<int> mPublishedState {0};
    std::atomic<int64_t> mPublishedTick {0};
};

} // namespace Zorvanta
