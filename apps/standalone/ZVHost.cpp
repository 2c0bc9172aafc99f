/*
 * Answers the engine's questions about musical time and forwards transport notifications to
 * listeners. get_interface hands out the facets of this one object by name; through them the
 * engine reads the tempo and converts between ticks and bars. BarPosition and GetBar are inverses
 * that share the meter fields and count bars and beats from 1, ticks from 0.
 */
#include "ZVHost.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Zorvanta {

MidiTransportBroadcaster::~MidiTransportBroadcaster() = default;

// As in the other notifications, the list is walked in place, so a listener must not add or remove
// entries during the call.
void MidiTransportBroadcaster::OnStart(long position)
{
    for (MidiTransportListener* l : m_listeners)
        l->OnStart(position);
}

void MidiTransportBroadcaster::OnStop(long position)
{
    for (MidiTransportListener* l : m_listeners)
        l->OnStop(position);
}

void MidiTransportBroadcaster::OnLoop(long from, long to)
{
    for (MidiTransportListener* l : m_listeners)
        l->OnLoop(from, to);
}

void MidiTransportBroadcaster::OnPosition(long position)
{
    for (MidiTransportListener* l : m_listeners)
        l->OnPosition(position);
}

void MidiTransportBroadcaster::Add(MidiTransportListener* listener) { m_listeners.push_back(listener); }

void MidiTransportBroadcaster::Remove(MidiTransportListener* listener)
{
    // The search runs backwards, and the step before base() turns the reverse iterator into one to
    // the same element: with A, B, A, removing A erases the third entry.
    const auto last = std::find(m_listeners.rbegin(), m_listeners.rend(), listener);
    if (last != m_listeners.rend())
        m_listeners.erase(std::next(last).base());
}

CZVHost::~CZVHost() = default;

void* CZVHost::NoTarnelMarker() { return reinterpret_cast<void*>(std::uintptr_t {1}); }

void* CZVHost::get_interface(const char* name)
{
    if (!name)
        return nullptr;
    // The cast matters: each base has its own address inside the object, and the void pointer must
    // be cast back to exactly the type named.
    if (std::strcmp(name, "Zorvanta::MidiContext") == 0)
        return static_cast<MidiContext*>(this);
    if (std::strcmp(name, "Zorvanta::MidiTransportNotifier") == 0)
        return static_cast<MidiTransportNotifier*>(this);
    if (std::strcmp(name, "no tarnel") == 0)
        return NoTarnelMarker();
    return nullptr;
}

// Relaxed order is enough because the tempo stands alone: no other data is published with it.
void CZVHost::SetTempo(double tempo) { m_tempo.store(tempo, std::memory_order_relaxed); }

int CZVHost::QuarterNoteLength() const { return kTicksPerQuarter; }

double CZVHost::Tempo() const { return m_tempo.load(std::memory_order_relaxed); }

// In 4/4, bar 3, beat 2, tick 10 is 9 whole beats of 960 ticks plus 10, so 8650; GetBar turns 8650
// back into 3, 2, 10.
long CZVHost::BarPosition(int bar, int beat, int tick) const
{
    const long beats = (static_cast<long>(bar) - 1) * m_numerator + (beat - 1);
    return beats * kTicksPerWhole / m_denominator + tick;
}

void CZVHost::GetBar(long tick, int* bar, int* beat, int* tickInBeat) const
{
    const long ticksPerBar = static_cast<long>(m_numerator) * kTicksPerWhole / m_denominator;
    // Rounded towards minus infinity, so a negative tick belongs to the bar before 1.
    const long barIndex = (tick < 0 ? tick - (ticksPerBar - 1) : tick) / ticksPerBar;
    // The rounding keeps this from being negative: tick -1 has bar index -1 and rest 3839, which
    // reads as bar 0, beat 4, tick 959.
    const long rest = tick - barIndex * ticksPerBar;
    const long beatIndex = rest * m_denominator / kTicksPerWhole;
    if (bar)
        *bar = static_cast<int>(barIndex + 1);
    if (beat)
        *beat = static_cast<int>(beatIndex + 1);
    if (tickInBeat)
        *tickInBeat = static_cast<int>(rest - beatIndex * kTicksPerWhole / m_denominator);
}

int CZVHost::TimeSigNumerator() const { return m_numerator; }
int CZVHost::TimeSigDenominator() const { return m_denominator; }

void CZVHost::AddListener(MidiTransportListener* listener) { m_listeners.Add(listener); }
void CZVHost::RemoveListener(MidiTransportListener* listener) { m_listeners.Remove(listener); }
int CZVHost::IntegerQuery2() { return 0; }
int CZVHost::IntegerQuery3() { return 0; }
double CZVHost::PositionInFrames() { return 0.0; }
double CZVHost::PositionInQuarters() { return 0.0; }
double CZVHost::DoubleQuery6() { return 0.0; }
double CZVHost::DoubleQuery7() { return 0.0; }

} // namespace Zorvanta
