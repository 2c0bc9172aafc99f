#include "JoyKit.h"
#include "SoftSynthKit.h"

#include <gtest/gtest.h>

using kvtest::SynthOptions;
using kvtest::SynthRig;
using Zuruvove::Event;

namespace {

// The plug-in with its own MIDI part and recording performers in its Joystick mode, at
// 44100 Hz in blocks of 256.
struct JoyRig {
    static constexpr int kBlock = 256;

    JoyRig()
        : rig(0, Options(strums, solos))
    {
        rig.synth->SetSampleRate(44100.0f);
        rig.synth->SetBlockSize(kBlock);
        rig.synth->Resume();
    }
    static SynthOptions Options(joykit::PerformerLog& strums, joykit::PerformerLog& solos)
    {
        strums.Reserve(256);
        solos.Reserve(256);
        SynthOptions o;
        o.realMidi = true;
        o.joystick.strummer = std::make_unique<joykit::RecordingStrummer>(strums);
        o.joystick.soloist = std::make_unique<joykit::RecordingSoloist>(solos);
        return o;
    }
    void Mode(bool on)
    {
        rig.synth->Joystick().parameters().SetPar(Zuruvove::par::kOn, on ? 1 : 0);
        Block();
        strums.Clear();
        rig.Sampler(0).events.clear();
    }
    void Send(uint8_t status, uint8_t d1, uint8_t d2, int frame)
    {
        const char m[4] = {static_cast<char>(status), static_cast<char>(d1), static_cast<char>(d2), 0};
        rig.synth->ProcessEvent(m, frame);
    }
    // A guitar controller's gestures as host MIDI: the whammy (pitch bend), the tilt
    // (controller 93), then the green fret button (key 126) pressed with its tilt.
    void Gestures()
    {
        Send(0xE0, 0, 100, 100);
        Send(0xB0, 93, 90, 150);
        Send(0x90, 126, 100, 200);
    }
    void Block()
    {
        float* out[2] = {left, right};
        rig.synth->ProcessReplacing(out, kBlock);
    }
    bool SamplerGot(uint8_t status, uint8_t d1) const
    {
        for (const auto& e : rig.Sampler(0).events) {
            if (e.bytes[0] == status && e.bytes[1] == d1)
                return true;
        }
        return false;
    }

    joykit::PerformerLog strums;
    joykit::PerformerLog solos;
    SynthRig rig;
    float left[kBlock] = {};
    float right[kBlock] = {};
};

} // namespace

// The mode renders before the MIDI part in every block. With pattern play off the MIDI
// part hands host events on as they come, before the block, so the mode renders them in
// that block; in the other play modes it hands them on inside the block, and the mode
// renders them in the next. Either way at the frames they were sent for.
TEST(JoystickThroughPlugin, WhileTheModeIsOnHostControllerMidiReachesThePerformerAtItsFrame)
{
    for (int playMode : {0, 1}) {
        SCOPED_TRACE(playMode);
        JoyRig j;
        j.rig.synth->SetPar(kQelPatternMode, playMode);
        j.Mode(true);
        j.Gestures();
        j.Block();
        j.Block();
        const int at = playMode == 0 ? 0 : JoyRig::kBlock;
        ASSERT_EQ(j.strums.events.size(), 4u);
        EXPECT_EQ(j.strums.events[0].event.kind(), Event::kWhammy);
        EXPECT_EQ(j.strums.events[0].at, at + 100);
        EXPECT_EQ(j.strums.events[1].event, Event::Of(Event::kTilt, 90));
        EXPECT_EQ(j.strums.events[1].at, at + 150);
        // At one frame the fret button comes before the tilt its key carried.
        EXPECT_EQ(j.strums.events[2].event, Event::ButtonEvent(1, true));
        EXPECT_EQ(j.strums.events[2].at, at + 200);
        EXPECT_EQ(j.strums.events[3].event, Event::Of(Event::kTilt, 100));
        EXPECT_TRUE(j.solos.events.empty());
    }
}

TEST(JoystickThroughPlugin, WhileTheModeIsOffTheSameMidiNeverReachesThePerformers)
{
    JoyRig j;
    j.Mode(false);
    j.Gestures();
    j.Block();
    j.Block();
    EXPECT_TRUE(j.strums.events.empty());
    EXPECT_TRUE(j.solos.events.empty());
}

// All notes off is taken by the mode (its reset) and goes on to the guitar engine, which silences the
// sampler.
TEST(JoystickThroughPlugin, AllNotesOffIsTakenByTheModeAndStillReachesTheGuitarEngine)
{
    JoyRig j;
    j.Mode(true);
    j.Send(0xB0, 123, 0, 10);
    j.Block();
    EXPECT_TRUE(j.SamplerGot(0xB0, 123));
}
