/*
 * Checks the chord library shared by the whole process and the managers that edit it. The first
 * manager to appear loads the library file; each manager then works on its own copy of one stored
 * map, and saving puts that copy back under its name. When the last manager goes, a changed
 * library is written to the user folder. Index 0 is the built-in empty map and the others follow
 * in name order, so an index can shift when maps come or go. The shared library outlives a test,
 * so the fixture empties it and points it at temporary folders first.
 */
#include "chords/UserChordMapsMan.h"

#include "base/Module.h"
#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include "TempDir.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zorvanta;
using chordtest::Blob;
using chordtest::MemoryInput;
using chordtest::PipeInput;

namespace {

class FakeConverter : public IChordConverter {
public:
    int Convert(const StdChord& chord, UserChord& frets) override
    {
        frets = UserChord(chord.root, 0, 0, 0, 0, 0);
        return 42;
    }
};

// Keeps events as plain numbers so that their order can be compared as well. In these tests 2
// comes with a change to the working map, and 0 followed by 1 with a change to the library.
struct EventLog {
    std::vector<int> events;
    void On(EUserChordMapEvent e) { events.push_back(static_cast<int>(e)); }
};

UserChordMap Map(const char* name, int entries)
{
    UserChordMap map(name);
    // Entry 12 gets root 0 again but type 1, so keys stay distinct and the size equals the count
    // asked for. Two calls with the same count give equal maps, different counts give different
    // ones.
    for (int i = 0; i < entries; ++i)
        map.insert(StdChord(i % 12, i / 12, -1, 1), UserChord(i, i, i, i, i, i), false);
    return map;
}

std::string SavedLibrary(const UserChordMapsLib& lib)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    EXPECT_TRUE(lib.Save(out));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// A library file of version 2 with the given maps and default name.
std::string LibraryBytes(const std::vector<UserChordMap>& maps, const char* defaultName)
{
    // The scratch library's default is index 0, so Save ends with that map's name: 4 + 7 = 11
    // bytes, which are cut off and replaced. Patching the bytes also allows a default that names
    // no map, which an index cannot express.
    UserChordMapsLib lib;
    for (const auto& m : maps)
        lib.add(&m);
    std::string bytes = SavedLibrary(lib);
    // Replace the default name that Save wrote ("-Empty-") with the one asked for.
    const std::string tail = Blob().text(UserChordMapsLib::kEmptyName).bytes;
    bytes.resize(bytes.size() - tail.size());
    return bytes + Blob().text(defaultName).bytes;
}

// Every test starts with an empty shared library, no managers, and its own folders.
class ChordLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A manager still alive would keep the next one from being the first, and the library file
        // a test prepares would not be loaded.
        ASSERT_EQ(UserChordMapsMan::ManagerCount(), 0);
        UserChordMapsLib& lib = UserChordMapsLib::Shared();
        while (lib.size() > 1)
            lib.remove(1);
        lib.setDefaultMapIdx(0);
        std::filesystem::create_directories(userDir());
        std::filesystem::create_directories(resourcesDir());
        UserChordMapsMan::SetLibraryFolders(userDir().c_str(), resourcesDir().c_str());
    }
    void TearDown() override { UserChordMapsMan::SetLibraryFolders("", ""); }

    std::string userDir() const { return m_dir.file("user/Zorvanta/Kavelin/4"); }
    std::string resourcesDir() const { return m_dir.file("resources"); }
    std::string userFile() const { return userDir() + "/UserChords.qbl"; }
    std::string file(const char* name) const { return m_dir.file(name); }

    UserChordMapsLib& lib() { return UserChordMapsLib::Shared(); }

    kvtest::TempDir m_dir;
    FakeConverter m_converter;
};

} // namespace

TEST_F(ChordLibraryTest, WithoutAnyFileOnlyTheBuiltInEmptyMapExists)
{
    UserChordMapsMan man(&m_converter);
    EXPECT_EQ(man.size(), 1);
    EXPECT_STREQ(man.name(0).c_str(), "-Empty-");
    EXPECT_STREQ(man.name(1).c_str(), "<ERROR>");
    EXPECT_STREQ(man.name(-1).c_str(), "<ERROR>");
    EXPECT_EQ(man.getCurrentMapIdx(), 0);
    EXPECT_STREQ(man.getCurrentMap()->Name().c_str(), "-Empty-");
    EXPECT_EQ(man.getMap(1), nullptr);
    EXPECT_EQ(man.getOriginalMap(), &UserChordMapsLib::EmptyMap());
    EXPECT_FALSE(man.isModified());
    EXPECT_EQ(man.find("-Empty-"), 0);
    EXPECT_EQ(man.find("absent"), -1);
}

// Bytes decide the order, so C (0x43) comes before a (0x61) and b (0x62), whatever order they were
// added in. Lookup by name is exact too, and a capital A finds nothing.
TEST_F(ChordLibraryTest, MapsAreIndexedInByteWiseNameOrder)
{
    for (const char* name : {"b", "a", "C"}) {
        UserChordMap m(name);
        lib().add(&m);
    }
    EXPECT_EQ(lib().size(), 4);
    EXPECT_STREQ(lib().name(1).c_str(), "C");
    EXPECT_STREQ(lib().name(2).c_str(), "a");
    EXPECT_STREQ(lib().name(3).c_str(), "b");
    EXPECT_EQ(lib().find("a"), 2);
    EXPECT_EQ(lib().find("A"), -1);
    EXPECT_EQ(lib().find(nullptr), -1);
}

TEST_F(ChordLibraryTest, TheEmptyMapCannotBeStored)
{
    UserChordMapsMan man(&m_converter);
    man.getCurrentMap()->insert(StdChord(0, 0, -1, 1), UserChord(0, 0, 0, 0, 0, 0), false);
    EXPECT_TRUE(man.isModified());
    // The working copy differs from the built-in map but still bears its name, and a map of that
    // name is not stored: this save does nothing, and the variant that returns an index gives -1.
    man.saveCurrentMap();
    EXPECT_EQ(man.size(), 1);
    EXPECT_EQ(man.saveWithUniqueName(), -1);
    EXPECT_EQ(man.size(), 1);
    EXPECT_EQ(lib().addWithUniqueName(nullptr), -1);
    lib().add(nullptr);
    EXPECT_EQ(man.size(), 1);
}

TEST_F(ChordLibraryTest, UniqueNamesCountUpAndTheWorkingCopyTakesTheName)
{
    UserChordMap rock = Map("Rock", 1);
    UserChordMap rock1 = Map("Rock 1", 2);
    lib().add(&rock);
    lib().add(&rock1);
    UserChordMapsMan man(&m_converter);
    man.setCurrentMapIdx(man.find("Rock"));
    man.getCurrentMap()->insert(StdChord(3, 0, -1, 1), UserChord(1, 1, 1, 1, 1, 1), false);
    // Rock and Rock 1 are taken, so the copy becomes Rock 2 and lands at index 3, after the
    // built-in map and the other two. The working copy is renamed along with it; otherwise it
    // would go on being compared with Rock and count as modified.
    const int index = man.saveWithUniqueName();
    EXPECT_EQ(index, 3);
    EXPECT_STREQ(man.name(index).c_str(), "Rock 2");
    EXPECT_STREQ(man.getCurrentMap()->Name().c_str(), "Rock 2");
    EXPECT_EQ(man.getCurrentMapIdx(), 3);
    EXPECT_FALSE(man.isModified());
    // The map it came from is unchanged.
    EXPECT_EQ(man.getMap(1)->size(), 1);
}

TEST_F(ChordLibraryTest, SavingUnderTheSameNameReplacesTheStoredMap)
{
    UserChordMap rock = Map("Rock", 1);
    lib().add(&rock);
    UserChordMapsMan man(&m_converter);
    man.setCurrentMapIdx(1);
    EXPECT_FALSE(man.isModified());
    man.getCurrentMap()->insert(StdChord(9, 36, -1, 1), UserChord(0, 1, 2, 2, 0, 0), false);
    // Modified means different from the library's map of the same name: two entries here against
    // one stored. Saving makes them equal, and a rename to an unknown name leaves nothing to
    // compare with, which counts as modified too.
    EXPECT_TRUE(man.isModified());
    EXPECT_EQ(man.getOriginalMap()->size(), 1);
    man.saveCurrentMap();
    EXPECT_EQ(man.size(), 2);
    EXPECT_EQ(man.getMap(1)->size(), 2);
    EXPECT_FALSE(man.isModified());
    man.getCurrentMap()->setName("Elsewhere");
    EXPECT_TRUE(man.isModified()) << "a name the library does not hold";
}

TEST_F(ChordLibraryTest, RemovingTheDefaultMapMakesTheEmptyMapDefault)
{
    UserChordMap a = Map("A", 1);
    UserChordMap b = Map("B", 2);
    lib().add(&a);
    lib().add(&b);
    UserChordMapsMan man(&m_converter);
    // Indices are 0 for the built-in map, 1 for A and 2 for B. Removing B takes away both the
    // default and the current map, and both fall back to 0.
    man.SetDefaultIdx(2);
    EXPECT_EQ(man.GetDefaultIdx(), 2);
    man.setCurrentMapIdx(2);
    man.removeCurrentMap();
    EXPECT_EQ(man.GetDefaultIdx(), 0);
    EXPECT_EQ(man.getCurrentMapIdx(), 0);
    EXPECT_EQ(man.size(), 2);
    EXPECT_EQ(man.find("B"), -1);

    // Removing a map that is not the default keeps the default.
    man.SetDefaultIdx(1);
    UserChordMap c = Map("C", 1);
    lib().add(&c);
    man.setCurrentMapIdx(2);
    man.removeCurrentMap();
    EXPECT_STREQ(man.name(man.GetDefaultIdx()).c_str(), "A");
    // The built-in map is never removed.
    man.removeCurrentMap();
    EXPECT_EQ(man.size(), 2);
    lib().remove(0);
    lib().remove(7);
    EXPECT_EQ(man.size(), 2);
}

TEST_F(ChordLibraryTest, ManagersReportWhatChanged)
{
    UserChordMap a = Map("A", 1);
    lib().add(&a);
    UserChordMapsMan man(&m_converter);
    UserChordMapsMan other(&m_converter);
    EventLog log;
    EventLog otherLog;
    man.addChangeListener(MemberDelegate(&log, &EventLog::On));
    other.addChangeListener(MemberDelegate(&otherLog, &EventLog::On));

    man.setCurrentMapIdx(1);
    EXPECT_EQ(log.events, (std::vector<int> {2, 1}));
    log.events.clear();

    man.getCurrentMap()->insert(StdChord(1, 0, -1, 1), UserChord(), false);
    EXPECT_EQ(log.events, (std::vector<int> {2}));
    log.events.clear();

    // A change of the library reaches every manager.
    man.saveWithUniqueName();
    // The working copy has just been renamed to A 1, yet no 2 appears, since a map does not notify
    // on a new name. The other manager gets the same pair although its own map did not change.
    EXPECT_EQ(log.events, (std::vector<int> {0, 1}));
    EXPECT_EQ(otherLog.events, (std::vector<int> {0, 1}));
    log.events.clear();

    StreamBuffer buffer;
    MemoryStream stream(buffer);
    ASSERT_TRUE(man.SaveCurrentMap(stream));
    stream.Seek(0, 0);
    ASSERT_TRUE(other.LoadCurrentMap(stream));
    EXPECT_STREQ(other.getCurrentMap()->Name().c_str(), "A 1");
    EXPECT_EQ(other.getCurrentMapIdx(), 2);
    EXPECT_EQ(otherLog.events, (std::vector<int> {0, 1, 2, 1}));

    man.removeChangeListener(MemberDelegate(&log, &EventLog::On));
    man.setCurrentMapIdx(0);
    // Empty for two reasons: the listener is gone before the last switch, and loading a map into
    // the other manager concerns that manager alone.
    EXPECT_TRUE(log.events.empty());
}

// The loaded name belongs to no library map, so the index is -1, not 0, and there is no original
// to compare with. Code that uses the current index has to allow for that.
TEST_F(ChordLibraryTest, LoadingACurrentMapNamedNowhereGivesNoIndex)
{
    UserChordMapsMan man(&m_converter);
    UserChordMap stray = Map("Stray", 3);
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    stray.Save(stream);
    stream.Seek(0, 0);
    EXPECT_TRUE(man.LoadCurrentMap(stream));
    EXPECT_EQ(man.getCurrentMapIdx(), -1);
    EXPECT_EQ(man.getOriginalMap(), nullptr);
    EXPECT_TRUE(man.isModified());
}

TEST_F(ChordLibraryTest, ConvertAsksTheConverter)
{
    UserChordMapsMan man(&m_converter);
    UserChord frets;
    EXPECT_EQ(man.convert(StdChord(7, 0, -1, 1), frets), 42);
    EXPECT_EQ(frets[0], 7);
    UserChordMapsMan without(nullptr);
    EXPECT_EQ(without.convert(StdChord(7, 0, -1, 1), frets), -1);
}

TEST_F(ChordLibraryTest, ImportedLibrariesAddOnlyMapsThatDiffer)
{
    UserChordMap same = Map("Same", 2);
    UserChordMap name = Map("Name", 2);
    lib().add(&same);
    lib().add(&name);
    const std::string path = file("import.chlib");
    // Same matches its stored map entry for entry and is skipped; Name differs, so it comes in as
    // Name 1; New is simply added. With the built-in map that makes 5.
    kvtest::WriteFileBytes(path, LibraryBytes({Map("Same", 2), Map("Name", 3), Map("New", 1)}, "New"));

    UserChordMapsMan man(&m_converter);
    // Same is at index 2 before the import and at 4 after it, behind Name, Name 1 and New. The
    // manager stays with its map by name, not by number.
    man.setCurrentMapIdx(man.find("Same"));
    ASSERT_TRUE(man.ImportBank(path.c_str()));
    EXPECT_EQ(man.size(), 5);
    EXPECT_NE(man.find("Name 1"), -1);
    EXPECT_EQ(man.getMap(man.find("Name 1"))->size(), 3);
    EXPECT_NE(man.find("New"), -1);
    EXPECT_EQ(man.find("Same 1"), -1);
    EXPECT_EQ(man.GetDefaultIdx(), 0) << "the file's default is not taken";
    EXPECT_STREQ(man.getCurrentMap()->Name().c_str(), "Same");
    EXPECT_EQ(man.getCurrentMapIdx(), man.find("Same"));

    // A damaged file imports nothing.
    const std::string bytes = kvtest::ReadFileBytes(path);
    // The three bytes cut off are the letters of the default name at the very end. Every map in
    // the file is intact, and still none may be taken.
    kvtest::WriteFileBytes(path, bytes.substr(0, bytes.size() - 3));
    EXPECT_FALSE(man.ImportBank(path.c_str()));
    EXPECT_EQ(man.size(), 5);
    EXPECT_FALSE(man.ImportBank(file("absent.chlib").c_str()));
}

TEST_F(ChordLibraryTest, ExportedMapsAndLibrariesImportBack)
{
    UserChordMap jazz = Map("Jazz", 4);
    lib().add(&jazz);
    UserChordMapsMan man(&m_converter);
    man.setCurrentMapIdx(1);
    const std::string preset = file("My Jazz.chbank");
    ASSERT_TRUE(man.ExportPreset(preset.c_str()));
    ASSERT_TRUE(man.ImportPreset(preset.c_str()));
    EXPECT_STREQ(man.getCurrentMap()->Name().c_str(), "My Jazz");
    EXPECT_EQ(man.getCurrentMapIdx(), man.find("My Jazz"));
    EXPECT_EQ(man.getCurrentMap()->size(), 4);
    // Importing it again gets a unique name.
    ASSERT_TRUE(man.ImportPreset(preset.c_str()));
    EXPECT_STREQ(man.getCurrentMap()->Name().c_str(), "My Jazz 1");

    const std::string bank = file("all.chlib");
    ASSERT_TRUE(man.ExportBank(bank.c_str()));
    UserChordMapsLib copy;
    ASSERT_TRUE(copy.Load(bank.c_str()));
    EXPECT_EQ(copy.size(), 4);
    EXPECT_EQ(SavedLibrary(copy), SavedLibrary(lib()));
}

TEST_F(ChordLibraryTest, ImportingAMapNamedEmptySelectsTheBuiltInMap)
{
    const std::string path = file("-Empty-.chbank");
    ASSERT_TRUE(Map("whatever", 2).Save(path.c_str()));
    UserChordMapsMan man(&m_converter);
    EXPECT_FALSE(man.ImportPreset(path.c_str()));
    EXPECT_EQ(man.getCurrentMapIdx(), 0);
    EXPECT_EQ(man.size(), 1);
}

TEST_F(ChordLibraryTest, ImportingADamagedMapAddsNothing)
{
    const std::string path = file("Broken.chbank");
    kvtest::WriteFileBytes(path, Blob().i32(1).text("x").i32(3).entry(0, 0, -1, 1, {0, 0, 0, 0, 0, 0}).bytes);
    UserChordMapsMan man(&m_converter);
    EXPECT_FALSE(man.ImportPreset(path.c_str()));
    EXPECT_FALSE(man.ImportPreset(file("absent.chbank").c_str()));
    EXPECT_EQ(man.size(), 1);
}

// A version 1 file stops after its maps, so there is no default name to read and the one set
// before the load stays. The stored Keep is still replaced: one entry before, two after.
TEST_F(ChordLibraryTest, LibraryVersionOneKeepsTheDefaultName)
{
    UserChordMap keep = Map("Keep", 1);
    lib().add(&keep);
    lib().setDefaultMapIdx(1);
    const std::string bytes
        = Blob()
              .i32(1)
              .i32(1)
              .raw([] {
                  StreamBuffer buffer;
                  MemoryStream out(buffer);
                  Map("Keep", 2).Save(out);
                  return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
              }())
              .bytes;
    MemoryInput in(bytes);
    ASSERT_TRUE(lib().Load(in.stream()));
    EXPECT_STREQ(lib().name(lib().getDefaultMapIdx()).c_str(), "Keep");
    EXPECT_EQ(lib().get(1)->size(), 2);
}

TEST_F(ChordLibraryTest, ADefaultNamingNoMapFallsBackToTheEmptyMap)
{
    kvtest::WriteFileBytes(userFile(), LibraryBytes({Map("A", 1), Map("B", 1)}, "Gone"));
    UserChordMapsMan man(&m_converter);
    EXPECT_EQ(man.size(), 3);
    EXPECT_EQ(man.GetDefaultIdx(), 0);
    EXPECT_EQ(man.getCurrentMapIdx(), 0);
}

TEST_F(ChordLibraryTest, NewManagersStartOnTheDefaultMap)
{
    kvtest::WriteFileBytes(userFile(), LibraryBytes({Map("A", 1), Map("B", 5)}, "B"));
    UserChordMapsMan man(&m_converter);
    EXPECT_EQ(man.getCurrentMapIdx(), 2);
    EXPECT_EQ(man.getCurrentMap()->size(), 5);
}

TEST_F(ChordLibraryTest, TheInstalledCopyIsReadWhenTheUserHasNone)
{
    // The user folder has no library file, so this one is read instead. Changes end up in the user
    // folder, as the second block shows.
    kvtest::WriteFileBytes(resourcesDir() + "/UserChords.qbl", LibraryBytes({Map("Factory", 3)}, "Factory"));
    {
        UserChordMapsMan man(&m_converter);
        EXPECT_EQ(man.size(), 2);
        EXPECT_EQ(man.getCurrentMapIdx(), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(userFile())) << "nothing changed, nothing to write";

    {
        UserChordMapsMan man(&m_converter);
        man.getCurrentMap()->setName("Mine");
        man.saveCurrentMap();
    }
    UserChordMapsLib written;
    ASSERT_TRUE(written.Load(userFile().c_str()));
    EXPECT_EQ(written.size(), 3);
}

TEST_F(ChordLibraryTest, TheFirstManagerLoadsAndTheLastOneSaves)
{
    kvtest::WriteFileBytes(userFile(), LibraryBytes({Map("A", 1)}, "A"));
    const std::string before = kvtest::ReadFileBytes(userFile());
    // Smart pointers let the test choose which manager goes first. Destroying the first one must
    // not write, since the second is still there; B reaches the file when the second goes, with A
    // still the default.
    auto first = std::make_unique<UserChordMapsMan>(&m_converter);
    auto second = std::make_unique<UserChordMapsMan>(&m_converter);
    EXPECT_EQ(UserChordMapsMan::ManagerCount(), 2);
    second->getCurrentMap()->setName("B");
    second->saveCurrentMap();
    first.reset();
    EXPECT_EQ(kvtest::ReadFileBytes(userFile()), before);
    second.reset();
    UserChordMapsLib written;
    ASSERT_TRUE(written.Load(userFile().c_str()));
    EXPECT_EQ(written.find("B"), 2);
    EXPECT_EQ(written.getDefaultMapIdx(), 1);
}

TEST_F(ChordLibraryTest, ADamagedLibraryFileIsNeverOverwrittenByWhatLittleWasRead)
{
    const std::string good = LibraryBytes({Map("A", 3), Map("B", 4), Map("C", 5)}, "B");
    // Cut inside the second map, and a garbage file of the same length.
    const std::string damaged[] = {good.substr(0, good.size() / 2), std::string(good.size(), '\x7F')};
    for (const std::string& bytes : damaged) {
        kvtest::WriteFileBytes(userFile(), bytes);
        {
            UserChordMapsMan man(&m_converter);
            EXPECT_EQ(man.size(), 1) << "nothing is taken from a damaged file";
            EXPECT_EQ(man.getCurrentMapIdx(), 0);
        }
        // The player's data is kept in two ways: no write without a change, and a copy of the bad
        // file set aside. Without the first, the destructor would replace the file with a library
        // that holds just the built-in map.
        EXPECT_EQ(kvtest::ReadFileBytes(userFile()), bytes) << "an untouched library is not written back";
        EXPECT_EQ(kvtest::ReadFileBytes(userFile() + ".damaged"), bytes);
    }

    // Once the player changes something the file is replaced, but the damaged original
    // stays beside it.
    {
        UserChordMapsMan man(&m_converter);
        man.getCurrentMap()->setName("New");
        man.saveCurrentMap();
    }
    UserChordMapsLib written;
    ASSERT_TRUE(written.Load(userFile().c_str()));
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(kvtest::ReadFileBytes(userFile() + ".damaged"), damaged[1]);
}

// Zero bytes are treated like a missing file, not like a damaged one, so the search goes on to the
// installed copy: the built-in map plus Factory.
TEST_F(ChordLibraryTest, AnEmptyLibraryFileCountsAsNone)
{
    kvtest::WriteFileBytes(userFile(), "");
    kvtest::WriteFileBytes(resourcesDir() + "/UserChords.qbl", LibraryBytes({Map("Factory", 3)}, "Factory"));
    UserChordMapsMan man(&m_converter);
    EXPECT_EQ(man.size(), 2);
}

TEST_F(ChordLibraryTest, NeverWritesWhenTheDataFolderIsUnknownOrRelative)
{
    kvtest::TempDir cwd;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working directory moves to an empty folder, so that a file written to a relative path,
    // or to no folder at all, would land where the check below sees it.
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    for (const char* folder : {"", "relative/folder"}) {
        UserChordMapsMan::SetLibraryFolders(folder, "");
        UserChordMapsMan man(&m_converter);
        man.getCurrentMap()->setName("Changed");
        man.saveCurrentMap();
    }
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(UserChordMapsMan::LibraryPathIn("relative").IsEmpty());
    EXPECT_TRUE(UserChordMapsMan::LibraryPathIn(nullptr).IsEmpty());
    EXPECT_STREQ(UserChordMapsMan::LibraryPathIn("/a/b/").c_str(), "/a/b/UserChords.qbl");
    EXPECT_STREQ(UserChordMapsMan::LibraryPathIn("/a/b").c_str(), "/a/b/UserChords.qbl");
}

TEST_F(ChordLibraryTest, SavingCreatesTheDataFolderAndLeavesNoTemporaryFiles)
{
    std::filesystem::remove_all(userDir());
    {
        UserChordMapsMan man(&m_converter);
        man.getCurrentMap()->setName("X");
        man.saveCurrentMap();
    }
    ASSERT_TRUE(std::filesystem::exists(userFile()));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(userDir())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ChordLibraryTest, UnlessToldOtherwiseTheLibraryLivesInTheEnginesUserDataFolder)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // A call to setenv may invalidate the pointer getenv returned, so the value is copied first;
    // afterwards the old pointer only tells whether the variable was set.
    const std::string saved = old ? old : "";
    const std::string data = file("xdg-data");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    Module::Init("Kavelin", "4");
    // Null goes back to the default folder, whereas an empty string means none.
    UserChordMapsMan::SetLibraryFolders(nullptr, nullptr);
    {
        UserChordMapsMan man(&m_converter);
        man.getCurrentMap()->setName("Default place");
        man.saveCurrentMap();
    }
    UserChordMapsLib written;
    EXPECT_TRUE(written.Load((data + "/Zorvanta/Kavelin/4/UserChords.qbl").c_str()));
    EXPECT_EQ(written.find("Default place"), 1);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(ChordLibraryTest, TruncatedOrMutatedLibrariesLeaveTheLibraryAsItWas)
{
    UserChordMap kept = Map("Kept", 2);
    lib().add(&kept);
    lib().setDefaultMapIdx(1);
    const std::string before = SavedLibrary(lib());
    const std::string good = LibraryBytes({Map("A", 3), Map("B", 1)}, "B");
    // The full file has 79 bytes: 8 for version and count, 43 for A, 23 for B, 5 for the default
    // name. A cut at 74 has both maps whole and is refused all the same. Loading a library is all
    // or nothing, while a single map keeps the entries it got.
    for (size_t n = 0; n < good.size(); ++n) {
        PipeInput pipe(good.substr(0, n));
        EXPECT_FALSE(lib().Load(pipe)) << n;
        MemoryInput memory(good.substr(0, n));
        try {
            EXPECT_FALSE(lib().Load(memory.stream())) << n;
        } catch (const StreamBufferException&) {
        }
        ASSERT_EQ(SavedLibrary(lib()), before) << n;
    }

    std::mt19937 rng(105);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = good;
        for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        UserChordMapsLib scratch;
        PipeInput pipe(bytes);
        if (scratch.Load(pipe)) {
            EXPECT_LE(scratch.size(), 3);
        }
    }

    // Hostile counts: more maps than the data holds, negative, absurd.
    for (int64_t count : {int64_t(3), int64_t(-1), int64_t(0x7FFFFFFF)}) {
        UserChordMapsLib scratch;
        // The first 8 bytes dropped are version and count, four each. With a count of 3 the reader
        // finds the default name where a third map should begin. Size 1 shows that the two maps
        // read before that are not kept.
        PipeInput pipe(Blob().i32(2).i32(count).raw(good.substr(8)).bytes);
        EXPECT_FALSE(scratch.Load(pipe)) << count;
        EXPECT_EQ(scratch.size(), 1);
    }
}

TEST_F(ChordLibraryTest, AMapNamedEmptyInsideAFileIsSkipped)
{
    const std::string bytes
        = Blob()
              .i32(2)
              .i32(2)
              .raw([] {
                  StreamBuffer buffer;
                  MemoryStream out(buffer);
                  Map("-Empty-", 2).Save(out);
                  Map("Real", 1).Save(out);
                  return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
              }())
              .text("-Empty-")
              .bytes;
    MemoryInput in(bytes);
    UserChordMapsLib scratch;
    // The reserved name is passed over without failing the load. Its two entries must not reach
    // the built-in map, which stays empty; Real makes the size 2.
    ASSERT_TRUE(scratch.Load(in.stream()));
    EXPECT_EQ(scratch.size(), 2);
    EXPECT_EQ(scratch.get(0)->size(), 0);
}

TEST_F(ChordLibraryTest, LibraryVersionBelowOneIsRefused)
{
    UserChordMapsLib scratch;
    UserChordMap m = Map("M", 1);
    scratch.add(&m);
    MemoryInput in(Blob().i32(0).i32(0).bytes);
    EXPECT_FALSE(scratch.Load(in.stream()));
    EXPECT_EQ(scratch.size(), 2);
}

// ---- threads

TEST(UserChordMapsThreads, ManagersComingAndGoingOnManyThreadsLoadAndSaveOnce)
{
    kvtest::TempDir dir;
    const std::string folder = dir.file("data");
    std::filesystem::create_directories(folder);
    kvtest::WriteFileBytes(folder + "/UserChords.qbl", LibraryBytes({Map("A", 2), Map("B", 3)}, "B"));
    UserChordMapsMan::SetLibraryFolders(folder.c_str(), "");

    constexpr int kThreads = 8;
    std::atomic<int> wrongStart {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Managers come and go, so their number can reach zero and rise again many times while
            // other threads are starting or ending. That sets the steps of the first and the last
            // manager against each other.
            for (int round = 0; round < 20; ++round) {
                UserChordMapsMan man(nullptr);
                // Every manager sees the whole library, never a half-read one.
                if (man.getCurrentMap()->size() != 3 || man.size() < 3)
                    wrongStart.fetch_add(1);
                // Goes into this manager's own copy and is not saved. In round 3 the root is new
                // and the copy grows to four entries, yet the next manager must again start with
                // 3.
                man.getCurrentMap()->insert(StdChord(round % 12, 0, -1, 1), UserChord(), false);
                (void)man.isModified();
                (void)man.getMap(1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrongStart.load(), 0);
    EXPECT_EQ(UserChordMapsMan::ManagerCount(), 0);
    UserChordMapsLib written;
    EXPECT_TRUE(written.Load((folder + "/UserChords.qbl").c_str()));
    UserChordMapsMan::SetLibraryFolders("", "");
}

TEST(UserChordMapsThreads, LibraryOperationsFromSeveralThreadsKeepItWhole)
{
    UserChordMapsLib lib;
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&lib, t] {
            for (int i = 0; i < 200; ++i) {
                UserChordMap m = Map(t % 2 == 0 ? "Shared" : "Other", i % 5);
                if (i % 3 == 0)
                    lib.addWithUniqueName(&m);
                else
                    lib.add(&m);
                UserChordMap copy;
                // Another thread may remove maps between the size call and the copy, so the index
                // can be out of range by then and has to be tolerated. The remainder is defined
                // because the built-in map keeps the size at 1 or more.
                lib.copyMap(i % lib.size(), copy);
                (void)lib.name(i % 7);
                (void)lib.isDifferent(&m);
                if (i % 10 == 9)
                    lib.remove(1);
                StreamBuffer buffer;
                MemoryStream out(buffer);
                lib.Save(out);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Which maps survive depends on timing, so no fixed number can be expected. What must hold is
    // that the saved bytes load again and give the same size.
    const std::string bytes = SavedLibrary(lib);
    MemoryInput in(bytes);
    UserChordMapsLib back;
    EXPECT_TRUE(back.Load(in.stream()));
    EXPECT_EQ(back.size(), lib.size());
}
