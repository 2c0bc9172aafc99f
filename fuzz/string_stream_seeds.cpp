// Values and strings written by the streams themselves, with an operation list that reads
// them back in order.
#include "FuzzKit.h"

#include "base/Stream.h"
#include "base/StreamBuffer.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    out.WriteInt8(-3);
    out.WriteUInt16(0xBEEF);
    out.WriteInt32(-100000);
    out.WriteUInt64(0x0102030405060708ull);
    out.WriteFloat32(0.5f);
    out.WriteFloat64(-1.25);
    out.WriteString("Banks\\Electric/Kavel4_0AC44.zvn");
    out.WriteString("");
    const std::string ops = {0, 1, 2, 3, 4, 5, 6, 7};
    seeds.Add("values", std::string(1, static_cast<char>(ops.size())) + ops
            + BytesOf(buffer));
}
