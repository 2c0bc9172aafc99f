// The program KavelinDozEzi as its starters meet it: an argument vector, the exit status,
// the bank files and "zvsmple.ini", here without a display and with temporary folders.
#include "../CreatorKit.h"
#include "ProgramRun.h"
#include "ui/Xvfb.h" // kvtest::WaitFor (bounded in milliseconds); this program links the X11 support
#include "XdgFolders.h"

#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gives a test temporary folders and an environment without DISPLAY. The old value is read by a
// member initialiser, before SetUp removes it, and TearDown puts it back for whatever runs later
// in this process.
struct Program : ::testing::Test {
    kvtest::XdgFolders xdg;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    void SetUp() override
    {
        fs::create_directories(xdg.systemData());
        unsetenv("DISPLAY"); // no display: create mode runs headless
    }
    void TearDown() override
    {
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
    }
    std::string Kavelin() const { return xdg.systemData() + "/Zorvanta/Kavelin/"; }
    std::string IniPath() const { return xdg.userData() + "/Zorvanta/Kavelin/zvsmple.ini"; }
    // A missing file reads as an empty string, which the failure test uses as the state before any
    // ini file exists.
    std::string ReadIni() const
    {
        std::ifstream in(IniPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The installed 44100 Hz bank, at path.
    static void WriteSource(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        kvtest::WriteFileBytes(path, kvtest::WriteBank(kvtest::SineBank(kvtest::FourCC("WVEU"), 8820)));
    }
    // Lists files and folders alike, sorted because directory order is unspecified. A folder that
    // does not exist gives an empty list.
    static std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& e : fs::directory_iterator(folder))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(Program, Create48000MakesTheBankBesideItsSourceListsTheFolderAndEndsWithZero)
{
    // A path the shell would have taken apart: quotes, a command substitution, a back-quote.
    const std::string odd = Kavelin() + "odd \"$(touch pwned)\" `x`/";
    // 0AC44 is 44100 in hexadecimal, as 0BB80 in the name expected below is 48000.
    WriteSource(odd + "Kavel4_0AC44.zvn");
    kvtest::ProgramRun run(KAVELIN_DOZEZI, {"create48000", odd + "Kavel4_0AC44.zvn"});
    ASSERT_TRUE(run.Started());
    // Another writer of the ini file (the engine) once the manager has read it: both
    // items stay.
    ASSERT_TRUE(kvtest::WaitFor([&] { return run.Out().find("Creating bank") != std::string::npos || !run.Running(); }));
    {
        Zorvanta::IniFile ini;
        fs::create_directories(fs::path(IniPath()).parent_path());
        ASSERT_TRUE(ini.Open(IniPath().c_str(), "a+"));
        ini.SetItem("AdditionalBankPaths", "/engine/banks/");
        ini.Close();
    }
    EXPECT_EQ(run.Wait(120), 0) << run.Err();
    // The new bank lies in the folder above the source's, next to the odd folder itself, and
    // nothing else may appear there.
    EXPECT_EQ(Files(Kavelin()), (std::vector<std::string> {"Kavel4_0BB80.zvn", "odd \"$(touch pwned)\" `x`"}));
    EXPECT_FALSE(fs::exists("pwned"));
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("/engine/banks/\n"), std::string::npos) << ini;
    // The newline matters: the odd folder's path begins with the same text, so without it an entry
    // for that folder would pass too.
    EXPECT_NE(ini.find(Kavelin() + "\n"), std::string::npos) << ini;
    EXPECT_NE(run.Out().find("Creating bank for 48000; please wait ..."), std::string::npos) << run.Out();
}

TEST_F(Program, FailuresEndWithOneNameTheFileAndLeaveNothingWritten)
{
    struct Case {
        const char* name;
        std::function<std::string(Program&)> source; // writes what the case needs
        const char* said;
    };
    // The order matters: the cases share the fixture's folders, and the last one leaves an ini
    // file whose target path would also reach the others if it came earlier.
    const Case cases[] = {
        {"a missing source", [](Program& p) { return p.Kavelin() + "none/Kavel4_0AC44.zvn"; },
            "The file selected is invalid or corrupted."},
        {"an unreadable source",
            [](Program& p) {
                const std::string path = p.Kavelin() + "junk/Kavel4_0AC44.zvn";
                fs::create_directories(fs::path(path).parent_path());
                kvtest::WriteFileBytes(path, "not a bank at all");
                return path;
            },
            "The file selected is invalid or corrupted."},
        {"a target that cannot be made",
            [](Program& p) {
                const std::string path = p.Kavelin() + "good/Kavel4_0AC44.zvn";
                WriteSource(path);
                // A regular file stands where a parent folder is needed, so banks/ cannot be
                // created below it whatever the user's permissions.
                const std::string file = p.xdg.dir.file("a file");
                kvtest::WriteFileBytes(file, "x");
                fs::create_directories(fs::path(p.IniPath()).parent_path());
                kvtest::WriteFileBytes(p.IniPath(), "[AdditionalBankPaths]\n" + file + "/banks/\n");
                return path;
            },
            "Cannot access"},
    };
    for (const Case& c : cases) {
        const std::string source = c.source(*this);
        // Recorded after the case has written its files, so its own preparation does not count as
        // a change. For the missing source the folder does not exist and both listings are empty.
        const std::vector<std::string> before = Files(fs::path(source).parent_path().string());
        const std::string iniBefore = ReadIni();
        kvtest::ProgramRun run(KAVELIN_DOZEZI, {"create48000", source});
        EXPECT_EQ(run.Wait(60), 1) << c.name;
        EXPECT_NE(run.Err().find(c.said), std::string::npos) << c.name << ": " << run.Err();
        EXPECT_EQ(Files(fs::path(source).parent_path().string()), before) << c.name;
        if (fs::exists(Kavelin())) {
            for (const auto& e : fs::recursive_directory_iterator(Kavelin())) {
                // rfind from position 0 tests the start of the name: 0 is a match, npos is not.
                // Matching the prefix alone also catches a partly written bank under another
                // extension.
                EXPECT_NE(e.path().filename().string().rfind("Kavel4_0BB80", 0), 0u) << c.name << ": " << e.path();
            }
        }
        const std::string iniAfter = ReadIni();
        // An ini file that had content must keep exactly that content; where it was missing or
        // empty, the bare heading is accepted as well.
        EXPECT_TRUE(iniAfter == iniBefore || (iniBefore.empty() && iniAfter == "[AdditionalBankPaths]\n"))
            << c.name << ": " << iniAfter;
    }
}

TEST_F(Program, TheOtherModesNeedADisplayAndAProcessSerialNumberMeansNoArguments)
{
    // create48000 with a source runs without a display in the first test; here it follows a
    // process serial number and must end like the empty argument list.
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {}, {"install"}, {"uninstall"}, {"-psn_0_12345", "create48000"}}) {
        kvtest::ProgramRun run(KAVELIN_DOZEZI, args);
        EXPECT_EQ(run.Wait(30), 255);
        EXPECT_EQ(run.Err(), "KavelinDozEzi: no display\n");
    }
}
