// The defaults menu behind the logo: settings files, defaults, the manual, the folders,
// the update check and the about box.
#include "editor/GuitarView.h"

#include "base/File.h"
#include "base/Module.h"
#include "base/ModuleTexts.h"
#include "editor/UcmView.h"
#include "looper/CLooper.h"
#include "looper/MidiEffect.h"
#include "ui/Menu.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace Zorvanta {

namespace {

// The menu's ids.
enum DefaultsId : int {
    kSaveGuitarDefault = 0,
    kSaveJoystickDefault = 1,
    kSaveSettings = 2,
    kSaveAsDefault = 3,
    kLoadSettings = 4,
    kManual = 6,
    kLoopsFolder = 7,
    kUserDataFolder = 8,
    kCheckForUpdates = 9,
    kAbout = 10,
};

constexpr const char* kSettingsTitle = "Guitar Settings";
constexpr const char* kSettingsExtension = "wvsong";
// Appended to the bundle's path as it stands, so it has to begin with '/'.
constexpr const char* kWorkerInBundle = "/Contents/Linux/NortwickWork";
constexpr unsigned kPollMs = 100;

// The real children of editors that went, still to be reaped. [ui]
struct Orphan {
    pid_t pid;
    std::string report;
    // Kept here because mWorker goes with its LaunchedPrograms; a later editor's WorkerRunning
    // reads it and starts no second worker.
    bool worker;
};
std::vector<Orphan>& Orphans()
{
    // One list for the whole process, made at first use, so it outlasts the editor that filled it.
    static std::vector<Orphan> orphans;
    return orphans;
}

void Report(int status, const std::string& report)
{
    if (status != 0)
        std::fprintf(stderr, "FAILED: %s\n", report.c_str());
}

bool IsExistingFile(const std::string& path)
{
    // The type is tested before the file is opened, so a folder or a pipe is never opened. stat
    // follows links, so a link to a regular file passes; one that cannot be opened for reading
    // does not.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    File file(path.c_str(), File::kAccessRead);
    return file.isOK();
}

} // namespace

// --- Launching --------------------------------------------------------------------------

pid_t SpawnDesktopLauncher::Start(const std::string& program, const std::vector<std::string>& args, bool detached)
{
    return detached ? platform::SpawnDetached(program.c_str(), args) : platform::SpawnProcess(program.c_str(), args);
}

platform::ChildState SpawnDesktopLauncher::Poll(pid_t pid, int* status)
{
    return platform::PollProcess(pid, status);
}

std::string SpawnDesktopLauncher::Find(const char* name)
{
    return platform::FindProgram(name);
}

LaunchedPrograms::~LaunchedPrograms()
{
    // A test's launcher goes with its test; only real children are handed on.
    if (!mLauncher)
        for (const Child& c : mChildren)
            Orphans().push_back({c.pid, c.report, c.pid == mWorker});
}

bool LaunchedPrograms::WorkerRunning() const
{
    // Only Poll clears mWorker, so a worker that has ended still counts as running until the next
    // Poll reaps it.
    if (mWorker > 0)
        return true;
    return !mLauncher && std::any_of(Orphans().begin(), Orphans().end(), [](const Orphan& o) { return o.worker; });
}

int LaunchedPrograms::Running() const
{
    return static_cast<int>(mChildren.size() + (mLauncher ? 0 : Orphans().size()));
}

DesktopLauncher& LaunchedPrograms::launcher()
{
    return mLauncher ? *mLauncher : mSpawn;
}

// Common path of Open and RunWorker. An empty program, as when Find has no match, counts as a
// failed start without asking the launcher. A started child goes into mChildren, where Poll looks
// after it; report is kept for a later failure. The first of args is the program's own name, not
// an argument to it.
pid_t LaunchedPrograms::start(
    const std::string& program, const std::vector<std::string>& args, bool detached, std::string report)
{
    const pid_t pid = program.empty() ? -1 : launcher().Start(program, args, detached);
    if (pid <= 0) {
        std::fprintf(stderr, "FAILED: %s\n", report.c_str());
        return -1;
    }
    mChildren.push_back({pid, std::move(report)});
    return pid;
}

bool LaunchedPrograms::Open(const std::string& path)
{
    const std::string program = launcher().Find("xdg-open");
    return start(program, {"xdg-open", path}, false, "xdg-open " + path) > 0;
}

bool LaunchedPrograms::RunWorker(const std::string& path)
{
    // True here lets the caller start its timer even when the running worker was left by an
    // earlier editor.
    if (WorkerRunning())
        return true;
    const pid_t pid = start(path, {path}, true, path);
    if (pid > 0)
        mWorker = pid;
    return pid > 0;
}

void LaunchedPrograms::Poll()
{
    // erase returns the element after the one removed, so the iterator is advanced by hand only
    // for a child still running. Any state but Running ends the watch.
    for (auto it = mChildren.begin(); it != mChildren.end();) {
        int status = 0;
        if (launcher().Poll(it->pid, &status) == platform::ChildState::Running) {
            ++it;
            continue;
        }
        Report(status, it->report);
        // Cleared along with the child, or WorkerRunning would stay true and the update check
        // could not be started again.
        if (it->pid == mWorker)
            mWorker = -1;
        it = mChildren.erase(it);
    }
    // The orphans are real processes, which a launcher put in from outside did not start.
    if (mLauncher)
        return;
    std::vector<Orphan>& orphans = Orphans();
    for (auto it = orphans.begin(); it != orphans.end();) {
        int status = 0;
        if (mSpawn.Poll(it->pid, &status) == platform::ChildState::Running) {
            ++it;
            continue;
        }
        Report(status, it->report);
        it = orphans.erase(it);
    }
}

// "/a/plugins//" is cut to "/a/plugins", its last '/' is at 2, and "/a/" gives "/a/Extras/". A
// bare "plugins" has no '/', so it gives "plugins/Extras/". The trimming stops at one character,
// so "/" stays and gives "/Extras/".
std::string ExtrasFolder(const std::string& moduleFolder)
{
    std::string folder = moduleFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    const std::string base = slash == std::string::npos ? JoinPath(folder, "") : folder.substr(0, slash + 1);
    return base + "Extras/";
}

std::string JoinPath(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    // A null name yields the folder with its closing '/', as an empty one does.
    return path + (name ? name : "");
}

// --- The menu ---------------------------------------------------------------------------

String GuitarView::get_extras_path(const char* name)
{
    const std::string folder = ExtrasFolder(Module::GetFolderPath().c_str());
    return String(JoinPath(folder, name).c_str());
}

// An empty result means there is no usable worker: the menu then leaves out its item and the
// command does nothing.
String GuitarView::get_updater_path()
{
    const std::string path = std::string(get_extras_path("Nortwick.app").c_str()) + kWorkerInBundle;
    return IsExistingFile(path) ? String(path.c_str()) : String();
}

void GuitarView::showDefaultsMenu(Pane* button)
{
    MenuItemListImpl items;
    items.Add(MenuItem(String("About ") + getMyName(), kAbout));
    items.Add(MenuSeparator());
    items.Add(MenuItem(String("Load Settings..."), kLoadSettings));
    items.Add(MenuItem(String("Save Settings..."), kSaveSettings));
    items.Add(MenuItem(String("Save As Default"), kSaveAsDefault));
    items.Add(MenuSeparator());
    items.Add(MenuItem(String(GetModuleName()) + " Manual", kManual));
    items.Add(MenuItem(String("Loops Folder"), kLoopsFolder));
    items.Add(MenuItem(String("User Data Folder"), kUserDataFolder));
    // Looked up each time the menu is shown, so an updater added or removed meanwhile is noticed.
    if (!get_updater_path().IsEmpty())
        items.Add(MenuItem(String("Check for Updates"), kCheckForUpdates));
    Rect r = button ? button->Bounds() : Rect();
    // The button's bounds are moved by its position to place the menu; for the view itself they
    // are used unshifted.
    if (button && button != this)
        r.Offset(button->Position());
    ShowMenuReturnId(items, r, MemberDelegate(this, &GuitarView::onDefaultsMenu));
}

void GuitarView::onDefaultsMenu(int id)
{
    ZVQel& qel = QelProxy();
    switch (id) {
    case kSaveGuitarDefault:
        qel.SaveGuitarDefault();
        break;
    case kSaveJoystickDefault:
        qel.SaveZuruvoveDefault();
        break;
    case kSaveSettings:
    case kLoadSettings: {
        // Loading and saving share one chooser and differ only in this flag. Without a chooser, or
        // when Choose returns false, neither is done.
        const bool open = id == kLoadSettings;
        String path;
        if (!mFileChooser || !mFileChooser->Choose(systemWindow(), open, kSettingsTitle, kSettingsExtension, "", path))
            break;
        if (open)
            qel.Load(path.c_str());
        else
            qel.Save(path.c_str());
        break;
    }
    case kSaveAsDefault:
        qel.SaveAsDefault();
        break;
    case kManual:
        open_path(get_extras_path((std::string(GetModuleName()) + " Manual.pdf").c_str()).c_str());
        break;
    case kLoopsFolder:
        // Without an effect, or when it offers no looper, no folder is opened. The cast relies on
        // get_interface returning a CLooper for this name.
        if (MidiEffect* effect = GetMidiEffect())
            if (auto* looper = static_cast<CLooper*>(effect->get_interface("CLooper")))
                open_path(looper->getRootOfPatterns().c_str());
        break;
    case kUserDataFolder: {
        const String folder = Module::GetPathCreateSubfolder(1, Module::GetAppSubfolder().c_str());
        if (!folder.IsEmpty())
            open_path(folder.c_str());
        break;
    }
    case kCheckForUpdates: {
        // Looked up again, as the file may have gone while the menu was open.
        const String worker = get_updater_path();
        if (!worker.IsEmpty() && mPrograms.RunWorker(worker.c_str()))
            WatchPrograms();
        break;
    }
    case kAbout:
        ShowAbout();
        break;
    default:
        break;
    }
}

void GuitarView::open_path(const char* path)
{
    if (!path)
        return;
    if (mPrograms.Open(path))
        WatchPrograms();
}

// Called after each successful start. Running also counts children left by earlier editors, so
// this timer reaps those too.
void GuitarView::WatchPrograms()
{
    if (mPrograms.Running() > 0)
        mProgramPoll.Start(*this, kPollMs);
}

void GuitarView::PollPrograms()
{
    mPrograms.Poll();
    // The timer runs only while something is left to reap; the next start sets it going again
    // through WatchPrograms.
    if (mPrograms.Running() == 0)
        mProgramPoll.Stop(*this);
}

} // namespace Zorvanta
