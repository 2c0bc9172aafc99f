// Start-up and quit of the program over a fake engine library (it writes every call it
// gets to a log), fake devices and temporary XDG folders. The program's own location is
// pointed into an installation folder of the test's, where the engine's two lookups look.
#include "Application.h"
#include "DeviceKit.h"
#include "SmfKit.h"
#include "XdgFolders.h"

#include "BundleLayout.h"
#include "base/Module.h"
#include "platform/PreferenceFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace standalone;
using Zorvanta::platform::PreferenceFile;
using Zorvanta::platform::PreferenceScope;
using Zorvanta::platform::PreferenceValue;

namespace {

// Alerts as lines, and a main window when the test asks for one.
class RecordingShell final : public AppShell {
public:
    // Keeps the size and visibility it is given in plain fields, so a test can read them after
    // start-up.
    class FakeWindow final : public MainWindow {
    public:
        int SetContentSize(int w, int h) override
        {
            width = w;
            height = h;
            return 0;
        }
        int Centre() override { return 0; }
        // 42 in decimal, the number the engine's log is expected to show in "Attach 42 800 588".
        NativeWindow Native() override { return 0x2a; }
        void Show() override { shown = true; }
        void Hide() override { shown = false; }
        int width = 0, height = 0;
        bool shown = false;
    };

    // Success even without a window: its absence shows only in Window() returning null.
    int CreateMainWindow() override { return 0; }
    void AttachToolbar(Zorvanta::CZVHost&) override { }
    // withWindow has to be set before Start(), because start-up decides by this answer whether an
    // editor is opened.
    MainWindow* Window() override { return withWindow ? &window : nullptr; }
    void ShowAlert(const char* text) override { alerts.push_back(text); }
    void CloseMainWindow() override { window.Hide(); }

    bool withWindow = false;
    FakeWindow window;
    std::vector<std::string> alerts;
};

// The tempo as the raw bytes of a double in the machine's own byte order, the form in which the
// "Tempo" preference is seeded and compared here.
std::string TempoBytes(double tempo)
{
    return std::string(reinterpret_cast<const char*>(&tempo), sizeof tempo);
}

// One installation, one set of preference folders and one engine log for a test. The usual order
// is PlaceEngine() and SetPref(), then Start(), then Quit(); the log and the preferences can be
// read at any point, since each look opens the files anew.
struct AppRig {
    AppRig()
        : savedLocation(Zorvanta::Module::GetModulePath().c_str())
    {
        xdg.Set("KAVELIN_FAKE_ENGINE_LOG", log);
        xdg.Set("KAVELIN_FAKE_ENGINE_MODE", "");
        // Only folders are made here. Until PlaceEngine() is called neither lookup has an engine
        // to find, which is how the "no engine" case comes about.
        SetInstall(xdg.dir.file("install"));
    }
    ~AppRig()
    {
        // The application goes while the module location, the host and the shell it was given are
        // still in place; only then is the process-wide location put back for the next test.
        app.reset();
        Zorvanta::Module::SetLocation(savedLocation.c_str());
    }

    // The program's bundle is <folder>/Kavelin.app.
    void SetInstall(const std::string& folder)
    {
        // PlaceEngine() copies into the folder remembered here, so a later SetInstall() moves
        // where the next engine goes but leaves earlier copies where they were.
        install = folder;
        std::filesystem::create_directories(folder + "/Kavelin.app/Contents/Linux");
        // The location names a program file that is not created; only the folders above it exist.
        Zorvanta::Module::SetLocation((folder + "/Kavelin.app/Contents/Linux/kavelin").c_str());
    }
    // The engine inside the program's bundle (the first lookup) or beside it (the second).
    std::string PlaceEngine(bool inside)
    {
        return kvtest::CopyBundle(KAVELIN_FAKE_ENGINE_BUNDLE, inside ? install + "/Kavelin.app/Contents/PlugIns" : install);
    }

    // The devices: a fake output (saved "AudioOut" other than "Fake Out" finds none) and
    // a fake MIDI input.
    int Start(const LaunchOptions& options = {})
    {
        // The host and shell are the rig's, so a second Start() sees the tempo and alerts the
        // first one left. The new Application is built before the assignment destroys the old one,
        // so tests that start again call Quit() first.
        app = std::make_unique<Application>(host, shell, [](const Zorvanta::platform::DeviceContext& context) {
            Zorvanta::platform::DeviceSet set;
            // 48000 and 256 come back in the log as "Resume 48000 256".
            set.output = std::make_unique<devkit::FakeOutput>(48000.0, 256);
            set.input = std::make_unique<devkit::RingInput>(context.running);
            return set;
        });
        return app->InitApplication(options);
    }
    // Needs an earlier Start(), as app is null until then.
    int Quit() { return app->QuitApplication(); }

    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::istringstream in(kvtest::ReadFileBytes(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Compares whole lines, arguments included, where IndexOf() takes a prefix: "Resume" finds
    // "Resume 48000 256" there but would not match here.
    bool Called(const std::string& call) const
    {
        for (const std::string& line : Calls())
            if (line == call)
                return true;
        return false;
    }
    // Index of the first call that starts with prefix, or -1.
    int IndexOf(const std::string& prefix) const
    {
        const auto lines = Calls();
        // rfind with position 0 can match only at the start of the line, so this is a starts-with
        // test that does not search the rest.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // Removing a log that does not exist is no error, so this may be called before an engine has
    // written anything.
    void ClearCalls() const { std::filesystem::remove(log); }

    // Reads one scope only, the current user's by default; a value stored for all users does not
    // show up unless that scope is asked for.
    static PreferenceValue Pref(const char* domain, const char* key, PreferenceScope scope = PreferenceScope::kCurrentUser)
    {
        PreferenceFile file;
        file.Open(domain, scope);
        return file.Get({key});
    }
    // The assertions return from this function only: a failed write marks the test as failed, but
    // the caller carries on.
    static void SetPref(const char* domain, const char* key, const PreferenceValue& value,
        PreferenceScope scope = PreferenceScope::kCurrentUser)
    {
        PreferenceFile file;
        ASSERT_TRUE(file.Open(domain, scope));
        ASSERT_TRUE(file.Set({key}, &value));
    }

    // Declared before log, whose initialiser asks xdg for its path, and therefore destroyed after
    // it and after the application.
    kvtest::XdgFolders xdg;
    const std::string log = xdg.dir.file("engine.log");
    std::string savedLocation;
    std::string install;
    Zorvanta::CZVHost host;
    RecordingShell shell;
    std::unique_ptr<Application> app;
};

TEST(StandaloneStartup, LoadsTheEngineSuspendedThenConnectedAndStartsItOnTheDevice)
{
    AppRig rig;
    rig.PlaceEngine(true);
    testing::internal::CaptureStderr();
    ASSERT_EQ(rig.Start(), 0) << rig.app->LoadError();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Kavelin: running without the editor"), std::string::npos) << err;
    EXPECT_TRUE(rig.shell.alerts.empty());

    EXPECT_TRUE(rig.Called("Create Kavelin flag 0 count 128 layout 0"));
    const int suspend = rig.IndexOf("Suspend"), connect = rig.IndexOf("Connect"), resume = rig.IndexOf("Resume");
    // One check for presence is enough: a missing Connect or Resume has index -1 and fails the
    // comparisons below.
    ASSERT_GE(suspend, 0);
    EXPECT_LT(suspend, connect);
    EXPECT_LT(connect, resume);
    EXPECT_TRUE(rig.Called("Connect no-tarnel")) << "the host object answers \"no tarnel\"";
    EXPECT_TRUE(rig.Called("Resume 48000 256")) << "the device's rate and block";
    EXPECT_TRUE(rig.Called("ProcessLevel 2"));
    EXPECT_EQ(rig.IndexOf("OpenEditor"), -1) << "no window, no editor";
    EXPECT_TRUE(rig.app->Audio().EngineRunning());

    // The engine's location is recorded for the update checker.
    const PreferenceValue location = AppRig::Pref(kEngineLocationDomain, kEngineLocationKey);
    ASSERT_EQ(location.type, PreferenceValue::kString);
    EXPECT_EQ(location.data, rig.install + "/Kavelin.app/Contents/PlugIns/KavelinEngine.bundle");

    EXPECT_EQ(rig.Quit(), 0);
    const int getState = rig.IndexOf("GetState");
    // Above 0, not just found, because the next line looks at the call before it and index -1
    // would be out of range.
    ASSERT_GT(getState, 0);
    EXPECT_EQ(rig.Calls()[static_cast<size_t>(getState) - 1], "Suspend") << "the state is read while nothing renders";
    EXPECT_EQ(AppRig::Pref(kAppDomain, "State").data, "fake state");
    // Nothing was saved beforehand, so this is the host's own starting tempo.
    EXPECT_EQ(AppRig::Pref(kAppDomain, "Tempo").data, TempoBytes(120.0));
    EXPECT_GT(rig.IndexOf("Disconnect"), getState);
    EXPECT_GT(rig.IndexOf("Destroy"), rig.IndexOf("Disconnect"));
}

TEST(StandaloneStartup, TheStartupMatrixOfDevicesEngineAndSavedSettings)
{
    // One row is one start and quit. The flags say what the log and the preferences must show, and
    // status is expected from both InitApplication and QuitApplication.
    struct Case {
        const char* what;
        const char* mode; // the fake engine's
        bool engine; // an engine is installed
        const char* audioOut; // saved, or null
        const char* restore; // saved, or null
        bool noRestore;
        int status;
        std::vector<std::string> alerts;
        // resumed: a Resume was logged; restoredState: the engine was handed the saved bytes;
        // savedAtQuit: quitting replaced the saved state and tempo.
        bool resumed, restoredState, savedAtQuit;
        double tempo; // the host's after start-up
    };
    const Case cases[] = {
        {"everything there, state restored", "", true, nullptr, nullptr, false, 0, {}, true, true, true, 97.0},
        {"no audio: alert 2, the engine stays suspended", "", true, "Gone", nullptr, false, 0,
            {"Can't connect to Audio output"}, false, true, true, 97.0},
        {"no engine: alert 3, start-up fails, nothing saved", "", false, nullptr, nullptr, false,
            engine_status::kMissing, {"Can't load Kavelin plug-in"}, false, false, false, 97.0},
        {"no plug-in made: status 14", "no-plugin", true, nullptr, nullptr, false, engine_status::kNoObject,
            {"Can't load Kavelin plug-in"}, false, false, false, 97.0},
        {"Restore \"0\": neither tempo nor state read, both still saved", "", true, nullptr, "0", false, 0, {}, true,
            false, true, 120.0},
        {"Restore \"yes\" counts as on", "", true, nullptr, "yes", false, 0, {}, true, true, true, 97.0},
        {"--no-restore: the tempo but not the state", "", true, nullptr, nullptr, true, 0, {}, true, false, true, 97.0},
        {"no view library: headless, not a failure", "no-root-pane", true, nullptr, nullptr, false, 0, {}, true, true,
            true, 97.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each row gives it empty preferences and an empty log, so no row sees what
        // another saved.
        AppRig rig;
        // Has to follow the rig's constructor, which sets the mode to empty, and precede Start(),
        // which loads the engine.
        setenv("KAVELIN_FAKE_ENGINE_MODE", c.mode, 1);
        if (c.engine)
            rig.PlaceEngine(false);
        // Both values are saved in every row, so a row in which they are not restored shows a
        // decision and not a lack of data.
        AppRig::SetPref(kAppDomain, "State", PreferenceValue::Bytes("saved state"));
        AppRig::SetPref(kAppDomain, "Tempo", PreferenceValue::Bytes(TempoBytes(97.0)));
        // Null leaves the key unset, which is a case of its own, apart from any stored text.
        if (c.audioOut)
            AppRig::SetPref(kAppDomain, "AudioOut", PreferenceValue::Text(c.audioOut));
        if (c.restore)
            AppRig::SetPref(kAppDomain, "Restore", PreferenceValue::Text(c.restore));
        LaunchOptions options;
        options.noRestore = c.noRestore;
        testing::internal::CaptureStderr();
        EXPECT_EQ(rig.Start(options), c.status);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rig.shell.alerts, c.alerts) << err;
        EXPECT_EQ(rig.IndexOf("Resume") >= 0, c.resumed);
        EXPECT_EQ(rig.Called("SetState saved state"), c.restoredState) << testing::PrintToString(rig.Calls()) << err;
        if (c.restoredState) {
            // Where nothing resumed, as with the "Gone" output, IndexOf gives -1 and no index
            // could be below it; 1000 stands for a resume later than every logged call.
            EXPECT_LT(rig.IndexOf("SetState"), rig.IndexOf("Resume") < 0 ? 1000 : rig.IndexOf("Resume"))
                << "the state is restored before the first resume";
        }
        EXPECT_EQ(rig.host.Tempo(), c.tempo);

        // Differs from both the saved 97 and the default 120, so the value found after quitting
        // tells who wrote it: 101.5 means the quit saved the host's tempo, 97 that it left the
        // file alone.
        rig.host.SetTempo(101.5);
        EXPECT_EQ(rig.Quit(), c.status);
        EXPECT_EQ(AppRig::Pref(kAppDomain, "State").data, c.savedAtQuit ? "fake state" : "saved state");
        EXPECT_EQ(AppRig::Pref(kAppDomain, "Tempo").data, TempoBytes(c.savedAtQuit ? 101.5 : 97.0));
    }
}

TEST(StandaloneStartup, StoredValuesOfTheWrongKindCountAsAbsent)
{
    AppRig rig;
    rig.PlaceEngine(true);
    // One byte short of a double's 8.
    AppRig::SetPref(kAppDomain, "Tempo", PreferenceValue::Bytes(TempoBytes(97.0).substr(0, 7)));
    AppRig::SetPref(kAppDomain, "AudioOut", PreferenceValue::Integer(3));
    // The integer 0 does not switch restoring off; in the matrix above the text "0" does.
    AppRig::SetPref(kAppDomain, "Restore", PreferenceValue::Integer(0));
    AppRig::SetPref(kAppDomain, "State", PreferenceValue::Text("not bytes"));
    testing::internal::CaptureStderr();
    ASSERT_EQ(rig.Start(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.shell.alerts.empty()) << "an AudioOut that is no string chooses the default output";
    EXPECT_EQ(rig.host.Tempo(), 120.0) << "a tempo of 7 bytes is ignored";
    EXPECT_EQ(rig.IndexOf("SetState"), -1);
    EXPECT_TRUE(rig.app->Saved().restore);

    // A tempo that is no tempo (not finite, not above 0) is ignored too.
    for (double bad : {0.0, -120.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(TempoFromValue(PreferenceValue::Bytes(TempoBytes(bad))).has_value()) << bad;
    // An empty optional is unequal to any number, so this also checks that a value was returned.
    EXPECT_EQ(TempoFromValue(PreferenceValue::Bytes(TempoBytes(61.25))), 61.25);
}

TEST(StandaloneStartup, TheEngineLocationIsKeptWhenEqualAndRewrittenAfterAMove)
{
    AppRig rig;
    rig.PlaceEngine(false);
    const std::string first = rig.install + "/KavelinEngine.bundle";
    testing::internal::CaptureStderr();

    // The all-users value already names it, in another case: nothing is written.
    std::string upper = first;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    AppRig::SetPref(kEngineLocationDomain, kEngineLocationKey, PreferenceValue::Text(upper), PreferenceScope::kAllUsers);
    ASSERT_EQ(rig.Start(), 0);
    rig.Quit();
    // Pref() looks at the user's scope, so the all-users value written above does not hide a
    // needless write.
    EXPECT_EQ(AppRig::Pref(kEngineLocationDomain, kEngineLocationKey).type, PreferenceValue::kMissing);

    // Found beside the program's bundle by the second lookup, and recorded for the user.
    AppRig::SetPref(kEngineLocationDomain, kEngineLocationKey, PreferenceValue::Text("/elsewhere/KavelinEngine.bundle"),
        PreferenceScope::kAllUsers);
    ASSERT_EQ(rig.Start(), 0);
    rig.Quit();
    // The all-users value still names the other place, so the user's own value is what corrects
    // it.
    EXPECT_EQ(AppRig::Pref(kEngineLocationDomain, kEngineLocationKey).data, first);

    // The installation moves: the user's value follows it.
    const std::string moved = rig.xdg.dir.file("moved");
    // Renaming comes before SetInstall(), which would otherwise create the target with folders in
    // it and make the rename fail. The engine beside the bundle moves along, and SetInstall() then
    // finds its folders already there.
    std::filesystem::rename(rig.install, moved);
    rig.SetInstall(moved);
    ASSERT_EQ(rig.Start(), 0);
    rig.Quit();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(AppRig::Pref(kEngineLocationDomain, kEngineLocationKey).data, moved + "/KavelinEngine.bundle");
}

TEST(StandaloneStartup, AnEngineNamedOnTheCommandLineIsTriedFirst)
{
    AppRig rig;
    // An engine also stands in a usual place, so the path checked below shows that the named one
    // won, and the second start has something to fall back on.
    rig.PlaceEngine(true);
    const std::string other = kvtest::CopyBundle(KAVELIN_FAKE_ENGINE_BUNDLE, rig.xdg.dir.file("other"));
    LaunchOptions options;
    // The trailing slash is deliberate: the path reported below comes without it.
    options.engine = other + "/";
    testing::internal::CaptureStderr();
    ASSERT_EQ(rig.Start(options), 0);
    EXPECT_EQ(rig.app->Engine().path, other);
    rig.Quit();

    // One that does not load is said so, and the usual places are tried after it.
    options.engine = rig.xdg.dir.file("missing.bundle");
    ASSERT_EQ(rig.Start(options), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("missing.bundle does not load"), std::string::npos) << err;
    EXPECT_EQ(rig.app->Engine().path, rig.install + "/Kavelin.app/Contents/PlugIns/KavelinEngine.bundle");
}

TEST(StandaloneStartup, WithAWindowTheEditorOpensOnTheRootPaneAndAFailureEndsStartup)
{
    {
        // This rig lives in a block of its own so that it is gone before the next is built: both
        // set the same module location and environment variables.
        AppRig rig;
        rig.PlaceEngine(true);
        rig.shell.withWindow = true;
        ASSERT_EQ(rig.Start(), 0);
        EXPECT_TRUE(rig.Called("Attach 42 800 588"));
        EXPECT_TRUE(rig.Called("OpenEditor pane"));
        EXPECT_GT(rig.IndexOf("OpenEditor"), rig.IndexOf("Resume")) << "the editor opens once the engine runs";
        EXPECT_EQ(rig.shell.window.width, 800);
        EXPECT_TRUE(rig.shell.window.shown);
        rig.Quit();
        EXPECT_LT(rig.IndexOf("CloseEditor"), rig.IndexOf("Detach"));
        EXPECT_LT(rig.IndexOf("Detach"), rig.IndexOf("RootPane deleted"));
        // The order on the way out is editor closed, pane detached from the window, pane deleted,
        // engine destroyed.
        EXPECT_LT(rig.IndexOf("RootPane deleted"), rig.IndexOf("Destroy"));
    }
    AppRig rig;
    setenv("KAVELIN_FAKE_ENGINE_MODE", "refuse-editor", 1);
    rig.PlaceEngine(true);
    rig.shell.withWindow = true;
    EXPECT_EQ(rig.Start(), engine_status::kEditorRefused);
    EXPECT_EQ(rig.shell.alerts, std::vector<std::string> {"Can't load Kavelin plug-in"});
    EXPECT_FALSE(rig.app->Audio().EngineRunning()) << "a failed editor stops the engine";
    rig.Quit();
    // No state was saved beforehand, so a missing value shows that quitting after the failed start
    // wrote none.
    EXPECT_EQ(AppRig::Pref(kAppDomain, "State").type, PreferenceValue::kMissing);
}

TEST(StandaloneStartup, ARenderSavesNothingAndFailsQuietlyWithoutItsFilesBeforeAnEngineIsMade)
{
    AppRig rig;
    rig.PlaceEngine(true);
    LaunchOptions options;
    options.render = true;
    // This first run uses the rig's fake devices, so it tests the render option alone: start-up
    // succeeds, but no editor opens and nothing is saved.
    ASSERT_EQ(rig.Start(options), 0);
    rig.Quit();
    EXPECT_EQ(AppRig::Pref(kAppDomain, "State").type, PreferenceValue::kMissing);
    EXPECT_EQ(rig.IndexOf("OpenEditor"), -1);

    // The alerts are the live program's: a render leaves its one line to the caller.
    struct Case {
        const char* what;
        std::string midi, wav, error;
        bool noEngine = false;
    };
    const std::string absent = rig.xdg.dir.file("absent.mid");
    const std::string unwritable = rig.xdg.dir.file("no/such/out.wav");
    const std::string midi = rig.xdg.dir.file("one.mid");
    // A format 0 file with one track at 480 ticks per quarter note: key 60 goes down at tick 0 and
    // up at tick 480, one quarter note.
    kvtest::WriteFileBytes(midi, smfkit::Header(0, 1, 480) + smfkit::Track().on(0, 0, 60, 100).off(480, 0, 60).end().chunk());
    const Case cases[] = {
        {"no MIDI file", absent, rig.xdg.dir.file("out.wav"), "cannot open " + absent + ": No such file or directory"},
        {"no folder for the WAV file", midi, unwritable, "cannot write " + unwritable + ": No such file or directory"},
        {"no engine", midi, rig.xdg.dir.file("out.wav"), "no engine found (last tried: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new folder holds no engine, so both lookups fail. This is the last row, so no later
        // one misses the engine placed above.
        if (c.noEngine)
            rig.SetInstall(rig.xdg.dir.file("empty"));
        // A host and shell of the row's own, so the alerts checked belong to this Application; the
        // rig supplies the folders, the installation and the log.
        Zorvanta::CZVHost host;
        RecordingShell shell;
        Zorvanta::platform::DeviceOptions devices;
        devices.renderMidi = c.midi;
        devices.renderWav = c.wav;
        // devices is captured by reference and is declared before app, so it outlives it.
        Application app(host, shell, [&](const Zorvanta::platform::DeviceContext& context) {
            return Zorvanta::platform::MakeDevices(devices, context);
        });
        // The successful run above left a Create line in the log, which the check for "no engine
        // is made" would otherwise find.
        rig.ClearCalls();
        testing::internal::CaptureStderr();
        EXPECT_NE(app.InitApplication(options), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Compared as a prefix, because the "no engine" message goes on with the path last tried.
        EXPECT_EQ(app.LoadError().substr(0, c.error.size()), c.error);
        // front() is evaluated only when the expectation fails, and then there is at least one
        // alert.
        EXPECT_TRUE(shell.alerts.empty()) << shell.alerts.front();
        EXPECT_EQ(rig.IndexOf("Create"), -1) << "no engine is made for a render that cannot run";
        EXPECT_FALSE(std::filesystem::exists(rig.xdg.dir.file("out.wav"))) << "and no file is left";
    }
}

TEST(StandaloneStartup, AlertTextsBeyondTheTableShowTheFirst)
{
    EXPECT_STREQ(Application::AlertText(1), "Can't connect to MIDI input");
    EXPECT_STREQ(Application::AlertText(4), "Unexpected error");
    // A number below the table gives the general text instead of reading outside it.
    EXPECT_STREQ(Application::AlertText(-1), "Unexpected error");
}

} // namespace
