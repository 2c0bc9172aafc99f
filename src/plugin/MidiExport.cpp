/*
 * Renders a chart into a track of notes offline and writes the result as a MIDI file.
 * ExportContext::Process replaces the real clock with a loop that advances the time, fires the
 * timer and feeds in the chart's events; what the engine plays comes back through OnOutput, which
 * records it in the track mOut points to. WriteSongFile then takes the chart and that finished
 * track, and can add a track of chord-name markers made from the chart. MidiExportQueue is a
 * separate path that keeps timed events in order and copies them into a track.
 */
#include "plugin/MidiExport.h"

#include "base/FileBytes.h"
#include "chords/ChordName.h"
#include "guitar/ChordPacket.h"

#include <algorithm>
#include <bit>
#include <limits>

using namespace plugin::config;

namespace Zorvanta {

namespace {

constexpr int64_t kChartTpq = 960;
constexpr int kMetaMarker = 6;
constexpr int kMetaEndOfTrack = 0x2F;
constexpr int kMetaTempo = 0x51;
constexpr int kMetaTimeSignature = 0x58;
constexpr int kMetaKeySignature = 0x59;


// A tick of the chart in the context's clock (500 units a quarter), and back.
int64_t ToClock(int64_t tick, int64_t tpq)
{
    // Multiplies before dividing to keep the fraction until the end, then truncates: at tpq 960,
    // tick 480 gives 250 and tick 1 gives 0. tpq must not be 0.
    return tick * kContextTPQ / tpq;
}

uint32_t Delta(int64_t from, int64_t to)
{
    // An event earlier than the one before it gets delta 0 instead of wrapping to a huge unsigned
    // value.
    return static_cast<uint32_t>(std::clamp<int64_t>(to - from, 0, kMaxDelta));
}

} // namespace

// --- The export queue -----------------------------------------------------------------------

void MidiExportQueue::InsertEvent(const MidiEvent& e)
{
    // upper_bound places e after events of the same time, so equal times keep their order of
    // arrival. It relies on mEvents being sorted already.
    auto at = std::upper_bound(mEvents.begin(), mEvents.end(), e,
        [](const MidiEvent& a, const MidiEvent& b) { return a.time < b.time; });
    mEvents.insert(at, e);
}

void MidiExportQueue::ExportTo(CMidiTrack& track) const
{
    for (const MidiEvent& e : mEvents) {
        MXMidiPkt pkt(e.status, e.data1, e.data2, e.data3);
        MfxEvent event = pkt.ToEvent();
        event.mTime = static_cast<int32_t>(std::clamp<int64_t>(e.time, 0, std::numeric_limits<int32_t>::max()));
        // Capped one below kOpenDuration, because that value marks a note still waiting for its
        // release.
        if (event.mKind == MfxEvent::Note && e.duration > 0)
            event.mDuration = static_cast<uint32_t>(std::min<int64_t>(e.duration, MfxEvent::kOpenDuration - 1));
        track.insert(event);
    }
}

// --- Offline rendering ----------------------------------------------------------------------

ExportContext::ExportContext()
    : QelSoftSynthContext(false, nullptr)
{
}

int64_t ExportContext::TicksNow() const
{
    // The inverse of ToClock at 960 ticks a quarter: 250 units into the run give 480.
    return (mCurrMsec - mRunBase) * kChartTpq / kContextTPQ;
}

void ExportContext::Process(long from, long to, const CMidiTrack& chart, CMidiTrack& out)
{
    out.Clear();
    out.mTPQ = chart.mTPQ;
    out.mNumerator = chart.mNumerator;
    out.mDenominator = chart.mDenominator;
    out.mMeter3 = chart.mMeter3;
    if (!mExport)
        return;
    const int64_t tpq = chart.mTPQ > 0 ? chart.mTPQ : kChartTpq;
    mOut = &out;
    Start(from);
    mCurrMsec = ToClock(from, tpq);
    BeginRun();
    // Runs the timer steps that are due, moving the clock before each OnTimer so the engine sees
    // that step's time. With a period of 10 starting from 0, target 30 fires at 10, 20 and 30 when
    // including, else at 10 and 20. The period must be positive or the loop never ends.
    auto stepTo = [this](int64_t target, bool including) {
        while (including ? mLastTimerTime + mTimerPeriod <= target : mLastTimerTime + mTimerPeriod < target) {
            mLastTimerTime += mTimerPeriod;
            mCurrMsec = mLastTimerTime + mRunBase;
            mExport->OnTimer();
        }
    };
    for (const MfxEvent& e : chart.mEvents) {
        // Steps due at the event's own time run before its input. An event before from gives a
        // negative target, so it goes in without moving the clock.
        stepTo(ToClock(e.mTime, tpq) - ToClock(from, tpq), true);
        MXMidiPkt pkt;
        if (pkt.Assign(e))
            mExport->OnInput(pkt);
    }
    const int64_t end = ToClock(to, tpq) - ToClock(from, tpq);
    stepTo(end, false);
    // The clock must stand at the end before FullStop, so that the releases it causes are timed
    // there.
    mCurrMsec = end + mRunBase;
    mExport->FullStop();
    Stop();
    mOut = nullptr;
    for (MfxEvent& e : out.mEvents) {
        if (e.mKind == MfxEvent::Note && e.mDuration == MfxEvent::kOpenDuration)
            e.mDuration = static_cast<uint32_t>(std::max<int64_t>(to - e.mTime, 0));
    }
    out.updateKeysStat();
}

void ExportContext::OnOutput(const MXMidiPkt& pkt, unsigned long)
{
    // mOut is set only while Process runs, so output at other times is ignored, as are notes on
    // the channel values 14 and 15.
    if (!mOut || (pkt.mStatus & 0x0F) >= 14 || !pkt.IsNote())
        return;
    MXMidiPkt played = pkt;
    // Releases pass through the same mapping as note-ons, since the search below matches them by
    // the recorded key.
    played.mData1 = static_cast<uint8_t>(mExport->SoundingPitch(pkt.mData1) & 0x7F);
    // Clears the channel bits, so 0x95 becomes 0x90 and all recorded notes share one channel.
    played.mStatus = static_cast<uint8_t>(pkt.mStatus & 0xF0);
    played.mData3 = 0;
    // The chart's ticks (960 a quarter) from the clock's time, relative to the start.
    const int64_t tick = TicksNow() * mOut->mTPQ / kChartTpq;
    const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(tick, 0, std::numeric_limits<int32_t>::max()));
    if (played.IsNoteOn()) {
        MfxEvent note = played.ToEvent();
        note.mTime = at;
        note.mDuration = MfxEvent::kOpenDuration;
        mOut->insert(note);
        return;
    }
    // Searches from the newest event back, so when a key was struck twice the release closes the
    // later open note.
    for (auto it = mOut->mEvents.rbegin(); it != mOut->mEvents.rend(); ++it) {
        if (it->mKind == MfxEvent::Note && it->mKey == played.mData1 && it->mDuration == MfxEvent::kOpenDuration) {
            it->mDuration = static_cast<uint32_t>(std::max<int32_t>(at - it->mTime, 0));
            return;
        }
    }
    // A release of a note that never sounded here is dropped.
}

bool ExportContext::filterMidioutEvent(const MXMidiPkt& pkt)
{
    // Answers true for every status from 0xA0 up; note-offs and note-ons are left to the base
    // class.
    return pkt.mStatus >= 0xA0 || QelSoftSynthContext::filterMidioutEvent(pkt);
}

// --- The file -------------------------------------------------------------------------------

bool ChordMarkerText(const MXMidiPkt& pkt, bool flats, std::string& text)
{
    Kord chord;
    if (!pkt2Chord(chord, pkt) || chord.kind() == Kord::kEmpty)
        return false;
    text.clear();
    // True with an empty text: the caller then writes a marker without a name instead of skipping
    // the event.
    if (!chord.isRegularKord())
        return true;
    const int root = chord.root();
    if (root < 0 || root > 11)
        return false;
    // The chord's own sign decides first; the flats option counts only when that sign is 0.
    const bool useFlats = chord.sign() < 0 || (chord.sign() == 0 && flats);
    text = AChord_t(root, chord.type(), -1, useFlats ? AChord_t::kFlat : AChord_t::kSharp).sayRoot().c_str();
    text += viewChordTable(chord.type());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return true;
}

namespace {

// Frees the MIDI file on each way out of WriteSongFile. Copying is barred because two copies would
// free the same data.
struct TrackFile {
    TrackFile() { mf_init(&mf); }
    ~TrackFile() { mf_free(&mf); }
    TrackFile(const TrackFile&) = delete;
    TrackFile& operator=(const TrackFile&) = delete;
    MIDIFILE mf;
};

bool WriteMarkerTrack(_track* track, const CMidiTrack& chart, const CMidiTrack& out, bool flats)
{
    const int numerator = std::clamp<int>(out.mNumerator, 1, 255);
    const int denominator = std::max<int>(out.mDenominator, 1);
    // The file stores the denominator as a power of two, so 8 gives 3, and the click becomes 96 >>
    // 3 = 12 clocks. The cap at 6 keeps the click at 1 or more.
    const int power = std::min(std::countr_zero(static_cast<unsigned>(denominator)), 6);
    // The tempo bytes 0x07A120 are 500000 microseconds a quarter, 120 beats a minute.
    if (!write_metaevent(track, 0, kMetaTimeSignature, 4, numerator, power, 96 >> power, 8)
        || !write_metaevent(track, 0, kMetaKeySignature, 2, 0, 0)
        || !write_metaevent(track, 0, kMetaTempo, 3, 0x07, 0xA1, 0x20))
        return false;
    int64_t last = 0;
    std::string text;
    for (const MfxEvent& e : chart.mEvents) {
        MXMidiPkt pkt;
        // Skipped events leave last alone, so the next marker's delta still covers their time.
        if (!pkt.Assign(e) || !ChordMarkerText(pkt, flats, text))
            continue;
        if (!write_metaevent_data(track, Delta(last, e.mTime), kMetaMarker, text.data(), static_cast<uint32_t>(text.size())))
            return false;
        last = std::max<int64_t>(last, e.mTime);
    }
    return write_metaevent(track, 0, kMetaEndOfTrack, 0);
}

} // namespace

bool WriteSongFile(const CMidiTrack& chart, CMidiTrack& out, const SongFileOptions& options, std::string& bytes)
{
    bytes.clear();
    StringOutputStream stream(bytes);
    if (!options.markers)
        return out.Save(stream) == 0;
    // The header's division field has 15 bits for ticks a quarter; its top bit would select
    // another time format.
    if (out.mTPQ <= 0 || out.mTPQ > 0x7FFF)
        return false;
    TrackFile file;
    file.mf.format = 1;
    file.mf.ntracks = 2;
    file.mf.division = static_cast<uint16_t>(out.mTPQ);
    _track* markers = mf_add_track(&file.mf);
    _track* notes = mf_add_track(&file.mf);
    if (!markers || !notes || mf_add_tblk(markers, kFirstTrackBlock) != MF_OK
        || mf_add_tblk(notes, kFirstTrackBlock) != MF_OK)
        return false;
    // The notes' track ends at the song's end, or after its last note-off.
    int64_t last = 0;
    for (const MfxEvent& e : out.mEvents) {
        const bool closed = e.mKind == MfxEvent::Note && e.mDuration != MfxEvent::kOpenDuration;
        // A note of 480 at 1920 ends at 2400, so a length of 3840 puts the end 1440 ticks later,
        // and a shorter length than 2400 puts it right at the note-off.
        last = std::max<int64_t>(last, e.mTime + (closed ? static_cast<int64_t>(e.mDuration) : 0));
    }
    // The order matters: the end-of-track event must follow the notes, and the failed flags are
    // read after all writing.
    if (!WriteMarkerTrack(markers, chart, out, options.flats) || !out.SaveMidiTrack(notes)
        || !write_metaevent(notes, Delta(last, options.length), kMetaEndOfTrack, 0) || markers->failed
        || notes->failed)
        return false;
    return mf_save(&file.mf, stream) == MF_OK;
}

} // namespace Zorvanta
