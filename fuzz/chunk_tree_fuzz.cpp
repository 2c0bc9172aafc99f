// Chunk trees as the sampler and the bank records receive them: every list opened in turn
// down to the deepest level, each item of a level read as a string and as a number, and
// the flat chunk sequence of the older forms walked over the same bytes.
#include "FuzzKit.h"

#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/StreamBuffer.h"

#include <vector>

using namespace Zorvanta;

namespace {

const uint32_t kListIds[] = {ChunkId("ZVDF")};

void Walk(InputChunkData& in)
{
    // Items of this level, by identifier.
    std::vector<uint32_t> ids;
    while (!in.IsEOC() && ids.size() < 64) {
        if (!in.Open(0))
            break;
        ids.push_back(in.GetCurrentId());
        in.Close();
    }
    String text;
    uint32_t u = 0;
    int32_t s = 0;
    for (uint32_t id : ids) {
        in.FindGetItem(id, text);
        in.FindGetItem(id, u);
        in.FindGetItem(id, s);
    }
    for (bool first = true; in.FindOpenList(0, first); first = false) {
        Walk(in);
        in.Close();
    }
}

void WalkFlat(const uint8_t* data, size_t size)
{
    StreamBuffer buffer(data, size);
    MemoryStream stream(buffer);
    InputChunk chunk(stream);
    try {
        size_t length = 0;
        for (int i = 0; i < 256 && stream.Remaining() > 0; ++i) {
            chunk.OpenChunk(length, "Chan");
            if (chunk.IsDamaged())
                break;
            chunk.CloseChunk(true);
        }
    } catch (const StreamBufferException&) {
        // A memory stream reports damage this way; the readers catch it where they use one.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputChunkData in(data, size);
    if (in.GetStatus() == ChunkData::kOk && in.SetListIds(1, kListIds) && in.Open(0)) {
        Walk(in);
        in.Close();
    }
    WalkFlat(data, size);
    return 0;
}
