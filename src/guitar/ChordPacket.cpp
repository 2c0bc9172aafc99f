/*
 * Packs a chord into the 28 payload bits of one four-byte MIDI packet and unpacks it again. The
 * status byte's high nibble tells a regular chord, stored as bit fields, from a fret chord, stored
 * as one number with a digit per string. Writer and reader mirror each other, so field widths,
 * radix and digit order must change on both sides together.
 */
#include "guitar/ChordPacket.h"

#include "guitar/Config.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace guitar::config;

constexpr uint8_t kRegularKind = 0x60;
constexpr uint8_t kFretKind = 0x70;

int ClampSign(int sign)
{
    return std::clamp(sign, -1, 1);
}
bool IsPitchClass(int v)
{
    return v >= 0 && v < kPitchClasses;
}
bool IsChordType(int v)
{
    return v >= 0 && v < kChordTypes;
}
bool IsBass(int v)
{
    return v == -1 || IsPitchClass(v);
}

// Spreads the payload, highest bits first, over the status byte's low nibble and the three data
// bytes; bits above 28 are lost. Payload 0x1234567 of kind 0x60 becomes 61 23 45 67.
void WritePayload(MXMidiPkt& pkt, uint8_t kind, uint32_t payload)
{
    pkt.mStatus = static_cast<uint8_t>(kind | ((payload >> 24) & 0x0F));
    pkt.mData1 = static_cast<uint8_t>(payload >> 16);
    pkt.mData2 = static_cast<uint8_t>(payload >> 8);
    pkt.mData3 = static_cast<uint8_t>(payload);
}

uint32_t ReadPayload(const MXMidiPkt& pkt)
{
    return (static_cast<uint32_t>(pkt.mStatus & 0x0F) << 24) | (static_cast<uint32_t>(pkt.mData1) << 16)
        | (static_cast<uint32_t>(pkt.mData2) << 8) | pkt.mData3;
}

uint32_t RegularPayload(const Kord& chord)
{
    const int root = chord.root();
    const int type = chord.type();
    // An unset root or type byte makes the chord no chord at all.
    if (root == -1 || type == -1)
        return 0;
    // Zero is kept for a root or type out of range, hence the + 1: with twelve pitch classes, root
    // 2 of type 1 gives 15.
    const uint32_t name = IsPitchClass(root) && IsChordType(type)
        ? static_cast<uint32_t>(root + kPitchClasses * type + 1)
        : 0;
    const int bass = IsBass(chord.bass()) ? chord.bass() : -1;
    const int position = std::min(std::abs(chord.position()), kMaxChordPosition);
    // Bass -1 is stored as 0, and the position, its sign already dropped, is the low digit.
    const uint32_t bassField = static_cast<uint32_t>((bass + 1) * (kMaxChordPosition + 1) + position);
    return name | bassField << 10 | static_cast<uint32_t>(ClampSign(chord.sign()) + 1) << 18
        | static_cast<uint32_t>(ClampSign(chord.bassSign()) + 1) << 20;
}

} // namespace

bool chord2Pkt(MXMidiPkt& pkt, const Kord& chord)
{
    if (chord.isFretKord()) {
        uint32_t payload = 0;
        for (int s = 0; s < Kord::kStrings; ++s) {
            const int fret = chord.fret(s);
            // Returning before WritePayload leaves the packet as it was.
            if (fret < kPacketMinFret || fret > kPacketMaxFret)
                return false;
            payload = payload * kPacketFretBase + static_cast<uint32_t>(fret - kPacketMinFret);
        }
        WritePayload(pkt, kFretKind, payload);
        return true;
    }
    WritePayload(pkt, kRegularKind, chord.isRegularKord() ? RegularPayload(chord) : 0);
    return true;
}

bool isChordPkt(const MXMidiPkt& pkt)
{
    const int kind = pkt.mStatus & 0xF0;
    return kind == kRegularKind || kind == kFretKind;
}

bool pkt2Chord(Kord& chord, const MXMidiPkt& pkt)
{
    if (!isChordPkt(pkt))
        return false;
    uint32_t payload = ReadPayload(pkt);
    if ((pkt.mStatus & 0xF0) == kFretKind) {
        int frets[Kord::kStrings];
        // The last string was packed as the lowest digit, so it comes out first.
        for (int s = Kord::kStrings - 1; s >= 0; --s) {
            frets[s] = static_cast<int>(payload % kPacketFretBase) + kPacketMinFret;
            payload /= kPacketFretBase;
        }
        chord.setFretKord(frets);
        chord.setName("");
        return true;
    }
    // Tested only after the fret kind, where zero is a real chord with each string at
    // kPacketMinFret.
    if (payload == 0) {
        chord = Kord();
        return true;
    }
    const int name = static_cast<int>(payload & 0x3FF);
    int root = -1;
    int type = -1;
    if (name >= 1 && IsChordType((name - 1) / kPitchClasses)) {
        root = (name - 1) % kPitchClasses;
        type = (name - 1) / kPitchClasses;
    }
    const int bassField = static_cast<int>((payload >> 10) & 0xFF);
    int bass = bassField / (kMaxChordPosition + 1) - 1;
    // Eight bits can hold more than the valid basses, so an excess value reads as no separate
    // bass.
    if (!IsBass(bass))
        bass = -1;
    const int position = bassField % (kMaxChordPosition + 1);
    const int sign = ClampSign(static_cast<int>((payload >> 18) & 0x3) - 1);
    const int bassSign = ClampSign(static_cast<int>(payload >> 20) - 1);
    chord.setRegularKord(root, type, bass, position, sign, bassSign);
    return true;
}
