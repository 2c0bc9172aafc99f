// Chord bytes as a foreign drop offers them. A chord the checked reader accepts must be one
// the chord-name code can name, and must read back equal from its own stream form.
#include "editor/CheckedChordReader.h"
#include "editor/TextSong.h"

#include "base/StreamBuffer.h"
#include "chords/Kord.h"

#include <cstddef>
#include <cstdint>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StreamBuffer bytes(data, size);
    MemoryStream in(bytes);
    for (int i = 0; i < 64 && in.Remaining() > 0; ++i) {
        Kord kord;
        if (!checkedchord::ReadCheckedKord(in, kord))
            break;
        if (!checkedchord::KordSound(kord))
            __builtin_trap();
        const AChord_t name = AChord_Kord::toAChord_t(kord);
        name.say(true);
        name.sayPos();
        kord.name();
        const std::string again = checkedchord::KordBytes(kord);
        Kord back;
        if (!checkedchord::ReadCheckedKord(again.data(), again.size(), back) || back != kord)
            __builtin_trap();
    }
    return 0;
}
