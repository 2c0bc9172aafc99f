#pragma once
// CLooper: the pattern player. A MIDI effect that plays one pattern of the pattern
// library (a Standard MIDI File) in a loop against the host transport, so that in the
// Pattern play mode a strumming or picking pattern drives the guitar while the musician
// holds the chords. The front object makes two (the Pattern-mode player and a preview
// player whose play parameters the song track shares); CreateMidiEffect makes more.
//
// It keeps the pattern twice: the display track (as loaded: drawn, counted, saved,
// exported) and the play track (the display track with the last notes tied over the
// loop end), which its loop engine plays while it is connected to a MIDI context.
//
// Control thread and audio thread
// -------------------------------
// process, processInput, processStart and processStop run on the audio thread; the editor
// and the host extension call everything else on their threads.
//   * Loading a pattern (set_track, Clear, a state) builds the new tracks first and then
//     swaps them in under the player's lock, which it holds only for the swap. The loop
//     engine only tries that lock: when the editor holds it, that window plays nothing and
//     the engine finds its place again at the next window. The audio thread never waits.
//   * What the audio thread reports (the playing position within the loop) comes from
//     values the swap publishes atomically, never from the display track itself.
//   * Thru, silent play and the play parameters are atomic values.
//   * Listeners: see PatternPlayer.h. playingAt, startPlaying, stopPlaying and
//     programChange reach them on the audio thread.
//   * The library trees shared between players have a process-wide registry lock, taken
//     by connect, disconnect and the tree-change procedure, never by the audio thread.
//
// Thread roles: [audio] for process, processInput, processStart, processStop,
// processLoop; [any] for the position getters, isThru, isEnabled, isActive; [control]
// for everything else.

#include "base/CriticalSection.h"
#include "base/MidiTrack.h"
#include "base/String.h"
#include "looper/HostExtension.h"
#include "looper/ListenerList.h"
#include "looper/Looper.h"
#include "looper/Pattern.h"
#include "looper/PatternPlayer.h"

#include <atomic>
#include <memory>

class PatternTree;

namespace Zorvanta {
template <class T>
class Delegate1;

// The host extension's view of the Pattern-mode player.
class ILooper {
public:
    virtual bool GetCurrentPattern(IZVSSExDurnhelm::Pattern* pattern) = 0;
    virtual bool SetCurrentPattern(IZVSSExDurnhelm::Pattern* pattern) = 0;
    virtual bool AddObserver(IZVSSExDurnhelm::PatternObserver* observer) = 0;
    virtual bool RemoveObserver(IZVSSExDurnhelm::PatternObserver* observer) = 0;
    virtual void VelocityShift(int velocity) = 0;
    virtual void SilentPlay(bool silent) = 0;

protected:
    ~ILooper() = default;
};

class ILooperInit {
public:
    virtual bool InitWithPath(const char* path) = 0;

protected:
    ~ILooperInit() = default;
};

} // namespace Zorvanta

// The editor's view of a pattern player.
class AbstractLooper : public AbstractPatternPlayer {
public:
    virtual bool save_track(Zorvanta::OutputStream& out) = 0;
    virtual void ChangePattern(const char* style, const char* pattern) = 0;
    virtual void DrawEvents(Zorvanta::Delegate1<const Zorvanta::CMidiTrack&>& draw) = 0;
    virtual bool IsEmpty() const = 0;
    virtual void Clear() = 0;
    virtual Zorvanta::String getStyle() const = 0;
    virtual Zorvanta::String getPattern() const = 0;
    virtual Zorvanta::String getStyledPatternTitle() const = 0;
    virtual PatternTree* GetPatternTree() = 0;
    virtual void DragEvents() = 0;
    virtual void ExportEvents() = 0;
    virtual Zorvanta::String processEventsToTempFile() = 0;
    virtual int TempoType() const = 0;
    virtual void TempoType(int type) = 0;
    virtual void setFilterSettings(const Zorvanta::String& text) = 0;
    virtual bool getFilterSettings(Zorvanta::String& text, bool current) const = 0;
    virtual void setFilterSettingsPermanent() = 0;

protected:
    ~AbstractLooper() = default;
};

// The editor's view of the play parameters. Getters give the allowed range and the value;
// setters store as given.
class PatternPlayParameters {
public:
    struct Range {
        int lowest;
        int highest;
        int value;
        bool operator==(const Range&) const = default;
    };

    virtual void setDnDRepeat(int repeat) = 0;
    virtual void setVeloPlus(int offset) = 0;
    virtual void setRandomVeloMin(int offset) = 0;
    virtual void setRandomVeloMax(int offset) = 0;
    virtual void setRandomVeloStrength(int percent) = 0;
    virtual Range getDnDRepeat() = 0;
    virtual Range getVeloPlus() = 0;
    virtual Range getRandomVeloMin() = 0;
    virtual Range getRandomVeloMax() = 0;
    virtual Range getRandomVeloStrength() = 0;
    virtual void usePitchWheel(bool on) = 0;
    virtual bool isPitchWheelUsed() const = 0;
    virtual void useVelocity(bool on) = 0;
    virtual bool isVelocityUsed() const = 0;
    virtual void setRandomVelo(bool on) = 0;
    virtual bool isRandomVelo() const = 0;
    virtual void doLegato(bool on) = 0;
    virtual bool isLegato() const = 0;

protected:
    ~PatternPlayParameters() = default;
};

class CLooper : public BasicPatternPlayer,
                public Zorvanta::ILooper,
                public Zorvanta::ILooperInit,
                public AbstractLooper,
                public PatternPlayParameters {
public:
    // The version DoSave writes. Version 7 always ends with the filter text (possibly
    // empty), so a block can be read from a longer stream; older blocks are still read.
    static constexpr int32_t kStateVersion = 7;

    // Disabled, unconnected, empty, on the default patterns folder.
    CLooper();
    ~CLooper() override;

    // MidiEffect
    void Enable() override;
    void Disable() override;
    void processStart(long tick) override;
    void processStop(long tick) override;
    void process(long from, long to, Zorvanta::MidiQueue& queue) override;
    // Consumes, while active: pitch wheel (when that parameter flag is on), the velocity
    // controller (status 0xBF, controller 127) and every program change.
    void processInput(Zorvanta::MidiQueue& queue) override;
    bool SaveTo(Zorvanta::OutputStream& out) override { return DoSave(&out, false); }
    bool LoadFrom(Zorvanta::InputStream& in) override { return DoLoad(&in); }
    using BasicPatternPlayer::LoadFrom;
    // "Zorvanta::ILooper", "Zorvanta::ILooperInit", "CLooper", "AbstractLooper", then the
    // base's names; exact names.
    void* get_interface(const char* name) override;
    void connect() override;
    void disconnect() override;

    // ILooper
    bool GetCurrentPattern(IZVSSExDurnhelm::Pattern* pattern) override;
    bool SetCurrentPattern(IZVSSExDurnhelm::Pattern* pattern) override;
    bool AddObserver(IZVSSExDurnhelm::PatternObserver* observer) override;
    bool RemoveObserver(IZVSSExDurnhelm::PatternObserver* observer) override;
    // The velocity offset, limited to -127..127.
    void VelocityShift(int velocity) override;
    void SilentPlay(bool silent) override { mSilent.store(silent); }

    // ILooperInit: the patterns folder, when path is not null; true.
    bool InitWithPath(const char* path) override;

    // Channel and port are kept for the editor; output keeps each event's channel.
    void SetChPort(short channel, short port);
    void SetCh(short channel) { mChannel = channel; }
    void SetPort(short port) { mPort = port; }
    short GetCh() const { return mChannel; }
    short GetPort() const { return mPort; }

    // Patterns folder and names.
    void SetPatDirToDefault();
    void SetPatternsDir(const char* path);
    void SaveDirAsDefault() {}
    // The folder, after choosing the default when it is exactly ".".
    Zorvanta::String GetPatternsDir();
    Zorvanta::String PatternsDir() const { return mPatternsDir; }
    Zorvanta::String getRootOfPatterns() const { return mPatternsDir; }
    void SetStyleName(const char* style);
    void SetCurrentStyle(const char* style);
    void SetPatternName(const char* pattern);
    Zorvanta::String CurrentStyle() const { return mStyle; }
    Zorvanta::String PatternName() const;

    // Loading.
    void ChangePattern(const Zorvanta::Pattern& pattern, long position);
    bool LoadTrack(Zorvanta::InputStream& in, const char* name);
    // Shared by every way of loading: the track becomes the display track and its tied
    // copy the play track; the engine restarts. No notification.
    void set_track(const Zorvanta::CMidiTrack& track);

    // MIDI export: the display track as a Standard MIDI File, or the loop as played.
    bool save_track(Zorvanta::OutputStream& out, int bars, IMfxMeterMap* meters, IMfxTempoMap* tempos,
        IMfxKeySigMap* keys);

    // State.
    bool DoSave(Zorvanta::OutputStream* out, bool unused);
    // Reads a state block of any version. A version of 1 or less changes nothing (true).
    // A block that ends early keeps what was read before the end and is false.
    bool DoLoad(Zorvanta::InputStream* in);
    void write_parameters(Zorvanta::OutputStream& out) const;
    void read_parameters(Zorvanta::InputStream& in);
    // Copies one player block from in to out, exactly as far as its version reaches (a
    // version 7 block includes its filter text, an older one ends at its drag repeat),
    // so that the front object can keep the block inside its own state and hand the copy
    // to LoadFrom. False when the block ends early, its track does not read or its
    // parameter block has a negative size.
    static bool CopyStateBlock(Zorvanta::InputStream& in, Zorvanta::OutputStream& out);
    // Velocity offset -10, random -15..10 at strength 100, random velocity on.
    static void SetDefaultParameters(Zorvanta::LooperParameters& p);

    bool isActive() const { return isEnabled() && !isThru(); }
    void setThru(bool on);
    void stopAndStart() {}
    void pressPlay() {}

    Zorvanta::LooperParameters& parameters() { return mParams; }
    Zorvanta::Looper* loopEngine() const { return mEngine.get(); }
    int dragRepeat() const { return mDragRepeat; }

    // AbstractPatternPlayer
    bool SaveTrack(Zorvanta::OutputStream& out, int bars) override
    {
        return save_track(out, bars, nullptr, nullptr, nullptr);
    }
    int GetMeasures(Zorvanta::CMidiTrack* track) override;
    long GetLastTick(Zorvanta::CMidiTrack* track) override;
    long getCurrentTick() override;
    long getCurrentLoopTick() override;
    bool isThru() const override { return mThru.load(); }
    bool isEnabled() const override { return IsEnabled(); }

    // AbstractLooper
    bool save_track(Zorvanta::OutputStream& out) override;
    void ChangePattern(const char* style, const char* pattern) override;
    void DrawEvents(Zorvanta::Delegate1<const Zorvanta::CMidiTrack&>& draw) override;
    bool IsEmpty() const override;
    void Clear() override;
    Zorvanta::String getStyle() const override { return mStyle; }
    Zorvanta::String getPattern() const override { return mPattern; }
    Zorvanta::String getStyledPatternTitle() const override;
    PatternTree* GetPatternTree() override { return mTree; }
    void DragEvents() override {}
    void ExportEvents() override {}
    Zorvanta::String processEventsToTempFile() override;
    int TempoType() const override { return mTempoType; }
    // Outside 0..2 becomes 1; the engine restarts the pattern.
    void TempoType(int type) override;
    void setFilterSettings(const Zorvanta::String& text) override;
    bool getFilterSettings(Zorvanta::String& text, bool current) const override;
    void setFilterSettingsPermanent() override;

    // PatternPlayParameters
    void setDnDRepeat(int repeat) override { mDragRepeat = repeat; }
    void setVeloPlus(int offset) override { mParams.setVelocityOffset(offset); }
    void setRandomVeloMin(int offset) override { mParams.setRandomMin(offset); }
    void setRandomVeloMax(int offset) override { mParams.setRandomMax(offset); }
    void setRandomVeloStrength(int percent) override { mParams.setRandomStrength(percent); }
    Range getDnDRepeat() override;
    Range getVeloPlus() override { return {-127, 127, mParams.velocityOffset()}; }
    Range getRandomVeloMin() override { return {-127, 0, mParams.randomMin()}; }
    Range getRandomVeloMax() override { return {0, 127, mParams.randomMax()}; }
    Range getRandomVeloStrength() override { return {0, 100, mParams.randomStrength()}; }
    void usePitchWheel(bool on) override { mParams.setFlag(Zorvanta::LooperParameters::kPitchWheel, on); }
    bool isPitchWheelUsed() const override { return mParams.hasFlag(Zorvanta::LooperParameters::kPitchWheel); }
    void useVelocity(bool on) override { mParams.setFlag(Zorvanta::LooperParameters::kVelocityController, on); }
    bool isVelocityUsed() const override { return mParams.hasFlag(Zorvanta::LooperParameters::kVelocityController); }
    void setRandomVelo(bool on) override { mParams.setFlag(Zorvanta::LooperParameters::kRandomVelocity, on); }
    bool isRandomVelo() const override { return mParams.hasFlag(Zorvanta::LooperParameters::kRandomVelocity); }
    void doLegato(bool on) override { mParams.setFlag(Zorvanta::LooperParameters::kLegato, on); }
    bool isLegato() const override { return mParams.hasFlag(Zorvanta::LooperParameters::kLegato); }

    // The number of pattern players alive in the process.
    static long ComponentCount();

private:
    // Forwards pattern changes to the host extension's observers.
    class PatternChangeNotifier : public PatternPlayerNotifier::Listener {
    public:
        void disconnect() override { mObservers.takeAll(); }
        void loaded() override { patternSelected(); }
        void patternSelected() override;
        looper::ListenerList<IZVSSExDurnhelm::PatternObserver> mObservers;
    };

    struct FilterSettings {
        Zorvanta::String saved;
        Zorvanta::String current;
        bool loaded = false;
        bool changed = false;
    };

    void attachTree();
    void leaveTree();
    static void TreeChanged(PatternTree* tree);
    // Recomputes what the audio thread reads about the display track.
    void publishDisplayLength();
    void notifyPosition(long before);

    Zorvanta::CMidiTrack mDisplay;
    Zorvanta::CMidiTrack mPlay;
    Zorvanta::CriticalSection mLock;
    std::unique_ptr<Zorvanta::Looper> mEngine;
    Zorvanta::String mStyle;
    Zorvanta::String mPattern;
    Zorvanta::String mPatternsDir;
    Zorvanta::LooperParameters mParams;
    std::atomic<bool> mThru{false};
    int mTempoType = Zorvanta::Looper::kNormalTempo;
    int mDragRepeat = 1;
    short mChannel = -1;
    short mPort = 0;
    std::atomic<bool> mSilent{false};
    PatternChangeNotifier mBridge;
    PatternTree* mTree = nullptr;
    FilterSettings mFilter;
    // What the audio thread reads of the display track: its length in its own ticks
    // (GetLastTick) and its resolution.
    std::atomic<long> mDisplayLength{1};
    std::atomic<long> mDisplayTPQ{240};
};

// A new pattern player as a MIDI effect; the caller owns it.
extern "C" Zorvanta::MidiEffect* CreateMidiEffect();
// Pattern players alive, and a counter kept at 0 for the loaders that read it.
extern "C" long g_lComponents;
extern "C" long g_lServerLocks;
