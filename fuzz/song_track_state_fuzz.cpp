// A song track's state block: read, edited, played and rendered, written and read again,
// which must give the same fragments.
#include "FuzzKit.h"
#include "LooperFuzzKit.h"

#include "base/StreamBuffer.h"
#include "looper/PatternTrack.h"

#include <algorithm>
#include <cstdlib>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LooperParameters params;
    params.setFlags(LooperParameters::kLegato);
    looper::PatternTrack song(&params);
    // A block that the track refuses ends the input here, before any edit.
    if (!song.LoadFrom(data, size))
        return 0;
    // An empty song starts at 0, and a first fragment that begins before 0 is played from 0.
    const long first = song.FragmentCount() > 0 ? std::max(song.FragmentBegin(0), 0L) : 0;
    if (song.FragmentCount() > 0) {
        // The split is asked for one past the chop position below: with first at 0, they are 1 and
        // 0.
        song.SplitPattern(static_cast<int>(first + 1));
        int a = 0, b = 0;
        song.ChopPattern(static_cast<int>(first), a, b);
    }
    song.Enable();
    kvfuzz::CountingQueue queue;
    song.processStart(first);
    // Sixteen adjoining blocks with inclusive ends: from 0 they run 0 to 959, 960 to 1919 and so
    // on up to 15359.
    for (long from = first, n = 0; n < 16; ++n, from += 960)
        song.process(from, from + 959, queue);
    CMidiTrack out;
    song.ProcessToTrack(out, 0, 8 * 960);
    song.GetFragmentCopy(0, out);
    song.GetMeasures(nullptr);

    StreamBuffer buffer;
    MemoryStream saved(buffer);
    if (!song.SaveTo(saved))
        std::abort();
    // The song was saved after the split and chop, so the edited fragments must survive too. Equal
    // counts keep the index valid for both songs in the loop below.
    looper::PatternTrack again(&params);
    if (!again.LoadFrom(buffer.GetBuffer(), buffer.GetSize()) || again.FragmentCount() != song.FragmentCount())
        std::abort();
    for (size_t i = 0; i < song.FragmentCount(); ++i)
        if (again.FragmentBegin(i) != song.FragmentBegin(i) || again.FragmentEnd(i) != song.FragmentEnd(i))
            std::abort();
    return 0;
}
