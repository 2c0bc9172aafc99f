/*
 * Checks how pattern paths become database rows and how those rows are filtered. The parse tests
 * call _parse on a DB that was never created and compare the columns read from folder and file
 * names. The LibraryIndex fixture writes small pattern files to a temporary folder, scans them
 * into a tree and fills an in-memory SQLite table from that tree, in that order, because each step
 * reads the result of the one before. The queries then run on those ten rows, and the last test
 * asks a closed index the same kind of questions.
 */
#include "editor/PatternFiles.h"
#include "TempDir.h"

#include "editor/LibraryIndex.h"
#include "looper/PatternTree.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace LibraryFilter;
using Zorvanta::DirectoryTrees::Leaf;
using Zorvanta::DirectoryTrees::Tree;
namespace fs = std::filesystem;

namespace {


void WritePattern(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    kvtest::WriteFileBytes(path, kvtest::PatternOfBars(1));
}

// Sets the tree name because path and style are taken from the components starting at it; parsing
// needs no open database.
Row Parsed(const std::string& rel)
{
    DB db;
    db.setTreeName("Pattern Library");
    return db._parse("/lib/Pattern Library/" + rel);
}

// Takes the statement over and steps it until an empty row, which marks the end of the results. An
// empty value still gives an entry, so the size equals the number of rows.
std::vector<std::string> Column(Statement statement, const char* column)
{
    std::vector<std::string> values;
    for (Row row = DB::getData(statement); !row.empty(); row = DB::getData(statement))
        values.push_back(row[column]);
    return values;
}

} // namespace

TEST(LibraryIndexParse, FolderAndFileNamesGiveTheColumnsOfTheWorkedRows)
{
    struct Case {
        const char* rel;
        const char* style;
        const char* substyle;
        const char* meter;
        const char* note;
        const char* tempo;
        const char* tempoMin;
        const char* tempoMax;
        const char* picking;
    };
    // Blanks and underscores both part the words of the sub-style folder. In
    // 3'4_JazzWaltz_Swing_8th_90 the single tempo fills tempoMin and leaves tempoMax empty, and
    // Swing lands in no tested column. 44 without the apostrophe is no meter, so it is taken as
    // the sub-style; a file name that does not start with a known letter, such as 1.mid, has no
    // picking.
    const Case cases[] = {
        {"Rock/4'4 Rock 8th 100-140/B_01.mid", "Rock", "Rock", "4'4", "8th", "100-140", "100", "140", "B"},
        {"Jazz/3'4_JazzWaltz_Swing_8th_90/P2.MID", "Jazz", "JazzWaltz", "3'4", "8th", "90", "90", "", "P"},
        {"Pop/Pop 16th/S_1.mid", "Pop", "Pop", "", "16th", "", "", "", "S"},
        {"Pop/Ballad Slow 8th 60-80/1.mid", "Pop", "Ballad", "", "8th", "60-80", "60", "80", ""},
        // No meter, a feel straight after the sub-style and a tempo: read like the others.
        {"Pop/Pop 16th 100-120/S.mid", "Pop", "Pop", "", "16th", "100-120", "100", "120", "S"},
        {"Rock/4'4/Bmid", "Rock", "", "4'4", "", "", "", "", "B"},
        {"Rock/44 Rock 8th/B.mid", "Rock", "44", "", "8th", "", "", "", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        Row row = Parsed(c.rel);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row["style"], c.style);
        EXPECT_EQ(row["substyle"], c.substyle);
        EXPECT_EQ(row["meter"], c.meter);
        EXPECT_EQ(row["note"], c.note);
        EXPECT_EQ(row["tempo"], c.tempo);
        EXPECT_EQ(row["tempoMin"], c.tempoMin);
        EXPECT_EQ(row["tempoMax"], c.tempoMax);
        EXPECT_EQ(row["picking"], c.picking);
    }
    Row first = Parsed("Rock/4'4 Rock 8th 100-140/B_01.mid");
    EXPECT_EQ(first["substyleFull"], "4'4 Rock 8th 100-140");
    EXPECT_EQ(first["path"], "Pattern Library/Rock/4'4 Rock 8th 100-140/");
    EXPECT_EQ(first["filename"], "B_01.mid");
    EXPECT_EQ(first["file"], "/lib/Pattern Library/Rock/4'4 Rock 8th 100-140/B_01.mid");
}

TEST(LibraryIndexParse, OnlyPathsEndingInMidOfMoreThanFourCharactersAreMidiFiles)
{
    DB db;
    // Five characters pass and the bare four of .mid do not; the comparison ignores case, as .MiD
    // shows.
    EXPECT_FALSE(db._parse("a.mid").empty());
    EXPECT_TRUE(db._parse(".mid").empty());
    EXPECT_TRUE(db._parse("Rock/x/B.txt").empty());
    EXPECT_FALSE(db._parse("Rock/x/B.MiD").empty());
}

TEST(LibraryIndexParse, TooFewComponentsReadNothingPastTheParts)
{
    Row direct = Parsed("B.mid");
    EXPECT_EQ(direct["style"], "");
    EXPECT_EQ(direct["substyleFull"], "");
    EXPECT_EQ(direct["filename"], "B.mid");
    EXPECT_EQ(direct["path"], "Pattern Library/");

    Row styleOnly = Parsed("Rock/B.mid");
    EXPECT_EQ(styleOnly["style"], "Rock");
    EXPECT_EQ(styleOnly["substyleFull"], "");
    EXPECT_EQ(styleOnly["substyle"], "");

    // The folder name consists of separators alone, so it yields no words: the full name is kept
    // and the columns taken from words stay empty.
    Row separators = Parsed("Rock/_ __/S.mid");
    EXPECT_EQ(separators["substyleFull"], "_ __");
    EXPECT_EQ(separators["substyle"], "");
    EXPECT_EQ(separators["note"], "");
    EXPECT_EQ(separators["meter"], "");
}

TEST(LibraryIndexTools, TokenizeDropsEmptyPiecesAndPickingNamesGoBothWays)
{
    EXPECT_EQ(Tools::tokenize("//a\\\\b/", "/\\"), (std::vector<std::string> {"a", "b"}));
    EXPECT_TRUE(Tools::tokenize("", "/").empty());
    EXPECT_EQ(Tools::safeSubscript({"a"}, 3), "");
    EXPECT_EQ(Tools::sayPicking("B"), "Bass&Chord");
    EXPECT_EQ(Tools::sayPicking("X"), "X");
    EXPECT_EQ(Tools::sayPicking_DB("Strumming"), "S");
    // -any- passes through unchanged; a name that is no technique turns into an empty string,
    // unlike sayPicking, which returns what it does not know.
    EXPECT_EQ(Tools::sayPicking_DB("-any-"), "-any-");
    EXPECT_EQ(Tools::sayPicking_DB("Funk"), "");
}

class LibraryIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string lib = dir.path() + "/Pattern Library/";
        for (const char* rel : {"Rock/4'4 Rock 8th 100-140/B_01.mid", "Rock/4'4 Rock 8th 100-140/S_02.mid",
                 "Jazz/3'4_JazzWaltz_Swing_8th_90/P2.MID", "Jazz/4'4_JazzWaltz_Swing_8th_90/P3.mid",
                 "Pop/Pop 16th/S_1.mid", "Pop/Ballad Slow 8th 60-80/1.mid", "Waltz/3'4 Waltz 8th 80/S.mid",
                 "Endings/4'4 End 8th 200/S.mid", "Q'uote';--%_x/4'4 Pct 8th 120/S.mid"})
            WritePattern(lib + rel);
        tree.SetRoot(dir.path().c_str());
        ASSERT_NE(tree.Root(), nullptr);
        branch = tree.Root()->FindTree("Pattern Library");
        ASSERT_EQ(branch->Name(), "Pattern Library");
        // A text leaf (the scan lists only patterns) gives a row of only its tree name.
        Tree* pop = branch->FindTree("Pop");
        pop->AddLeaf(new Leaf("Notes.txt", pop));
        db.create(":memory:", branch, "Pattern Library");
    }

    int AllRows()
    {
        Statement all = db._prepare("select count(*) c from lib");
        return std::atoi(DB::getData(all)["c"].c_str());
    }

    // Lists file names without merging equal ones, so the size counts rows even though S.mid
    // occurs in three folders.
    std::vector<std::string> Filtered(const char* style, const char* picking, const char* meter, const char* note,
        int low, int high)
    {
        return Column(db.selectFiltered("filename,style", style, picking, meter, note, low, high, false), "filename");
    }

    // Declared first and so destroyed last, after the tree and the index made from it.
    kvtest::TempDir dir;
    PatternTree tree;
    Tree* branch = nullptr;
    DB db;
};

TEST_F(LibraryIndex, EveryLeafGivesARowSubStylesBeforeTheirParentsLeaves)
{
    EXPECT_EQ(AllRows(), 10);
    Statement text = db._prepare("select count(*) c from lib where filename is null and treeName = 'Pattern Library'");
    EXPECT_EQ(DB::getData(text)["c"], "1");
    // SQLite hands out rising rowids here, so this is the order of insertion.
    Statement order = db._prepare("select filename from lib where style = 'Rock' order by rowid");
    EXPECT_EQ(Column(std::move(order), "filename"), (std::vector<std::string> {"B_01.mid", "S_02.mid"}));
}

TEST_F(LibraryIndex, EveryFilterAnyGivesEveryMidiRowWithEndingsLast)
{
    const auto rows = Filtered("-any-", "-any-", "-any-", "-any-", -1, 9999);
    // Ten rows are stored, but the text leaf is left out even with no filter set.
    ASSERT_EQ(rows.size(), 9u);
    Statement last = db.selectFiltered("style", "-any-", "-any-", "-any-", "-any-", -1, 9999, false);
    std::string lastStyle;
    for (Row row = DB::getData(last); !row.empty(); row = DB::getData(last))
        lastStyle = row["style"];
    EXPECT_EQ(lastStyle, "Endings");
}

TEST_F(LibraryIndex, FilterTruthTable)
{
    struct Case {
        const char* style;
        const char* picking;
        const char* meter;
        const char* note;
        int low, high;
        int count; // the count form: rows passing the filter
        size_t listed; // the select: those and the Endings row
    };
    // Worked for 4'4: two Rock rows, one JazzWaltz, two Pop rows without a meter, Endings and the
    // quoted folder make 7, and listed is 7 too because Endings already passes. For 3'4 the two
    // JazzWaltz rows and Waltz make 3, and the select adds Endings for 4. A style of % or one
    // starting with _ must match literally, not as a wildcard.
    const Case cases[] = {
        {"-any-", "-any-", "-any-", "-any-", -1, 9999, 9, 9},
        {"Rock", "-any-", "-any-", "-any-", -1, 9999, 2, 3},
        {"Rock", "Strumming", "-any-", "-any-", -1, 9999, 1, 2},
        {"Pop", "Strumming", "-any-", "-any-", -1, 9999, 2, 3}, // 1.mid has no technique
        {"-any-", "-any-", "4'4", "-any-", -1, 9999, 7, 7}, // meter-less rows too
        {"-any-", "-any-", "3'4", "-any-", -1, 9999, 3, 4}, // JazzWaltz of any meter too
        {"-any-", "-any-", "-any-", "16th", -1, 9999, 1, 2},
        {"-any-", "-any-", "-any-", "-any-", 85, 95, 2, 3}, // the two at 90; 80 lies below
        {"-any-", "-any-", "-any-", "-any-", 110, 120, 3, 4}, // inside 100-140 twice, and 120
        {"-any-", "-any-", "-any-", "-any-", 300, 400, 0, 1},
        {"Q'uote';--%_x", "-any-", "-any-", "-any-", -1, 9999, 1, 2},
        {"%", "-any-", "-any-", "-any-", -1, 9999, 0, 1},
        {"_'uote';--%_x", "-any-", "-any-", "-any-", -1, 9999, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + c.picking + " " + c.meter + " " + c.note + " "
            + std::to_string(c.low) + "-" + std::to_string(c.high));
        EXPECT_EQ(db.selectFilteredCount(c.style, c.picking, c.meter, c.note, c.low, c.high), c.count);
        EXPECT_EQ(Filtered(c.style, c.picking, c.meter, c.note, c.low, c.high).size(), c.listed);
    }
}

TEST_F(LibraryIndex, DistinctValuesComeInDisplayOrderAndOnlyForKnownColumns)
{
    auto styles = Column(db.selectDistinct("style"), "style");
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.back(), "Endings");
    auto notes = Column(db.selectDistinct("note"), "note");
    // 8th comes before 16th although text order would reverse them, and the empty value comes
    // last.
    EXPECT_EQ(notes, (std::vector<std::string> {"8th", "16th", ""}));
    // Column names are accepted only when known, so text carrying more SQL gives an empty
    // statement; file is refused as well although _parse fills it.
    EXPECT_FALSE(db.selectDistinct("style from lib; drop table lib; --"));
    EXPECT_FALSE(db.selectDistinct("file"));
    EXPECT_FALSE(db.selectFiltered("1; drop table lib", "", "", "", "", 0, 1, false));
    EXPECT_FALSE(db.insert({{"style) values ('x'); --", "x"}}, "lib"));
    EXPECT_EQ(AllRows(), 10);
}

TEST(LibraryIndexClosed, AClosedIndexAnswersEmptyResults)
{
    DB db;
    EXPECT_EQ(db._exec("select 1"), -1);
    EXPECT_FALSE(db._prepare("select 1"));
    Statement none;
    EXPECT_TRUE(DB::getData(none).empty());
    EXPECT_FALSE(db.insert({{"style", "x"}}, "lib"));
    EXPECT_EQ(db.selectFilteredCount("-any-", "-any-", "-any-", "-any-", -1, 9999), 0);
    // The parent folder does not exist, so the database file cannot be opened.
    EXPECT_FALSE(db.create("/nonexistent-folder/x/y.db"));
}
