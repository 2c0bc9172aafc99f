// Picking patterns and their library: the line reader, stepping, the stream forms and the
// used-pattern record, and where the library file is looked for.
#include "JoyKit.h"

#include "base/StreamBuffer.h"
#include "joystick/PatLib.h"

#include <gtest/gtest.h>

using Zuruvove::PatLib;
using Zuruvove::PickingPattern;
using joykit::JoyFolders;

namespace {

PickingPattern Line(const char* text)
{
    PickingPattern p;
    p.init(text);
    return p;
}

// Reads by index through a const reference, so the steps can be compared without calling next().
std::vector<uint32_t> Steps(const PickingPattern& p)
{
    std::vector<uint32_t> steps;
    for (size_t i = 0; i < p.size(); ++i)
        steps.push_back(p[i]);
    return steps;
}

} // namespace

TEST(PickingPatternLine, StepsAreReadUpToTheFirstTokenWithoutACodeAndTheRestIsTheName)
{
    struct Case {
        const char* line;
        std::vector<uint32_t> steps;
        const char* name;
        const char* description;
    };
    // A step packs one code per byte, strings as 1 to 4 and b1 and b2 as 5 and 6. Each further
    // code joined by + shifts the earlier ones up, so s1+s3 is 0x0103, and the description lists
    // the lowest byte first: [3+1]. Four codes fill the 32 bits, so the fifth, b1, is dropped. A
    // name loses its closing brace only when that brace ends the line, which is why "Pairs} more"
    // keeps it.
    const Case cases[] = {
        {"1-2-3-4 {Arpeggio}", {1, 2, 3, 4}, "Arpeggio", "1-2-3-4"},
        {"s1+s3", {0x0103}, "", "[3+1]"},
        {"b2", {6}, "", "B2"},
        {"1 x 2", {1}, "x 2", "1"},
        {"// a comment line", {}, "// a comment line", ""},
        {"1+2+3+4+b1 {five codes}", {0x01020304}, "five codes", "[4+3+2+1]"},
        {"[1+2]-3\t{Pairs} more", {0x0102, 3}, "Pairs} more", "[2+1]-3"},
        {"  2-S4-B1-b2  ", {2, 4, 5, 6}, "", "2-4-B1-B2"},
        {"1-/tail", {1}, "/tail", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const PickingPattern p = Line(c.line);
        EXPECT_EQ(Steps(p), c.steps);
        EXPECT_STREQ(p.name(), c.name);
        EXPECT_STREQ(p.description(), c.description);
        EXPECT_STREQ(p.displayName(), *c.name ? c.name : c.description);
    }
}

TEST(PickingPatternLine, NextWrapsAfterTheLastStepAndTellsSo)
{
    // Three steps need three calls to come round: the first two return 0 and the third returns 1,
    // with the pattern back on its first step. An empty pattern has nothing to wrap, so it returns
    // 0 and its current step reads as 0.
    PickingPattern p = Line("1-2-3");
    EXPECT_EQ(p.current(), 1u);
    EXPECT_EQ(p.next(), 0);
    EXPECT_EQ(p.next(), 0);
    EXPECT_EQ(p.next(), 1);
    EXPECT_EQ(p.current(), 1u);
    PickingPattern none;
    EXPECT_EQ(none.next(), 0);
    EXPECT_EQ(none.current(), 0u);
}

TEST(PatLibStream, UsedPatternsTravelWithTheStateAndAreFoundOrAppendedInAnotherLibrary)
{
    JoyFolders folders;
    PatLib source;
    const std::string text = "1-2 {A}\n2-1 {B}\n3-4 {C}\n4-3 {D}\nb1-1 {E}\nb2-2 {F}\n1+2 {G}\n3+4 {H}\nb1-b2 {I}\n4 {J}\n";
    source.readText(text.data(), text.size());
    Zuruvove::UsedPickingPatternsIdx used;
    // The values are indexes into the text above, counted from 0: slot 2 holds E, slot 3 holds J
    // and slot 4 holds C. Slots 0 and 1 stay unused at -1.
    used.idx[2] = 4;
    used.idx[3] = 9;
    used.idx[4] = 2;
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    ASSERT_TRUE(source.Save(out, used));
    out.Seek(0, 0);
    EXPECT_EQ(out.ReadUInt32(), Zuruvove::kPatternLibTag);
    EXPECT_EQ(out.ReadInt32(), 5);
    // An unused slot is still written, as a placeholder name with zero steps, so that the slots
    // after it keep their places.
    EXPECT_STREQ(out.ReadString(), "*??*");
    EXPECT_EQ(out.ReadInt32(), 0);
    EXPECT_STREQ(out.ReadString(), "*??*");
    EXPECT_EQ(out.ReadInt32(), 0);
    EXPECT_STREQ(out.ReadString(), "E");

    PatLib other;
    const std::string mine = "3-4 {C}\n9 {nothing}\n";
    other.readText(mine.data(), mine.size());
    // The reads above moved the stream on, and Load must start at the tag.
    out.Seek(0, 0);
    ASSERT_TRUE(other.Load(out));
    const auto found = other.used();
    EXPECT_EQ(found.idx[0], -1);
    EXPECT_EQ(found.idx[1], -1);
    EXPECT_EQ(found.idx[4], 0) << "C was there already";
    // E and J are not in this library's own text, so loading appends them and the slots take their
    // new indexes instead of the source's 4 and 9.
    EXPECT_STREQ(other.viewInfo(static_cast<size_t>(found.idx[2])).displayName, "E");
    EXPECT_STREQ(other.viewInfo(static_cast<size_t>(found.idx[3])).displayName, "J");
    EXPECT_EQ(other.size(), 4u);

    // The whole library's form.
    Zorvanta::StreamBuffer whole;
    Zorvanta::MemoryStream w(whole);
    ASSERT_TRUE(source.Save(w));
    w.Seek(0, 0);
    // Both forms open with the same tag followed by a count: all ten patterns here, the five slots
    // in the used form.
    EXPECT_EQ(w.ReadUInt32(), Zuruvove::kPatternLibTag);
    EXPECT_EQ(w.ReadInt32(), 10);
}

TEST(PatLibStream, CountsBeyondTheBytesLeftAreRefused)
{
    // Each pair spoils one count, too large or negative. At four bytes a step, 1 << 29 steps come
    // to 2^31 bytes, which no longer fits a signed 32-bit size.
    for (auto [patterns, steps] : {std::pair {1 << 29, 0}, {-1, 0}, {1, 1 << 29}, {1, -4}}) {
        Zorvanta::StreamBuffer buffer;
        Zorvanta::MemoryStream out(buffer);
        out.WriteUInt32(Zuruvove::kPatternLibTag);
        out.WriteInt32(patterns);
        out.WriteString("p");
        out.WriteInt32(steps);
        out.Seek(0, 0);
        PatLib library;
        library.add(PickingPattern());
        bool ok = true;
        // Load may refuse by returning false or by throwing from a stream read; both count.
        try {
            ok = library.Load(out);
        } catch (const Zorvanta::Exception&) {
            ok = false;
        }
        EXPECT_FALSE(ok) << patterns << " " << steps;
    }
}

TEST(PatLibFile, IsLookedForBesideTheEngineThenInTheUsersFolderThenTheResources)
{
    JoyFolders folders;
    folders.Write(folders.resources(), "Sequences.txt", "1 {resources}\n");
    folders.Write(folders.appData(), "Sequences.txt", "");
    PatLib library;
    // With no pattern in use a reload has nothing to carry over, so the sizes checked below count
    // only what the file holds.
    library.setUsed(Zuruvove::UsedPickingPatternsIdx());
    // The cast picks the overload that takes a path, and a null path asks for the search through
    // the folders.
    EXPECT_TRUE(library.Load(static_cast<const char*>(nullptr)));
    EXPECT_STREQ(library.viewInfo(0).displayName, "resources") << "an empty file is skipped";
    folders.Write(folders.appData(), "Sequences.txt", "2 {user}\n\n3 {user too}\n");
    library.Load(static_cast<const char*>(nullptr));
    EXPECT_EQ(library.size(), 2u);
    folders.Write(folders.module(), "Sequences.txt", "4 {module}\n");
    // A reload keeps the patterns in use, appended when the file lacks them.
    Zuruvove::UsedPickingPatternsIdx used;
    // Index 1 is "user too" in the list loaded last. The module file has only one pattern, so the
    // reload puts "module" at 0 and appends "user too" at 1, and the slot reads 1 again.
    used.idx[3] = 1;
    library.setUsed(used);
    library.Load(static_cast<const char*>(nullptr));
    ASSERT_EQ(library.size(), 2u);
    EXPECT_STREQ(library.viewInfo(0).displayName, "module");
    EXPECT_STREQ(library.viewInfo(1).displayName, "user too");
    EXPECT_EQ(library.used().idx[3], 1);
}
