// The strummer's stroke player: exactly the packets each operation sends the engine.
#include "JoyKit.h"


#include <gtest/gtest.h>

using namespace joykit;
using Zuruvove::AScreamer;

namespace {

// Packs a packet with the status in the low byte, the key in the next and the value above it:
// P(0xB0, 64, 127) is 0x7F40B0. Keys here go up to 182, past MIDI's 127, so they need all eight
// bits.
uint32_t P(int status, int key, int value)
{
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(key) << 8 | static_cast<uint32_t>(value) << 16;
}

const uint32_t kPedalDown = P(0xB0, 64, 127);
const uint32_t kPedalUp = P(0xB0, 64, 0);

using TestOwner = TestStrummer;

} // namespace

// Stroke 1 maps to key 141. Velocity 300 is held to 127, and repeating the stroke first ends the
// sounding 141 with a 0x80 packet. Stroke 33 goes out as 0x20 and 0x30 on key 182 in place of a
// 0x90 note, and stroke 0 sends nothing, not even the pedal.
TEST(StrokePlayer, AStrokeStopsWhatSoundsThenPlaysItsKeyAndPressesTheHoldPedal)
{
    TestOwner o;
    o.player._PlayStroke(1, 80);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x90, 141, 80), kPedalDown}));
    o.player._PlayStroke(1, 300);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x80, 141, 1), P(0x90, 141, 127), kPedalDown}));
    o.player._PlayStroke(179, 50); // a code without a key of its own plays key 128
    o.player._PlayStroke(33, 0);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x90, 128, 50), kPedalDown, P(0x80, 179, 1), P(0x20, 182, 1),
                            P(0x30, 182, 1), kPedalDown}));
    o.player._PlayStroke(0, 90);
    EXPECT_TRUE(o.Take().empty());
    o.player.StopStroke(33);
    o.player.StopStroke(33);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x80, 182, 1)}));

    o.now = 1000;
    o.player._PlayStroke(29, 70);
    // The wait counts from the last stroke 29 that was played: 1099 is too early, and being
    // dropped does not restart the wait, so 1100 is in time. The two packets are the first
    // stroke's note and its pedal.
    o.now = 1099;
    o.player._PlayStroke(29, 70);
    EXPECT_EQ(o.Take().size(), 2u) << "the second stroke 29 within 99 ms is not played";
    o.now = 1100;
    o.player._PlayStroke(29, 70);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x80, 157, 1), P(0x90, 157, 70), kPedalDown}));

    o.on = false;
    o.player._PlayStroke(2, 70);
    o.player.setHoldPedal(false);
    EXPECT_TRUE(o.Take().empty()) << "nothing while the strummer is off";
}

TEST(StrokePlayer, LayersSendOnlyChangesAndStoppingEndsEverything)
{
    TestOwner o;
    // Mask bits 1, 2 and 4 belong to keys 179, 180 and 181. Repeating 1 is silent, and 3 is not
    // taken as two layers: the later change to 6 still has to start 180.
    o.player.setStringLayer(1, true);
    o.player.setStringLayer(1, true);
    o.player.setStringLayer(3, true);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x90, 179, 1)}));
    o.player.setStringLayers(6);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x80, 179, 1), P(0x90, 180, 1), P(0x90, 181, 1)}));
    o.player.setStringLayers(7);
    o.Take();
    o.player.resetStringLayers();
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x80, 179, 1), P(0x80, 180, 1), P(0x80, 181, 1), P(0x90, 179, 1),
                            P(0x90, 180, 1), P(0x90, 181, 1)}));

    o.synth.knobs[324] = 9;
    // With -1 as the last argument knob 324 keeps its value: the 9 it holds is written back.
    o.player.playSlide(true, 5, -1);
    EXPECT_EQ(o.synth.knobWrites, (std::vector<std::pair<int, int>> {{322, 1}, {323, 5}, {324, 9}}));

    o.player.setStringLayers(2);
    o.player._PlayStroke(4, 60);
    o.player._PlayStroke(12, 61);
    o.Take();
    o.synth.knobWrites.clear();
    o.player._StopPlayingStrokes(false);
    EXPECT_TRUE(o.Take().empty());
    o.player._StopPlayingStrokes(true);
    // Strokes 4 and 12 were sounding together, as keys 138 and 163. The pedal goes up first, then
    // both strokes end, and layer 2 is ended and started anew, so the mask stays 2.
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {kPedalUp, P(0x80, 138, 1), P(0x80, 163, 1), P(0x80, 180, 1), P(0x90, 180, 1)}));
    EXPECT_EQ(o.synth.knobWrites, (std::vector<std::pair<int, int>> {{322, 0}}));
    EXPECT_EQ(o.player.getStringLayers(), 2);
}

TEST(StrokePlayer, ThePipelineSwitchesLayersTakesVelocityFromTiltAndAsksTheButtons)
{
    TestOwner o;
    o.OnParChanged(42, 0); // the randomizer off: only the offset of -10
    o.OnParChanged(43, -10);
    o.OnEvent(Event::Of(Event::kTilt, 64));
    // Tilt 64 gives 60, and the offset makes it 50. Layer mask 5 is 1 + 4, so keys 179 and 181
    // start before the stroke sounds.
    EXPECT_EQ(o.player._PlayPickingPatternStrokes(3, true, 5), 50);
    EXPECT_EQ(o.Take(), (std::vector<uint32_t> {P(0x90, 179, 1), P(0x90, 181, 1), P(0x90, 139, 50), kPedalDown}));
    EXPECT_EQ(o.buttonCalls, 1);
    EXPECT_EQ(o.player._PlayPickingPatternStrokes(9, false, 5), 60) << "no tilt: 60";
    EXPECT_EQ(o.buttonCalls, 1) << "harmonics strokes skip the velocity buttons";
    o.Take();

    // The first stroke after a chord change, and accents, take the louder of tilt and
    // humanised velocity; an accent adds parameter 78.
    o.parameters.SetPar(78, 15);
    o.first = true;
    // The louder of 60 and 50 is taken, and the stroke uses up the flag. With the accent the same
    // 60 gains 15 and becomes 75.
    EXPECT_EQ(o.player._PlayPickingPatternStrokes(3, true, 5), 60);
    EXPECT_FALSE(o.first);
    o.accent = true;
    EXPECT_EQ(o.player._PlayPickingPatternStrokes(3, true, 5), 75);
    EXPECT_EQ(o.player._PlayPickingPatternStrokes(21, true, 5), 30) << "quiet strokes take no accent";
    EXPECT_EQ(o.player._PlayPickingPatternStrokes(0, true, 5), 1);
}

TEST(StrokePlayer, InTheEasyModeAMovedPositionResendsTheChordAndLayersFollowTheEasyValues)
{
    TestOwner o;
    o.mode = 2;
    o.OnParChanged(42, 0);
    o.OnEvent(Event::Of(Event::kTilt, 64));
    o.player._PlayPickingPatternStrokes(1, true, 5);
    EXPECT_TRUE(o.synth.chords.empty()) << "nothing changed since the reset";
    EXPECT_EQ(o.player.getStringLayers(), 7) << "layer 3 plays every layer";

    o.easy.position = 3;
    // The easy layer is not itself a mask: 1 leads to mask 6, where the 3 above led to 7.
    o.easy.layer = 1;
    o.player._PlayPickingPatternStrokes(1, true, 5);
    ASSERT_EQ(o.synth.chords.size(), 1u);
    EXPECT_EQ(o.synth.chords[0].root(), 7);
    EXPECT_EQ(o.synth.chords[0].position(), 3);
    EXPECT_EQ(o.player.effectivePosition(), 3);
    EXPECT_FALSE(o.easy.position.hasChanged()) << "acknowledged";
    EXPECT_EQ(o.player.getStringLayers(), 6);

    o.easy.positionChanged = true;
    o.allowed = false;
    // Bit 0x80000 flags the stroke while the low bits still name it. The mask in force before the
    // stroke is saved: 6 here, then 1 for the next flagged stroke, which finds the single layer
    // this one left. The moved position is acknowledged although no chord is sent.
    o.player._PlayPickingPatternStrokes(1 | 0x80000, true, 5);
    EXPECT_EQ(o.synth.chords.size(), 1u) << "chords may not be sent now";
    EXPECT_FALSE(o.easy.positionChanged);
    EXPECT_EQ(o.easy.savedLayerMask, 6);
    EXPECT_EQ(o.player.getStringLayers(), 1) << "a flagged stroke plays one layer";
    o.player._PlayPickingPatternStrokes(24 | 0x80000, true, 5);
    EXPECT_EQ(o.player.getStringLayers(), 1);
    EXPECT_EQ(o.easy.savedLayerMask, 1);
}
