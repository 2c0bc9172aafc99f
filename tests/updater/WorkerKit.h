#pragma once
// Test kit of the worker: fresh XDG folders with a runtime folder, the maker's data folder
// inside them, the worker's settings pointing at a fake statistics server, installed
// products, and the worker program copied into a bundle of its own beside a fake user
// interface that records its arguments.

#include "StatsServerKit.h"
#include "XdgFolders.h"

#include "platform/ChildProcess.h"
#include "platform/PreferenceFile.h"
#include "updater/UpLog.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kvtest {

class WorkerWorld {
public:
    WorkerWorld()
    {
        xdg.Set("XDG_RUNTIME_DIR", xdg.dir.file("runtime"));
        xdg.Set("FAKE_NORTWICK_RECORD", xdg.dir.file("ui-starts.txt"));
        std::filesystem::create_directories(xdg.dir.file("runtime"));
        std::filesystem::create_directories(dataFolder());
    }

    // The maker's data folder, ending in "/".
    std::string dataFolder() const { return xdg.userData() + "/Zorvanta/"; }
    std::string runtimeFolder() const { return xdg.dir.file("runtime"); }

    // A usage-event database below the data folder; its folder, ending in "/".
    std::string database(const std::string& relative, int events)
    {
        const std::string folder = dataFolder() + relative + "/";
        std::filesystem::create_directories(folder);
        WriteEvents(folder, events);
        return folder;
    }

    // The worker's settings for the current user.
    void settings(const FakeStatsServer& server, int requestSeconds = 5) { settings(server.port(), requestSeconds); }
    void settings(int port, int requestSeconds)
    {
        Set("com.zorvanta.nortwick", "StatsHost", Text("127.0.0.1"));
        Set("com.zorvanta.nortwick", "StatsDomain", Text("1"));
        Set("com.zorvanta.nortwick", "StatsPort", Zorvanta::platform::PreferenceValue::Integer(port));
        Set("com.zorvanta.nortwick", "StatsLoopbackOnly", Zorvanta::platform::PreferenceValue::Integer(1));
        Set("com.zorvanta.nortwick", "StatsConnectSeconds", Zorvanta::platform::PreferenceValue::Integer(2));
        Set("com.zorvanta.nortwick", "StatsRequestSeconds",
            Zorvanta::platform::PreferenceValue::Integer(requestSeconds));
    }

    // An installed product: a bundle folder whose manifest gives version, named in the
    // products' preference domain.
    void install(const std::string& product, const std::string& version)
    {
        const std::string bundle = xdg.dir.file(product + ".bundle");
        std::filesystem::create_directories(bundle + "/Contents");
        WriteFileBytes(bundle + "/Contents/Info.json", "{\"CFBundleVersion\": \"" + version + "\"}");
        Set("com.zorvanta.softsynth", product, Text(bundle));
    }

    std::string store(const char* key) const { return nortwick::upLogGetString(dataFolder(), key, ""); }

    // The arguments of each start of the fake user interface.
    std::vector<Json::Value> uiStarts() const
    {
        std::vector<Json::Value> out;
        std::ifstream in(xdg.dir.file("ui-starts.txt"));
        std::string line;
        while (std::getline(in, line))
            out.push_back(ParseJson(line));
        return out;
    }

    // The worker program in <temp>/Extras/Nortwick.app/Contents/Linux/, beside the fake
    // user interface "Nortwick".
    std::string installWorker()
    {
        const std::string folder = xdg.dir.file("Extras/Nortwick.app/Contents/Linux");
        std::filesystem::create_directories(folder);
        const auto copy = std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy_file(NORTWICK_WORK, folder + "/NortwickWork", copy);
        std::filesystem::copy_file(FAKE_NORTWICK, folder + "/Nortwick", copy);
        return folder + "/NortwickWork";
    }

    // Starts the worker as its starters do, waits for it, and gives its exit status.
    int runWorker(const std::string& program, std::vector<std::string> args = {})
    {
        args.insert(args.begin(), program);
        const pid_t pid = Zorvanta::platform::SpawnDetached(program.c_str(), args);
        return pid < 0 ? -1 : Zorvanta::platform::WaitProcess(pid);
    }

    XdgFolders xdg;

private:
    static Zorvanta::platform::PreferenceValue Text(const std::string& text)
    {
        return Zorvanta::platform::PreferenceValue::Text(text);
    }
    static void Set(
        const char* domain, const std::string& key, const Zorvanta::platform::PreferenceValue& value)
    {
        Zorvanta::platform::PreferenceFile file;
        file.Open(domain, Zorvanta::platform::PreferenceScope::kCurrentUser);
        file.Set({key}, &value);
    }
};

} // namespace kvtest
