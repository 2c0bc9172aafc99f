#pragma once
// The MIDI part in a test program: a host whose musical context and transport the test
// scripts, a chain member that plays what it is told and records what it is asked, and a
// MIDI part over a real effect object that records every event it hands on.
#include "EffectKit.h"
#include "LooperKit.h"
#include "TempDir.h"

#include "base/DirectoryTrees.h"
#include "base/RealTime.h"
#include "base/StreamBuffer.h"
#include "guitar/ChordPacket.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/Pattern.h"
#include "looper/PatternTrack.h"
#include "plugin/MidiExport.h"
#include "plugin/QelMidi.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// The host's "Zorvanta::MidiContext" and "Zorvanta::MidiTransportNotifier". The position
// moves only when the test plays it (Advance) or sets it.
struct FakeTransport : Zorvanta::MidiContext, Zorvanta::MidiTransportNotifier, IZorvantaHost {
    void* get_interface(const char* name) override
    {
        const std::string n = name;
        if (n == "Zorvanta::MidiContext" && offersContext)
            return static_cast<Zorvanta::MidiContext*>(this);
        if (n == "Zorvanta::MidiTransportNotifier" && offersTransport)
            return static_cast<Zorvanta::MidiTransportNotifier*>(this);
        if (n == "IMidiOut")
            return midiOut;
        return nullptr;
    }
    // MidiContext
    int QuarterNoteLength() const override { return 960; }
    double Tempo() const override { return tempo; }
    long BarPosition(int, int, int) const override { return 0; }
    void GetBar(long, int*, int*, int*) const override { }
    int TimeSigNumerator() const override { return 4; }
    int TimeSigDenominator() const override { return 4; }
    // MidiTransportNotifier
    void AddListener(Zorvanta::MidiTransportListener* l) override { listener = l; }
    void RemoveListener(Zorvanta::MidiTransportListener* l) override
    {
        if (listener == l)
            listener = nullptr;
    }
    int IntegerQuery2() override { return 0; }
    int IntegerQuery3() override { return 0; }
    double PositionInFrames() override { return frames; }
    double PositionInQuarters() override { return quarters; }
    double DoubleQuery6() override { return 0; }
    double DoubleQuery7() override { return 0; }

    double QuartersPerFrame() const { return tempo / (60.0 * rate); }
    // Puts the transport at a tick.
    void Locate(double tick)
    {
        quarters = tick / 960.0;
        frames = quarters / QuartersPerFrame();
    }
    void Start(double tick)
    {
        Locate(tick);
        listener->OnStart(static_cast<long>(tick));
    }
    // The transport moves on by a block (called after the block is processed).
    void Advance(int n)
    {
        frames += n;
        quarters += n * QuartersPerFrame();
    }
    long Tick() const { return static_cast<long>(std::floor(quarters * 960.0)); }

    double tempo = 120.0;
    double rate = 44100.0;
    double frames = 0;
    double quarters = 0;
    bool offersContext = true;
    bool offersTransport = true;
    void* midiOut = nullptr;
    Zorvanta::MidiTransportListener* listener = nullptr;
};

// A chain member: plays the events it is given when a window covers their ticks, takes
// the program changes it is offered (when told to) and records every call.
struct ScriptMember : Zorvanta::MidiEffect {
    struct Window {
        long from;
        long to;
    };
    ScriptMember()
    {
        windows.reserve(4096);
        starts.reserve(256);
        stops.reserve(256);
        offered.reserve(256);
    }
    void Initialize(Zorvanta::MidiContext* c) override { context = c; }
    void Terminate() override { context = nullptr; }
    void processStart(long tick) override { starts.push_back(tick); }
    void processStop(long tick) override { stops.push_back(tick); }
    void processLoop(long, long) override { }
    void process(long from, long to, Zorvanta::MidiQueue& out) override
    {
        windows.push_back({from, to});
        for (const Zorvanta::MidiEvent& e : plays) {
            if (e.time >= from && e.time <= to)
                out.InsertEvent(e);
        }
    }
    void processInput(Zorvanta::MidiQueue& in) override
    {
        for (int i = in.size() - 1; i >= 0; --i) {
            const Zorvanta::MidiEvent e = in.at(i);
            if (offered.size() < offered.capacity())
                offered.push_back(e);
            if (takesProgramChanges && (e.status & 0xF0) == 0xC0)
                in.removeEventAt(i);
        }
    }
    bool hasEditor() override { return false; }
    void* createEditor() override { return nullptr; }
    bool SaveTo(Zorvanta::OutputStream&) override { return true; }
    bool LoadFrom(Zorvanta::InputStream&) override { return true; }

    static Zorvanta::MidiEvent Note(int64_t tick, int key, int64_t duration)
    {
        Zorvanta::MidiEvent e;
        e.time = tick;
        e.status = 0x90;
        e.data1 = static_cast<uint8_t>(key);
        e.data2 = 100;
        e.duration = duration;
        return e;
    }

    Zorvanta::MidiContext* context = nullptr;
    std::vector<Zorvanta::MidiEvent> plays;
    std::vector<Window> windows;
    std::vector<long> starts;
    std::vector<long> stops;
    std::vector<Zorvanta::MidiEvent> offered;
    bool takesProgramChanges = false;
};

// A MIDI part whose chain is one ScriptMember.
struct ScriptedChainMidi : Zorvanta::QelMidi {
    ScriptMember* member = nullptr;

protected:
    void load_midi_plugins() override
    {
        auto m = std::make_unique<ScriptMember>();
        member = m.get();
        mChain.push_back(m.get());
        mOwnedMembers.push_back(std::move(m));
    }
};

// A MIDI part over a real effect object, connected to a FakeTransport, resumed at 44100 Hz.
// It records what it hands on; Block processes one block as the audio thread. The part is
// one with a scripted chain unless the test names another (QelMidi: the real chain).
// An event the MIDI part handed on.
struct SeenEvent {
    uint8_t status, data1, data2;
    long frame;
};

template<class Part = ScriptedChainMidi> struct MidiRigOf : plugin::IMidiPartOwner {
    using Seen = SeenEvent;

    explicit MidiRigOf(bool connected = true)
    {
        app.InitInstance();
        context.Init(&effect, &effect.GetGuitarEngine());
        effect.Init(&context);
        seen.reserve(8192);
        midi.Attach(this);
        midi.SetSampleRate(44100.0f);
        midi.SetBlockSize(kBlock);
        if (connected)
            midi.SetMidiHost(&host);
        midi.Resume();
    }
    ~MidiRigOf()
    {
        midi.Reset();
        midi.SetMidiHost(nullptr);
        effect.DeInit();
    }
    MidiRigOf(const MidiRigOf&) = delete;
    MidiRigOf& operator=(const MidiRigOf&) = delete;

    // The parameter as the editor changes it; the part reacts at its next block.
    void Par(int p, int value) { effect.SetPar(static_cast<EQelPars>(p), value); }
    void Block(int frames = kBlock, bool last = true)
    {
        Zorvanta::AudioThreadScope audio;
        midi.Process(frames, last);
    }
    // One host event for the next block.
    void Receive(uint8_t status, uint8_t data1, uint8_t data2, long frame)
    {
        Zorvanta::AudioThreadScope audio;
        const uint8_t m[4] = {status, data1, data2, 0};
        midi.Receive(m, frame, false);
    }
    ScriptMember& Member() { return *midi.member; }

    void HandleMidiEvent(const uint8_t* m, long frame) override { seen.push_back({m[0], m[1], m[2], frame}); }
    void PatternPlayStarted() override { ++started; }
    void PatternPlayStopped() override { ++stopped; }
    void HostTempoChanged(int tempo) override { tempos.push_back(tempo); }
    IQel* Qel() override { return &effect; }
    IGuitarSynth* GuitarSynth() override { return &effect.GetGuitarEngine(); }
    GuitarUI::Knobs* EditorKnobs() override { return editorKnobs; }
    std::unique_ptr<plugin::IExportEngine> MakeExportEngine(Zorvanta::ExportContext& context) override
    {
        return makeExportEngine ? makeExportEngine(context) : nullptr;
    }

    static constexpr int kBlock = 256;
    PluginFolders folders;
    TestApp app;
    SoftSynthContextDouble context;
    TestEffect effect;
    FakeTransport host;
    Part midi;
    std::vector<Seen> seen;
    GuitarUI::Knobs* editorKnobs = nullptr;
    std::function<std::unique_ptr<plugin::IExportEngine>(Zorvanta::ExportContext&)> makeExportEngine;
    std::vector<int> tempos;
    int started = 0;
    int stopped = 0;
};

using MidiRig = MidiRigOf<>;

// Processes blocks of a rig on a thread of its own until destroyed; Wait lets n more
// blocks pass.
template<class Rig> class AudioThread {
public:
    explicit AudioThread(Rig& rig)
        : mThread([this, &rig] {
            while (!mStop.load()) {
                rig.Block();
                mBlocks.fetch_add(1);
                std::this_thread::yield();
            }
        })
    {
    }
    ~AudioThread()
    {
        mStop.store(true);
        mThread.join();
    }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;
    void Wait(int n)
    {
        const int target = mBlocks.load() + n;
        while (mBlocks.load() < target)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> mStop {false};
    std::atomic<int> mBlocks {0};
    std::thread mThread;
};

// Library patterns written to a folder of their own, and fragments of them put into a song
// track.
struct SongPatterns {
    SongPatterns()
        : root(Zorvanta::String(dir.path().c_str()), nullptr)
    {
    }
    Zorvanta::Pattern Make(const std::string& name, const Zorvanta::CMidiTrack& events)
    {
        WriteFileBytes(dir.file(name), lkit::Smf(events));
        auto* leaf = new Zorvanta::DirectoryTrees::Leaf(Zorvanta::String(name.c_str()), &root);
        if (!root.AddLeaf(leaf)) {
            leaf->release();
            leaf = root.FindLeaf(Zorvanta::String(name.c_str()));
        }
        return Zorvanta::Pattern(leaf);
    }
    // A fragment of the pattern from tick at for length ticks; its index.
    static int Insert(looper::PatternTrack& track, long at, const Zorvanta::Pattern& p, long length)
    {
        APatternTrack::FragmentInfo info;
        info.begin = at;
        info.length = length;
        info.style = "Style";
        info.pattern = "P";
        info.tempoType = 1;
        looper::PatternTrack::InsertionGuard guard(track, static_cast<int>(at), static_cast<int>(at + length));
        return guard.isOpen() ? track.InsertPattern(static_cast<int>(at), p, info, false) : -1;
    }

    TempDir dir;
    Zorvanta::DirectoryTrees::Tree root;
};

// What the private engine of a song export was given, kept past the export.
struct ExportLog {
    struct Input {
        MXMidiPkt pkt;
        int64_t msec; // the context's time since the start of the run
    };
    std::vector<Input> inputs;
    int timers = 0;
    int fullStops = 0;
};

// A private engine that records what it is given and, for every chord packet, plays a
// note-on of the chord's root above key 48 that it never releases. It plays on the
// fretboard's pitch: string 0 at the key.
struct RecordingExportEngine : plugin::IExportEngine {
    RecordingExportEngine(Zorvanta::ExportContext& c, ExportLog& l)
        : context(c)
        , log(l)
    {
    }
    void OnInput(const MXMidiPkt& pkt) override
    {
        log.inputs.push_back({pkt, context.mCurrMsec - context.mRunBase});
        Kord chord;
        if (playsChords && pkt2Chord(chord, pkt) && chord.isRegularKord() && chord.root() >= 0)
            context.OnOutput(MXMidiPkt(0x90, static_cast<uint8_t>(48 + chord.root()), 100), 0);
    }
    void OnTimer() override { ++log.timers; }
    void FullStop() override { ++log.fullStops; }
    int SoundingPitch(int key) const override { return key; }

    Zorvanta::ExportContext& context;
    ExportLog& log;
    bool playsChords = true;
};

// The MIDI part's block as bytes.
template<class Write> std::string Bytes(Write write)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    write(static_cast<Zorvanta::OutputStream&>(out));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

} // namespace kvtest
