#include "DeviceKit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace devkit;

namespace {

// Without a JACK server the ALSA devices are used. Whether this machine has sound cards
// or a sequencer differs, so each open may work; what may not happen is an exception
// escaping or a failure without a reason.
TEST(AlsaDevice, IsTheFallbackWhenNoJackServerAnswersAndReportsFailuresAsStatuses)
{
    const std::string nowhere = "kavelin-no-server-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", nowhere.c_str(), 1);
    FakeEngine engine;
    AudioIO io;
    io.SetDevices(MakeDevices({}, io.Context()));
    unsetenv("JACK_DEFAULT_SERVER");
    ASSERT_NE(io.Output(), nullptr);
    EXPECT_STREQ(io.Output()->System(), "ALSA");
    EXPECT_STREQ(io.Input()->System(), "ALSA");
    io.SetEngine(&engine);

    const int midi = io.OpenMidiInput("");
    if (midi != 0) {
        EXPECT_FALSE(io.Input()->LastError().empty());
    }
    EXPECT_NE(io.OpenMidiInput("No Such MIDI Source"), 0);
    EXPECT_FALSE(io.Input()->LastError().empty());

    EXPECT_NE(io.OpenAudioOutput("No Such Audio Device"), 0);
    EXPECT_FALSE(io.Output()->LastError().empty());
    EXPECT_FALSE(io.AudioAvailable());
    const int audio = io.OpenAudioOutput("");
    if (audio != 0) {
        EXPECT_FALSE(io.Output()->LastError().empty());
        EXPECT_FALSE(io.StartEngine());
    }
    EXPECT_FALSE(DescribeDevices(io.Output(), io.Input()).empty());
    io.CloseAudioOutput();
    io.CloseMidiInput();
}

} // namespace
