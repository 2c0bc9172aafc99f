/*
 * Drives the preferences sheet with simulated clicks and follows each choice to the devices, the
 * engine, the preference file and the DeviceChoices in memory. The fixture joins a real AudioIO
 * and PreferenceFile to fake devices and an engine that logs its stops and starts. Each test sets
 * up the saved state first, then builds a PreferencesModel over it, a PreferencesSheet over the
 * model and a root pane to click in.
 */
#include "PreferencesSheet.h"

#include "XdgFolders.h"
#include "devices/AudioIO.h"
#include "platform/PreferenceFile.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <map>

using namespace standalone;
using namespace Zorvanta::platform;
using Zorvanta::Rect;

namespace {

// What an opened output reports as its sample rate and buffer size, and so what the engine should
// be resumed with.
struct DeviceLine {
    double rate;
    int frames;
};

// Outputs by name, each with its own rate and buffer size; "Broken" never opens.
class FakeOutput : public AudioOutput {
public:
    const char* System() const override { return "Fake"; }
    std::vector<std::string> ListDevices() override { return {"Desk", "Studio", "Broken"}; }
    // The empty name is the default output. A failed open sets the error text but leaves m_line
    // and opened as they were, so opened lists successes alone.
    int Open(const std::string& name, IOProcedure&) override
    {
        // "Broken" is offered by ListDevices but has no entry here, which is what makes choosing
        // it fail.
        static const std::map<std::string, DeviceLine> lines {{"", {44100, 512}}, {"Desk", {48000, 256}},
            {"Studio", {96000, 128}}};
        auto it = lines.find(name);
        if (it == lines.end()) {
            m_error = "the device is busy";
            return device_status::kDeviceAbsent;
        }
        m_line = it->second;
        opened.push_back(name);
        return device_status::kOk;
    }
    // IsOpen becomes true here and not in Open, so an output that was opened but not started still
    // counts as closed.
    int Start() override
    {
        m_open = true;
        return device_status::kOk;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    double SampleRate() const override { return m_line.rate; }
    int BufferFrames() const override { return m_line.frames; }

    std::vector<std::string> opened;

private:
    DeviceLine m_line {44100, 512};
    bool m_open = false;
};

// Sources "Keys" and "Pads"; an empty name connects the first.
class FakeInput : public MidiInput {
public:
    const char* System() const override { return "Fake"; }
    std::vector<std::string> ListSources() override { return {"Keys", "Pads"}; }
    // A failed open also drops the earlier source, so IsConnected turns false. An empty name is
    // stored as "Keys", so ChosenSource tells which source was really connected.
    int Open(const std::string& name) override
    {
        if (!name.empty() && name != "Keys" && name != "Pads") {
            m_error = "no such source";
            m_chosen.clear();
            return device_status::kNoSource;
        }
        m_chosen = name.empty() ? "Keys" : name;
        return device_status::kOk;
    }
    void Close() override { m_chosen.clear(); }
    bool IsConnected() const override { return !m_chosen.empty(); }
    std::string ChosenSource() const override { return m_chosen; }
    void Drain(const DeviceCycle&, const BlockClock&, MidiSink&) override { }

private:
    std::string m_chosen;
};

// Logs suspend and resume as text, so a test can compare their order and values in one go. The
// rate is cut to a whole number: 96000.0 with 128 frames becomes "resume 96000 128".
class LoggingEngine : public AudioEngine {
public:
    void ProcessEvent(const char*, int) override { }
    void ProcessReplacing(float**, int) override { }
    void Suspend() override { log.push_back("suspend"); }
    void Resume(double rate, int block, bool) override
    {
        log.push_back("resume " + std::to_string(static_cast<int>(rate)) + " " + std::to_string(block));
    }
    std::vector<std::string> log;
};

// The sheet over real AudioIO with fake devices, and the program's preference file in a
// config folder of the test's own.
struct Sheet : ::testing::Test {
    kvtest::XdgFolders xdg;
    // Declared before io, which is given its address, so it is destroyed after io.
    LoggingEngine engine;
    AudioIO io;
    // output and input point at devices that io owns. They serve for looking inside the fakes and
    // must not be deleted or used after io lets the devices go.
    FakeOutput* output = nullptr;
    FakeInput* input = nullptr;
    PreferenceFile prefs;
    DeviceChoices choices;
    std::vector<std::string> beeps;
    int closed = 0;
    int setups = 0;

    void SetUp() override
    {
        auto out = std::make_unique<FakeOutput>();
        auto in = std::make_unique<FakeInput>();
        // The plain pointers are taken before the moves below, which leave out and in empty.
        output = out.get();
        input = in.get();
        io.SetDevices({std::move(out), std::move(in)});
        io.SetEngine(&engine);
        ASSERT_TRUE(prefs.Open("com.zorvanta.Kavelin", PreferenceScope::kCurrentUser));
    }

    // Gives "(absent)" for a missing key, so a removed key can be told from one that holds empty
    // text.
    std::string Stored(const char* key)
    {
        const PreferenceValue v = prefs.Get({key});
        return v.type == PreferenceValue::kMissing ? "(absent)" : v.data;
    }

    void Store(const char* key, const std::string& text)
    {
        const PreferenceValue v = PreferenceValue::Text(text);
        prefs.Set({key}, &v);
    }
};

// Chooses item index of a pop-up as the user does: a press opens its menu, which answers.
void Choose(kvtest::TestRootPane& root, Zorvanta::Combo& popup, int index)
{
    root.menuAnswers.push_back(index);
    const Zorvanta::Point at = popup.Frame().Center();
    root.Click(at.x, at.y);
}

} // namespace

TEST_F(Sheet, PopupsListTheDefaultFirstAndSelectTheSavedNameElseTheDefault)
{
    struct Row {
        std::string saved;
        int selected;
    };
    // The default item takes index 0, so "Keys" is 1 and "Pads" is 2. "pads" falls back to 0
    // because names must match in case, and so does a device that is gone.
    const Row rows[] = {{"", 0}, {"Pads", 2}, {"Keys", 1}, {"Gone", 0}, {"pads", 0}, {PreferencesSheet::kDefaultItem, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.saved);
        Zorvanta::Combo popup;
        PreferencesSheet::FillPopup(popup, {"Keys", "Pads"}, row.saved);
        ASSERT_EQ(popup.GetCount(), 3);
        EXPECT_EQ(popup.GetItemText(0), PreferencesSheet::kDefaultItem);
        EXPECT_EQ(popup.GetItemText(2), "Pads");
        EXPECT_EQ(popup.GetSelection(), row.selected);
    }
}

TEST_F(Sheet, TheDefaultMidiInputRemovesItsKeyAndConnectsTheFirstSource)
{
    // The choice, the stored key and the open source all start at "Pads", so the later checks see
    // real changes.
    choices.midiIn = "Pads";
    Store("MidiIn", "Pads");
    ASSERT_EQ(io.OpenMidiInput("Pads"), 0);
    PreferencesModel model(io, prefs, choices, [&](const std::string& why) { beeps.push_back(why); });
    PreferencesSheet sheet(model, nullptr, [&] { ++closed; });
    kvtest::TestRootPane root(Rect(0, 0, PreferencesSheet::kWidth, PreferencesSheet::kHeight));
    sheet.Create(&root, Rect(0, 0, PreferencesSheet::kWidth, PreferencesSheet::kHeight));
    EXPECT_EQ(sheet.FindById(PreferencesSheet::kMidiPopupId), &sheet.MidiPopup());
    EXPECT_EQ(sheet.MidiPopup().GetSelection(), 2);

    Choose(root, sheet.MidiPopup(), 0);
    // Choosing the default removes the key instead of storing an empty name or the item's label.
    EXPECT_EQ(Stored("MidiIn"), "(absent)");
    EXPECT_EQ(choices.midiIn, "");
    // The default is opened with an empty name, which the fake input resolves to its first source.
    EXPECT_EQ(input->ChosenSource(), "Keys");

    Choose(root, sheet.MidiPopup(), 2);
    EXPECT_EQ(Stored("MidiIn"), "Pads");
    EXPECT_EQ(input->ChosenSource(), "Pads");
    EXPECT_TRUE(beeps.empty());
    EXPECT_EQ(closed, 0);
}

TEST_F(Sheet, AnotherAudioOutputRestartsTheEngineAtItsRateAndBlockAndAFailedOneBeepsAndStaysStopped)
{
    ASSERT_EQ(io.OpenAudioOutput("Desk"), 0);
    ASSERT_TRUE(io.StartEngine());
    choices.audioOut = "Desk";
    PreferencesModel model(io, prefs, choices, [&](const std::string& why) { beeps.push_back(why); });
    PreferencesSheet sheet(model, nullptr, nullptr);
    kvtest::TestRootPane root(Rect(0, 0, PreferencesSheet::kWidth, PreferencesSheet::kHeight));
    sheet.Create(&root, Rect(0, 0, PreferencesSheet::kWidth, PreferencesSheet::kHeight));
    EXPECT_EQ(sheet.AudioPopup().GetSelectionText(), "Desk");
    // Drops what starting the engine logged, so the next comparison sees just the effect of the
    // choice.
    engine.log.clear();

    // The list is default, Desk, Studio, Broken, so index 2 is Studio, whose 96000 and 128 must
    // reach the engine after the old output is suspended.
    Choose(root, sheet.AudioPopup(), 2);
    EXPECT_EQ(engine.log, (std::vector<std::string> {"suspend", "resume 96000 128"}));
    EXPECT_TRUE(io.EngineRunning());
    EXPECT_EQ(Stored("AudioOut"), "Studio");
    EXPECT_EQ(output->opened.back(), "Studio");
    EXPECT_TRUE(beeps.empty());

    engine.log.clear();
    Choose(root, sheet.AudioPopup(), 3);
    // No resume follows: after the failed open the engine stays stopped and does not return to
    // Studio.
    EXPECT_EQ(engine.log, (std::vector<std::string> {"suspend"}));
    EXPECT_FALSE(io.EngineRunning());
    ASSERT_EQ(beeps.size(), 1u);
    // Looks for the device's own error text inside the message, so the words around it may change.
    EXPECT_NE(beeps[0].find("the device is busy"), std::string::npos);
    // The choice is stored even though the device did not open.
    EXPECT_EQ(Stored("AudioOut"), "Broken");

    // The default output brings it back, and its key goes.
    Choose(root, sheet.AudioPopup(), 0);
    // The engine starts again although it was stopped before this choice, with the values the fake
    // output gives for the empty name.
    EXPECT_EQ(engine.log.back(), "resume 44100 512");
    EXPECT_EQ(Stored("AudioOut"), "(absent)");
}

TEST_F(Sheet, TheRestoreBoxWritesOneOrZeroAndTheButtonsCloseTheSheet)
{
    PreferencesModel model(io, prefs, choices, nullptr);
    PreferencesSheet sheet(model, [&] { ++setups; }, [&] { ++closed; });
    kvtest::TestRootPane root(Rect(0, 0, PreferencesSheet::kWidth, PreferencesSheet::kHeight));
    sheet.Create(&root, Rect(0, 0, PreferencesSheet::kWidth, PreferencesSheet::kHeight));
    // Nothing is stored yet, so the box starts out ticked.
    ASSERT_TRUE(sheet.RestoreToggle().isSelected());

    const Zorvanta::Point box = sheet.RestoreToggle().Frame().Center();
    root.Click(box.x, box.y);
    // The setting is stored as the text "0" or "1", and choices.restore changes along with it.
    EXPECT_EQ(Stored("Restore"), "0");
    EXPECT_FALSE(choices.restore);
    root.Click(box.x, box.y);
    EXPECT_EQ(Stored("Restore"), "1");
    EXPECT_TRUE(choices.restore);

    const Zorvanta::Point close = sheet.CloseButton().Frame().Center();
    root.Click(close.x, close.y);
    EXPECT_EQ(closed, 1);
    const Zorvanta::Point setup = sheet.SetupButton().Frame().Center();
    root.Click(setup.x, setup.y);
    EXPECT_EQ(setups, 1);
    // The setup button calls both callbacks, so closed goes from 1 to 2. The close callback here
    // just counts, which is why the sheet can still be clicked after the first close.
    EXPECT_EQ(closed, 2);
    // The sheet leaves the command that asks for preferences unhandled.
    EXPECT_FALSE(sheet.HandlePreferencesCommand(CommandCode("pref")));
}
