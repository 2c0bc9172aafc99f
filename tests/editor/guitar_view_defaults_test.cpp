// The editor root's defaults menu: its entries, each entry's action with the scripted
// dialogs and a fake launcher, the Extras folder, and programs started without waiting
// for them (a real slow worker and a real program reading its arguments).
#include "editor/FakeEngineHost.h"
#include "editor/FakePlayers.h"
#include "editor/GuitarView.h"
#include "editor/PaneSearch.h"
#include "editor/ShellWidgets.h"
#include "editor/ScriptedFiles.h"
#include "base/Module.h"
#include "TempDir.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeEngineHost;
using kvtest::TestRootPane;

namespace {

// Starts nothing: records what it was asked and answers Running until the test ends a
// child with a status.
class FakeLauncher : public DesktopLauncher {
public:
    struct Started {
        std::string program;
        std::vector<std::string> args;
        bool detached;
    };
    // The request is recorded before the failure check, so a refused start is still visible in
    // started.
    pid_t Start(const std::string& program, const std::vector<std::string>& args, bool detached) override
    {
        started.push_back({program, args, detached});
        if (fail)
            return -1;
        // The first child is 1001, the next 1002. The number follows the size of started, so
        // clearing that list begins the count again. The value -1 marks a child that has not
        // ended.
        const pid_t pid = 1000 + static_cast<pid_t>(started.size());
        running[pid] = -1;
        return pid;
    }
    platform::ChildState Poll(pid_t pid, int* status) override
    {
        const auto it = running.find(pid);
        // An unknown pid also counts as running, and status is left untouched unless the child has
        // exited.
        if (it == running.end() || it->second < 0)
            return platform::ChildState::Running;
        *status = it->second;
        // An exit is handed out once, as a real wait would do; the entry is gone afterwards.
        running.erase(it);
        return platform::ChildState::Exited;
    }
    std::string Find(const char* name) override { return std::string("/usr/bin/") + name; }
    // Ends every child with that status.
    void EndAll(int status)
    {
        // Only sets the statuses. The editor learns of them when it next polls, so a test has to
        // tick the root after this call.
        for (auto& child : running)
            child.second = status;
    }
    std::vector<Started> started;
    std::map<pid_t, int> running;
    bool fail = false;
};

// Creates the missing parent folders and sets mode 0755, without which the script could not be
// executed directly. The body goes after a /bin/sh line.
void WriteScript(const std::string& path, const std::string& body)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    kvtest::WriteFileBytes(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

class DefaultsMenu : public testing::Test {
protected:
    void SetUp() override
    {
        // The module location is global to the process, so it is kept here and put back in
        // TearDown for the tests that follow.
        mSavedModule = Module::GetModulePath().c_str();
        // The editor's bundle in <dir>/Apps, so the Extras folder is <dir>/Extras.
        Module::SetLocation((dir.path() + "/Apps/Kavelin.bundle/Contents/Linux/editor.so").c_str());
        part.Join(host);
        // The scripted dialogs and the fake launcher go in before the view is connected and
        // created, so no menu action of the tests can reach a real dialog or program.
        view.SetFileChooser(&files);
        view.SetLauncher(&launcher);
        ASSERT_TRUE(view.connectToPlugin(&host));
        view.Create(&root, Rect(0, 0, 800, 588));
        root.Tick();
        // Drops the calls logged while the editor was being set up, leaving each test with its
        // own.
        host.qel.Take();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at its assertion, and then the view was never
        // created and has no parent.
        if (view.Parent())
            view.Destroy();
        view.disconnectFromPlugin();
        // SetLocation takes the path of a file while the saved value is a folder, so a file name
        // is appended.
        Module::SetLocation((mSavedModule + "editor.so").c_str());
    }
    std::string Extras(const std::string& name) const { return dir.path() + "/Extras/" + name; }
    std::string Worker() const { return Extras("Nortwick.app/Contents/Linux/NortwickWork"); }
    // The menu the button shows, as (text, id) pairs; separators as ("-", -1).
    std::vector<std::pair<std::string, int>> ShownMenu()
    {
        root.menus.clear();
        // The click lands on the menu button. The list is emptied first, so back() is the menu of
        // this click and not an older one.
        root.Click(400, 20);
        std::vector<std::pair<std::string, int>> shown;
        if (root.menus.empty())
            return shown;
        for (const MenuItem& item : root.menus.back().items)
            shown.emplace_back(item.IsSeparator() ? "-" : item.Text().c_str(), item.IsSeparator() ? -1 : item.Id());
        return shown;
    }

    kvtest::TempDir dir;
    FakeEngineHost host;
    kvtest::FakeMidiPart part;
    kvtest::ScriptedFiles files;
    FakeLauncher launcher;
    GuitarView view;
    // Declared after the view and so destroyed before it, which is why TearDown destroys the
    // view's pane explicitly.
    TestRootPane root {Rect(0, 0, 800, 588)};

private:
    std::string mSavedModule;
};

} // namespace

TEST_F(DefaultsMenu, OffersNineEntriesAndTwoSeparatorsWithoutTheWorkerAndCheckForUpdatesLastWithIt)
{
    // Nine rows in display order: seven entries with ids and two separators. The ids do not follow
    // the position, so "Load Settings..." is 4 although it is the third row.
    const std::vector<std::pair<std::string, int>> nine = {{"About Kavelin", 10}, {"-", -1}, {"Load Settings...", 4},
        {"Save Settings...", 2}, {"Save As Default", 3}, {"-", -1}, {"Kavelin Manual", 6}, {"Loops Folder", 7},
        {"User Data Folder", 8}};
    EXPECT_EQ(ShownMenu(), nine);
    EXPECT_EQ(root.menus.back().rect, view.MenuButton()->BoundsInWorld());
    EXPECT_EQ(std::string(view.get_updater_path().c_str()), "");

    // The worker appears while the editor is open, and the next click already offers the entry:
    // the file is looked for when the menu opens, not once at the start.
    WriteScript(Worker(), "exit 0\n");
    auto ten = nine;
    ten.emplace_back("Check for Updates", 9);
    EXPECT_EQ(ShownMenu(), ten);
    EXPECT_EQ(std::string(view.get_updater_path().c_str()), Worker());

    // A folder where the worker should be is not the worker.
    std::filesystem::remove(Worker());
    // The path exists again but as a directory, so mere existence is not enough for the entry to
    // show.
    std::filesystem::create_directories(Worker());
    EXPECT_EQ(ShownMenu(), nine);
}

TEST_F(DefaultsMenu, TheChosenEntryRunsItsAction)
{
    // The answer is a position in the menu, counted from 0 with separators included, and not an
    // id: 0 is "About Kavelin", 1 the separator, 2 "Load Settings...", whose id is 4.
    root.menuAnswers.push_back(2); // "Load Settings..."
    files.answers.push_back("/songs/it's mine.wvsong");
    ShownMenu();
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_TRUE(files.asked[0].open);
    EXPECT_EQ(files.asked[0].title, "Guitar Settings");
    EXPECT_EQ(files.asked[0].extension, "wvsong");
    EXPECT_EQ(host.qel.Take({"Load"}), (std::vector<std::string> {"Load /songs/it's mine.wvsong"}));
}

TEST_F(DefaultsMenu, EachIdDoesItsActionWithItsPathOrArguments)
{
    // Quotes, blanks and substitutions in the folder name must come through as one unchanged
    // argument.
    const std::string loops = dir.path() + "/Loops with \"quotes\" $(touch x) `id` and 'blanks'";
    part.looper.SetPatternsDir(loops.c_str());
    const char* savedData = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate what getenv returned. From then on savedData only tells
    // whether the variable was set at all, which decides between restoring and unsetting it.
    const std::string keptData = savedData ? savedData : "";
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    const std::string userData = Module::GetPathCreateSubfolder(1, Module::GetAppSubfolder().c_str()).c_str();
    ASSERT_FALSE(userData.empty());
    // Ids 0 and 1 are not in the menu but still save their defaults, while 5 and 11 do nothing. In
    // args the first element is the program's own name, as in argv, so the path to open is the
    // second.
    struct Case {
        int id;
        const char* answer; // the dialog's answer; "" cancels, null asks nothing
        std::vector<std::string> engine;
        std::string program; // what was started, if anything
        std::vector<std::string> args;
    } cases[] = {
        {0, nullptr, {"SaveGuitarDefault"}, "", {}},
        {1, nullptr, {"SaveZuruvoveDefault"}, "", {}},
        {2, "/a b/$(x).wvsong", {"Save /a b/$(x).wvsong"}, "", {}},
        {2, "", {}, "", {}},
        {3, nullptr, {"SaveAsDefault"}, "", {}},
        {4, "/in/`q`.wvsong", {"Load /in/`q`.wvsong"}, "", {}},
        {4, "", {}, "", {}},
        {5, nullptr, {}, "", {}},
        {6, nullptr, {}, "/usr/bin/xdg-open", {"xdg-open", Extras("Kavelin Manual.pdf")}},
        {7, nullptr, {}, "/usr/bin/xdg-open", {"xdg-open", loops}},
        {8, nullptr, {}, "/usr/bin/xdg-open", {"xdg-open", userData}},
        {11, nullptr, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        files.asked.clear();
        launcher.started.clear();
        // An answer is queued only for cases that open a dialog; a leftover one would be taken by
        // a later case.
        if (c.answer)
            files.answers.push_back(c.answer);
        // Calls the handler directly, which also reaches ids that the menu does not offer.
        view.onDefaultsMenu(c.id);
        EXPECT_EQ(files.asked.size(), c.answer ? 1u : 0u);
        if (c.answer && !files.asked.empty()) {
            EXPECT_EQ(files.asked[0].open, c.id == 4);
            EXPECT_EQ(files.asked[0].title, "Guitar Settings");
            EXPECT_EQ(files.asked[0].extension, "wvsong");
        }
        EXPECT_EQ(host.qel.Take({"Save", "Load", "SaveAsDefault", "SaveGuitarDefault", "SaveZuruvoveDefault"}), c.engine);
        // Stops the test on a wrong count, because the checks below index the first element.
        ASSERT_EQ(launcher.started.size(), c.program.empty() ? 0u : 1u);
        if (!c.program.empty()) {
            EXPECT_EQ(launcher.started[0].program, c.program);
            EXPECT_EQ(launcher.started[0].args, c.args);
            EXPECT_FALSE(launcher.started[0].detached);
        }
    }
    // A result of 0 from rfind with start 0 means "starts with": the user data folder lies under
    // the XDG_DATA_HOME set above.
    EXPECT_EQ(userData.rfind(dir.path() + "/data/", 0), 0u) << userData;
    // 10: the about box, over the root.
    view.onDefaultsMenu(10);
    EXPECT_EQ(kvtest::FindAll(&root, [](Pane* p) { return dynamic_cast<AboutPane*>(p) != nullptr; }).size(), 1u);
    if (savedData)
        ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(DefaultsMenu, CheckForUpdatesStartsTheWorkerDetachedWithoutArgumentsAndNeverTwiceAtOnce)
{
    WriteScript(Worker(), "exit 0\n");
    view.onDefaultsMenu(9);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, Worker());
    EXPECT_EQ(launcher.started[0].args, (std::vector<std::string> {Worker()}));
    EXPECT_TRUE(launcher.started[0].detached);

    // The first worker has not ended, so the second request starts nothing, and 20 ticks of
    // polling do not change that.
    view.onDefaultsMenu(9);
    root.Tick(20);
    EXPECT_EQ(launcher.started.size(), 1u);
    EXPECT_TRUE(view.Programs().WorkerRunning());

    // The status alone does not free the slot; the ticks after it poll the child, and only then
    // can a new worker start.
    launcher.EndAll(0);
    root.Tick(20);
    EXPECT_FALSE(view.Programs().WorkerRunning());
    view.onDefaultsMenu(9);
    EXPECT_EQ(launcher.started.size(), 2u);
}

TEST_F(DefaultsMenu, AFailedStartOrANonZeroExitIsReportedOnStandardErrorOnly)
{
    // A refused start is reported at once, inside the handler, and leaves no child to watch, so
    // Running stays 0.
    launcher.fail = true;
    testing::internal::CaptureStderr();
    view.onDefaultsMenu(6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FAILED: xdg-open " + Extras("Kavelin Manual.pdf") + "\n");
    EXPECT_EQ(view.Programs().Running(), 0);

    launcher.fail = false;
    WriteScript(Worker(), "exit 0\n");
    // Two children run side by side. Both end with status 2 and are reported while ticking, in the
    // order they were started.
    view.onDefaultsMenu(9);
    view.onDefaultsMenu(6);
    launcher.EndAll(2);
    // GoogleTest allows one capture of stderr at a time, so the earlier one had to be read out
    // before this one begins.
    testing::internal::CaptureStderr();
    root.Tick(20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "FAILED: " + Worker() + "\nFAILED: xdg-open " + Extras("Kavelin Manual.pdf") + "\n");
    EXPECT_EQ(view.Programs().Running(), 0);
}

// The last folder of the path is replaced by Extras, with or without a trailing slash. A relative
// "Apps" has no parent to go up to, so Extras is placed inside it.
TEST(ExtrasFolder, LiesBesideTheModuleFolderOrInItWhenItHasNoParent)
{
    struct Case {
        const char* module;
        const char* extras;
    } cases[] = {
        {"/opt/kavelin/Apps/", "/opt/kavelin/Extras/"},
        {"/opt/kavelin/Apps", "/opt/kavelin/Extras/"},
        {"/Apps/", "/Extras/"},
        {"Apps/", "Apps/Extras/"},
        {"Apps", "Apps/Extras/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtrasFolder(c.module), c.extras) << c.module;
    EXPECT_EQ(JoinPath("/x/Extras", "a b.pdf"), "/x/Extras/a b.pdf");
    EXPECT_EQ(JoinPath("/x/Extras/", "a b.pdf"), "/x/Extras/a b.pdf");
}

// --- Real programs ----------------------------------------------------------------------

namespace {

// The real spawning, with xdg-open replaced by a program of the test's.
class ScriptOpener : public DesktopLauncher {
public:
    explicit ScriptOpener(std::string opener) : mOpener(std::move(opener)) {}
    pid_t Start(const std::string& program, const std::vector<std::string>& args, bool detached) override
    {
        return mReal.Start(program, args, detached);
    }
    platform::ChildState Poll(pid_t pid, int* status) override { return mReal.Poll(pid, status); }
    // Ignores the name asked for, so every lookup of an opener ends at the test's script.
    std::string Find(const char*) override { return mOpener; }

private:
    SpawnDesktopLauncher mReal;
    std::string mOpener;
};

} // namespace

TEST_F(DefaultsMenu, PathsWithQuotesBlanksAndShellCharactersReachTheOpenerIntact)
{
    const std::string opener = dir.file("opener");
    const std::string out = dir.file("args");
    // printf repeats its format for each argument, so the script writes the argument count and
    // then the first argument, each followed by a bar.
    WriteScript(opener, "printf '%s|' \"$#\" \"$1\" > '" + out + "'\n");
    ScriptOpener launch(opener);
    view.SetLauncher(&launch);
    const std::string loops = dir.path() + "/it's a \"loop\" $(touch pwned) `touch pwned2`; *";
    part.looper.SetPatternsDir(loops.c_str());
    view.onDefaultsMenu(7);
    // Ticking makes the editor poll its child, while the sleep gives the real process time to run.
    // 500 rounds of 10 ms limit the wait to about five seconds.
    for (int i = 0; i < 500 && view.Programs().Running() > 0; ++i) {
        root.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(view.Programs().Running(), 0);
    // Read after the program has ended, when its output is complete. The leading 1 proves that the
    // blanks did not split the path into several arguments.
    EXPECT_EQ(kvtest::ReadFileBytes(out), "1|" + loops + "|");
    // Had a shell interpreted the path, touch would have left a file in the working directory or
    // in the test's folder.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST_F(DefaultsMenu, WhileASlowWorkerRunsTheEditorKeepsPaintingAndTickingAndItsEndIsReaped)
{
    // Without a launcher of the test's own the view spawns real processes.
    view.SetLauncher(nullptr);
    const std::string go = dir.file("go");
    // It waits until the test lets it end, so the test sees it running for sure.
    WriteScript(Worker(), "while [ ! -e '" + go + "' ]; do sleep 0.02; done\nexit 5\n");
    view.onDefaultsMenu(9);
    ASSERT_TRUE(view.Programs().WorkerRunning());

    int ticks = 0;
    // A pane whose timer counts ticks, showing that other timers go on firing while the worker
    // runs.
    struct Counter : Pane {
        int* ticks = nullptr;
        void tick() { ++*ticks; }
    } probe;
    probe.ticks = &ticks;
    probe.Create(&root, Rect(0, 0, 1, 1));
    PaneTimer timer(&probe, &Counter::tick);
    timer.Start(probe, 10);
    // The worker cannot end before the file is written further down, so a tick that waited for it
    // would hang here.
    for (int i = 0; i < 10; ++i) {
        root.Tick();
        root.Paint();
    }
    EXPECT_TRUE(view.Programs().WorkerRunning());
    EXPECT_GE(ticks, 9);

    kvtest::WriteFileBytes(go, "");
    // Capturing starts before the ticks that may notice the exit, since the report for status 5 is
    // printed during one of them.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000 && view.Programs().WorkerRunning(); ++i) {
        root.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FAILED: " + Worker() + "\n");
    EXPECT_FALSE(view.Programs().WorkerRunning());
    EXPECT_EQ(view.Programs().Running(), 0);
    // The timer and the pane are locals, so they are detached from the root before they go out of
    // scope.
    timer.Stop(probe);
    probe.Destroy();
}

TEST_F(DefaultsMenu, AWorkerLeftRunningByAClosedEditorIsReapedByTheNextAndNeverStartedTwice)
{
    const std::string go = dir.file("go");
    const std::string starts = dir.file("starts");
    // Each run appends one line before it waits, so the number of lines is the number of workers
    // that really started.
    WriteScript(Worker(), "echo started >> '" + starts + "'\nwhile [ ! -e '" + go + "' ]; do sleep 0.02; done\nexit 5\n");
    // Returns after about ten seconds even if the condition was not met; the checks that follow
    // then fail instead of the test hanging.
    auto waitFor = [this](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            root.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    {
        GuitarView first;
        ASSERT_TRUE(first.connectToPlugin(&host));
        first.Create(&root, Rect(0, 0, 800, 588));
        first.onDefaultsMenu(9);
        ASSERT_TRUE(first.Programs().WorkerRunning());
        // The editor closes while its worker still runs, and this neither ends the worker nor
        // waits for it.
        first.Destroy();
        first.disconnectFromPlugin();
    }
    // Waits until the script has written its line, so that the later comparison with a single
    // "started" does not depend on how fast it came up.
    waitFor([&] { return std::filesystem::exists(starts); });

    GuitarView next;
    ASSERT_TRUE(next.connectToPlugin(&host));
    next.Create(&root, Rect(0, 0, 800, 588));
    // This editor started nothing itself, so knowledge of the running worker must outlive the
    // GuitarView that started it.
    EXPECT_TRUE(next.Programs().WorkerRunning());
    next.onDefaultsMenu(9);
    // Time enough for a second worker, were one started, to say so.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    root.Tick(5);
    EXPECT_EQ(kvtest::ReadFileBytes(starts), "started\n");

    kvtest::WriteFileBytes(go, "");
    testing::internal::CaptureStderr();
    // The new editor's polling collects the exit and reports it, although the child was started by
    // the one already destroyed.
    waitFor([&] { return !next.Programs().WorkerRunning(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FAILED: " + Worker() + "\n");
    EXPECT_EQ(next.Programs().Running(), 0);
    next.Destroy();
    next.disconnectFromPlugin();
}
