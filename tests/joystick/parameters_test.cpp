// The mode's parameters: bounds and descriptions, the presets, the factory file, and the
// parameter block of the state with the libraries it carries.
#include "JoyKit.h"

#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

#include <set>

using namespace joykit;
using Zuruvove::Parameters;

namespace {

// Repeated announcements stay separate entries, so tests can tell one from two and see their
// order.
struct Heard {
    std::vector<std::pair<int, int>> changes;
    void On(int id, int value) { changes.emplace_back(id, value); }
};

// The string is built with its length because the block is binary and may contain zero bytes. A
// null tab saves the block without one.
std::string Block(const Parameters& p, const Zuruvove::IChordMap* tab)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    EXPECT_TRUE(p.Save(out, tab));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// Each call reads a new stream from its start and returns what Load reports, so a shortened or
// altered block can be passed as a plain string.
bool LoadBlock(Parameters& p, const std::string& bytes, Zuruvove::IChordMapsLib::TabListener* listener = nullptr)
{
    Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
    Zorvanta::MemoryStream in(buffer);
    return p.Load(in, listener);
}

} // namespace

TEST(ZuruvoveParameters, IdsWithoutAParameterAreIgnoredAndReadZero)
{
    Parameters p;
    Heard heard;
    auto listener = Zorvanta::makeDelegate(&heard, &Heard::On);
    p.AddParsListener(listener.get());
    // Three kinds of id without a parameter: 202 is past the last one, 201, 86 is a gap in
    // between, and -1 is below the first.
    p.SetPar(202, 5);
    p.SetPar(86, 1);
    p.SetPar(-1, 1);
    EXPECT_EQ(p.GetPar(202), 0);
    EXPECT_EQ(p.GetPar(86), 0);
    EXPECT_EQ(p.GetPar(-1), 0);
    p.SetPar(43, -10); // its current value: nobody hears
    EXPECT_TRUE(heard.changes.empty());
    // Listeners hear the stored value 127 and not the 500 that was asked for.
    p.SetPar(43, 500);
    EXPECT_EQ(p.GetPar(43), 127) << "clamped to the range";
    // Notify announces the current value even though nothing changed, which gives the second,
    // identical entry.
    p.Notify(43);
    EXPECT_EQ(heard.changes, (std::vector<std::pair<int, int>> {{43, 127}, {43, 127}}));
    p.RemoveParsListener(listener.get());
}

TEST(ZuruvoveParameters, DescriptionsGiveTheBuiltInRangeAndDefault)
{
    Parameters p;
    struct Case {
        int id;
        long min, max, def;
    };
    // Ids 86 and 202 have no parameter but still give a description, with zero for all three
    // values, so callers get an object to release in these cases too.
    for (const Case& c : {Case {43, -127, 127, -10}, Case {201, -9999, 9999, 0}, Case {86, 0, 0, 0}, Case {202, 0, 0, 0},
             Case {96, -1, 2147483647, -1}, Case {98, 0, 1, 1}, Case {107, 0, 1, 0}, Case {1, 1, 7, 2}}) {
        Zuruvove::IZuruvoveParInfo* info = p.copyParameterInfo(c.id);
        EXPECT_EQ(info->MinimumValue(), c.min) << c.id;
        EXPECT_EQ(info->MaximumValue(), c.max) << c.id;
        EXPECT_EQ(info->DefaultValue(), c.def) << c.id;
        // The copy belongs to the caller, who has to release it.
        info->releaseRef();
    }
}

TEST(ZuruvovePresets, UserKindHoldsTheSavedParametersAndCtrlTheSlotsLessTheirT)
{
    auto& master = Zuruvove::gZuruvovePresetsMaster();
    const MXPresetsType& user = master.userType();
    EXPECT_EQ(user.GetCount(), 179);
    // Used for membership only; the count above is taken from the type itself, since a set would
    // hide an id listed twice.
    std::set<long> ids;
    for (long i = 0; i < user.GetCount(); ++i)
        ids.insert(user.GetMember(i));
    for (long excluded : {47L, 84L, 85L, 87L, 88L, 89L, 90L, 91L, 92L, 93L, 96L, 105L, 195L})
        EXPECT_EQ(ids.count(excluded), 0u) << excluded;
    EXPECT_EQ(ids.count(0), 1u);
    EXPECT_EQ(ids.count(83), 1u);
    EXPECT_EQ(ids.count(201), 1u);
    EXPECT_EQ(Zuruvove::GpCtrlsPresetType().GetCount(), 96);
    EXPECT_NE(master.ctrlPresets(), nullptr);
    EXPECT_NE(master.userPresets(), nullptr);
}

TEST(ZuruvoveFactoryDefaults, ComeFromTheUsersFileFirstThenTheModuleThenTheResources)
{
    // The file's values become the defaults of every parameter set of the process: the
    // built-in ones come back for the tests after this one.
    struct Restore {
        // A destructor does this so that the built-in values return however the test ends; being
        // declared first, it runs after the other locals are gone.
        ~Restore() { Zuruvove::zuruvoveKnobsArr = Zuruvove::kBuiltInKnobs; }
    } restore;
    JoyFolders folders;
    // SaveFactoryDefaults writes to the first folder given, so each folder in turn is passed in
    // that position. The offset stored in parameter 43 then tells which file was read.
    auto saveTo = [](const std::string& folder, int offset) {
        Zuruvove::SetFoldersForTesting(folder.c_str(), nullptr, nullptr);
        Parameters p;
        p.SetPar(43, offset);
        p.SaveFactoryDefaults();
    };
    saveTo(folders.resources(), 3);
    saveTo(folders.module(), 2);
    saveTo(folders.appData(), 1);
    Zuruvove::SetFoldersForTesting(folders.appData().c_str(), folders.module().c_str(), folders.resources().c_str());

    // Each round expects the value of the first file still present, then deletes that file so the
    // next round falls through to the next folder. Round 1 removes the user's file and round 2 the
    // module's; round 3 reads the resources and its remove finds nothing left.
    for (int expected : {1, 2, 3}) {
        Parameters p;
        p.SetPar(95, 1);
        p.LoadFactoryDefaults();
        EXPECT_EQ(p.GetPar(43), expected);
        EXPECT_EQ(p.GetPar(95), 0) << "the controller-effect slots back to their defaults";
        // 50 is in none of the files, so the reset has to bring the loaded value back itself.
        p.SetPar(43, 50);
        p.ResetToDefaults();
        EXPECT_EQ(p.GetPar(43), expected) << "the file's values become the defaults";
        std::remove((expected == 1 ? folders.appData() : folders.module()).append("Defaults.gp").c_str());
    }
    // Saving writes only the user's file.
    Parameters p;
    // The rounds above deleted both the user's and the module's file, so whichever exists now was
    // written by this call.
    p.SaveFactoryDefaults();
    EXPECT_FALSE(kvtest::ReadFileBytes(folders.appData() + "Defaults.gp").empty());
    EXPECT_TRUE(kvtest::ReadFileBytes(folders.module() + "Defaults.gp").empty());
}

TEST(ZuruvoveParameterBlock, ReadBackPointsThePatternParametersAtTheirNewPlacesAndAnnouncesThem)
{
    JoyFolders folders;
    folders.Write(folders.module(), "Sequences.txt",
        "1-2-3-4 {Up}\n4-3-2-1 {Down}\nb1-2-3 {Bass}\n1+3-2+4 {Pairs}\n");
    std::string block;
    {
        Parameters p;
        // Reads the pattern file first: the parameters set below are places in this list, where Up
        // is 0, Down 1, Bass 2 and Pairs 3.
        p.getPatLib_WithRefresh(false);
        p.SetPar(21, 1); // Down
        p.SetPar(28, 3); // Pairs
        p.SetPar(35, 2); // Bass
        p.SetPar(43, 12);
        block = Block(p, nullptr);
    }
    // Another instance whose file has other patterns in another order.
    folders.Write(folders.module(), "Sequences.txt", "b1-2-3 {Bass}\n1-1 {New}\n4-3-2-1 {Down}\n");
    // Here Bass is 0, New 1 and Down 2, so the saved places 1, 3 and 2 would select the wrong
    // patterns or none; the load has to match the patterns themselves.
    Parameters q;
    q.getPatLib_WithRefresh(false);
    q.SetPar(35, 0); // already Bass's new place
    Heard heard;
    auto listener = Zorvanta::makeDelegate(&heard, &Heard::On);
    // Added after the SetPar above, so only what the load announces is recorded.
    q.AddParsListener(listener.get());
    ASSERT_TRUE(LoadBlock(q, block));
    EXPECT_EQ(q.GetPar(43), 12);
    EXPECT_EQ(q.GetPar(21), 2) << "Down moved";
    EXPECT_EQ(q.GetPar(28), 3) << "Pairs is new here: appended";
    EXPECT_EQ(q.GetPar(35), 0);
    // Three patterns from the file plus Pairs. Up is not added, as none of the three parameters
    // set above points at it.
    EXPECT_EQ(q.patterns().size(), 4u);
    EXPECT_STREQ(q.patterns().viewInfo(3).displayName, "Pairs");
    // Each pattern parameter is announced last with its place, the unchanged one included.
    auto last = [&](int id) {
        // No place is -99, so this result means the id was never announced. The loop runs to the
        // end, so an earlier announcement of the same id is overridden by a later one.
        int value = -99;
        for (auto& c : heard.changes)
            if (c.first == id)
                value = c.second;
        return value;
    };
    EXPECT_EQ(last(21), 2);
    EXPECT_EQ(last(28), 3);
    EXPECT_EQ(last(35), 0);
    q.RemoveParsListener(listener.get());
}

TEST(ZuruvoveParameterBlock, ABlockThatEndsEarlyKeepsWhatWasReadAndThrowsNothing)
{
    std::string block;
    {
        Parameters p;
        p.SetPar(43, 12);
        p.SetPar(44, -50);
        block = Block(p, nullptr);
    }
    // The cuts cover an empty block, one that stops within the first bytes, one cut halfway and
    // one lacking just its last byte; each has to return false instead of throwing.
    for (size_t cut : {size_t(0), size_t(6), block.size() / 2, block.size() - 1}) {
        Parameters q;
        EXPECT_FALSE(LoadBlock(q, block.substr(0, cut))) << cut;
    }
    // A pattern count far beyond the bytes left is refused before anything is read for it.
    std::string hostile = block;
    const size_t tag = hostile.find("10LP"); // "PL01" in the stream's byte order
    // Stops the test if the tag is missing, because replace at a position made from npos would
    // overwrite the wrong bytes or throw.
    ASSERT_NE(tag, std::string::npos);
    // In little-endian order these bytes are 0x7fffffff, or 2147483647, the largest positive
    // 32-bit count. None of them is zero, so the literal is taken at its full four bytes.
    hostile.replace(tag + 4, 4, "\xff\xff\xff\x7f");
    Parameters q;
    EXPECT_FALSE(LoadBlock(q, hostile));
    // The load fails as a whole, but parameters read before the pattern list keep their new
    // values; there is no rollback.
    EXPECT_EQ(q.GetPar(44), -50);
}
