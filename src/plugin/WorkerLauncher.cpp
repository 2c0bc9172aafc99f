#include "plugin/SoftSynthParts.h"

#include "base/LogFile.h"
#include "base/Module.h"
#include "platform/ChildProcess.h"
#include "plugin/PluginFiles.h"

#include <thread>

namespace plugin {

namespace {

// In a session of its own and not waited for; a thread of its own reaps it when it ends,
// so no zombie is left.
bool SpawnWorker(const std::string& program, const std::vector<std::string>& argv)
{
    const pid_t pid = Zorvanta::platform::SpawnDetached(program.c_str(), argv);
    if (pid < 0)
        return false;
    std::thread([pid] { Zorvanta::platform::WaitProcess(pid); }).detach();
    return true;
}

} // namespace

WorkerLauncher::WorkerLauncher(Spawner spawner)
    : mSpawner(spawner ? std::move(spawner) : Spawner(&SpawnWorker))
{
}

WorkerLauncher& WorkerLauncher::Process()
{
    static WorkerLauncher launcher;
    return launcher;
}

std::string WorkerLauncher::WorkerPath()
{
    std::string folder = Zorvanta::Module::GetFolderPath().c_str();
    // One level up from the folder that holds the engine bundle.
    if (folder.size() < 2)
        return std::string();
    folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return folder.substr(0, slash + 1) + "Extras/Nortwick.app/Contents/Linux/NortwickWork";
}

void WorkerLauncher::LaunchOnce(const std::string& path)
{
    std::call_once(mOnce, [&] {
        if (!IsReadableFile(Zorvanta::String(path.c_str())))
            return;
        // An argument vector: nothing in the path is ever read by a shell.
        if (!mSpawner(path, {path, "-silent", "-daily"}))
            Zorvanta::zv_trace("FAILED: %s\n", path.c_str());
    });
}

} // namespace plugin
