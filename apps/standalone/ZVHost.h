#pragma once
// Zorvanta::CZVHost: the host object the standalone program hands to the engine when it
// connects it. The engine asks it by name for the musical time: 960 ticks per quarter
// note, a fixed 4/4 meter, the program's tempo, and a transport that stands at its start
// and never moves (the program has no song position, so no transport notification is
// ever sent).
//
// Threads: the engine reads the timing answers on the audio thread while the program's
// main thread changes the tempo, so the tempo is an atomic word that either side reads
// whole. Listeners are added and removed by whoever connects the engine [control]; the
// list is not read on the audio thread.
#include "base/SoftSynth.h"
#include "looper/MidiEffect.h"
#include "plugin/MidiTransport.h"

#include <atomic>
#include <vector>

namespace Zorvanta {

// Forwards each transport notification to every listener, in the order they were added.
// The listeners are not owned.
class MidiTransportBroadcaster : public MidiTransportListener {
public:
    MidiTransportBroadcaster() = default;
    virtual ~MidiTransportBroadcaster();

    void OnStart(long position) override;
    void OnStop(long position) override;
    void OnLoop(long from, long to) override;
    void OnPosition(long position) override;

    // [control] The same listener may be added twice.
    void Add(MidiTransportListener* listener);
    // [control] Erases the last entry equal to listener; nothing when it is absent.
    void Remove(MidiTransportListener* listener);
    int Count() const { return static_cast<int>(m_listeners.size()); }

private:
    std::vector<MidiTransportListener*> m_listeners;
};

class CZVHost : public IZorvantaHost, public MidiContext, public MidiTransportNotifier {
public:
    static constexpr int kTicksPerQuarter = 960;
    static constexpr int kTicksPerWhole = 4 * kTicksPerQuarter;
    static constexpr double kDefaultTempo = 120.0;

    CZVHost() = default;
    virtual ~CZVHost();
    CZVHost(const CZVHost&) = delete;
    CZVHost& operator=(const CZVHost&) = delete;

    // [any] "Zorvanta::MidiContext" and "Zorvanta::MidiTransportNotifier" give the
    // facets; "no tarnel" gives a marker that is no object (the engine only tests it
    // for presence, which keeps the Joystick mode away from the virtual MIDI driver);
    // any other name, or another case, null.
    void* get_interface(const char* name) override;
    // The marker "no tarnel" answers.
    static void* NoTarnelMarker();

    // [control] The program's tempo in quarter notes per minute.
    void SetTempo(double tempo);

    // MidiContext [audio]
    int QuarterNoteLength() const override;
    double Tempo() const override;
    long BarPosition(int bar, int beat, int tick) const override;
    void GetBar(long tick, int* bar, int* beat, int* tickInBeat) const override;
    int TimeSigNumerator() const override;
    int TimeSigDenominator() const override;

    // MidiTransportNotifier: listeners go to the broadcaster; the queries answer 0.
    void AddListener(MidiTransportListener* listener) override;
    void RemoveListener(MidiTransportListener* listener) override;
    int IntegerQuery2() override;
    int IntegerQuery3() override;
    double PositionInFrames() override;
    double PositionInQuarters() override;
    double DoubleQuery6() override;
    double DoubleQuery7() override;

    MidiTransportBroadcaster& Listeners() { return m_listeners; }

private:
    std::atomic<double> m_tempo {kDefaultTempo};
    int m_numerator = 4;
    int m_denominator = 4;
    MidiTransportBroadcaster m_listeners;
};

} // namespace Zorvanta
