#pragma once
// A throw-away installation for the bank-discovery tests: data and config folders in a
// temporary folder (never the real home), the engine placed in "<root>/<engines>/" as
// the module location, and helpers to drop bank files and the stub bank manager in; and
// an editor whose dialogs the tests read and answer.

#include "XdgFolders.h"

#include "base/Module.h"
#include "base/String.h"
#include "sampler/IGuitar.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {

class DiscoveryKit {
public:
    // engines: the name of the folder that holds the engine bundle; the bank manager
    // goes into "<root>/Extras/".
    explicit DiscoveryKit(const std::string& engines = "Engines")
        : m_savedModulePath(Zorvanta::Module::GetModulePath().c_str())
        , m_savedName(Zorvanta::Module::GetName().c_str())
        , m_savedVersion(Zorvanta::Module::GetVersion().c_str())
    {
        Zorvanta::Module::Init("Kavelin", nullptr);
        m_engineFolder = xdg.dir.file(engines) + "/";
        std::filesystem::create_directories(m_engineFolder + "Kavelin.bundle/Contents/Linux");
        Zorvanta::Module::SetLocation(
            (m_engineFolder + "Kavelin.bundle/Contents/Linux/KavelinEngine.so").c_str());
        std::filesystem::create_directories(SystemBankFolder());
    }
    ~DiscoveryKit()
    {
        Zorvanta::Module::SetLocation(m_savedModulePath.c_str());
        Zorvanta::Module::Init(
            m_savedName.c_str(), m_savedVersion.empty() ? nullptr : m_savedVersion.c_str());
    }
    DiscoveryKit(const DiscoveryKit&) = delete;
    DiscoveryKit& operator=(const DiscoveryKit&) = delete;

    // The folder that holds the engine bundle, ending in "/".
    const std::string& EngineFolder() const { return m_engineFolder; }
    // The product folder for all users, where the 44100 Hz bank lives; ends in "/".
    std::string SystemBankFolder() const { return xdg.systemData() + "/Zorvanta/Kavelin/"; }
    // The product folder of the user, where the user's "zvsmple.ini" lives; ends in "/".
    std::string UserBankFolder() const { return xdg.userData() + "/Zorvanta/Kavelin/"; }
    std::string Path(const std::string& relative) const { return xdg.dir.file(relative); }

    // Creates an empty file (and its folders); returns its path.
    static std::string Touch(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileBytes(path, "");
        return path;
    }
    // Writes a file (and its folders).
    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileBytes(path, text);
    }

    // Puts the stub bank manager where the engine looks for the real one; returns its path.
    std::string InstallManagerStub() const
    {
        const std::string target = std::filesystem::path(m_engineFolder).parent_path().parent_path().string()
            + "/Extras/KavelinDozEzi";
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(
            KAVELIN_BANK_MANAGER_STUB, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    // The 44100 Hz bank that the bank manager resamples.
    std::string InstallBaseBank() const { return Touch(SystemBankFolder() + "Kavel4_0AC44.zvn"); }

    XdgFolders xdg;

private:
    std::string m_savedModulePath;
    std::string m_savedName;
    std::string m_savedVersion;
    std::string m_engineFolder;
};

// The editor's dialogs, answered from the test.
class FakeUI final : public IGuitar::UIDelegate {
public:
    struct Dialog {
        std::string kind; // "buttons", "yesno", "ok", "file"
        std::string message;
        std::string title;
        std::vector<std::string> buttons; // for "file": the extension
    };

    bool GetFile(const char* prompt, const char* title, const char* extension, Zorvanta::String& path) override
    {
        dialogs.push_back({"file", prompt, title, {extension}});
        if (files.empty())
            return false;
        path = files.front().c_str();
        files.pop_front();
        return true;
    }
    bool ShowYesNo(const char* message, const char* title) override
    {
        dialogs.push_back({"yesno", message, title, {}});
        return yes;
    }
    void ShowOk(const char* message, const char* title) override
    {
        dialogs.push_back({"ok", message, title, {}});
    }
    bool ShowWithButtons(
        const char* message, const char* title, Zorvanta::Delegate1<int>* result, const char* button, ...) override
    {
        Dialog d {"buttons", message, title, {}};
        va_list args;
        va_start(args, button);
        for (const char* b = button; b && *b; b = va_arg(args, const char*))
            d.buttons.emplace_back(b);
        va_end(args);
        dialogs.push_back(d);
        if (busy)
            return false;
        pending = result;
        return true;
    }

    // Answers the dialog that is waiting, with the 1-based button.
    void Answer(int button)
    {
        Zorvanta::Ref<Zorvanta::Delegate1<int>> result = std::move(pending);
        ASSERT_TRUE(result);
        (*result)(button);
    }
    size_t Count(const std::string& kind) const
    {
        size_t n = 0;
        for (const Dialog& d : dialogs)
            n += d.kind == kind;
        return n;
    }

    std::vector<Dialog> dialogs;
    std::deque<std::string> files;
    Zorvanta::Ref<Zorvanta::Delegate1<int>> pending;
    bool busy = false;
    bool yes = true;
};

} // namespace kvtest
