#pragma once
// Sizes and defaults of the audio and MIDI device layer, in one place so that code and
// tests read the same boundaries.
#include <cstdint>

namespace Zorvanta::platform::config {

// Channel messages waiting between the MIDI input thread and the audio callback.
inline constexpr uint32_t kMidiRingSize = 256;

// Device notices waiting for the main thread, and the text one carries (a JACK port's
// full name fits).
inline constexpr uint32_t kNoticeQueueSize = 64;
inline constexpr int kNoticeTextBytes = 320;

// What the engine is told until a device reports its own.
inline constexpr double kDefaultSampleRate = 44100.0;
inline constexpr int kDefaultBlockFrames = 512;

// Frames per buffer asked of an ALSA device; it grants what it can.
inline constexpr unsigned kRequestedBufferFrames = 512;

// Device and source names are compared as at most this many bytes.
inline constexpr int kMaxNameBytes = 260;

// The file device: block, rate, the sound after the last MIDI event, and the frames
// gathered before each write to the WAV file.
inline constexpr int kFileBlockFrames = 512;
inline constexpr double kFileSampleRate = 44100.0;
inline constexpr double kFileTailSeconds = 2.0;
inline constexpr int kFileWriteFrames = 16384;
// The latest a MIDI file's message may play; a file reaching further is refused.
inline constexpr double kMaxMidiFileSeconds = 24 * 3600.0;

// How often the ALSA MIDI input looks for sources that came or went.
inline constexpr int kSourcePollMs = 1000;

// The longest a stop waits for an audio callback under way to return; callbacks are
// short, so reaching it means the device thread hangs.
inline constexpr int kCallbackExitWaitMs = 2000;

} // namespace Zorvanta::platform::config
