// The MIDI part's state blocks and the song's export. Every block is read whole into
// buffers first, then loaded into fresh members of the same kinds; only when all of it
// loads are the same bytes loaded into the live members, under the chain lock. Counts
// read from a block are checked against the bytes left before anything is allocated for
// them.
#include "plugin/QelMidi.h"

#include "base/FileBytes.h"
#include "base/StreamBuffer.h"
#include "guitar/EditorKnobs.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "plugin/MidiExport.h"

#include <algorithm>

namespace Zorvanta {

namespace {

// The version used by the SaveTo and LoadFrom overloads that take none; it is above 2, so their
// block opens with the Int32 flag.
constexpr int kStateVersion = 7;
constexpr long kBar = MidiClock::kTicksPerWhole;
// Keys below this one are the patterns' control keys: their notes get an end event.
constexpr int kFirstPlayedKey = 23;
// The member blocks of the pattern-looper block after its flag: chord track, preview
// looper, song track; any further ones are skipped.
constexpr int kMemberBlocks = 3;
// Editor knobs the chart and the export read.
constexpr int kEditorFlats = 0;
constexpr int kEditorNumerator = 11;
constexpr int kEditorDenominator = 12;
constexpr int kEditorMarkers = 17;

// One member block: an Int32 byte count and that many bytes. False for a negative count
// or one beyond the bytes left.
bool ReadMemberBlock(InputStream& in, std::string* bytes)
{
    int32_t count = 0;
    if (!in.Read(count) || count < 0 || !in.CheckLength(static_cast<size_t>(count)))
        return false;
    // A skipped block is still read in full; otherwise the next count would be taken from the
    // middle of its bytes.
    std::string scratch;
    std::string& target = bytes ? *bytes : scratch;
    target.resize(static_cast<size_t>(count));
    return count == 0 || in.Read(target.data(), target.size()) == target.size();
}

// Saves the member to a string first, because the count goes ahead of the bytes and is known only
// afterwards. A null member writes a count of 0 and so keeps its place in the fixed order.
bool WriteMemberBlock(OutputStream& out, MidiEffect* member)
{
    std::string bytes;
    if (member) {
        StringOutputStream block(bytes);
        if (!member->SaveTo(block))
            return false;
    }
    return out.WriteInt32(static_cast<int32_t>(bytes.size())) && out.Write(bytes.data(), bytes.size()) == bytes.size();
}

bool LoadBytes(MidiEffect& member, const std::string& bytes)
{
    return member.LoadFrom(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// The largest of one bar, the song's last tick and one bar past the last chord; a null track adds
// nothing. With bars of 3840 ticks, a last song tick of 5000 and a last chord at 7680 give 11520.
long LengthOf(MidiChordTrack* chords, looper::PatternTrack* song)
{
    long length = kBar;
    if (song)
        length = std::max(length, song->GetLastTick(nullptr));
    if (chords)
        length = std::max(length, chords->GetLastChordPosition() + kBar);
    return length;
}

} // namespace

// What a block holds, read but not yet loaded. An empty optional part is absent.
struct QelMidi::StateParts {
    bool hasLooper = false;
    std::string looper;
    std::string chord;
    std::string preview;
    std::string song;
};

// Members are destroyed in reverse order, and that order matters: song goes before preview, whose
// parameters it was built on, and context goes last, as chord and song were initialized with its
// address. For the same reason a filled copy has to stay where it is.
struct QelMidi::SongCopy {
    QelMidiContext context;
    std::unique_ptr<MidiChordTrack> chord;
    std::unique_ptr<CLooper> preview;
    std::unique_ptr<looper::PatternTrack> song;
};

// --- The pattern-looper block ---------------------------------------------------------------

bool QelMidi::SaveTo(OutputStream& out)
{
    return SaveTo(out, kStateVersion);
}

bool QelMidi::LoadFrom(InputStream& in)
{
    return LoadFrom(in, kStateVersion);
}

// Below version 2 nothing is written and readFrom expects nothing. Version 2 has no flag, so a
// missing looper leaves the block empty, which readFrom accepts through Remaining(). Above 2 the
// flag tells the two cases apart.
bool QelMidi::SaveTo(OutputStream& out, int version)
{
    if (version < 2)
        return true;
    EnsurePluginsLoaded();
    CriticalSectionLock control(mControlLock);
    if (version > 2 && !out.WriteInt32(mPatternLooper ? 1 : 0))
        return false;
    return !mPatternLooper || mPatternLooper->SaveTo(out);
}

// Only fills parts and touches no live member, so it takes no lock. A flag of 0 means no looper, 1
// the looper alone; a larger one also carries flag / 256 member blocks: 769 gives 3, and 1281
// gives 5, of which the last two are read and dropped.
bool QelMidi::readFrom(InputStream& in, int version, StateParts& parts)
{
    if (version < 2 || in.Remaining() == 0)
        return true;
    try {
        // The default stands for version 2, whose block starts with the looper itself.
        int32_t flag = 1;
        if (version > 2 && !in.Read(flag))
            return false;
        if (flag != 0) {
            StringOutputStream copy(parts.looper);
            if (!CLooper::CopyStateBlock(in, copy))
                return false;
            parts.hasLooper = true;
        }
        if (flag > 1) {
            std::string* targets[kMemberBlocks] = {&parts.chord, &parts.preview, &parts.song};
            const int32_t blocks = flag / 256;
            for (int32_t i = 0; i < blocks; ++i) {
                if (!ReadMemberBlock(in, i < kMemberBlocks ? targets[i] : nullptr))
                    return false;
            }
        }
        return true;
    } catch (const StreamBufferException&) {
        return false;
    }
}

bool QelMidi::LoadFrom(InputStream& in, int version)
{
    StateParts parts;
    // applyParts runs only after the whole block has been read, so a truncated one changes nothing
    // live.
    return readFrom(in, version, parts) && applyParts(parts, true);
}

bool QelMidi::CheckFrom(InputStream& in, int version)
{
    StateParts parts;
    return readFrom(in, version, parts) && applyParts(parts, false);
}

// --- The song-track block -------------------------------------------------------------------

bool QelMidi::SaveTrack(OutputStream& out)
{
    EnsurePluginsLoaded();
    CriticalSectionLock control(mControlLock);
    // readTrack takes the blocks back in this order: chord track, preview looper, song track. The
    // leading 1 is read there but not compared.
    return out.WriteInt32(1) && WriteMemberBlock(out, mChordTrack) && WriteMemberBlock(out, mPreviewLooper.get())
        && WriteMemberBlock(out, mSongTrack);
}

bool QelMidi::readTrack(InputStream& in, StateParts& parts)
{
    try {
        int32_t leading = 0;
        return in.Read(leading) && ReadMemberBlock(in, &parts.chord) && ReadMemberBlock(in, &parts.preview)
            && ReadMemberBlock(in, &parts.song);
    } catch (const StreamBufferException&) {
        return false;
    }
}

bool QelMidi::LoadTrack(InputStream& in)
{
    StateParts parts;
    return readTrack(in, parts) && applyParts(parts, true);
}

bool QelMidi::CheckTrack(InputStream& in)
{
    StateParts parts;
    return readTrack(in, parts) && applyParts(parts, false);
}

// --- Loading ----------------------------------------------------------------------------------

bool QelMidi::applyParts(const StateParts& parts, bool apply)
{
    // The control lock is taken before the chain lock, here and in copySong; the opposite order in
    // one of them could deadlock. The chain lock waits until the trial loads are over, so parsing
    // does not hold up the chain.
    EnsurePluginsLoaded();
    CriticalSectionLock control(mControlLock);
    // Fresh members of the same kinds take every part first; the song track reads its
    // positions in a context of 960 ticks a quarter, as the live one does.
    {
        QelMidiContext context;
        // A part whose live member is missing is passed over in both stages instead of failing the
        // load.
        if (parts.hasLooper && mPatternLooper) {
            CLooper looper;
            if (!LoadBytes(looper, parts.looper))
                return false;
        }
        if (!parts.chord.empty() && mChordTrack) {
            MidiChordTrack chord(mChordTrack->synth());
            if (!LoadBytes(chord, parts.chord))
                return false;
        }
        // Declared outside the test because the trial song track is built on its parameters even
        // when the block has no preview part.
        CLooper preview;
        if (!parts.preview.empty() && mPreviewLooper && !LoadBytes(preview, parts.preview))
            return false;
        if (!parts.song.empty() && mSongTrack) {
            looper::PatternTrack song(&preview.parameters());
            song.Initialize(&context);
            const bool ok = LoadBytes(song, parts.song);
            // Terminated before the result is looked at, so both outcomes end what Initialize
            // began while the context still exists.
            song.Terminate();
            if (!ok)
                return false;
        }
    }
    if (!apply)
        return true;
    CriticalSectionLock chain(mChainLock);
    bool ok = true;
    // LoadBytes stands left of ok so that it runs even after an earlier part failed; swapped, the
    // short circuit would skip the remaining parts.
    if (parts.hasLooper && mPatternLooper)
        ok = LoadBytes(*mPatternLooper, parts.looper) && ok;
    if (!parts.chord.empty() && mChordTrack)
        ok = LoadBytes(*mChordTrack, parts.chord) && ok;
    if (!parts.preview.empty() && mPreviewLooper)
        ok = LoadBytes(*mPreviewLooper, parts.preview) && ok;
    if (!parts.song.empty() && mSongTrack)
        ok = LoadBytes(*mSongTrack, parts.song) && ok;
    // Set after the load, so that it overrides whatever the loaded bytes left there.
    if (mPreviewLooper)
        mPreviewLooper->setRandomVelo(false);
    return ok;
}

// --- The chart and the export -----------------------------------------------------------------

long QelMidi::TrackLength()
{
    EnsurePluginsLoaded();
    CriticalSectionLock control(mControlLock);
    return LengthOf(mChordTrack, mSongTrack);
}

bool QelMidi::copySong(SongCopy& copy)
{
    EnsurePluginsLoaded();
    CriticalSectionLock control(mControlLock);
    if (!mChordTrack || !mSongTrack || !mPreviewLooper)
        return false;
    std::string chord, preview, song;
    {
        // Brief: the audio thread plays without the chain meanwhile.
        CriticalSectionLock chain(mChainLock);
        // Only the saving needs the live tracks held still; rebuilding from the strings happens
        // once the chain lock is released.
        StringOutputStream chordOut(chord), previewOut(preview), songOut(song);
        if (!mChordTrack->SaveTo(chordOut) || !mPreviewLooper->SaveTo(previewOut) || !mSongTrack->SaveTo(songOut))
            return false;
    }
    copy.chord = std::make_unique<MidiChordTrack>(mChordTrack->synth());
    copy.chord->Initialize(&copy.context);
    copy.preview = std::make_unique<CLooper>();
    copy.song = std::make_unique<looper::PatternTrack>(&copy.preview->parameters());
    copy.song->Initialize(&copy.context);
    if (!LoadBytes(*copy.chord, chord) || !LoadBytes(*copy.preview, preview) || !LoadBytes(*copy.song, song))
        return false;
    copy.preview->setRandomVelo(false);
    return true;
}

bool QelMidi::renderChart(SongCopy& copy, CMidiTrack& track, long length)
{
    int numerator = 4;
    int denominator = 4;
    if (GuitarUI::Knobs* knobs = mOwner ? mOwner->EditorKnobs() : nullptr) {
        numerator = static_cast<int>(std::clamp<long>(knobs->Par(kEditorNumerator), 1, 255));
        denominator = static_cast<int>(std::clamp<long>(knobs->Par(kEditorDenominator), 1, 64));
    }
    CMidiTrack song;
    song.mTPQ = MidiClock::kTicksPerQuarter;
    song.mNumerator = static_cast<int16_t>(numerator);
    song.mDenominator = static_cast<int16_t>(denominator);
    song.mMeter3 = song.mDenominator;
    copy.song->ProcessToTrack(song, 0, length);

    track.Clear();
    track.mTPQ = song.mTPQ;
    track.mNumerator = song.mNumerator;
    track.mDenominator = song.mDenominator;
    track.mMeter3 = song.mMeter3;
    MidiExportQueue chords;
    copy.chord->process(0, length, chords);
    chords.ExportTo(track);
    for (const MfxEvent& e : song.mEvents) {
        track.insert(e);
        if (e.mKind != MfxEvent::Note || e.mKey >= kFirstPlayedKey || e.mDuration == 0
            || e.mDuration == MfxEvent::kOpenDuration)
            continue;
        // A note on key 20 at tick 960 with duration 480 and velocity 90 gets an end at 1440 with
        // velocity 0, duration 0 and release velocity 90. Zero and open durations were passed over
        // above, having no end to compute.
        MfxEvent end = e;
        // Added in 64 bits and capped, as the sum could pass the range of an int32_t.
        end.mTime = static_cast<int32_t>(std::min<int64_t>(int64_t(e.mTime) + e.mDuration, INT32_MAX));
        end.mReleaseVelocity = e.mVelocity;
        end.mVelocity = 0;
        end.mDuration = 0;
        track.insert(end);
    }
    return true;
}

bool QelMidi::GetChartTrack(CMidiTrack& track)
{
    SongCopy copy;
    if (!copySong(copy))
        return false;
    return renderChart(copy, track, LengthOf(copy.chord.get(), copy.song.get()));
}

bool QelMidi::ExportTrackToMidi(std::string& bytes)
{
    if (!mOwner)
        return false;
    SongCopy copy;
    if (!copySong(copy))
        return false;
    const long length = LengthOf(copy.chord.get(), copy.song.get());
    CMidiTrack chart;
    renderChart(copy, chart, length);
    ExportContext context;
    std::unique_ptr<plugin::IExportEngine> engine = mOwner->MakeExportEngine(context);
    if (!engine)
        return false;
    context.SetEngine(engine.get());
    CMidiTrack out;
    context.Process(0, length, chart, out);
    // Detached before the engine is destroyed, so the context is not left pointing at it.
    context.SetEngine(nullptr);
    engine.reset();
    SongFileOptions options;
    options.length = length;
    if (GuitarUI::Knobs* knobs = mOwner->EditorKnobs()) {
        options.markers = knobs->Par(kEditorMarkers) != 0;
        options.flats = knobs->Par(kEditorFlats) != 0;
    }
    return WriteSongFile(chart, out, options, bytes);
}

bool QelMidi::ExportTrackToMidi(const char* path)
{
    std::string bytes;
    // A null or empty path stops before any rendering, and the file is touched only once the whole
    // export is in memory, so a failed export leaves an existing file as it was.
    return path && *path && ExportTrackToMidi(bytes) && ReplaceFileBytes(path, bytes);
}

} // namespace Zorvanta
