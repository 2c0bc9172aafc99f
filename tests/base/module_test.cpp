/*
 * Checks how Module finds its own location, derives bundle and data folders from it, creates
 * subfolders and stores profile entries. Module keeps its location and names in static state, so a
 * test first calls SetLocation or Init and then asks for the results, and the fixture restores the
 * location afterwards. Data and config folders are redirected through the fixture's folders
 * object, which tests also use to change environment settings. One test loads a probe bundle to
 * ask the same questions from inside another library. The final test covers the fixed module
 * texts.
 */
#include "base/DynamicLibrary.h"
#include "base/Module.h"
#include "base/ModuleTexts.h"

#include "TempDir.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Zorvanta::Module;
using Zorvanta::String;

#ifndef KAVELIN_PROBE_BUNDLE
#error "KAVELIN_PROBE_BUNDLE must name the probe bundle"
#endif

namespace {

// Resolves links, so that paths can be compared as text. With a null buffer realpath allocates the
// result, which is why it is freed here; on failure it returns null, which free accepts, and the
// answer is an empty string.
std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    std::string resolved = real ? real : "";
    std::free(real);
    return resolved;
}

unsigned ModeOf(const std::string& path)
{
    struct stat st;
    // Keeps the permission, set-id and sticky bits and drops the file type. A path that cannot be
    // read gives all ones, which equals no real mode and also fails a check such as mode & 077
    // being 0.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFFFFFu;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // Follows links, so a link to a missing target counts as absent, as does any other path that
    // stat cannot reach.
    return stat(path.c_str(), &st) == 0;
}

// Lets a test move the module and puts it back afterwards; also provides temporary data
// and config folders.
class ModuleTest : public ::testing::Test {
protected:
    // Runs even when a test stopped at a failed ASSERT, so a moved location does not leak into the
    // next test.
    void TearDown() override { Module::SetLocation(saved); }

    // Pretends the module's executable is at <temp>/F/X.bundle/Contents/Linux/X.so and
    // returns <temp>/F.
    std::string MoveIntoTempBundle()
    {
        std::string home = folders.dir.file("F");
        // Makes the folders but not X.so itself: the location is taken from the text of the path,
        // while the bundle object needs X.bundle to exist on disk.
        std::filesystem::create_directories(home + "/X.bundle/Contents/Linux");
        Module::SetLocation((home + "/X.bundle/Contents/Linux/X.so").c_str());
        return home;
    }

    // Read while the fixture is constructed, before the test body can move the module. It is a
    // folder path ending in a slash.
    String saved = Module::GetModulePath();
    kvtest::XdgFolders folders;
};

} // namespace

TEST_F(ModuleTest, TheProgramFindsTheFolderOfItsOwnExecutable)
{
    std::string exe = RealPath("/proc/self/exe");
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(Module::InitSelfLocation());
    // The module path is the executable's folder with its closing slash: /t/bin/tests gives
    // /t/bin/.
    EXPECT_EQ(std::string(Module::GetModulePath()), exe.substr(0, exe.rfind('/') + 1));
}

TEST_F(ModuleTest, ABundleFindsItsOwnFolderContentsAndResources)
{
    Zorvanta::DynamicLibrary library;
    ASSERT_TRUE(library.Load(KAVELIN_PROBE_BUNDLE));
    using Probe = int (*)(int, char*, size_t);
    // The cast must match the probe's real signature, since the lookup goes by name alone and
    // cannot check types.
    auto probe = reinterpret_cast<Probe>(library.GetProcAddress("kavelin_module_probe"));
    ASSERT_NE(probe, nullptr);
    auto ask = [&](int which) {
        // The probe answers -1 when the path and its closing null do not fit, so the buffer is
        // made several times PATH_MAX. The returned length excludes that null.
        std::vector<char> buffer(PATH_MAX * 4);
        int n = probe(which, buffer.data(), buffer.size());
        return n < 0 ? std::string("<failed>") : std::string(buffer.data(), static_cast<size_t>(n));
    };
    std::string bundle = RealPath(KAVELIN_PROBE_BUNDLE);
    // The folder that holds the bundle, with its slash: /t/P.bundle gives /t/.
    std::string home = bundle.substr(0, bundle.rfind('/') + 1);
    EXPECT_EQ(ask(0), bundle + "/Contents/Linux/");
    EXPECT_EQ(ask(1), bundle + "/Contents/");
    EXPECT_EQ(ask(2), home);
    EXPECT_EQ(ask(3), bundle + "/");
    EXPECT_EQ(ask(4), bundle + "/Contents/Resources/Defaults.qbk");
    EXPECT_EQ(ask(5), home);
    // The program's own copy of the library still knows where the program is.
    EXPECT_NE(std::string(Module::GetModulePath()), ask(0));
}

TEST_F(ModuleTest, BundleFoldersComeFromTheModulePathByDroppingFolders)
{
    struct Case {
        const char* executable;
        const char* module;
        const char* contents;
        const char* folder;
    };
    // From the module path, dropping one folder gives the contents path and dropping two more
    // gives the folder path. /F/X.bundle/Contents/Linux/ becomes /F/X.bundle/Contents/ and then
    // /F/. In the last case only Contents is left to drop after the first step, so the folder path
    // is empty.
    const Case cases[] = {
        {"/F/X.bundle/Contents/Linux/X.so", "/F/X.bundle/Contents/Linux/", "/F/X.bundle/Contents/", "/F/"},
        {"/a b/F/Y.bundle/Contents/Linux/Y", "/a b/F/Y.bundle/Contents/Linux/", "/a b/F/Y.bundle/Contents/",
            "/a b/F/"},
        {"/X.bundle/Contents/Linux/X.so", "/X.bundle/Contents/Linux/", "/X.bundle/Contents/", "/"},
        // Too shallow to sit in a bundle: no folder path, and no crash.
        {"/Contents/Linux/X.so", "/Contents/Linux/", "/Contents/", ""},
    };
    for (const Case& c : cases) {
        Module::SetLocation(c.executable);
        EXPECT_STREQ(Module::GetModulePath(), c.module);
        EXPECT_STREQ(Module::GetContentsPath(), c.contents);
        ::testing::internal::CaptureStderr();
        // Whatever this call prints is captured and thrown away, since only the returned path
        // matters here.
        EXPECT_STREQ(Module::GetFolderPath(), c.folder) << c.executable;
        ::testing::internal::GetCapturedStderr();
    }

    // A module path far beyond the old fixed room of 259 characters.
    std::string deep
        = "/" + std::string(300, 'd') + "/" + std::string(300, 'e') + "/Z.bundle/Contents/Linux/Z.so";
    // Folder names of 300 characters are longer than the usual file systems allow, so this passes
    // only if the path is worked out as text without looking at the disk.
    Module::SetLocation(deep.c_str());
    EXPECT_EQ(std::string(Module::GetFolderPath()),
        "/" + std::string(300, 'd') + "/" + std::string(300, 'e') + "/");

    // The bundle object stands for an existing bundle folder only.
    std::string home = MoveIntoTempBundle();
    EXPECT_EQ(std::string(Module::getBundleMacho().GetBundlePath()), home + "/X.bundle/");
    // Resources was never created in the temporary bundle; the path is given because the bundle
    // folder itself exists.
    EXPECT_EQ(
        std::string(Module::getBundleMacho().GetResourcesPath()), home + "/X.bundle/Contents/Resources/");
    Module::SetLocation("/no/such/X.bundle/Contents/Linux/X.so");
    EXPECT_FALSE(Module::getBundleMacho().IsValid());
    // Without a bundle folder a resource path is empty, rather than a path that leads nowhere.
    EXPECT_TRUE(Module::getBundleMacho().GetResourcePath("Presets.qbp").IsEmpty());
}

TEST_F(ModuleTest, InitSetsThePreferenceRootAndTheApplicationSubfolders)
{
    struct Case {
        const char* name;
        const char* version;
        const char* root;
        const char* subfolder;
        const char* anyVersion;
    };
    // A null version leaves out its dot, while an empty one keeps it, hence the root ending in
    // "Kavelin.". In the subfolders an empty or null part adds no level, so no double slash
    // appears: an empty name with version 4 gives Zorvanta/4/.
    const Case cases[] = {
        {"Kavelin", "4", "com.zorvanta.Kavelin.4", "Zorvanta/Kavelin/4/", "Zorvanta/Kavelin/"},
        {"Kavelin", nullptr, "com.zorvanta.Kavelin", "Zorvanta/Kavelin/", "Zorvanta/Kavelin/"},
        {"Kavelin", "", "com.zorvanta.Kavelin.", "Zorvanta/Kavelin/", "Zorvanta/Kavelin/"},
        {"", "4", "com.zorvanta..4", "Zorvanta/4/", "Zorvanta/"},
        {nullptr, nullptr, "com.zorvanta.", "Zorvanta/", "Zorvanta/"},
    };
    for (const Case& c : cases) {
        // Init runs again for each case over the values of the one before, so the null cases also
        // prove that an old name or version is cleared.
        Module::Init(c.name, c.version);
        EXPECT_STREQ(Module::GetName(), c.name ? c.name : "");
        EXPECT_STREQ(Module::GetVersion(), c.version ? c.version : "");
        EXPECT_STREQ(Module::GetProfileRoot(), c.root);
        EXPECT_STREQ(Module::GetAppSubfolder(), c.subfolder);
        EXPECT_STREQ(Module::GetAppSubfolderAnyVersion(), c.anyVersion);
    }
}

TEST_F(ModuleTest, FolderKindsMapToTheModuleTheUserAndAllUsers)
{
    std::string home = MoveIntoTempBundle();
    // The user's folder is made on demand; the one for all users is only ever found.
    EXPECT_FALSE(Exists(folders.userData()));
    // The first request for kind 1 is what creates the folder, so the check that it is absent must
    // come before this line.
    EXPECT_EQ(std::string(Module::GetPath(1)), folders.userData() + "/");
    // No permission bit for group or others may be set.
    EXPECT_EQ(ModeOf(folders.userData()) & 077, 0u);
    EXPECT_EQ(std::string(Module::GetPath(2)), folders.userData() + "/");
    EXPECT_TRUE(Module::GetPath(3).IsEmpty());
    // Kind 3 answers with an empty path until the folder exists, so the test has to make it
    // between the two requests.
    ASSERT_EQ(mkdir(folders.systemData().c_str(), 0755), 0);
    EXPECT_EQ(std::string(Module::GetPath(3)), folders.systemData() + "/");
    EXPECT_EQ(std::string(Module::GetPath(0)), home + "/");

    struct Case {
        int kind;
        const char* relative;
        std::string expected;
    };
    // Results end in exactly one slash, doubled slashes collapse and a leading slash in the
    // relative part is ignored. A null relative part gives the base folder, and the unknown kinds
    // 7 and -1 give an empty path.
    const Case cases[] = {
        {2, "Zorvanta/Kavelin/4", folders.userData() + "/Zorvanta/Kavelin/4/"},
        {2, "a//b/", folders.userData() + "/a/b/"},
        {3, "/x/", folders.systemData() + "/x/"},
        {1, nullptr, folders.userData() + "/"},
        {0, "Presets", home + "/Presets/"},
        {7, "a", ""},
        {7, nullptr, ""},
        {-1, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Module::GetPathSubfolder(c.kind, c.relative)), c.expected) << c.kind;
    EXPECT_TRUE(Module::GetPath(7).IsEmpty());
    EXPECT_FALSE(Exists(folders.userData() + "/Zorvanta")); // finding a path makes nothing
}

TEST_F(ModuleTest, CreatedFoldersArePrivateForTheUserAndReadOnlyForOthersElsewhere)
{
    std::string home = MoveIntoTempBundle();
    ASSERT_EQ(mkdir(folders.systemData().c_str(), 0755), 0);
    // The mask belongs to the whole process and is put back at the end. Use only EXPECT checks in
    // between: a failed ASSERT would return early and leave the mask at 0 for later tests.
    mode_t umaskBefore = umask(0); // let the modes asked for show unmasked
    struct Case {
        int kind;
        std::string base;
        unsigned mode;
    };
    const Case cases[] = {
        {3, folders.systemData(), 0755},
        {2, folders.userData(), 0700},
        {1, folders.userData(), 0700},
        {0, home, 0755},
    };
    for (const Case& c : cases) {
        // Kinds 1 and 2 share the same base, so each kind gets its own K folder; otherwise the
        // second would find folders already made and prove nothing about their mode.
        std::string relative = "Zorvanta/K" + std::to_string(c.kind) + "/4";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(std::string(Module::GetPathCreateSubfolder(c.kind, relative.c_str())),
            c.base + "/" + relative + "/");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // The folder in between must have the same mode as the last one, not just whatever the
        // mask allows.
        EXPECT_EQ(ModeOf(c.base + "/Zorvanta/K" + std::to_string(c.kind)), c.mode) << c.kind;
        EXPECT_EQ(ModeOf(c.base + "/" + relative), c.mode) << c.kind;
    }
    // Asking again finds what is there.
    EXPECT_EQ(std::string(Module::GetPathCreateSubfolder(3, "Zorvanta/K3/4")),
        folders.systemData() + "/Zorvanta/K3/4/");
    umask(umaskBefore);
}

TEST_F(ModuleTest, AnUnwritableSystemFolderFallsBackToTheUserFolderWithOneMkdirLine)
{
    folders.Set("KAVELIN_TRACE", "1"); // the mkdir line is a trace
    struct Case {
        std::string what;
        std::string systemFolder;
        std::string failingPath;
    };
    std::vector<Case> cases;
    // Permission bits do not hold back the superuser, so that case needs an ordinary user.
    if (geteuid() != 0) {
        std::string readOnly = folders.dir.file("readonly");
        ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
        cases.push_back({"read-only folder", readOnly, readOnly + "/Zorvanta"});
    }
    // The kernel refuses new folders in /proc even to the superuser, so at least this case and the
    // next run for every user.
    cases.push_back({"kernel folder", "/proc", "/proc/Zorvanta"});
    std::string blocked = folders.dir.file("blocked");
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    kvtest::WriteFileBytes(blocked + "/Zorvanta", "a file in the way");
    cases.push_back({"file in the way", blocked, blocked + "/Zorvanta"});

    for (const Case& c : cases) {
        // Changed for each case within one process, so the system folder has to be looked up
        // afresh on every request.
        folders.Set("KAVELIN_SYSTEM_DATA_DIR", c.systemFolder);
        ::testing::internal::CaptureStderr();
        String path = Module::GetPathCreateSubfolder(3, "Zorvanta/Kavelin/4");
        std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(path), folders.userData() + "/Zorvanta/Kavelin/4/") << c.what;
        EXPECT_TRUE(Exists(folders.userData() + "/Zorvanta/Kavelin/4")) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(errors.rfind("mkdir error ", 0), 0u) << c.what << ": " << errors;
        // The path named is the first folder that could not be made, not the whole path asked for.
        EXPECT_NE(errors.find("path = \"" + c.failingPath + "\"\n"), std::string::npos) << errors;
        // A single line break in all means that creation stops at the first failure and that the
        // fallback adds no message.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.what << ": " << errors;
    }
}

TEST_F(ModuleTest, DataIsNeverWrittenBesideTheModuleWhenNoOtherFolderWorks)
{
    std::string home = MoveIntoTempBundle();
    kvtest::WriteFileBytes(folders.dir.file("nothome"), "x");
    // The parent of this folder is a plain file, so the user's data folder cannot be made either.
    folders.Set("XDG_DATA_HOME", folders.dir.file("nothome") + "/data");
    folders.Set("KAVELIN_SYSTEM_DATA_DIR", "/proc");
    ::testing::internal::CaptureStderr();
    // Kind 3 fails in /proc, falls back to the user's folder and fails there too, so both kinds
    // must end with an empty path.
    EXPECT_TRUE(Module::GetPathCreateSubfolder(3, "Zorvanta/Kavelin/4").IsEmpty());
    EXPECT_TRUE(Module::GetPathCreateSubfolder(2, "Zorvanta/Kavelin/4").IsEmpty());
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Exists(home + "/Zorvanta"));
    EXPECT_TRUE(Module::GetPathCreateSubfolder(7, "Zorvanta").IsEmpty());
}

TEST_F(ModuleTest, ProfileEntriesStandDirectlyUnderTheDomainWhateverTheSection)
{
    Module::Init("Kavelin", "4");
    EXPECT_EQ(Module::WriteProfileInt("SamplerEngine", "FullMemMode", 1), 0);
    // Written under one section and read under another, then under null: the section plays no part
    // in finding the entry.
    EXPECT_EQ(Module::GetProfileInt("Banks", "FullMemMode", 0), 1);
    EXPECT_EQ(Module::GetProfileInt(nullptr, "FullMemMode", 0), 1);
    EXPECT_EQ(Module::WriteProfileString("Banks", "BankUse_44100_on_0", "Kavel4"), 0);
    EXPECT_STREQ(Module::GetProfileString("SamplerEngine", "BankUse_44100_on_0", ""), "Kavel4");
    // An entry of the other type counts as missing: a string read as an int gives the default -1,
    // and an int read as a string gives "none".
    EXPECT_EQ(Module::GetProfileInt("Banks", "BankUse_44100_on_0", -1), -1);
    EXPECT_STREQ(Module::GetProfileString("Banks", "FullMemMode", "none"), "none");

    // The zero byte would end a C string early, and 250 would turn negative as a signed char, so
    // both must survive the round trip.
    const unsigned char state[] = {0, 1, 2, 250};
    EXPECT_EQ(Module::WriteProfileBinary("", "State", state, sizeof state), 0);
    unsigned char back[4] = {};
    // Goes in as the room in back and comes out as the number of bytes read.
    size_t size = sizeof back;
    EXPECT_TRUE(Module::GetProfileBinary("", "State", back, &size));
    EXPECT_EQ(std::vector<unsigned char>(back, back + size), std::vector<unsigned char>(state, state + 4));

    std::string file = folders.userConfig() + "/com.zorvanta.Kavelin.4.json";
    Json::Value root;
    std::string content = kvtest::ReadFileBytes(file), errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(content.data(), content.data() + content.size(), &root, &errors)) << content;
    // The names come back sorted, so the expected list is alphabetical. Three entries at the top
    // level show that no section was stored.
    EXPECT_EQ(
        root.getMemberNames(), (std::vector<std::string> {"BankUse_44100_on_0", "FullMemMode", "State"}));

    // All users have their own domain file.
    EXPECT_EQ(Module::GetProfileInt("", "FullMemMode", 5, true), 5);
    EXPECT_EQ(Module::WriteProfileInt("", "FullMemMode", 2, true), 0);
    EXPECT_EQ(Module::GetProfileInt("", "FullMemMode", 5, true), 2);
    // The user's own value is still 1 after 2 was written for all users, so neither domain shows
    // through the other.
    EXPECT_EQ(Module::GetProfileInt("", "FullMemMode", 5), 1);
    EXPECT_TRUE(Exists(folders.systemConfig() + "/com.zorvanta.Kavelin.4.json"));
}

TEST_F(ModuleTest, ADomainThatCannotOpenGivesDefaultsAndFailedWrites)
{
    Module::Init("../Kavelin", nullptr); // a name that would lead out of the config folder
    // A failed write answers -1 where a good one answers 0, and reads hand back the caller's
    // default.
    EXPECT_EQ(Module::WriteProfileInt("", "Tempo", 1), -1);
    EXPECT_EQ(Module::WriteProfileString("", "Tempo", "x"), -1);
    EXPECT_EQ(Module::GetProfileInt("", "Tempo", 7), 7);
    EXPECT_STREQ(Module::GetProfileString("", "Tempo", "d"), "d");
    EXPECT_FALSE(Exists(folders.dir.path() + "/Kavelin.json"));
}

TEST_F(ModuleTest, TheBundleNameAndInitWithAPathComeFromTheModulePath)
{
    MoveIntoTempBundle();
    // Names the folder two levels above the module path, X.bundle, not the file X.so.
    EXPECT_STREQ(Module::GetModuleName().c_str(), "X.bundle");
    Module::Init("/opt/app/Contents/Linux/Kavelin", "Kavelin", "4");
    EXPECT_STREQ(Module::GetModulePath().c_str(), "/opt/app/Contents/Linux/");
    EXPECT_STREQ(Module::GetName().c_str(), "Kavelin");
    // Without any slash there is no folder to cut out, and the text is kept whole as the module
    // path.
    Module::Init("nowhere", "Kavelin", "4");
    EXPECT_STREQ(Module::GetModulePath().c_str(), "nowhere");
    EXPECT_EQ(Module::GetProfileInt_ThrowExcept("s", "e", 0), 0);
#ifdef NDEBUG
    // Built only where NDEBUG is defined. The path holds no folder below the root, so there is no
    // bundle name to give.
    Module::SetLocation("/short");
    EXPECT_TRUE(Module::GetModuleName().IsEmpty()) << "too few folders";
#endif
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Module::getMainBundle().IsValid()) << "a test program is no bundle";
    // The closing slash makes short a folder, so the module path is /short/, still too shallow for
    // a bundle.
    Module::SetLocation("/short/");
    EXPECT_TRUE(Module::GetFolderPath().IsEmpty()) << "too few folders to sit in a bundle";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no bundle is an answer, not a failed check";
}

TEST_F(ModuleTest, EnsureFolderExistsMakesEveryFolderAndAnswersFalseWhenOneCannotBeMade)
{
    folders.Set("KAVELIN_TRACE", "1"); // the mkdir line is a trace
    const std::string root = folders.dir.file("made");
    ASSERT_TRUE(Module::EnsureFolderExists((root + "/a/b/c").c_str()));
    struct stat st {};
    ASSERT_EQ(stat((root + "/a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masks out all but the write bits of group and others: 0755 leaves 0, while 0775 would leave
    // 020.
    EXPECT_EQ(st.st_mode & 0777 & ~0755, 0u) << "never open to everyone";
    EXPECT_TRUE(Module::EnsureFolderExists((root + "/a/b/c").c_str())) << "existing folders are fine";

    // A file in the way.
    const std::string file = root + "/a/file";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    testing::internal::CaptureStderr();
    // A folder cannot be made below a plain file, so the call must fail and name that file in its
    // message.
    EXPECT_FALSE(Module::EnsureFolderExists((file + "/deeper").c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("mkdir error"), std::string::npos) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;

    // Inside the user's data folder folders are private.
    const std::string data = std::string(Module::GetPath(Module::kUserAppData).c_str()) + "x/y";
    ASSERT_TRUE(Module::EnsureFolderExists(data.c_str()));
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(ModuleTexts, NameTheModuleItsImageAndTheDirectModesNineArticulations)
{
    EXPECT_STREQ(Zorvanta::GetModuleName(), "Kavelin");
    EXPECT_STREQ(Zorvanta::GetModuleAboutImage(), "about-kavel.png");
    const std::string text = Zorvanta::GetDirectModeText();
    // Nine lines parted by eight line breaks, with none after the last; each line has one tab
    // between name and range.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 9);
    EXPECT_EQ(text.rfind("Full Sound\t(C1-D5) - Ch 1, 2, 5, 6, 7\n", 0), 0u);
    // The leading line break makes sure that the name starts a line.
    EXPECT_NE(text.find("\nPinch Harmonics\t(C#1-D5)- Ch 10\n"), std::string::npos);
    // 26 is the length of the expected last line, counting the tab as one; change both together.
    EXPECT_EQ(text.substr(text.size() - 26), "Fret Noise\t(C1-D5) - Ch 16");
}
