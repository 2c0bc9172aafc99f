#pragma once
// Doubles of the engine's MIDI part as the editor reaches it: the two pattern players
// ("CLooper", the Pattern-mode player, and "PreviewLooper", the song view's preview
// player), the MIDI part's control (Zorvanta::MidiContext2) and the MIDI part itself,
// which answers them by name as the engine's does and joins a FakeEngineHost under
// "Zorvanta::MidiEffect".
//
// FakePatternPlayer is a real, unconnected CLooper (its listener list, play parameters,
// tempo type, names and temporary-file writer are the engine's own), whose loop length,
// playing position, pattern tree and temporary-file answer a test sets, which records the
// patterns it was asked to change to, and whose notifications a test raises on the thread
// it likes (the playing ones as the audio thread does: no allocation, no lock).
//
// FakeMidiContext2 records every request in order and keeps the state they set; its events
// are raised by the test (context.mPlayStateEvent(MidiContext2::kPlay)), never by itself.
//
// Thread roles: the setters, the log and Join belong to the test's thread; the position,
// loop length and Raise* may be used from any thread.

#include "editor/FakeEngineHost.h"
#include "looper/CLooper.h"
#include "looper/MidiEffect.h"
#include "plugin/MidiContext2.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

class FakePatternPlayer : public CLooper {
public:
    // kind: "CLooper" or "PreviewLooper", only for messages.
    explicit FakePatternPlayer(const char* kind = "CLooper");
    ~FakePatternPlayer() override;

    const std::string& Kind() const { return mKind; }

    // The display track becomes a pattern of bars bars of 4/4 (a note on string 3 in
    // each), named style/pattern; no notification.
    void LoadBars(int bars, const char* style = "Rock", const char* pattern = "Strum_1.mid");
    // The same for a Standard MIDI File's bytes.
    void LoadSmf(const std::string& smf, const char* style, const char* pattern);
    // The loop length GetLastTick(nullptr) answers from now on (any value, a damaged
    // pattern's too), until UseTrackLength.
    void SetLoopLength(long ticks)
    {
        mLoopLength.store(ticks);
        mOwnLength.store(false);
    }
    void UseTrackLength() { mOwnLength.store(true); }
    // The position getCurrentLoopTick (and getCurrentTick) answer.
    void SetLoopTick(long tick) { mLoopTick.store(tick); }
    // The pattern tree GetPatternTree answers (the player's own, none, when not set).
    void SetPatternTree(PatternTree* tree) { mTree = tree; }
    // What processEventsToTempFile answers from now on, instead of writing the file.
    void SetTempFileAnswer(std::optional<std::string> path) { mTempAnswer = std::move(path); }

    // The (style, pattern) pairs ChangePattern was asked for, "style|pattern" each.
    std::vector<std::string> TakeChanges();
    int TempFileRequests() const { return mTempRequests; }
    int ListenerCount() const;

    // Notifications to every listener, on the calling thread.
    void RaiseStartPlaying() { start_playing(); }
    void RaisePlayingAt(int tick) { broadcast(&Listener::playingAt, tick); }
    void RaiseStopPlaying() { stop_playing(); }
    void RaiseLoaded() { broadcast(&Listener::loaded); }
    void RaiseUpdate() { broadcast(&Listener::update); }
    void RaisePatternsChanged() { broadcast(&Listener::patternsChanged); }
    void RaisePatternSelected() { broadcast(&Listener::patternSelected); }
    void RaiseStateChanged() { broadcast(&Listener::stateChanged); }
    void RaiseProgramChange(int program) { broadcast(&Listener::programChange, program); }
    // The player goes away: every listener is told disconnect() and dropped.
    void RaiseDisconnect() { disconnectListeners(); }

    // CLooper
    long GetLastTick(Zorvanta::CMidiTrack* track) override;
    long getCurrentTick() override { return mLoopTick.load(); }
    long getCurrentLoopTick() override { return mLoopTick.load(); }
    PatternTree* GetPatternTree() override { return mTree ? mTree : CLooper::GetPatternTree(); }
    // Recorded, then the engine's own (which loads only from the library of a connected
    // player).
    void ChangePattern(const char* style, const char* pattern) override;
    using CLooper::ChangePattern;
    Zorvanta::String processEventsToTempFile() override;

private:
    std::string mKind;
    std::atomic<long> mLoopLength {0};
    std::atomic<bool> mOwnLength {true};
    std::atomic<long> mLoopTick {0};
    PatternTree* mTree = nullptr;
    std::optional<std::string> mTempAnswer;
    int mTempRequests = 0;
    mutable std::mutex mLogLock;
    std::vector<std::string> mChanges;
};

class FakeMidiContext2 : public Zorvanta::MidiContext2 {
public:
    long GetLocation() override { return position.load(); }
    bool SetLocation(long tick) override;
    void SetState(PlayState state) override;
    int State() override { return playing.load() ? 1 : 0; }
    void PlayPreview() override;
    void StopPreview() override;
    bool IsPreviewing() override { return previewing.load(); }

    // The requests since the last Take: "SetLocation 1920", "SetState 1", "PlayPreview",
    // "StopPreview".
    std::vector<std::string> TakeCalls();

    // The play position GetLocation answers (SetLocation moves it too), the location,
    // and the states the requests set.
    std::atomic<long> position {0};
    std::atomic<long> location {0};
    std::atomic<bool> playing {false};
    std::atomic<bool> previewing {false};

private:
    void record(std::string call);

    std::mutex mLogLock;
    std::vector<std::string> mCalls;
};

// The MIDI part: answers "Zorvanta::MidiContext2", "CLooper" and "PreviewLooper" with its
// doubles, and any name a test entered with Set (the song and chord tracks: "PatternTrack",
// "ChordTrack"); other names answer null.
class FakeMidiPart : public Zorvanta::MidiEffect {
public:
    FakeMidiPart();

    // The host answers "Zorvanta::MidiEffect" with this part from now on.
    void Join(FakeEngineHost& host);
    // Answers p for name (null: answers null, the name of a member that does not exist).
    void Set(const std::string& name, void* p) { mTable[name] = p; }

    void* get_interface(const char* name) override;

    void Initialize(Zorvanta::MidiContext*) override {}
    void Terminate() override {}
    void processStart(long) override {}
    void processStop(long) override {}
    void processLoop(long, long) override {}
    void process(long, long, Zorvanta::MidiQueue&) override {}
    bool hasEditor() override { return false; }
    void* createEditor() override { return nullptr; }
    bool SaveTo(Zorvanta::OutputStream&) override { return true; }
    bool LoadFrom(Zorvanta::InputStream&) override { return true; }
    using MidiEffect::LoadFrom;

    FakePatternPlayer looper {"CLooper"};
    FakePatternPlayer preview {"PreviewLooper"};
    FakeMidiContext2 context;

private:
    std::map<std::string, void*> mTable;
};

} // namespace kvtest
