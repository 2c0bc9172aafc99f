/*
 * Drives a tempo toolbar with simulated mouse and keyboard input and checks it against the host
 * whose tempo it shows. Each test builds a bar on the fixture's host, creates it inside a test
 * root pane and sends input through that root, not straight to the controls. Effects are read back
 * from the slider, the text, the host and the MIDI context the host hands out, or from the
 * commands the bar sends.
 */
#include "TempoToolbar.h"

#include "AppCommands.h"
#include "ZVHost.h"

#include "ui/TestRootPane.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

using namespace standalone;
using Zorvanta::Rect;

namespace {

struct Toolbar : ::testing::Test {
    void SetUp() override { Zorvanta::UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR); }
    void TearDown() override { Zorvanta::UiResources::SetFolder(nullptr); }

    Zorvanta::CZVHost host;
    std::vector<uint32_t> commands;
};

// Reads the tempo through the interface the host hands out by name; -1.0, outside the slider's 25
// to 250, makes a missing interface fail the comparison instead of crashing.
double ContextTempo(Zorvanta::CZVHost& host)
{
    auto* context = static_cast<Zorvanta::MidiContext*>(host.get_interface("Zorvanta::MidiContext"));
    return context ? context->Tempo() : -1.0;
}

} // namespace

TEST_F(Toolbar, ARestoredTempoOutsideTheRangeShowsClampedWhileTheHostKeepsItUntilTheSliderMoves)
{
    host.SetTempo(300.0);
    TempoToolbar bar(host, [&](uint32_t c) { commands.push_back(c); });
    kvtest::TestRootPane root(Rect(0, 0, 800, 40));
    bar.Create(&root, Rect(0, 0, 800, TempoToolbar::kHeight));

    EXPECT_EQ(bar.TempoSlider().Minimum(), 25);
    EXPECT_EQ(bar.TempoSlider().Maximum(), 250);
    EXPECT_EQ(bar.TempoSlider().GetValue(), 250);
    EXPECT_EQ(bar.TempoText().Text(), "300");
    EXPECT_EQ(host.Tempo(), 300.0);

    // A press alone moves nothing; one step left with the keyboard sets the host, the
    // text and what the engine reads.
    root.Click(bar.TempoSlider().Frame().Center().x, 10);
    EXPECT_EQ(host.Tempo(), 300.0);
    root.KeyDown(123);
    // The step starts from the slider's clamped 250, not the host's 300, hence 249.
    EXPECT_EQ(host.Tempo(), 249.0);
    EXPECT_EQ(ContextTempo(host), 249.0);
    EXPECT_EQ(bar.TempoText().Text(), "249");
}

TEST_F(Toolbar, TheSliderTracksLiveAndCannotLeaveItsRange)
{
    host.SetTempo(97.6);
    TempoToolbar bar(host, nullptr);
    kvtest::TestRootPane root(Rect(0, 0, 800, 40));
    bar.Create(&root, Rect(0, 0, 800, TempoToolbar::kHeight));
    // The slider drops the fraction of 97.6 while the text rounds it to 98, padded to three
    // characters.
    EXPECT_EQ(bar.TempoSlider().GetValue(), 97);
    EXPECT_EQ(bar.TempoText().Text(), " 98");

    const Rect slider = bar.TempoSlider().Frame();
    root.Press(slider.Center().x, 10);
    // Both drags end well outside the 200-wide slider, so the value must stop at 25 and then 250.
    root.DragTo(slider.x - 400, 10);
    EXPECT_EQ(host.Tempo(), 25.0);
    EXPECT_EQ(bar.TempoText().Text(), " 25");
    root.DragTo(slider.x + 900, 10);
    EXPECT_EQ(host.Tempo(), 250.0);
    EXPECT_EQ(bar.TempoText().Text(), "250");
    root.Release(slider.x + 900, 10);
    EXPECT_EQ(ContextTempo(host), 250.0);
}

TEST_F(Toolbar, ItemsKeepTheirSizesCentredBetweenFlexibleSpacesAndThePreferencesButtonSendsPref)
{
    std::vector<uint32_t> sent;
    TempoToolbar bar(host, [&](uint32_t c) { sent.push_back(c); });
    kvtest::TestRootPane root(Rect(0, 0, 800, 40));
    bar.Create(&root, Rect(0, 0, 800, TempoToolbar::kHeight));

    const Rect text = bar.TempoText().Frame();
    const Rect slider = bar.TempoSlider().Frame();
    const Rect button = bar.PreferencesButton().Frame();
    EXPECT_EQ(text.GetSize(), Zorvanta::Size(30, 22));
    EXPECT_EQ(slider.GetSize(), Zorvanta::Size(200, 22));
    // Strict comparisons: neighbours that merely touch would fail, so some space must remain
    // between them.
    EXPECT_LT(text.x + text.width, slider.x);
    EXPECT_LT(slider.x + slider.width, button.x);
    EXPECT_GT(text.x, 100);
    EXPECT_LE(button.x + button.width, 800);
    EXPECT_NE(bar.PreferencesButton().Image(), nullptr);

    root.Click(button.Center().x, button.Center().y);
    EXPECT_EQ(sent, (std::vector<uint32_t> {command::kPreferences}));
}
