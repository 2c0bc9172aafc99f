// Trees written by OutputChunkData in the shapes the system uses (a state list, a region's
// string list, odd-length items), and flat chunk sequences written by OutputChunk.
#include "FuzzKit.h"

#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/StreamBuffer.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    {
        StreamBuffer buffer;
        OutputChunkData out(static_cast<IStreamBuffer*>(&buffer));
        out.CreateList(ChunkId("LWVD"), ChunkId("ZVDF"));
        out.CreateList(ChunkId("WVDT"));
        out.PutItem(ChunkId("RIST"), 3u);
        out.PutItem(ChunkId("RIF1"), 7u);
        out.PutItem(ChunkId("RIF2"), 0xFFFFFFFFu);
        out.Close();
        out.CreateList(ChunkId("name"));
        out.PutItem(ChunkId("text"), String("odd"));
        out.PutItem(ChunkId("blob"), "\x01\x02\x03\x04\x05", 5);
        out.Close();
        out.Close();
        out.Detach();
        seeds.Add("region_strings", BytesOf(buffer));
    }
    {
        StreamBuffer buffer;
        MemoryStream stream(buffer);
        for (const char* id : {"Chan", "GSpr", "Chan"}) {
            OutputChunk chunk(stream);
            chunk.OpenChunk(id);
            stream.WriteInt32(42);
            stream.WriteString("channel");
            chunk.CloseChunk();
        }
        seeds.Add("flat", BytesOf(buffer));
    }
}
