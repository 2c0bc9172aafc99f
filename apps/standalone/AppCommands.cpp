/*
 * Carries out the menu commands by starting child programs and keeping track of them until they
 * end. HandleAppCommand maps a code to one operation; documents and folders go to xdg-open through
 * OpenWithDesktop, while the bank manager and the connection tools are started directly. All of
 * them pass through the private Start, which records the child in m_children. PollChildren must be
 * called regularly, since it alone removes ended children and lets the bank manager be started
 * again.
 */
#include "AppCommands.h"

#include "base/Module.h"
#include "platform/StandardFolders.h"

#include <cerrno>
#include <cstdio>

namespace standalone {

using Zorvanta::platform::ChildState;

pid_t SpawnLauncher::Start(const std::string& program, const std::vector<std::string>& args)
{
    return Zorvanta::platform::SpawnProcess(program.c_str(), args);
}

ChildState SpawnLauncher::Poll(pid_t pid, int* status) { return Zorvanta::platform::PollProcess(pid, status); }

std::string SpawnLauncher::Find(const char* name) { return Zorvanta::platform::FindProgram(name); }

CommandFolders AppCommands::ProgramFolders()
{
    CommandFolders folders;
    folders.contents = Zorvanta::Module::GetContentsPath().c_str();
    folders.besideBundle = Zorvanta::Module::GetFolderPath().c_str();
    folders.userData = Zorvanta::platform::UserDataFolder();
    return folders;
}

// The launcher is kept by reference, so it must outlive this object.
AppCommands::AppCommands(Launcher& launcher, CommandFolders folders, std::function<void()> showPreferences)
    : m_launcher(launcher)
    , m_folders(std::move(folders))
    , m_showPreferences(std::move(showPreferences))
{
}

// False covers both an unknown code and a program that could not be started; the caller cannot
// tell them apart.
bool AppCommands::HandleAppCommand(uint32_t code)
{
    switch (code) {
    case command::kManual:
        return OpenExtrasDocument("Kavelin Manual.pdf");
    case command::kReadMe:
        return OpenExtrasDocument("Kavelin ReadMe.txt");
    case command::kLicense:
        return OpenExtrasDocument("Kavelin License.txt");
    case command::kNrpnMap:
        return OpenExtrasDocument("NRPN Map.txt");
    case command::kExtrasFolder:
        return OpenExtrasFolder();
    case command::kBankManager:
        return LaunchBankManager();
    case command::kPreferences:
        // Without a callback the command still counts as handled.
        if (m_showPreferences)
            m_showPreferences();
        return true;
    case command::kUserData:
        return OpenUserDataFolder();
    default:
        return false;
    }
}

bool AppCommands::OpenExtrasDocument(const char* name) { return OpenWithDesktop(ExtrasFolder() + "/" + name, false); }

bool AppCommands::OpenExtrasFolder() { return OpenWithDesktop(ExtrasFolder(), false); }

bool AppCommands::LaunchBankManager()
{
    // The pid stays set until PollChildren sees the end, so until then a repeated command starts
    // nothing.
    if (BankManagerRunning())
        return true;
    // Its exit status means nothing to us, so it is reaped quietly.
    for (const std::string& folder : {ExtrasFolder() + "/", m_folders.besideBundle}) {
        // An empty folder would turn the path into one relative to the current directory.
        if (folder.empty())
            continue;
        const std::string path = folder + kBankManagerPath;
        // The path is passed twice, as the program and as its first argument. A positive pid
        // settles the search, even if the program then ends with an error.
        const pid_t pid = Start(path, {path}, false);
        if (pid > 0) {
            m_bankManager = pid;
            return true;
        }
    }
    std::fprintf(stderr, "Kavelin: the bank manager could not be started from \"%s\" or \"%s\"\n",
        (ExtrasFolder() + "/" + kBankManagerPath).c_str(), (m_folders.besideBundle + kBankManagerPath).c_str());
    return false;
}

bool AppCommands::OpenUserDataFolder()
{
    if (m_folders.userData.empty()) {
        std::fputs("Kavelin: failed to get AppData path!\n", stderr);
        return false;
    }
    // The data folder may not exist yet on a fresh account; every folder made here is the
    // user's alone.
    std::string path = m_folders.userData;
    // Trailing slashes go because each part below brings its own: "/home/a//" becomes "/home/a".
    // The size check keeps a lone "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (Zorvanta::platform::MakeFolders(path.c_str(), 0700) != 0) {
        std::fprintf(stderr, "Kavelin: failed to create \"%s\"\n", path.c_str());
        return false;
    }
    // One level at a time, since each folder needs its parent: "/home/a" ends as
    // "/home/a/Zorvanta/Kavelin/4". The first failure stops the command before anything is opened.
    for (const char* part : {"/Zorvanta", "/Kavelin", "/4"}) {
        path += part;
        if (Zorvanta::platform::MakeFolder(path.c_str(), 0700) != 0) {
            std::fprintf(stderr, "Kavelin: failed to create \"%s\"\n", path.c_str());
            return false;
        }
    }
    return OpenWithDesktop(path, true);
}

bool AppCommands::LaunchAudioMidiSetup()
{
    // The first tool found decides the result: if it fails to start, the next one is not tried.
    for (const char* tool : kConnectionTools) {
        const std::string path = m_launcher.Find(tool);
        if (!path.empty())
            return Start(path, {tool}, false) > 0;
    }
    return false;
}

bool AppCommands::OpenWithDesktop(const std::string& path, bool printStart)
{
    const std::string program = m_launcher.Find("xdg-open");
    // Used for the printed line only; the child gets the path as a separate argument.
    const std::string commandLine = "xdg-open " + path;
    if (program.empty()) {
        std::fprintf(stderr, "Kavelin: xdg-open was not found on the PATH to open \"%s\"\n", path.c_str());
        return false;
    }
    const pid_t pid = Start(program, {"xdg-open", path}, true);
    // Prints 0 for a successful start, otherwise the errno that Start left behind.
    if (printStart)
        std::fprintf(stderr, "Kavelin > %s > %d\n", commandLine.c_str(), pid > 0 ? 0 : errno);
    return pid > 0;
}

pid_t AppCommands::Start(const std::string& program, std::vector<std::string> args, bool reportFailure)
{
    // Cleared first, so a failure that sets no errno does not print an old value.
    errno = 0;
    const pid_t pid = m_launcher.Start(program, args);
    // A failed start leaves no entry in m_children, and returning before the string work below
    // keeps errno for OpenWithDesktop.
    if (pid <= 0)
        return -1;
    // Joined with spaces and without quoting, for messages only: {"xdg-open", "/a b"} gives
    // "xdg-open /a b".
    std::string commandLine;
    for (const std::string& a : args)
        commandLine += (commandLine.empty() ? "" : " ") + a;
    m_children.push_back({pid, std::move(commandLine), reportFailure});
    return pid;
}

void AppCommands::PollChildren()
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        int status = 0;
        // Any state other than Running counts as ended.
        if (m_launcher.Poll(it->pid, &status) == ChildState::Running) {
            ++it;
            continue;
        }
        if (it->reportFailure && status != 0)
            std::fprintf(stderr, "Kavelin > %s > %d\n", it->commandLine.c_str(), status);
        // This makes BankManagerRunning false, so the next command can start the manager again.
        if (it->pid == m_bankManager)
            m_bankManager = -1;
        // The entry must go at once, because the system may give a reaped pid to another process.
        // erase returns the next entry, so the loop advances only in the Running branch.
        it = m_children.erase(it);
    }
}

} // namespace standalone
