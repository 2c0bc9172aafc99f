#pragma once
// The commands of the program's menus: the documents and the folder shipped in the
// bundle's Extras folder, the bank manager, the user data folder, the audio and MIDI
// connection tool and the preferences.
//
// Every program is started directly with an argument vector (never through a shell), so
// paths holding spaces, quotes, "$" or back-quotes arrive as they are, and no path has a
// length limit. Nothing here waits for a child: the window's timer calls PollChildren,
// which reaps the children that ended, so the window keeps drawing while the bank
// manager runs. A command counts as handled when its program could be started.
//
// Thread roles: [main] everything, on the UI thread.
#include "platform/ChildProcess.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace standalone {

// A command code of four characters: CommandCode("hman") is 'hman'.
constexpr uint32_t CommandCode(const char* code)
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8)
        | uint32_t(uint8_t(code[3]));
}

namespace command {
inline constexpr uint32_t kManual = CommandCode("hman");
inline constexpr uint32_t kReadMe = CommandCode("hrme");
inline constexpr uint32_t kLicense = CommandCode("hlic");
inline constexpr uint32_t kNrpnMap = CommandCode("hrpn");
inline constexpr uint32_t kExtrasFolder = CommandCode("xtra");
inline constexpr uint32_t kBankManager = CommandCode("stgm");
inline constexpr uint32_t kPreferences = CommandCode("pref");
inline constexpr uint32_t kUserData = CommandCode("data");
} // namespace command

// How programs are started and watched; tests put their own in.
class Launcher {
public:
    virtual ~Launcher() = default;
    // The child's pid, or -1 when the program could not be started.
    virtual pid_t Start(const std::string& program, const std::vector<std::string>& args) = 0;
    // Looks once without waiting; an ended child is reaped.
    virtual Zorvanta::platform::ChildState Poll(pid_t pid, int* status) = 0;
    // The program called name on the PATH; empty when there is none.
    virtual std::string Find(const char* name) = 0;
};

// platform::SpawnProcess, PollProcess and FindProgram.
class SpawnLauncher final : public Launcher {
public:
    pid_t Start(const std::string& program, const std::vector<std::string>& args) override;
    Zorvanta::platform::ChildState Poll(pid_t pid, int* status) override;
    std::string Find(const char* name) override;
};

struct CommandFolders {
    // The bundle's Contents folder and the folder that holds the bundle, each ending
    // in "/" (Module::GetContentsPath, Module::GetFolderPath).
    std::string contents;
    std::string besideBundle;
    // The user's data folder (platform::UserDataFolder); empty when unknown.
    std::string userData;
};

class AppCommands {
public:
    // The bank manager, relative to the Extras folder or to the folder beside the bundle.
    static constexpr const char* kBankManagerPath = "KavelinDozEzi.app/Contents/Linux/KavelinDozEzi";
    // The programs tried in turn for the audio and MIDI connections.
    static constexpr const char* kConnectionTools[] = {"qjackctl", "qpwgraph"};

    // The folders from the running program's location.
    static CommandFolders ProgramFolders();

    AppCommands(Launcher& launcher, CommandFolders folders, std::function<void()> showPreferences);

    // True when the command is one of the menus' and its program could be started
    // ('pref' always). While the bank manager runs, 'stgm' starts nothing and answers
    // true.
    bool HandleAppCommand(uint32_t command);

    bool OpenExtrasDocument(const char* name);
    bool OpenExtrasFolder();
    // The bank manager in Extras, else the one beside the bundle when the first cannot
    // be started; no arguments.
    bool LaunchBankManager();
    // The user data folder + "Zorvanta/Kavelin/4", each missing folder made (mode 0700),
    // then opened with xdg-open.
    bool OpenUserDataFolder();
    // The first connection tool found; none found is not reported.
    bool LaunchAudioMidiSetup();

    // Reaps the children that ended; xdg-open's failures are printed.
    void PollChildren();
    bool BankManagerRunning() const { return m_bankManager > 0; }
    int RunningChildren() const { return static_cast<int>(m_children.size()); }
    std::string ExtrasFolder() const { return m_folders.contents + "Extras"; }

private:
    struct Child {
        pid_t pid;
        std::string commandLine;
        bool reportFailure;
    };

    // xdg-open with the path as its one argument.
    bool OpenWithDesktop(const std::string& path, bool printStart);
    pid_t Start(const std::string& program, std::vector<std::string> args, bool reportFailure);

    Launcher& m_launcher;
    CommandFolders m_folders;
    std::function<void()> m_showPreferences;
    std::vector<Child> m_children;
    pid_t m_bankManager = -1;
};

} // namespace standalone
