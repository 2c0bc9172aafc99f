#pragma once
// What the plug-in state needs of the MIDI part: its two blocks, each with a writer, a
// check form that reads past the block and applies nothing, and a reader that applies a
// block its check form accepted. The state reader checks every block of a state before
// it applies any, so a damaged state changes nothing.
//
// Blocks, in the enclosing stream's byte order:
//   * the pattern-looper block: Int32 flag (1 when the pattern looper exists), then the
//     looper's own block, which carries no length;
//   * the song-track block: Int32 1, then three member blocks (chord track, preview
//     looper, song track), each an Int32 byte count and that many bytes.
//
// SchedulerState hands these to the MIDI part (QelMidi), whose loads are whole or nothing.
// NoMidiPartState stands in for a part that is no scheduler: it writes a block without a
// looper and empty members, reads past any song-track block, and refuses a pattern-looper
// block that holds a looper, since it cannot walk one.
//
// Thread roles: [control]; the soft-synth object calls these under its state lock.
#include "base/Stream.h"

namespace Zorvanta {
class QelMidi;
}

namespace plugin {

class IMidiPartState {
public:
    virtual ~IMidiPartState() = default;
    // The pattern-looper block at the current version.
    virtual bool SaveTo(Zorvanta::OutputStream& out) = 0;
    // The block as a state of that version holds it (versions below 2 hold none).
    virtual bool CheckFrom(Zorvanta::InputStream& in, int stateVersion) = 0;
    virtual bool LoadFrom(Zorvanta::InputStream& in, int stateVersion) = 0;
    // The song-track block.
    virtual bool SaveTrack(Zorvanta::OutputStream& out) = 0;
    virtual bool CheckTrack(Zorvanta::InputStream& in) = 0;
    virtual bool LoadTrack(Zorvanta::InputStream& in) = 0;
};

// Reads past one member block (Int32 count, then the bytes); false when the count is
// negative or beyond the data.
bool SkipMemberBlock(Zorvanta::InputStream& in);

class SchedulerState final : public IMidiPartState {
public:
    explicit SchedulerState(Zorvanta::QelMidi& midi)
        : mMidi(midi)
    {
    }
    bool SaveTo(Zorvanta::OutputStream& out) override;
    bool CheckFrom(Zorvanta::InputStream& in, int stateVersion) override;
    bool LoadFrom(Zorvanta::InputStream& in, int stateVersion) override;
    bool SaveTrack(Zorvanta::OutputStream& out) override;
    bool CheckTrack(Zorvanta::InputStream& in) override;
    bool LoadTrack(Zorvanta::InputStream& in) override;

private:
    Zorvanta::QelMidi& mMidi;
};

class NoMidiPartState final : public IMidiPartState {
public:
    bool SaveTo(Zorvanta::OutputStream& out) override;
    bool CheckFrom(Zorvanta::InputStream& in, int stateVersion) override;
    bool LoadFrom(Zorvanta::InputStream& in, int stateVersion) override;
    bool SaveTrack(Zorvanta::OutputStream& out) override;
    bool CheckTrack(Zorvanta::InputStream& in) override;
    bool LoadTrack(Zorvanta::InputStream& in) override;
};

} // namespace plugin
