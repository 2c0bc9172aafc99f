#pragma once
// Chord values that come from outside: the chord drag item (any X client can offer one)
// and the "kord" items of the library filter's state (it travels in song files and
// plug-in states). Kord::Load checks no field, and the Kord accessors and the chord-name
// code assert on values out of range, so a hostile drag or state could stop the host.
// Everything here accepts a chord only when each of its fields is one the rest of the
// editor can name and play:
//   regular: root 0-11, a chord type of the chord-type table (0 to kChordTypeCount - 1),
//            bass 0-11 or unset, position 0-4, both accidentals -1, 0 or +1;
//   fret:    six frets -1 (string not played) to 23; the name field is free text;
//   empty:   always.
// A header of any other kind, a short read or a stream error is refused.
//
// Thread roles: [any] but the audio thread (a memory stream reports its end by raising).

#include <cstddef>
#include <string>

class Kord;

namespace Zorvanta {

class InputStream;

namespace checkedchord {

inline constexpr int kPitchClasses = 12;
// A bass as Kord keeps it: one byte, 255 when there is none, which reads back as -1.
inline constexpr int kBassUnset = -1;
inline constexpr int kBassUnsetByte = 255;
inline constexpr int kMaxPosition = 4;
inline constexpr int kMinFret = -1;
inline constexpr int kMaxFret = 23;

// The fields of a regular chord as integers, the form the state's "kord" items hold.
// Bass may be given as -1 or 255 for "none".
bool RegularFieldsSound(int root, int type, int bass, int position, int sign, int bassSign) noexcept;
// One fret of a fret chord.
bool FretSound(int fret) noexcept;
// The chord's kind and the fields that kind uses.
bool KordSound(const Kord& kord) noexcept;

// Reads one chord with Kord::Load from the stream's position. True, and out set, only for
// a sound chord read whole; otherwise out is left as it was. A StreamBufferException
// from a memory stream is caught and refuses the chord; the stream may then stand
// anywhere past the start.
bool ReadCheckedKord(InputStream& in, Kord& out);
// The same over bytes, such as a drop's chord item; bytes after the chord are not read.
// Never throws.
bool ReadCheckedKord(const void* data, size_t size, Kord& out);

// The chord's stream form (Kord::Save) as bytes, the drag item's payload.
std::string KordBytes(const Kord& kord);

} // namespace checkedchord
} // namespace Zorvanta
