#include "plugin/MidiPartState.h"

#include "plugin/QelMidi.h"

namespace plugin {

namespace {
constexpr int kTrackMembers = 3;
constexpr int kCurrentLooperFlagVersion = 2; // from this state version on the flag is stored
} // namespace

bool SkipMemberBlock(Zorvanta::InputStream& in)
{
    int32_t count = 0;
    // The sign is tested before the cast, since -1 would turn into a huge size_t.
    if (!in.Read(count) || count < 0 || !in.CheckLength(static_cast<size_t>(count)))
        return false;
    char scratch[256];
    // The fixed buffer keeps memory use independent of the count: 600 bytes go as 256, 256 and 88,
    // and a count of 0 succeeds without reading.
    for (size_t left = static_cast<size_t>(count); left > 0;) {
        const size_t n = left < sizeof scratch ? left : sizeof scratch;
        if (in.Read(scratch, n) != n)
            return false;
        left -= n;
    }
    return true;
}

// The state of version 7 is the one SaveTo writes.
constexpr int kStateVersion = 7;

bool SchedulerState::SaveTo(Zorvanta::OutputStream& out)
{
    return mMidi.SaveTo(out, kStateVersion);
}

bool SchedulerState::CheckFrom(Zorvanta::InputStream& in, int stateVersion)
{
    return mMidi.CheckFrom(in, stateVersion);
}

bool SchedulerState::LoadFrom(Zorvanta::InputStream& in, int stateVersion)
{
    return mMidi.LoadFrom(in, stateVersion);
}

bool SchedulerState::SaveTrack(Zorvanta::OutputStream& out)
{
    return mMidi.SaveTrack(out);
}

bool SchedulerState::CheckTrack(Zorvanta::InputStream& in)
{
    return mMidi.CheckTrack(in);
}

bool SchedulerState::LoadTrack(Zorvanta::InputStream& in)
{
    return mMidi.LoadTrack(in);
}

bool NoMidiPartState::SaveTo(Zorvanta::OutputStream& out)
{
    return out.WriteInt32(0);
}

bool NoMidiPartState::CheckFrom(Zorvanta::InputStream& in, int stateVersion)
{
    // Nothing is read here, because such a state has no flag to step over.
    if (stateVersion < kCurrentLooperFlagVersion)
        return true;
    if (stateVersion == kCurrentLooperFlagVersion)
        return false; // always holds a looper block
    int32_t flag = 0;
    return in.Read(flag) && flag == 0;
}

bool NoMidiPartState::LoadFrom(Zorvanta::InputStream& in, int stateVersion)
{
    return CheckFrom(in, stateVersion);
}

bool NoMidiPartState::SaveTrack(Zorvanta::OutputStream& out)
{
    // Writes 1, 0, 0, 0: each member is a zero byte count with no bytes after it, and the first
    // failed write ends the loop.
    bool ok = out.WriteInt32(1);
    for (int i = 0; ok && i < kTrackMembers; ++i)
        ok = out.WriteInt32(0);
    return ok;
}

bool NoMidiPartState::CheckTrack(Zorvanta::InputStream& in)
{
    int32_t version = 0;
    if (!in.Read(version))
        return false;
    for (int i = 0; i < kTrackMembers; ++i) {
        if (!SkipMemberBlock(in))
            return false;
    }
    return true;
}

bool NoMidiPartState::LoadTrack(Zorvanta::InputStream& in)
{
    return CheckTrack(in);
}

} // namespace plugin
