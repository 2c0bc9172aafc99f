/*
 * Checks which programs the application's commands start, with which arguments, and what happens
 * when a start or a folder fails. Most tests hand AppCommands a FakeLauncher and compare its
 * record of starts with the expected list, so no process runs. The last test uses the real
 * SpawnLauncher with a small shell script and drives PollChildren from a toolkit timer. In both
 * cases a child counts as running until a poll finds that it has ended.
 */
#include "AppCommands.h"

#include "platform/StandardFolders.h"

#include "TempDir.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetDelegates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace standalone;
using Zorvanta::platform::ChildState;

namespace {

// One request to start a program. args includes argument zero, so a comparison also covers the
// name the program is started under.
struct Started {
    std::string program;
    std::vector<std::string> args;
    friend bool operator==(const Started&, const Started&) = default;
};

// Lets a failed comparison print the request. The angle brackets show where each argument ends,
// which matters for paths with spaces and quotes.
std::ostream& operator<<(std::ostream& os, const Started& s)
{
    os << s.program << " [";
    for (const std::string& a : s.args)
        os << " <" << a << ">";
    return os << " ]";
}

// Starts nothing: records what it was asked, refuses the programs it is told to, keeps
// the children running until the test lets them end.
class FakeLauncher : public Launcher {
public:
    // Records the request before deciding on it, so refused attempts show up in started too.
    // Process ids count up from 100 and are not reused within one launcher.
    pid_t Start(const std::string& program, const std::vector<std::string>& args) override
    {
        started.push_back({program, args});
        if (refused.count(program))
            return -1;
        running.insert(nextPid);
        return nextPid++;
    }
    // A pid that is not in running counts as exited, so clearing that set ends all children at
    // once. status is written just in that case.
    ChildState Poll(pid_t pid, int* status) override
    {
        if (running.count(pid))
            return ChildState::Running;
        *status = exitStatus;
        return ChildState::Exited;
    }
    // An empty string stands for a program that is not on the path.
    std::string Find(const char* name) override
    {
        auto it = onPath.find(name);
        return it == onPath.end() ? std::string() : it->second;
    }

    std::vector<Started> started;
    std::set<std::string> refused;
    std::set<pid_t> running;
    std::map<std::string, std::string> onPath {{"xdg-open", "/usr/bin/xdg-open"}};
    pid_t nextPid = 100;
    int exitStatus = 0;
};

// A program folder whose name holds what a shell would act on.
const std::string kAwkwardFolder = "/opt/My \"Kavelin\" $HOME `id` 'x'; rm -rf ~/";

// The first two folders end in a slash and the user data folder does not. An empty userData stands
// for a folder that could not be determined.
CommandFolders Folders(const std::string& top, const std::string& userData = "")
{
    return {top + "/Kavelin.app/Contents/", top + "/", userData};
}

} // namespace

TEST(AppCommands, EachMenuCommandStartsItsProgramWithThePathIntactAndOthersAreNotHandled)
{
    kvtest::TempDir data;
    const std::string extras = kAwkwardFolder + "/Kavelin.app/Contents/Extras";
    const std::string userFolder = data.path() + "/Zorvanta/Kavelin/4";
    struct Row {
        const char* code;
        bool handled;
        std::vector<Started> started;
    };
    // Documents go to xdg-open by its full path, with the bare name as argument zero and the whole
    // document path as one argument. The bank manager gets its own full path as argument zero.
    // "HMAN" is not handled although "hman" is, so upper and lower case count.
    const Row rows[] = {
        {"hman", true, {{"/usr/bin/xdg-open", {"xdg-open", extras + "/Kavelin Manual.pdf"}}}},
        {"hrme", true, {{"/usr/bin/xdg-open", {"xdg-open", extras + "/Kavelin ReadMe.txt"}}}},
        {"hlic", true, {{"/usr/bin/xdg-open", {"xdg-open", extras + "/Kavelin License.txt"}}}},
        {"hrpn", true, {{"/usr/bin/xdg-open", {"xdg-open", extras + "/NRPN Map.txt"}}}},
        {"xtra", true, {{"/usr/bin/xdg-open", {"xdg-open", extras}}}},
        {"stgm", true,
            {{extras + "/KavelinDozEzi.app/Contents/Linux/KavelinDozEzi",
                {extras + "/KavelinDozEzi.app/Contents/Linux/KavelinDozEzi"}}}},
        {"data", true, {{"/usr/bin/xdg-open", {"xdg-open", userFolder}}}},
        {"quit", false, {}},
        {"HMAN", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // A new launcher for each row, so started holds what this one command caused.
        FakeLauncher launcher;
        int preferencesShown = 0;
        AppCommands commands(launcher, Folders(kAwkwardFolder, data.path()), [&] { ++preferencesShown; });
        EXPECT_EQ(commands.HandleAppCommand(CommandCode(row.code)), row.handled);
        EXPECT_EQ(launcher.started, row.started);
        EXPECT_EQ(preferencesShown, 0);
    }

    FakeLauncher launcher;
    int preferencesShown = 0;
    AppCommands commands(launcher, Folders(kAwkwardFolder), [&] { ++preferencesShown; });
    EXPECT_TRUE(commands.HandleAppCommand(command::kPreferences));
    EXPECT_EQ(preferencesShown, 1);
    EXPECT_TRUE(launcher.started.empty());

    // Without xdg-open the documents cannot be opened.
    launcher.onPath.clear();
    // The same commands object opened documents' way while xdg-open was present at its
    // construction, so the lookup has to happen when the command arrives.
    EXPECT_FALSE(commands.HandleAppCommand(command::kManual));
}

TEST(AppCommands, TheBankManagerIsStartedFromBesideTheBundleWhenExtrasCannotStartItAndNeverTwiceAtOnce)
{
    FakeLauncher launcher;
    AppCommands commands(launcher, Folders(kAwkwardFolder), nullptr);
    const std::string inExtras = kAwkwardFolder + "/Kavelin.app/Contents/Extras/" + AppCommands::kBankManagerPath;
    const std::string beside = kAwkwardFolder + "/" + AppCommands::kBankManagerPath;
    launcher.refused = {inExtras};

    EXPECT_TRUE(commands.HandleAppCommand(command::kBankManager));
    // Two entries for one command: the refused attempt in Extras, then the one beside the bundle
    // that succeeded.
    EXPECT_EQ(launcher.started, (std::vector<Started> {{inExtras, {inExtras}}, {beside, {beside}}}));
    EXPECT_TRUE(commands.BankManagerRunning());

    // A second 'stgm' while it runs starts nothing.
    EXPECT_TRUE(commands.HandleAppCommand(command::kBankManager));
    commands.PollChildren();
    EXPECT_EQ(launcher.started.size(), 2u);

    // Once it ended (its status is of no use) it can be started again.
    launcher.running.clear();
    launcher.exitStatus = 3;
    // Emptying running changes just what the launcher answers; this poll is what lets commands
    // notice it.
    commands.PollChildren();
    EXPECT_FALSE(commands.BankManagerRunning());
    EXPECT_EQ(commands.RunningChildren(), 0);
    launcher.started.clear();
    EXPECT_TRUE(commands.HandleAppCommand(command::kBankManager));
    // The search begins again with Extras, so a restart records both attempts once more.
    EXPECT_EQ(launcher.started.size(), 2u);

    // Neither place can start it: not handled.
    FakeLauncher none;
    none.refused = {inExtras, beside};
    AppCommands nowhere(none, Folders(kAwkwardFolder), nullptr);
    EXPECT_FALSE(nowhere.HandleAppCommand(command::kBankManager));
    EXPECT_FALSE(nowhere.BankManagerRunning());
}

TEST(AppCommands, TheUserDataFolderIsMadeForTheUserAloneAndAFileInTheWayEndsTheCommand)
{
    kvtest::TempDir dir;
    const std::string dataHome = dir.path() + "/fresh home/share";
    FakeLauncher launcher;
    AppCommands commands(launcher, Folders("/opt", dataHome), nullptr);
    ::umask(022);
    // With a umask of 022 a folder made with default permissions would come out as 0755. Finding
    // 0700 at each checked level shows that the mode is asked for explicitly, for the parents as
    // well as the last folder.
    EXPECT_TRUE(commands.HandleAppCommand(command::kUserData));
    for (const std::string& folder : {dataHome, dataHome + "/Zorvanta", dataHome + "/Zorvanta/Kavelin",
             dataHome + "/Zorvanta/Kavelin/4"}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // An existing folder is accepted.
    EXPECT_TRUE(commands.HandleAppCommand(command::kUserData));
    // One xdg-open for each of the two commands.
    EXPECT_EQ(launcher.started.size(), 2u);

    const std::string blocked = dir.path() + "/blocked";
    ::mkdir(blocked.c_str(), 0700);
    // A plain file where the first subfolder belongs makes creation fail there, and the message
    // names that level and not the full path down to "4".
    kvtest::WriteFileBytes(blocked + "/Zorvanta", "not a folder");
    AppCommands blockedCommands(launcher, Folders("/opt", blocked), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(blockedCommands.HandleAppCommand(command::kUserData));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kavelin: failed to create \"" + blocked + "/Zorvanta\"\n");

    // With no user data folder known, the command ends with a different message.
    AppCommands unknown(launcher, Folders("/opt", ""), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unknown.HandleAppCommand(command::kUserData));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kavelin: failed to get AppData path!\n");
    // All three command objects share this launcher, so an unchanged count shows that neither
    // failure opened anything.
    EXPECT_EQ(launcher.started.size(), 2u);
}

TEST(AppCommands, TheConnectionToolIsTheFirstOfQjackctlAndQpwgraphOnThePath)
{
    struct Row {
        std::map<std::string, std::string> onPath;
        bool started;
        std::vector<Started> expected;
    };
    // With both tools present qjackctl wins. The second row has its tool in /usr/local/bin, which
    // shows that the path comes from the lookup. With neither, the call returns false and prints
    // nothing.
    const Row rows[] = {
        {{{"qjackctl", "/usr/bin/qjackctl"}, {"qpwgraph", "/usr/bin/qpwgraph"}}, true,
            {{"/usr/bin/qjackctl", {"qjackctl"}}}},
        {{{"qpwgraph", "/usr/local/bin/qpwgraph"}}, true, {{"/usr/local/bin/qpwgraph", {"qpwgraph"}}}},
        {{}, false, {}},
    };
    for (const Row& row : rows) {
        FakeLauncher launcher;
        // Replaces the launcher's default entry as well, so xdg-open is not found here either.
        launcher.onPath = row.onPath;
        AppCommands commands(launcher, Folders("/opt"), nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(commands.LaunchAudioMidiSetup(), row.started);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(launcher.started, row.expected);
    }
}

namespace {

// Counts the ticks of a toolkit timer and reaps children on each, as the window does.
struct Ticker : Zorvanta::Pane {
    // OnTick uses this without a null check, so set it before the timer can tick.
    AppCommands* commands = nullptr;
    int ticks = 0;
    void OnTick()
    {
        ++ticks;
        commands->PollChildren();
    }
};

} // namespace

TEST(AppCommands, ARunningBankManagerLeavesTheTimersTickingAndIsReapedWhenItEnds)
{
    kvtest::TempDir dir;
    const std::string top = dir.path() + "/it's a \"$(folder)\" `here`";
    const std::string program = top + "/Kavelin.app/Contents/Extras/" + AppCommands::kBankManagerPath;
    // The log and the go file stay outside the awkwardly named folder, because the script puts
    // their paths in single quotes and the apostrophe in that name would end the quoting.
    const std::string log = dir.path() + "/log";
    // The script waits for this file to appear, but gives up after 200 sleeps of 0.05 seconds,
    // about ten seconds, so a failed test does not leave it running for good.
    const std::string go = dir.path() + "/go";
    ASSERT_EQ(Zorvanta::platform::MakeFolders(program.substr(0, program.rfind('/')).c_str(), 0700), 0);
    // The stand-in records how many arguments it got, then runs until the test lets it go.
    kvtest::WriteFileBytes(program,
        "#!/bin/sh\necho \"started with $# arguments\" >> '" + log + "'\n"
        "n=0; while [ ! -e '" + go + "' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
        "echo ended >> '" + log + "'\n");
    ::chmod(program.c_str(), 0700);

    SpawnLauncher launcher;
    AppCommands commands(launcher, Folders(top), nullptr);
    kvtest::TestRootPane root;
    Ticker ticker;
    ticker.Create(&root, Zorvanta::Rect(0, 0, 10, 10));
    ticker.commands = &commands;
    Zorvanta::PaneTimer timer(&ticker, &Ticker::OnTick);
    timer.Start(ticker, 10);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(commands.HandleAppCommand(command::kBankManager));
    // The go file does not exist yet, so a start that waited for the child to finish would take
    // about ten seconds and miss this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    root.Tick(5);
    EXPECT_EQ(ticker.ticks, 5);
    EXPECT_TRUE(commands.BankManagerRunning());
    // Handled, yet it must not start a second copy; the log compared at the end would show another
    // "started" line.
    EXPECT_TRUE(commands.HandleAppCommand(command::kBankManager));

    kvtest::WriteFileBytes(go, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each root.Tick runs the timer and through it PollChildren, the way this test gets the child
    // reaped. The sleep gives the script time to see the go file, and the deadline keeps a child
    // that is never reaped from hanging the test.
    while (commands.BankManagerRunning() && std::chrono::steady_clock::now() < deadline) {
        root.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(commands.BankManagerRunning());
    // Compares the whole log: one start, one end. $# leaves out argument zero, so 0 means that the
    // quotes and spaces in the path were not split into extra arguments.
    EXPECT_EQ(kvtest::ReadFileBytes(log), "started with 0 arguments\nended\n");
    // The timer was built on the ticker's address, so it is stopped while the ticker still exists.
    timer.Stop(ticker);
    ticker.Destroy();
}
