// Chord values in the stream form the chord tracks and states store: read one after the
// other until the data ends, each written again and read back equal to itself.
#include "FuzzKit.h"

#include "base/StreamBuffer.h"
#include "chords/Kord.h"

#include <cstdlib>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StreamBuffer bytes(data, size);
    MemoryStream in(bytes);
    for (int i = 0; i < 512 && in.Remaining() > 0; ++i) {
        Kord kord;
        try {
            if (!kord.Load(in))
                break;
        } catch (const StreamBufferException&) {
            break; // a memory stream raises where the data ends
        }
        kord.name();
        StreamBuffer written;
        MemoryStream out(written);
        if (!kord.Save(out))
            std::abort();
        written.Seek(0, SEEK_SET);
        Kord again;
        if (!again.Load(out) || again != kord)
            std::abort();
    }
    return 0;
}
