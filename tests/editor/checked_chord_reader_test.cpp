/*
 * Checks the reading of chords from bytes that may be damaged. Sound chords must come back equal
 * from a memory buffer and from a stream alike, while a bad kind, length or field must be refused
 * with the target chord left as it was. The same range rules are then tried without bytes, on
 * separate field values and on chords built in memory.
 */
#include "editor/CheckedChordReader.h"

#include "ByteString.h"

#include "base/Stream.h"
#include "chords/ChordName.h"
#include "chords/Kord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace Zorvanta;
using namespace Zorvanta::checkedchord;
using kvtest::Bytes;

namespace {

// A stream that reports running out by short reads, as a file or socket does.
class ShortReadStream final : public InputStream {
public:
    using InputStream::Read;
    explicit ShortReadStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    size_t Read(void* data, size_t count) override
    {
        // At the end this returns fewer bytes than asked, finally 0, and throws nothing, so the
        // reader must compare counts. The position never passes the size, which keeps the unsigned
        // subtraction from wrapping.
        const size_t n = std::min(count, m_bytes.size() - m_pos);
        std::memcpy(data, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

Kord Fret(int f0, int f1, int f2, int f3, int f4, int f5, const char* name)
{
    Kord k;
    k.setFretKord(f0, f1, f2, f3, f4, f5);
    k.setName(name);
    return k;
}

} // namespace

TEST(CheckedChordReader, EveryKindOfSoundChordRoundTripsThroughKordSave)
{
    // The rows sit on the limits: root 11, the last type, bass 11, position 4, frets -1 and 23, a
    // 16-character name and an empty one. Bass 255 is what -1 becomes in an unsigned byte.
    const Kord chords[] = {
        Kord(),
        Kord(0, 0, -1, 0, 0, 0),
        Kord(11, kChordTypeCount - 1, 11, 4, 1, 1),
        Kord(10, 5, 3, 2, -1, -1),
        Kord(1, 36, 8, 1, 1, -1),
        Kord(6, 12, 255, 3, -1, 0),
        Fret(-1, 0, 2, 2, 1, 0, "Am open"),
        Fret(23, 23, 23, 23, 23, 23, "sixteen char nam"),
        Fret(-1, -1, -1, -1, -1, -1, ""),
    };
    for (const Kord& chord : chords) {
        const std::string bytes = KordBytes(chord);
        SCOPED_TRACE(testing::PrintToString(bytes));
        Kord read;
        // Starts from a different fret chord, so a field the reader failed to set would show.
        read.setFretKord(5, 5, 5, 5, 5, 5);
        ASSERT_TRUE(ReadCheckedKord(bytes.data(), bytes.size(), read));
        EXPECT_TRUE(read == chord);
        EXPECT_EQ(read.kind(), chord.kind());
        // The accidentals are compared on their own, so the check does not depend on whether ==
        // looks at them.
        EXPECT_EQ(read.sign(), chord.sign());
        EXPECT_EQ(read.bassSign(), chord.bassSign());
        ShortReadStream stream(bytes);
        Kord again;
        ASSERT_TRUE(ReadCheckedKord(stream, again));
        EXPECT_TRUE(again == chord);
    }
}

TEST(CheckedChordReader, BytesAfterTheChordAreLeftUnread)
{
    // The added bytes look like a second regular chord with fields out of range; a reader that
    // went on would refuse the whole.
    const std::string bytes = KordBytes(Kord(2, 3, 9, 1, 0, 1)) + Bytes({0x02, 99, 99, 99, 99});
    Kord read;
    ASSERT_TRUE(ReadCheckedKord(bytes.data(), bytes.size(), read));
    EXPECT_TRUE(read == Kord(2, 3, 9, 1, 0, 1));
}

// Without the checks each of these reached the Kord accessors or the chord-name code with a
// field out of range and stopped the host on an assertion.
TEST(CheckedChordReader, HostileShortAndOutOfRangeChordBytesAreRefusedAndLeaveTheChordAlone)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A regular chord is 0x02, then root, type, bass and position, so the row ending in 255 lacks
    // only its position. The bad-fret rows are padded with zero name bytes, so that the fret is
    // what gets refused, not the length.
    const Case cases[] = {
        {"no bytes", ""},
        {"an unknown kind", Bytes({0x03})},
        {"an unknown kind with accidentals", Bytes({0x7F, 1, 2, 3, 4})},
        {"a regular chord cut short", Bytes({0x02, 0, 0, 255})},
        {"only a regular header", Bytes({0x02})},
        {"a fret chord cut short", Bytes({0x01, 0, 2, 2, 1, 0, 0, 'A', 'm'})},
        {"root 12", Bytes({0x02, 12, 0, 255, 1})},
        {"root -1", Bytes({0x02, 0xFF, 0, 255, 1})},
        {"root 127", Bytes({0x02, 0x7F, 0, 255, 1})},
        {"type past the table", Bytes({0x02, 0, kChordTypeCount, 255, 1})},
        {"type -1", Bytes({0x02, 0, 0xFF, 255, 1})},
        {"bass 12", Bytes({0x02, 0, 0, 12, 1})},
        {"bass -2", Bytes({0x02, 0, 0, 0xFE, 1})},
        {"position 5", Bytes({0x02, 0, 0, 255, 5})},
        {"position -1", Bytes({0x02, 0, 0, 255, 0xFF})},
        {"fret 24", Bytes({0x01, 0, 2, 24, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"fret -2", Bytes({0x01, 0xFE, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    // Its values differ from a default chord's, sign 1 included, so a reset or half-written target
    // would be noticed.
    const Kord before(4, 1, -1, 2, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kord out = before;
        EXPECT_FALSE(ReadCheckedKord(c.bytes.data(), c.bytes.size(), out));
        EXPECT_TRUE(out == before);
        EXPECT_EQ(out.sign(), 1);
        ShortReadStream stream(c.bytes);
        EXPECT_FALSE(ReadCheckedKord(stream, out));
        EXPECT_TRUE(out == before);
    }
    Kord out = before;
    // A null pointer is refused even though the length claims five bytes.
    EXPECT_FALSE(ReadCheckedKord(nullptr, 5, out));
}

TEST(CheckedChordReader, RegularFieldsAreCheckedOnTheirOwnAsTheStateItemsHoldThem)
{
    struct Case {
        int root, type, bass, position, sign, bassSign;
        bool sound;
    };
    // Each unsound row puts one field just past its range, so a failure names the rule that broke.
    // For the bass, -1 and 255 both pass, but 254, the byte form of -2, does not.
    const Case cases[] = {
        {0, 0, -1, 0, 0, 0, true},
        {11, kChordTypeCount - 1, 11, 4, 1, 1, true},
        {5, 7, 255, 1, -1, -1, true},
        {12, 0, -1, 0, 0, 0, false},
        {-1, 0, -1, 0, 0, 0, false},
        {0, kChordTypeCount, -1, 0, 0, 0, false},
        {0, -1, -1, 0, 0, 0, false},
        {0, 0, 12, 0, 0, 0, false},
        {0, 0, -2, 0, 0, 0, false},
        {0, 0, 254, 0, 0, 0, false},
        {0, 0, -1, 5, 0, 0, false},
        {0, 0, -1, -1, 0, 0, false},
        {0, 0, -1, 0, 2, 0, false},
        {0, 0, -1, 0, -2, 0, false},
        {0, 0, -1, 0, 0, 2, false},
        {0, 0, -1, 0, 0, -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.root << ":" << c.type << ":" << c.bass << ":" << c.position << ":"
                                        << c.sign << ":" << c.bassSign);
        EXPECT_EQ(RegularFieldsSound(c.root, c.type, c.bass, c.position, c.sign, c.bassSign), c.sound);
    }
    // A chord made in memory is checked the same way, whatever its kind.
    EXPECT_TRUE(KordSound(Kord()));
    // These chords keep the out-of-range values they were built with, so they have to be checked
    // before use.
    EXPECT_FALSE(KordSound(Kord(3, 200, -1, 0, 0, 0)));
    EXPECT_FALSE(KordSound(Kord(3, 0, -1, 0, -2, 0)));
    EXPECT_FALSE(KordSound(Fret(0, 0, 0, 0, 0, 40, "")));
}
