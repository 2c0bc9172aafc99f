// The built-in packed image, whole and as its first few records.
#include "FuzzKit.h"

#include "guitar/ChordTypes.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    const auto* bytes = reinterpret_cast<const char*>(gChordTableBytes.bytes);
    seeds.Add("chord_table", std::string_view(bytes, sizeof gChordTableBytes.bytes));
    seeds.Add("chord_table_head", std::string_view(bytes, 3 * sizeof(ChordTypeT) + 17));
}
