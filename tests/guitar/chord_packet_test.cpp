/*
 * Checks that a chord survives being packed into a four-byte MIDI packet and read back. Pack and
 * Unpack wrap the two conversions and expect them to succeed, while Bytes and FieldsOf turn the
 * results into values that compare and print. The high nibble of the status byte tells the kind, 6
 * for a regular chord and 7 for a fret chord, and the remaining 28 bits are payload. The tests go
 * from fixed bytes through exhaustive round trips to out-of-range fields, refused input and
 * arbitrary payloads. A refused conversion must leave its output as it was.
 */
#include "guitar/ChordPacket.h"
#include "guitar/Config.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using namespace guitar::config;

std::array<int, 4> Bytes(const MXMidiPkt& p)
{
    return {p.mStatus, p.mData1, p.mData2, p.mData3};
}

MXMidiPkt Pack(const Kord& chord)
{
    MXMidiPkt pkt;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failure the packet is still returned and the test goes on, already marked as failed.
    EXPECT_TRUE(chord2Pkt(pkt, chord));
    return pkt;
}

Kord Unpack(const MXMidiPkt& pkt)
{
    Kord chord;
    EXPECT_TRUE(pkt2Chord(chord, pkt));
    return chord;
}

// The members stand in the order of the Kord constructor's arguments, so a braced list reads like
// a constructor call. The defaulted comparison covers all six.
struct Fields {
    int root, type, bass, position, sign, bassSign;
    bool operator==(const Fields&) const = default;
};

Fields FieldsOf(const Kord& k)
{
    return {k.root(), k.type(), k.bass(), k.position(), k.sign(), k.bassSign()};
}

Kord Regular(const Fields& f)
{
    return Kord(f.root, f.type, f.bass, f.position, f.sign, f.bassSign);
}

Kord Frets(const std::array<int, 6>& f)
{
    Kord k;
    k.setFretKord(f.data());
    return k;
}

TEST(ChordPacket, MatchesTheWorkedExampleVectors)
{
    // The payload 0x206C16 splits into 22 + (27 << 10) + (0 << 18) + (2 << 20). Here 22 is 1 +
    // root 9 + 12 * type 1, 27 is 5 * (bass 4 + 1) + position 2, and the last two are the signs -1
    // and 1, each raised by 1.
    EXPECT_EQ(Bytes(Pack(Kord(9, 1, 4, 2, -1, 1))), (std::array<int, 4> {0x60, 0x20, 0x6C, 0x16}));
    // Each fret plus 1 is a digit in base 25, string 0 first: 0, 4, 3, 1, 2, 1 give 1562500 +
    // 46875 + 625 + 50 + 1 = 1610051, which is 0x189143.
    EXPECT_EQ(Bytes(Pack(Frets({-1, 3, 2, 0, 1, 0}))), (std::array<int, 4> {0x70, 0x18, 0x91, 0x43}));
    EXPECT_EQ(Bytes(Pack(Kord())), (std::array<int, 4> {0x60, 0, 0, 0}));
}

TEST(ChordPacket, EveryRegularChordOfTheDomainRoundTrips)
{
    for (int root = 0; root < kPitchClasses; ++root)
        for (int type = 0; type < kChordTypes; ++type)
            for (int bass = -1; bass < kPitchClasses; ++bass)
                for (int position = 0; position <= kMaxChordPosition; ++position)
                    for (int sign = -1; sign <= 1; ++sign)
                        for (int bassSign = -1; bassSign <= 1; ++bassSign) {
                            const Fields f {root, type, bass, position, sign, bassSign};
                            const MXMidiPkt pkt = Pack(Regular(f));
                            // Masked because the low nibble of the status byte belongs to the
                            // payload.
                            ASSERT_EQ(pkt.mStatus & 0xF0, 0x60);
                            const Kord back = Unpack(pkt);
                            ASSERT_TRUE(back.isRegularKord());
                            ASSERT_EQ(FieldsOf(back), f);
                        }
}

TEST(ChordPacket, FretChordsRoundTripOnEveryStringAndCarryNoName)
{
    // The payload is positional, so covering every value of four neighbouring strings
    // while the other two sit at the ends of their range reaches every digit boundary.
    const int ends[] = {kPacketMinFret, kPacketMaxFret};
    // The window starts at string 0 and then at string 2, so the two runs together vary all six
    // strings.
    for (int window = 0; window <= 2; window += 2)
        for (int outer : ends)
            for (int code = 0; code < kPacketFretBase * kPacketFretBase * kPacketFretBase * kPacketFretBase;
                 ++code) {
                std::array<int, 6> frets;
                frets.fill(outer);
                int rest = code;
                for (int s = window; s < window + 4; ++s) {
                    // Takes the code apart digit by digit: with base 25 and lowest fret -1, code
                    // 26 gives fret 0 on the first two strings of the window and -1 on the other
                    // two.
                    frets[static_cast<size_t>(s)] = rest % kPacketFretBase + kPacketMinFret;
                    rest /= kPacketFretBase;
                }
                Kord chord = Frets(frets);
                chord.setName("Am7");
                const Kord back = Unpack(Pack(chord));
                ASSERT_TRUE(back.isFretKord());
                for (int s = 0; s < 6; ++s)
                    ASSERT_EQ(back.fret(s), frets[static_cast<size_t>(s)]) << "string " << s;
                ASSERT_TRUE(back.name().empty());
            }
}

TEST(ChordPacket, UnsetRootOrTypePacksAsTheEmptyChord)
{
    // One chord lacks the root, the other the type. Bass, position and signs are dropped too,
    // unlike in the out-of-domain cases below, where they survive.
    for (const Kord& chord : {Kord(-1, 3, 4, 1, 0, 0), Kord(5, -1, 4, 1, 1, 1)})
        EXPECT_EQ(Bytes(Pack(chord)), (std::array<int, 4> {0x60, 0, 0, 0}));
    EXPECT_EQ(Unpack(MXMidiPkt(0x60, 0, 0, 0)).kind(), Kord::kEmpty);
}

// Fields outside their domain used to spill into their neighbours: a sign of -2 (the
// 2-bit field reads back -2) put -1 into the bits above, a negative position borrowed
// from the bass, and an over-large root or type ran into the bass field.
TEST(ChordPacket, OutOfDomainFieldsNeverCorruptTheirNeighbours)
{
    struct Case {
        Fields in;
        Fields out;
    };
    // The expected repairs differ by field: signs are clamped to -1..1, a negative position loses
    // its minus sign (-3 becomes 3) and one above 4 becomes 4, a bass outside the domain becomes
    // -1, and a bad root or type unsets both.
    const Case cases[] = {
        {{9, 1, 4, 2, -2, 1}, {9, 1, 4, 2, -1, 1}},
        {{9, 1, 4, 2, 1, -2}, {9, 1, 4, 2, 1, -1}},
        {{9, 1, 4, -3, 0, 0}, {9, 1, 4, 3, 0, 0}},
        {{9, 1, -1, -1, 0, 0}, {9, 1, -1, 1, 0, 0}},
        {{9, 1, 4, 9, 0, 0}, {9, 1, 4, 4, 0, 0}},
        {{12, 1, 4, 2, 1, 0}, {-1, -1, 4, 2, 1, 0}},
        {{9, 85, 4, 2, 1, 0}, {-1, -1, 4, 2, 1, 0}},
        {{9, 1, 12, 2, 1, 0}, {9, 1, -1, 2, 1, 0}},
        {{9, 1, -5, 2, 0, 1}, {9, 1, -1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        Kord chord = Regular(c.in);
        chord.setSign(c.in.sign);
        chord.setBassSign(c.in.bassSign);
        EXPECT_EQ(FieldsOf(Unpack(Pack(chord))), c.out)
            << "root " << c.in.root << " type " << c.in.type << " bass " << c.in.bass << " position "
            << c.in.position;
    }
}

TEST(ChordPacket, FretChordsOutsideTheCarriedRangeAreRefused)
{
    for (const std::array<int, 6>& frets : {std::array<int, 6> {24, 0, 0, 0, 0, 0},
             std::array<int, 6> {0, 0, 0, 0, 0, 30}, std::array<int, 6> {0, -2, 0, 0, 0, 0}}) {
        // Filled with an ordinary note beforehand, so that even a partial write by the refused
        // call would show.
        MXMidiPkt pkt(0x90, 60, 100);
        EXPECT_FALSE(chord2Pkt(pkt, Frets(frets)));
        EXPECT_EQ(pkt, MXMidiPkt(0x90, 60, 100)) << "a refused chord leaves the packet alone";
    }
}

TEST(ChordPacket, DecodedFieldsStayInTheirDomainsWhateverThePayload)
{
    // Packets come back from saved chord tracks, so every payload must decode to a chord
    // the engine can use.
    for (uint32_t hi = 0; hi < 16; ++hi)
        for (uint32_t b1 : {0u, 0x0Cu, 0x3Fu, 0xFFu})
            for (uint32_t b2 : {0u, 0x03u, 0xFCu, 0xFFu})
                for (uint32_t b3 : {1u, 0x80u, 0xFFu}) {
                    // The last byte is never 0 here, which keeps the payload from being zero: that
                    // one decodes to the empty chord and would fail the check for a regular one.
                    const Kord k = Unpack(MXMidiPkt(static_cast<uint8_t>(0x60 | hi), static_cast<uint8_t>(b1),
                        static_cast<uint8_t>(b2), static_cast<uint8_t>(b3)));
                    ASSERT_TRUE(k.isRegularKord());
                    const bool named = k.root() >= 0;
                    // Root and type are packed as one number, so they must come back either both
                    // set or both unset.
                    EXPECT_EQ(named, k.type() >= 0);
                    if (named) {
                        EXPECT_LT(k.root(), kPitchClasses);
                        EXPECT_LT(k.type(), kChordTypes);
                    }
                    EXPECT_GE(k.bass(), -1);
                    EXPECT_LT(k.bass(), kPitchClasses);
                    EXPECT_GE(k.position(), 0);
                    EXPECT_LE(k.position(), kMaxChordPosition);
                    EXPECT_GE(k.sign(), -1);
                    EXPECT_LE(k.sign(), 1);
                    EXPECT_GE(k.bassSign(), -1);
                    EXPECT_LE(k.bassSign(), 1);
                }
    // The payload 0xFFFFFFF is above 25^6 - 1 = 244140624, the largest that six digits can make.
    // Its leading digit would be 27, so the decoder has to limit it.
    const Kord k = Unpack(MXMidiPkt(0x7F, 0xFF, 0xFF, 0xFF));
    ASSERT_TRUE(k.isFretKord());
    for (int s = 0; s < 6; ++s) {
        EXPECT_GE(k.fret(s), kPacketMinFret);
        EXPECT_LE(k.fret(s), kPacketMaxFret);
    }
}

TEST(ChordPacket, OnlyKindNibblesSixAndSevenAreChords)
{
    for (int b0 = 0; b0 < 256; ++b0) {
        // Built anew on each pass, so a chord decoded earlier cannot hide a write by a refused
        // packet.
        Kord chord(1, 2, 3, 1, 0, 0);
        const MXMidiPkt pkt(static_cast<uint8_t>(b0), 0, 0, 0);
        const bool chordKind = (b0 >> 4) == 6 || (b0 >> 4) == 7;
        EXPECT_EQ(isChordPkt(pkt), chordKind);
        EXPECT_EQ(pkt2Chord(chord, pkt), chordKind) << b0;
        if (!chordKind) {
            EXPECT_EQ(FieldsOf(chord), (Fields {1, 2, 3, 1, 0, 0}))
                << "a refused packet leaves the chord alone";
        }
    }
}

} // namespace
