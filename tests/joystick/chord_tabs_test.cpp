// Chord tabs and their library: the stream forms, the text form and the library's file.
#include "JoyKit.h"

#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

using Zuruvove::ChordMap;

namespace {

ChordMap RoundTrip(const ChordMap& tab)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream stream(buffer);
    EXPECT_TRUE(tab.Save(stream));
    stream.Seek(0, 0);
    ChordMap back;
    EXPECT_TRUE(back.Load(stream));
    return back;
}

} // namespace

// Fuzz finding: an entry header whose accidental code gives a mark of 2 read back as -2
// and was written as +1, so a tab did not survive its own save.
TEST(ChordMapStream, AnEntryMarkThatIsNeitherFlatNorSharpReadsAsNone)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    out.WriteUInt32(Zuruvove::kChordMapTag);
    out.WriteString("Odd");
    out.WriteInt32(0);
    out.WriteInt32(1);
    const unsigned char entry[] = {0x52, 0, 2, 0xFF, 1}; // regular, code 5: root mark 2
    out.Write(entry, sizeof entry);
    out.Seek(0, 0);
    ChordMap tab;
    ASSERT_TRUE(tab.Load(out));
    EXPECT_EQ(tab[0].sign(), 0);
    EXPECT_EQ(tab[0].bassSign(), -1);
    EXPECT_TRUE(RoundTrip(tab) == tab);
}
