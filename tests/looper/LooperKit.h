#pragma once
// Doubles and builders shared by the looper tests: a fixed-capacity event queue, the
// front object's 1-based MIDI context, pattern tracks built inline, and a listener that
// records what it hears.

#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"
#include "looper/MidiEffect.h"
#include "looper/PatternPlayer.h"

#include "MfxEvents.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lkit {

// A queue over a vector reserved up front: inserting allocates nothing and a full queue
// drops the event, as the front object's queues do.
class VectorQueue : public Zorvanta::MidiQueue {
public:
    explicit VectorQueue(size_t capacity = 4096) { events.reserve(capacity); }

    void InsertEvent(const Zorvanta::MidiEvent& e) override
    {
        if (events.size() == events.capacity())
            return;
        auto at = events.end();
        while (at != events.begin() && (at - 1)->time > e.time)
            --at;
        events.insert(at, e);
    }
    int size() override { return static_cast<int>(events.size()); }
    Zorvanta::MidiEvent at(int i) override { return events.at(static_cast<size_t>(i)); }
    void clear() override { events.clear(); }
    void removeEventAt(int i) override { events.erase(events.begin() + i); }

    std::vector<Zorvanta::MidiEvent> events;
};

// The front object's context: 960 ticks per quarter note, bars and beats from 1.
class FrontContext : public Zorvanta::MidiContext {
public:
    int QuarterNoteLength() const override { return 960; }
    double Tempo() const override { return 120.0; }
    long BarPosition(int bar, int beat, int tick) const override
    {
        return (long(bar - 1) * numerator + beat - 1) * 3840 / denominator + tick;
    }
    void GetBar(long tick, int* bar, int* beat, int* tickInBeat) const override
    {
        long beats = tick * denominator / 3840;
        if (tick * denominator % 3840 != 0 && tick < 0)
            --beats;
        if (tickInBeat)
            *tickInBeat = static_cast<int>(tick - beats * 3840 / denominator);
        if (bar)
            *bar = static_cast<int>(beats / numerator + 1);
        if (beat)
            *beat = static_cast<int>(beats % numerator + 1);
    }
    int TimeSigNumerator() const override { return numerator; }
    int TimeSigDenominator() const override { return denominator; }

    int numerator = 4;
    int denominator = 4;
};

using kvtest::Controller;
using kvtest::Note;

// A 4/4 track of the given resolution holding the events.
inline Zorvanta::CMidiTrack Pattern(int tpq, std::initializer_list<MfxEvent> events)
{
    Zorvanta::CMidiTrack t;
    t.mTPQ = tpq;
    for (const MfxEvent& e : events)
        t.insert(e);
    return t;
}

// A pattern of bars 4/4 bars with one quarter note on every beat, keys 0, 1, 2, ...
inline Zorvanta::CMidiTrack Quarters(int tpq, int bars)
{
    Zorvanta::CMidiTrack t;
    t.mTPQ = tpq;
    for (int i = 0; i < bars * 4; ++i)
        t.insert(Note(i * tpq, i % 8, 100, static_cast<uint32_t>(tpq / 2)));
    return t;
}

// The track as the bytes of a Standard MIDI File.
inline std::string Smf(const Zorvanta::CMidiTrack& track)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    Zorvanta::CMidiTrack copy(track);
    copy.Save(out);
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// The least a concrete pattern player adds to the base; process tells the listeners
// where it is.
class BarePlayer : public BasicPatternPlayer {
public:
    void connect() override {}
    void disconnect() override { disconnectListeners(); }
    void process(long, long, Zorvanta::MidiQueue&) override { broadcast(&Listener::playingAt, 7); }
    bool SaveTo(Zorvanta::OutputStream&) override { return true; }
    bool LoadFrom(Zorvanta::InputStream&) override { return true; }
    using BasicPatternPlayer::LoadFrom;
    bool SaveTrack(Zorvanta::OutputStream&, int) override { return true; }
    int GetMeasures(Zorvanta::CMidiTrack*) override { return 0; }
    long GetLastTick(Zorvanta::CMidiTrack*) override { return 1; }
    long getCurrentTick() override { return 0; }
    long getCurrentLoopTick() override { return 0; }
    bool isThru() const override { return false; }
    bool isEnabled() const override { return IsEnabled(); }

    void loaded() { broadcast(&Listener::loaded); }
};

// Records notifications by name, in order, from any thread.
class RecordingListener : public PatternPlayerNotifier::Listener {
public:
    void disconnect() override { log("disconnect"); }
    void loaded() override { log("loaded"); }
    void update() override { log("update"); }
    void startPlaying() override { log("start"); }
    void playingAt(int tick) override
    {
        lastTick = tick;
        ++positions;
    }
    void stopPlaying() override { log("stop"); }
    void patternsChanged() override { log("patternsChanged"); }
    void programChange(int program) override { log("program " + std::to_string(program)); }
    void patternSelected() override { log("selected"); }
    void stateChanged() override { log("stateChanged"); }
    void stateLoadedFromSave() override { log("stateLoaded"); }
    void RefreshChPort() override { log("chport"); }

    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return names;
    }
    void forget()
    {
        std::lock_guard<std::mutex> hold(mutex);
        names.clear();
    }

    std::atomic<int> lastTick{-1};
    std::atomic<int> positions{0};

private:
    void log(std::string s)
    {
        std::lock_guard<std::mutex> hold(mutex);
        names.push_back(std::move(s));
    }
    std::mutex mutex;
    std::vector<std::string> names;
};

} // namespace lkit
