// The soft-synth object's state: the blob (version 7, and the readers of every older
// form), the setup block, song files, song-track files, the defaults savers and the last
// files. Every reader decodes its whole input before it applies any of it (see the top of
// QelSoftSynth.h).
#include "plugin/QelSoftSynth.h"

#include "base/Exception.h"
#include "base/FileBytes.h"
#include "base/LogFile.h"
#include "base/Module.h"
#include "base/StreamBuffer.h"
#include "guitar/GuitarKnobs.h"
#include "joystick/Zuruvove.h"
#include "plugin/PluginFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

using namespace plugin::config;

namespace Zorvanta {

namespace {

constexpr uint32_t kSongTrackTag = 0x316B7274; // the bytes "trk1"
constexpr uint32_t kEndTag = 0x5F444E45; // the bytes "END_"
constexpr uint32_t kJoystickTag = Zuruvove::Zuruvove::kStateTag; // the bytes "krtg"
// Version 1 and flag 1 of the old format, read in the other byte order.
constexpr uint32_t kBigEndianWord = 0x01000000;
// LoadSetupFrom applies a block of this version or higher; a lower one is passed over without an
// error.
constexpr int32_t kSetupVersion = 3;
// SaveTrack writes this at the head of the file; LoadTrack reads the word but does not test it.
constexpr int32_t kTrackFileVersion = 1;
// Guitar knobs a song-track file ends with: SngCurve, SngStrL, SngStrU, SngStr#,
// AudStrLS, SongVelo.
constexpr long kTrackFileKnobs[] = {167, 123, 125, 120, 40, 163};
constexpr const char* kDefaultSongName = "UserDefault.wvsong";
// The old format's sampler chunk: a header and items of this size after the length.
constexpr size_t kOldChunkRecord = 12;

// The loading flag, set for one apply and cleared on every way out.
class LoadingScope {
public:
    // The flag is not counted: the destructor stores false whatever the value was before, so a
    // second scope on the same flag inside the first would end the loading state early.
    explicit LoadingScope(std::atomic<bool>& flag)
        : mFlag(flag)
    {
        mFlag.store(true, std::memory_order_release);
    }
    ~LoadingScope() { mFlag.store(false, std::memory_order_release); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    std::atomic<bool>& mFlag;
};

// The user's folder for songs and editor settings; the module folder when it has no path.
String UserFolder(bool create)
{
    // Savers pass true so that the folder can be created; readers pass false, so looking for a
    // file does not ask for a new folder.
    const String folder = QelEffectApp::AppDataFolder(create);
    return folder.IsEmpty() ? Module::GetFolderPath() : folder;
}

void AppendWord(std::string& bytes, uint32_t v)
{
    // The word goes out in the machine's own order, which is how a value already swapped by the
    // big-endian reader becomes a native one in the rebuilt chunk.
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Reads four bytes as they stand (a memory stream raises when they are not there).
uint32_t ReadRawWord(InputStream& in)
{
    // Read() copies bytes without swapping, even on a byte-swapping reader. Identifiers need this:
    // their characters must keep their order while the numbers around them are turned.
    uint32_t v = 0;
    in.Read(&v, sizeof v);
    return v;
}

// Hands a chunk to a sampler; false when the sampler refused it (it then reads nothing).
bool SamplerTakes(IZorvantaSoftSynth& sampler, const std::string& chunk)
{
    // The sampler's SetState gives no result, so the stream position is the evidence: a move of 0
    // from the current place returns that place, and 0 means not one byte was taken.
    StreamBuffer buffer(chunk.data(), chunk.size());
    MemoryStream in(buffer);
    sampler.SetState(&in);
    return in.Seek(0, 1) != 0;
}

} // namespace

// A decoded state that has not touched the instance yet. DecodeState fills it and ApplyState
// consumes it; blocks owned by other objects stay as bytes that their check functions have already
// walked through.
struct QelSoftSynth::StateImage {
    int32_t version = 0;
    bool bigEndian = false;
    bool hasSampler = false;
    std::string sampler; // a whole chunk, in this machine's order
    QelEffect::IQelImage iqel;
    // Unlike the sampler chunk, these bytes keep the order of the source, so they must be read
    // back with the bigEndian flag.
    std::string midi;
    bool hasOutput = false;
    // This byte and the next are one output parameter split in two: midiOut stands for bit 2, and
    // soundOff is the inverse of bit 1.
    uint8_t midiOut = 0;
    uint8_t soundOff = 0;
    bool hasJoystick = false;
    std::string joystick;
    std::vector<int32_t> ctrlKnobs; // the last at most 333 values given
    bool hasEditorKnobs = false;
    std::string editorKnobs;
    struct Tagged {
        uint32_t tag;
        std::string bytes;
    };
    // A tag that occurs twice is kept twice, and ApplyState loads both in turn.
    std::vector<Tagged> tagged; // song track and tab, in the order given
};

// --- Writing ------------------------------------------------------------------------------

bool QelSoftSynth::WriteState(std::string& bytes)
{
    // The order of the writes below is the format, and DecodeState must read the same order. After
    // a false return the string may hold a partial blob, so callers use it only on true.
    bytes.clear();
    std::string chunk;
    if (mSynth) {
        // The sampler writes into a buffer of its own because the flag ahead of the chunk depends
        // on whether it produced any bytes.
        StreamBuffer buffer;
        MemoryStream sampler(buffer);
        mSynth->GetState(&sampler);
        chunk.assign(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
    }
    StringOutputStream sink(bytes);
    NoSwapByteOrderOutputStream out(sink);
    Zuruvove::Zuruvove* joystick = JoystickFront();
    const int output = OutputParameter(1);
    // From here each write runs only while ok is still true, so the first failure stops the rest.
    // The second word is 1 when a sampler chunk follows and 0 when none does.
    bool ok = out.WriteUInt32(kStateVersion) && out.WriteInt32(chunk.empty() ? 0 : 1);
    // No separate length is written: the reader finds the end of the chunk from the length word in
    // the chunk's own second four bytes.
    ok = ok && out.Write(chunk.data(), chunk.size()) == chunk.size();
    ok = ok && SaveIQelState(out) && MidiState().SaveTo(out);
    // An output value of 3 gives the bytes 1 and 0, a value of 1 gives 0 and 0, and a value of 2
    // gives 1 and 1; ApplyState turns them back into the same value.
    ok = ok && out.WriteUInt8((output & 2) != 0 ? 1 : 0) && out.WriteUInt8((output & 1) != 0 ? 0 : 1);
    // Without a Joystick mode the tag's place holds a word the reader passes over.
    ok = ok && (joystick ? joystick->Save(out, kJoystickTag) : out.WriteUInt32(0));
    // The count goes ahead of the values so that a reader with another number of knobs can still
    // find the end of the list.
    ok = ok && out.WriteInt32(kCtrlFxKnobs);
    for (int i = 0; ok && i < kCtrlFxKnobs; ++i)
        ok = out.WriteInt32(mCtrlFxKnobs[i]);
    ok = ok && mGuitarKnobs.Save(out);
    // From here on the blob is a run of tagged blocks, which the reader accepts in whatever order
    // they come.
    ok = ok && (!joystick || joystick->SaveEx(out, kJoystickTag));
    ok = ok && out.WriteUInt32(kSongTrackTag) && MidiState().SaveTrack(out);
    // The end tag is what tells a complete blob from one that was cut off between two blocks.
    return ok && out.WriteUInt32(kEndTag);
}

void QelSoftSynth::GetState(OutputRandomAccessStream* stream)
{
    if (!stream)
        return;
    // The blob is built in memory first, so a failure while collecting it leaves the host's stream
    // unwritten. Exceptions stop here and become a trace line.
    try {
        std::string bytes;
        if (WriteState(bytes))
            stream->Write(bytes.data(), bytes.size());
        else
            zv_trace("GetState: the state could not be written\n");
    } catch (...) {
        zv_trace("GetState: the state could not be written\n");
    }
}

// --- Reading ------------------------------------------------------------------------------

bool QelSoftSynth::DecodeState(plugin::ByteReader& reader, StateImage& image)
{
    // Reads past the end raise an Exception, which becomes a plain false below. That is why most
    // reads carry no length test of their own; explicit tests stand where a count or length from
    // the data drives a seek, a copy or a loop.
    try {
        InputRandomAccessStream& in = reader.In();
        const uint32_t version = in.ReadUInt32();
        const uint32_t flag = in.ReadUInt32();
        image.version = static_cast<int32_t>(version);

        // The bytes 00 00 00 01 are 1 in big-endian order but read as 0x01000000 here. Both words
        // must match before the whole input is taken for the old form.
        if (version == kBigEndianWord && flag == kBigEndianWord) {
            // The old big-endian form: the rest is read through the byte-swapping reader.
            plugin::ByteReader swapped(reader.Data(), reader.Size(), true);
            InputRandomAccessStream& sin = swapped.In();
            // The second reader starts at the beginning of the same bytes, so it is moved past the
            // two words already consumed.
            sin.Seek(reader.Tell(), 0);
            image.bigEndian = true;
            image.version = 1;
            const uint32_t id = ReadRawWord(sin);
            const uint32_t length = sin.ReadUInt32();
            // Twelve bytes of header must follow the length, and the upper bound keeps a damaged
            // length from driving the reserve and the loops below.
            if (length < kOldChunkRecord || length > swapped.Left())
                return false;
            std::string& chunk = image.sampler;
            chunk.reserve(8 + length);
            AppendWord(chunk, id);
            AppendWord(chunk, length);
            // The header's first and third words are numbers and get swapped; the second is copied
            // as raw bytes.
            AppendWord(chunk, sin.ReadUInt32());
            AppendWord(chunk, ReadRawWord(sin));
            AppendWord(chunk, sin.ReadUInt32());
            size_t at = kOldChunkRecord;
            // Each item is one raw word and two swapped numbers. With a length of 40 the items
            // start at 12 and 24, the loop stops at 36, and the last four bytes are copied singly
            // below.
            for (; at + kOldChunkRecord <= length; at += kOldChunkRecord) {
                AppendWord(chunk, ReadRawWord(sin));
                AppendWord(chunk, sin.ReadUInt32());
                AppendWord(chunk, sin.ReadUInt32());
            }
            // A last part shorter than an item is kept as it stands.
            for (; at < length; ++at)
                chunk.push_back(static_cast<char>(sin.ReadUInt8()));
            image.hasSampler = true;
            if (!DecodeIQelState(swapped, image.iqel))
                return false;
            const size_t midi = swapped.Tell();
            // The check moves the reader over the block without loading it, and From() then cuts
            // out the bytes passed. The same pattern serves the other blocks in this function.
            if (!MidiState().CheckFrom(sin, 1))
                return false;
            image.midi = swapped.From(midi);
            // The two output bytes are optional here; without them hasOutput stays false and the
            // current output setting is kept.
            if (swapped.Left() > 1) {
                image.hasOutput = true;
                image.midiOut = sin.ReadUInt8();
                image.soundOff = sin.ReadUInt8();
            }
            return true;
        }

        const int32_t v = image.version;
        if (flag == 1) {
            // The position before the identifier is remembered because the sampler gets the chunk
            // with its identifier and length, eight bytes more than the length says.
            const size_t chunk = reader.Tell();
            in.ReadUInt32(); // the identifier
            uint32_t length = in.ReadUInt32();
            const size_t left = reader.Left();
            // The blob's order is little-endian; a swapped length is only believed when
            // the plain one cannot be right and the swapped one can (old mixed states).
            if (length > left) {
                // A length of 16 stored in the other order reads as 0x10000000, far more than a
                // small blob has left; swapped back it is 16 and fits. Only the position uses the
                // corrected value, as the chunk's bytes are passed on unchanged.
                const uint32_t swappedLength = __builtin_bswap32(length);
                if (swappedLength > left)
                    return false;
                length = swappedLength;
            }
            in.Seek(chunk + 8 + length, 0);
            image.sampler.assign(reader.Data() + chunk, 8 + static_cast<size_t>(length));
            image.hasSampler = true;
        }
        if (!DecodeIQelState(reader, image.iqel))
            return false;
        size_t start = reader.Tell();
        if (!MidiState().CheckFrom(in, v))
            return false;
        image.midi = reader.From(start);
        if (reader.Left() > 1) {
            image.hasOutput = true;
            image.midiOut = in.ReadUInt8();
            image.soundOff = in.ReadUInt8();
            // The version test comes first so that a state of version 3 or lower does not lose
            // four bytes to this read. From version 4 the word is consumed whether or not it is
            // the tag.
            if (v > 3 && in.ReadUInt32() == kJoystickTag) {
                start = reader.Tell();
                if (!Zuruvove::Zuruvove::Check(in))
                    return false;
                image.joystick = reader.From(start);
                image.hasJoystick = true;
            }
            if (v > 4) {
                const int32_t n = in.ReadInt32();
                // The product is formed in 64 bits so that a huge count cannot wrap round and pass
                // the test.
                if (n < 0 || static_cast<uint64_t>(n) * 4u > reader.Left())
                    return false;
                image.ctrlKnobs.reserve(static_cast<size_t>(std::min(n, kCtrlFxKnobs)));
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t value = in.ReadInt32();
                    // With room for 333 knobs, a list of 335 drops its first two values, while a
                    // list of 300 gives a negative bound and is kept whole. All n values are read
                    // either way, which leaves the reader at the next block.
                    if (i >= n - kCtrlFxKnobs)
                        image.ctrlKnobs.push_back(value);
                }
            }
        }
        if (v > 5) {
            start = reader.Tell();
            if (!MXKnobs::Skip(in))
                return false;
            image.editorKnobs = reader.From(start);
            image.hasEditorKnobs = true;
        }
        if (v > 6) {
            bool ended = false;
            // Fewer than four bytes cannot hold a tag, so the loop ends there and the state is
            // refused unless the end tag was already seen.
            while (!ended && reader.Left() >= 4) {
                const uint32_t tag = in.ReadUInt32();
                start = reader.Tell();
                if (tag == kEndTag) {
                    ended = true;
                } else if (tag == kSongTrackTag) {
                    if (!MidiState().CheckTrack(in))
                        return false;
                    image.tagged.push_back({tag, reader.From(start)});
                } else if (tag == kJoystickTag) {
                    if (!Zuruvove::Zuruvove::CheckEx(in))
                        return false;
                    image.tagged.push_back({tag, reader.From(start)});
                }
                // Any other word is passed over: the next four bytes are the next tag.
            }
            // Without its end tag a tagged state was cut short.
            if (!ended)
                return false;
        }
        return true;
    } catch (const Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool QelSoftSynth::ApplyState(const StateImage& image)
{
    // While this lock is held, the audio thread's try-lock fails: ProcessBlock renders with the
    // sampler alone and ProcessEvent holds events back, so neither sees a half-replaced state.
    CriticalSectionLock hold(mStateLock);
    // Declared after the lock and so destroyed before it: the flag is already cleared when another
    // thread can take the lock.
    LoadingScope loading(mLoading);
    // First, since the sampler takes its chunk whole or not at all: a refusal leaves the
    // whole instance as it was.
    if (image.hasSampler && mSynth) {
        if (!SamplerTakes(*mSynth, image.sampler))
            return false;
        if (image.bigEndian) {
            // The items start at byte 20: eight for identifier and length, twelve for the header.
            // The loop only prints each one; the fifth byte of id stays zero and ends the string.
            for (size_t at = 8 + kOldChunkRecord; at + kOldChunkRecord <= image.sampler.size(); at += kOldChunkRecord) {
                char id[5] = {};
                uint32_t value = 0;
                std::memcpy(id, image.sampler.data() + at, 4);
                std::memcpy(&value, image.sampler.data() + at + 4, 4);
                std::fprintf(stderr, "  '%s' <%u>\n", id, value);
            }
        }
    }
    ApplyIQelState(image.iqel);
    {
        // The second argument selects the byte-swapping reader, and the version tells LoadFrom
        // which layout CheckFrom accepted.
        plugin::ByteReader midi(image.midi, image.bigEndian);
        MidiState().LoadFrom(midi.In(), image.version);
    }
    // The inverse of the split in WriteState: bytes 1 and 0 give 2 + 1 = 3. A state without these
    // bytes leaves the parameter alone.
    if (image.hasOutput)
        SetOutputParameter(1, (image.midiOut != 0 ? 2 : 0) + (image.soundOff == 0 ? 1 : 0));
    Zuruvove::Zuruvove* joystick = JoystickFront();
    // Without a Joystick mode in this instance the block is dropped and the rest of the state
    // still applies.
    if (image.hasJoystick && joystick) {
        plugin::ByteReader block(image.joystick);
        joystick->Load(block.In());
    }
    // Fewer values than the knobs replace the last ones.
    const size_t given = image.ctrlKnobs.size();
    // With 300 values for 333 knobs the first one lands at index 33 and the first 33 knobs keep
    // what they had. Decoding has already limited the list to kCtrlFxKnobs, so the index cannot go
    // below 0.
    for (size_t i = 0; i < given; ++i)
        mCtrlFxKnobs[static_cast<size_t>(kCtrlFxKnobs) - given + i] = image.ctrlKnobs[i];
    if (image.hasEditorKnobs) {
        plugin::ByteReader knobs(image.editorKnobs);
        mGuitarKnobs.Load(knobs.In());
    }
    // Decoding stores just two kinds of tag, so whatever is not a song track here belongs to the
    // Joystick mode.
    for (const StateImage::Tagged& block : image.tagged) {
        plugin::ByteReader in(block.bytes);
        if (block.tag == kSongTrackTag)
            MidiState().LoadTrack(in.In());
        else if (joystick)
            joystick->LoadEx(in.In(), block.tag);
    }
    updatePBRange();
    return true;
}

bool QelSoftSynth::ApplyStateBytes(const std::string& bytes)
{
    try {
        plugin::ByteReader reader(bytes);
        StateImage image;
        // ApplyState is reached only when the whole input decoded, so damaged bytes change nothing
        // in the instance.
        return DecodeState(reader, image) && ApplyState(image);
    } catch (...) {
        // Checked blocks do not fail to apply; nothing may reach the host either way.
        return false;
    }
}

void QelSoftSynth::SetState(InputRandomAccessStream* stream)
{
    if (!stream)
        return;
    try {
        std::string bytes;
        // The host gets no result from this call, so a refused state shows only as a trace line.
        if (!plugin::ReadRest(*stream, bytes) || !ApplyStateBytes(bytes))
            zv_trace("SetState: the state is damaged and was not loaded\n");
    } catch (...) {
        zv_trace("SetState: the state is damaged and was not loaded\n");
    }
}

// --- Song files ---------------------------------------------------------------------------

String QelSoftSynth::DefaultSongPath()
{
    return plugin::FileIn(UserFolder(false), kDefaultSongName);
}

bool QelSoftSynth::Save(const char* path)
{
    if (!path)
        return false;
    try {
        std::string bytes;
        // The file is replaced only after the whole state has been collected, so a failed
        // WriteState leaves an existing song file as it was.
        return WriteState(bytes) && ReplaceFileBytes(path, bytes);
    } catch (...) {
        return false;
    }
}

bool QelSoftSynth::Load(const char* path)
{
    if (!path)
        return false;
    try {
        std::string bytes;
        // A song file holds the same bytes as the host's blob, so both go through one reader. The
        // size limit applies before anything is decoded.
        return ReadFileBytes(path, bytes, kMaxSongFileBytes) && ApplyStateBytes(bytes);
    } catch (...) {
        return false;
    }
}

bool QelSoftSynth::SaveAsDefault()
{
    // This must name the same folder and file as DefaultSongPath; the difference is that the
    // folder may be created here.
    const String path = plugin::FileIn(UserFolder(true), kDefaultSongName);
    return !path.IsEmpty() && Save(path.c_str());
}

bool QelSoftSynth::SaveGuitarDefault()
{
    try {
        return SaveDefaults();
    } catch (...) {
        return false;
    }
}

bool QelSoftSynth::SaveZuruvoveDefault()
{
    Zuruvove::Zuruvove* joystick = JoystickFront();
    if (!joystick)
        return false;
    try {
        // The saved defaults always have the mode off; the mode itself stays as it is.
        Zuruvove::IZuruvovePars* pars = joystick->GetIZuruvovePars();
        // Parameter 0 is the switch process_event tests before it offers an event to the Joystick
        // mode.
        const int on = pars->GetPar(0);
        pars->SetPar(0, 0);
        pars->SaveFactoryDefaults();
        pars->SetPar(0, on);
        return true;
    } catch (...) {
        return false;
    }
}

// --- Song-track files ---------------------------------------------------------------------

bool QelSoftSynth::SaveTrack(const char* path)
{
    if (!path)
        return false;
    try {
        std::string bytes;
        StringOutputStream sink(bytes);
        NoSwapByteOrderOutputStream out(sink);
        // The file is the version, the song track, the guitar knobs and then the listed knob
        // values. It has no tags, so LoadTrack depends on exactly this order.
        bool ok = out.WriteInt32(kTrackFileVersion) && MidiState().SaveTrack(out) && mGuitarKnobs.Save(out);
        // The order of kTrackFileKnobs is part of the file format: values carry no knob number, so
        // reordering the list would send old files' values to the wrong knobs.
        for (long knob : kTrackFileKnobs)
            ok = ok && out.WriteInt32(static_cast<int32_t>(Knob(knob)));
        return ok && ReplaceFileBytes(path, bytes);
    } catch (...) {
        return false;
    }
}

bool QelSoftSynth::LoadTrack(const char* path)
{
    if (!path)
        return false;
    try {
        std::string bytes;
        if (!ReadFileBytes(path, bytes, kMaxSongFileBytes))
            return false;
        plugin::ByteReader reader(bytes);
        InputRandomAccessStream& in = reader.In();
        // The blocks are only checked and cut out at first. Nothing in the instance changes until
        // the last value has been read and the lock is taken.
        std::string track;
        std::string knobs;
        int32_t values[std::size(kTrackFileKnobs)] = {};
        try {
            in.ReadInt32(); // the version
            size_t start = reader.Tell();
            if (!MidiState().CheckTrack(in))
                return false;
            track = reader.From(start);
            start = reader.Tell();
            if (!MXKnobs::Skip(in))
                return false;
            knobs = reader.From(start);
            // A file that ends among these still loads; what is missing counts as 0.
            for (int32_t& value : values)
                value = reader.Left() >= 4 ? in.ReadInt32() : 0;
        } catch (const Exception&) {
            return false;
        }
        CriticalSectionLock hold(mStateLock);
        LoadingScope loading(mLoading);
        plugin::ByteReader trackIn(track);
        MidiState().LoadTrack(trackIn.In());
        plugin::ByteReader knobsIn(knobs);
        mGuitarKnobs.Load(knobsIn.In());
        // These values are written after the knob block has been loaded.
        for (size_t i = 0; i < std::size(kTrackFileKnobs); ++i)
            SetKnob(kTrackFileKnobs[i], values[i]);
        return true;
    } catch (...) {
        return false;
    }
}

// --- The setup block ----------------------------------------------------------------------

void QelSoftSynth::SaveSetupTo(OutputRandomAccessStream* stream)
{
    if (!stream)
        return;
    try {
        stream->WriteInt32(kSetupVersion);
        // The reader accepts the block only when this word is 0.
        stream->WriteInt32(0);
        for (int section = 0; section < 3; ++section) {
            // The length is not known until the section is written, so a 0 holds its place and is
            // overwritten afterwards; the stream must therefore be able to seek back. Section 0
            // writes nothing and keeps the length 0.
            const size_t length = stream->Tell();
            stream->WriteInt32(0);
            const size_t start = stream->Tell();
            if (section == 1)
                SaveIQelState(*stream);
            else if (section == 2)
                MidiState().SaveTo(*stream);
            const size_t end = stream->Tell();
            if (end != start) {
                // In a stream that began at 0, section 1 has its length at 12 and its data from
                // 16. If the data ends at 36, this goes back to 12, writes 20 and returns to 36
                // for the next section.
                stream->Seek(length, 0);
                stream->WriteInt32(static_cast<int32_t>(end - start));
                stream->Seek(end, 0);
            }
        }
    } catch (...) {
        zv_trace("SaveSetupTo: the setup could not be written\n");
    }
}

bool QelSoftSynth::LoadSetupFrom(InputRandomAccessStream* stream)
{
    if (!stream)
        return false;
    try {
        std::string bytes;
        if (!plugin::ReadRest(*stream, bytes))
            return false;
        plugin::ByteReader reader(bytes);
        InputRandomAccessStream& in = reader.In();
        std::string sections[3];
        QelEffect::IQelImage iqel;
        bool hasIQel = false;
        try {
            const int32_t version = in.ReadInt32();
            const int32_t reserved = in.ReadInt32();
            if (version < kSetupVersion || reserved != 0) {
                // Only the two words read so far are counted in this move. Nothing is applied, yet
                // the call succeeds.
                stream->Seek(reader.Tell(), 1);
                return true;
            }
            for (std::string& section : sections) {
                const int32_t length = in.ReadInt32();
                // The negative test must come first, because the cast would turn a negative length
                // into a huge unsigned one.
                if (length < 0 || static_cast<size_t>(length) > reader.Left())
                    return false;
                const size_t start = reader.Tell();
                // Seeking to the section's end lets From() cut it out without knowing what it
                // contains.
                in.Seek(start + static_cast<size_t>(length), 0);
                section = reader.From(start);
            }
        } catch (const Exception&) {
            return false;
        }
        // An empty section means there is nothing to set, so that part of the instance keeps its
        // values. Full sections 1 and 2 are tested before the lock is taken.
        if (!sections[1].empty()) {
            plugin::ByteReader section(sections[1]);
            if (!DecodeIQelState(section, iqel))
                return false;
            hasIQel = true;
        }
        if (!sections[2].empty()) {
            plugin::ByteReader section(sections[2]);
            // The block carries no version for its MIDI section; SaveSetupTo writes it with the
            // same SaveTo as the state blob, so the current state version applies.
            if (!MidiState().CheckFrom(section.In(), kStateVersion))
                return false;
        }
        {
            CriticalSectionLock hold(mStateLock);
            LoadingScope loading(mLoading);
            // The sampler goes first because it can still refuse; at this point a false return has
            // changed neither the effect state nor the MIDI part. A filled section without a
            // sampler to take it is refused as well.
            if (!sections[0].empty() && (!mSampler1 || !SamplerTakes(*mSampler1, sections[0])))
                return false;
            if (hasIQel)
                ApplyIQelState(iqel);
            if (!sections[2].empty()) {
                plugin::ByteReader section(sections[2]);
                MidiState().LoadFrom(section.In(), kStateVersion);
            }
        }
        // The move covers the header and three sections, so bytes after the setup block are not
        // counted as part of it.
        stream->Seek(reader.Tell(), 1);
        return true;
    } catch (...) {
        return false;
    }
}

// --- Last files ---------------------------------------------------------------------------

void QelSoftSynth::LoadLastFiles()
{
    QelEffect::LoadLastFiles();
    const String path = plugin::FileIn(UserFolder(false), QelEffectApp::mViewGlobalsName);
    // When there is no such file the guitar knobs stay as they are. These are the same knobs that
    // a state blob or a song-track file replaces, so whichever loads last wins.
    if (plugin::IsReadableFile(path))
        mGuitarKnobs.Load(path.c_str());
}

void QelSoftSynth::SaveLastFiles()
{
    QelEffect::SaveLastFiles();
    const String path = plugin::FileIn(UserFolder(true), QelEffectApp::mViewGlobalsName);
    // An empty path means there is no place to write, and the knobs are then not saved.
    if (!path.IsEmpty())
        mGuitarKnobs.Save(path.c_str());
}

} // namespace Zorvanta
