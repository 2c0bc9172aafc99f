// The pattern player's state block and play parameters.
//
// Block (all values little-endian, texts as Int32 length and bytes):
//   Int32 version (7)         | read from version 2 on:
//   patterns folder (ignored) | style | the display track as a Standard MIDI File
//   Int32 channel, Int32 port                         version 3 and later
//   parameter block                                   version 4 and later
//   Int8 thru                                         version 5 and later
//   Int8 tempo type, Int16 drag repeat                version 6 and later
//   filter text: version 6 only when data is left in the stream (its writer wrote it only
//   when set, so a reader could not tell where the block ended); version 7 always.
// Parameter block: Int32 byte count (20), Int32 velocity offset, random minimum, random
// maximum, random strength, UInt32 flags (bits 0 to 3). A shorter block leaves the later
// values at their defaults; a longer one is read as far as known.

#include "looper/CLooper.h"

#include "base/StreamBuffer.h"

#include <algorithm>

using namespace Zorvanta;

namespace {

constexpr int32_t kParameterBytes = 20;

// Skips count bytes; false when they are not all there.
bool SkipBytes(InputStream& in, size_t count)
{
    if (!in.CheckLength(count))
        return false;
    char scratch[256];
    while (count > 0) {
        const size_t n = std::min(count, sizeof scratch);
        if (in.Read(scratch, n) != n)
            return false;
        count -= n;
    }
    return true;
}

// Reads a parameter block over the defaults; false when it ends early.
bool ReadParameters(InputStream& in, LooperParameters& p)
{
    CLooper::SetDefaultParameters(p);
    int32_t bytes = 0;
    if (!in.Read(bytes))
        return false;
    int32_t values[4];
    for (int i = 0; i < 4; ++i) {
        if (bytes < 4 * (i + 1))
            break;
        if (!in.Read(values[i]))
            return false;
        switch (i) {
        case 0:
            p.setVelocityOffset(values[i]);
            break;
        case 1:
            p.setRandomMin(values[i]);
            break;
        case 2:
            p.setRandomMax(values[i]);
            break;
        default:
            p.setRandomStrength(values[i]);
            break;
        }
    }
    if (bytes >= kParameterBytes) {
        uint32_t flags = 0;
        if (!in.Read(flags))
            return false;
        p.setFlags(flags & LooperParameters::kAllFlags);
    }
    return bytes <= kParameterBytes || SkipBytes(in, static_cast<size_t>(bytes - kParameterBytes));
}

// Everything a block holds, read before any of it is applied.
struct Block {
    int32_t version = 0;
    String style;
    CMidiTrack track;
    int32_t channel = -1, port = 0;
    LooperParameters params;
    bool thru = false;
    int tempoType = 1;
    int dragRepeat = 1;
    String filter;
    bool hasFilter = false;
};

bool ReadBlock(InputStream& in, Block& b)
{
    if (!in.Read(b.version))
        return false;
    if (b.version <= 1)
        return true;
    String folder;
    if (!in.Read(folder) || !in.Read(b.style))
        return false;
    // A damaged file loads as an empty pattern.
    b.track.Load(in, nullptr, nullptr);
    if (b.version > 2 && !(in.Read(b.channel) && in.Read(b.port)))
        return false;
    if (b.version > 3 && !ReadParameters(in, b.params))
        return false;
    if (b.version > 4) {
        signed char thru = 0;
        if (!in.Read(thru))
            return false;
        b.thru = thru != 0;
    }
    if (b.version > 5) {
        signed char tempo = 0;
        short drag = 0;
        if (!in.Read(tempo) || !in.Read(drag))
            return false;
        b.tempoType = tempo;
        b.dragRepeat = drag;
        if (b.version == 6) {
            if (in.Remaining() != 0 && !in.IsEOF())
                b.hasFilter = in.Read(b.filter);
        } else {
            if (!in.Read(b.filter))
                return false;
            b.hasFilter = !b.filter.IsEmpty();
        }
    }
    return true;
}

} // namespace

void CLooper::SetDefaultParameters(LooperParameters& p)
{
    p.setVelocityOffset(-10);
    p.setRandomMin(-15);
    p.setRandomMax(10);
    p.setRandomStrength(100);
    p.setFlags(LooperParameters::kRandomVelocity);
}

void CLooper::write_parameters(OutputStream& out) const
{
    out.WriteInt32(kParameterBytes);
    out.WriteInt32(mParams.velocityOffset());
    out.WriteInt32(mParams.randomMin());
    out.WriteInt32(mParams.randomMax());
    out.WriteInt32(mParams.randomStrength());
    out.WriteUInt32(mParams.flags() & LooperParameters::kAllFlags);
}

void CLooper::read_parameters(InputStream& in)
{
    LooperParameters p;
    ReadParameters(in, p);
    mParams = p;
}

bool CLooper::DoSave(OutputStream* out, bool)
{
    if (!out)
        return false;
    const String& filter = !mFilter.current.IsEmpty() ? mFilter.current : mFilter.saved;
    bool ok = out->WriteInt32(kStateVersion) && out->Write(mPatternsDir) && out->Write(mStyle) && save_track(*out)
        && out->WriteInt32(mChannel) && out->WriteInt32(mPort);
    write_parameters(*out);
    ok = ok && out->WriteInt8(isThru() ? 1 : 0) && out->WriteInt8(static_cast<int8_t>(mTempoType))
        && out->WriteInt16(static_cast<int16_t>(mDragRepeat)) && out->Write(filter);
    return ok;
}

bool CLooper::DoLoad(InputStream* in)
{
    if (!in)
        return false;
    Block b;
    try {
        if (!ReadBlock(*in, b))
            return false;
    } catch (const StreamBufferException&) {
        return false;
    }
    if (b.version <= 1)
        return true;
    // The patterns folder stays the player's own.
    if (!b.style.IsEmpty())
        SetCurrentStyle(b.style);
    set_track(b.track);
    if (b.version > 2)
        SetChPort(static_cast<short>(b.channel), static_cast<short>(b.port));
    if (b.version > 3)
        mParams = b.params;
    if (b.version > 4)
        mThru.store(b.thru);
    if (b.version > 5) {
        TempoType(b.tempoType);
        mDragRepeat = std::clamp(b.dragRepeat, looper::config::kMinDragRepeat, looper::config::kMaxDragRepeat);
        if (b.hasFilter) {
            mFilter.saved = b.filter;
            mFilter.loaded = true;
        }
    }
    broadcast(&Listener::loaded);
    broadcast(&Listener::stateLoadedFromSave);
    return true;
}

bool CLooper::CopyStateBlock(InputStream& in, OutputStream& out)
{
    try {
        int32_t version = 0;
        if (!in.Read(version) || !out.WriteInt32(version))
            return false;
        if (version <= 1)
            return true;
        String folder, style;
        if (!in.Read(folder) || !in.Read(style) || !out.Write(folder) || !out.Write(style))
            return false;
        // A track that does not read leaves the stream at no known place in the block.
        CMidiTrack track;
        if (track.Load(in, nullptr, nullptr) != 0 || track.Save(out) != 0)
            return false;
        if (version > 2) {
            int32_t channel = 0, port = 0;
            if (!in.Read(channel) || !in.Read(port) || !out.WriteInt32(channel) || !out.WriteInt32(port))
                return false;
        }
        if (version > 3) {
            int32_t bytes = 0;
            if (!in.Read(bytes) || bytes < 0 || !out.WriteInt32(bytes))
                return false;
            if (bytes > 0) {
                if (!in.CheckLength(static_cast<size_t>(bytes)))
                    return false;
                char scratch[256];
                for (size_t left = static_cast<size_t>(bytes); left > 0;) {
                    const size_t n = std::min(left, sizeof scratch);
                    if (in.Read(scratch, n) != n || out.Write(scratch, n) != n)
                        return false;
                    left -= n;
                }
            }
        }
        if (version > 4) {
            signed char thru = 0;
            if (!in.Read(thru) || !out.WriteInt8(thru))
                return false;
        }
        if (version > 5) {
            signed char tempo = 0;
            short drag = 0;
            if (!in.Read(tempo) || !in.Read(drag) || !out.WriteInt8(tempo) || !out.WriteInt16(drag))
                return false;
        }
        if (version > 6) {
            String filter;
            if (!in.Read(filter) || !out.Write(filter))
                return false;
        }
        return true;
    } catch (const StreamBufferException&) {
        return false;
    }
}

void CLooper::setFilterSettings(const String& text)
{
    mFilter.current = text;
    mFilter.changed = true;
}

bool CLooper::getFilterSettings(String& text, bool current) const
{
    if (mFilter.loaded) {
        text = current ? mFilter.current : mFilter.saved;
        return true;
    }
    if (mFilter.changed) {
        text = mFilter.current;
        return true;
    }
    return false;
}

void CLooper::setFilterSettingsPermanent()
{
    if (mFilter.loaded)
        mFilter.saved = mFilter.current;
}
