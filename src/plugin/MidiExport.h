#pragma once
// The song as a Standard MIDI File. The MIDI part renders the song track and the chord
// track into one chart track (QelMidi::GetChartTrack); an ExportContext plays that chart
// offline through a private guitar engine on the fixed clock of the output context (120
// beats per minute, a timer step every 2 ms, so the result does not depend on the host's
// tempo) and collects what the engine plays into an output track; WriteSongFile makes the
// file bytes from it: format 0 without markers, or format 1 with the chart's chords as
// marker events in a first track.
//
// The private engine sits behind IExportEngine: the soft-synth object makes the real one
// over a snapshot of its knobs and its current user chord map, so an export never writes
// the live knob set, and tests give a recording double.
//
// Thread roles: everything here is [control]; one export belongs to one thread.
#include "base/MidiTrack.h"
#include "looper/MidiEffect.h"
#include "plugin/QelSoftSynthContext.h"
#include "guitar/PlaybackEvent.h"

#include <string>
#include <vector>

namespace plugin {

// The private guitar engine of one export. It plays into the context it was made for:
// every packet it would send to the sampler reaches the context's OnOutput, stamped with
// the context's current time.
class IExportEngine {
public:
    virtual ~IExportEngine() = default;
    virtual void OnInput(const MXMidiPkt& pkt) = 0;
    virtual void OnTimer() = 0;
    // Every sounding note released at once.
    virtual void FullStop() = 0;
    // The pitch a sampler key sounds.
    virtual int SoundingPitch(int key) const = 0;
};

} // namespace plugin

namespace Zorvanta {

// A MIDI queue over a vector that grows as needed (it never runs on the audio thread),
// sorted by tick: a new event goes after every event of the same or an earlier tick.
class MidiExportQueue final : public MidiQueue {
public:
    void InsertEvent(const MidiEvent& e) override;
    int size() override { return static_cast<int>(mEvents.size()); }
    MidiEvent at(int index) override { return mEvents[static_cast<size_t>(index)]; }
    void clear() override { mEvents.clear(); }
    void removeEventAt(int index) override { mEvents.erase(mEvents.begin() + index); }
    // Every event into track at its tick as a host MIDI event; a note keeps its duration.
    void ExportTo(CMidiTrack& track) const;

private:
    std::vector<MidiEvent> mEvents;
};

// The output context of an offline export: what the engine plays goes to a track.
class ExportContext final : public QelSoftSynthContext, public IPlaybackEventListener {
public:
    ExportContext();

    // The engine that plays through this context (not owned).
    void SetEngine(plugin::IExportEngine* engine) { mExport = engine; }
    // Plays the chart from tick from to tick to (chart ticks) into out, which is cleared
    // and takes the chart's meter and resolution. A note the engine never releases lasts
    // until to.
    void Process(long from, long to, const CMidiTrack& chart, CMidiTrack& out);

    // Inside Process only: note-ons and note-offs off the private channels 15 and 16,
    // on channel 1 at the key's fretboard pitch, fourth byte cleared. A note-off ends the
    // latest note of its key; one without such a note is dropped.
    void OnOutput(const MXMidiPkt& pkt, unsigned long stamp) override;
    // Every packet from status 0xA0 up is filtered out; the others as the output context
    // filters them.
    bool filterMidioutEvent(const MXMidiPkt& pkt);

    // The display events go nowhere.
    void OnEvent(SPlaybackEvent) override { }
    void OnStroke(const char*) override { }
    void AllDisplayNotesOff() override { }

private:
    int64_t TicksNow() const;

    plugin::IExportEngine* mExport = nullptr;
    CMidiTrack* mOut = nullptr;
};

// How the file is written.
struct SongFileOptions {
    // Chord names as markers (format 1), else format 0.
    bool markers = false;
    // The song's length in the output track's ticks: the end of the output track in a
    // file with markers.
    int64_t length = 0;
    // Root names without a sign of their own are written with flats.
    bool flats = false;
};

// The file's bytes: the output track as a format-0 file (meter of the track, 120 beats
// per minute, no key), or with markers a format-1 file whose first track holds the time
// signature, the key signature 0 major, the tempo 500000 and one marker per chord of the
// chart, and whose second track holds the output and ends at the song's length. False
// when the file cannot be made.
bool WriteSongFile(const CMidiTrack& chart, CMidiTrack& out, const SongFileOptions& options, std::string& bytes);

// The marker text of a packed chord packet: root name and display suffix, trailing blanks
// removed; empty for chords without a regular root. False for packets that give no
// marker (no chord, an empty chord, a regular chord without a root).
bool ChordMarkerText(const MXMidiPkt& pkt, bool flats, std::string& text);

} // namespace Zorvanta
