// A pattern player's state block (any version, its pattern as a Standard MIDI File
// inside): read, played for a few bars, written and read again.
#include "FuzzKit.h"
#include "LooperFuzzKit.h"

#include "base/StreamBuffer.h"
#include "looper/CLooper.h"

#include <cstdlib>
#include <vector>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CLooper player;
    player.InitWithPath("");
    if (!player.LoadFrom(data, size))
        return 0;
    kvfuzz::CountingQueue queue;
    for (long from = 0; from < 4 * 1920; from += 480)
        player.process(from, from + 479, queue);
    StreamBuffer buffer;
    MemoryStream out(buffer);
    if (!player.SaveTo(out))
        std::abort();
    CLooper again;
    if (!again.LoadFrom(buffer.GetBuffer(), buffer.GetSize()))
        std::abort();
    StreamBuffer rendered;
    MemoryStream smf(rendered);
    again.SaveTrack(smf, 2);
    return 0;
}
