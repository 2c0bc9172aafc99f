// The factory files the engine bundle carries read as the libraries expect.
#include "JoyKit.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
// The macro is joined to the name with nothing between, so it has to end in a path separator. A
// file that is not there reads as an empty string, which the tests check first.
std::string Shipped(const char* name)
{
    return kvtest::ReadFileBytes(std::string(KAVELIN_JOYSTICK_RESOURCES) + name);
}
} // namespace

TEST(FactoryFiles, EveryTabLineOfTheShippedTabsIsAUsableChordAndOneTabIsTheDefault)
{
    const std::string text = Shipped("DefaultTabs.txt");
    ASSERT_FALSE(text.empty());
    Zuruvove::ChordMapsLib library;
    library.readText(text.data(), text.size());
    EXPECT_GE(library.size(), 3);
    EXPECT_GE(library.findByName("Default"), 0) << "the tab a new instance starts from";
    size_t entryLines = 0;
    std::istringstream lines(text);
    // Splits at carriage returns and drops the line feed left in front of the next piece:
    // "a\tb\r\nc\td" gives "a\tb" and "\nc\td". A file with line feeds alone would arrive as one
    // piece and count as one entry at most.
    for (std::string line; std::getline(lines, line, '\r');) {
        if (line.size() > 0 && line[0] == '\n')
            line.erase(0, 1);
        if (line.find('\t') != std::string::npos)
            ++entryLines;
    }
    size_t usable = 0;
    for (int i = 0; i < library.size(); ++i) {
        Zuruvove::ChordMap tab;
        ASSERT_TRUE(library.get(i, tab));
        for (size_t e = 0; e < tab.size(); ++e)
            usable += tab.isValidEx(e) ? 1 : 0;
    }
    // An entry the reader drops, or one whose chord is invalid, lowers the left side and fails the
    // test.
    EXPECT_EQ(usable, entryLines) << "every line names a chord the recogniser knows";
}

TEST(FactoryFiles, EveryShippedPatternHasStepsAndAName)
{
    const std::string text = Shipped("Sequences.txt");
    ASSERT_FALSE(text.empty());
    Zuruvove::PatLib library;
    EXPECT_GE(library.readText(text.data(), text.size()), 5);
    for (size_t i = 0; i < library.size(); ++i) {
        Zuruvove::PickingPattern p;
        library.get(i, &p);
        EXPECT_GT(p.size(), 0u) << i;
        EXPECT_NE(p.name()[0], '\0') << i;
    }
}
