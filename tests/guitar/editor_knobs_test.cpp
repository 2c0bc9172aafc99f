/*
 * Checks the editor's set of knobs on its own: how a knob describes itself, which settings reach a
 * listener, and what is kept when the set is saved. Knobs are addressed by index, and an index
 * outside the set describes itself as kNone. Two ways of saving are compared: a stream gives back
 * the whole set, while a file named by path leaves knobs 13 to 16 as the loading object had them.
 */
#include "TempDir.h"

#include "base/StreamBuffer.h"
#include "guitar/EditorKnobs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using GuitarUI::GuitarKnobs;
using GuitarUI::KnobInfo;

struct Heard {
    void Changed(int i) { knobs.push_back(i); }
    std::vector<int> knobs;
};

TEST(EditorKnobs, DescribeSwitchesRangesAndUnknownKnobs)
{
    GuitarKnobs knobs;
    struct Case {
        int knob;
        int32_t kind;
        // For a range, the starting value, the lowest and the highest: knob 10 starts at 80 within
        // 1 to 127.
        int64_t v0, v1, v2;
    };
    const Case cases[] = {
        {0, KnobInfo::kSwitch, 0, 0, 0},
        {9, KnobInfo::kSwitch, 0, 0, 0},
        {1, KnobInfo::kRange, 0, 0, 2},
        {10, KnobInfo::kRange, 80, 1, 127},
        {14, KnobInfo::kRange, 0, 0, 71},
        {18, KnobInfo::kNone, 0, 0, 0},
        {-1, KnobInfo::kNone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const KnobInfo info = knobs.ParInfo(c.knob);
        EXPECT_EQ(info.kind, c.kind) << c.knob;
        EXPECT_EQ(info.value[0], c.v0) << c.knob;
        EXPECT_EQ(info.value[1], c.v1) << c.knob;
        EXPECT_EQ(info.value[2], c.v2) << c.knob;
        EXPECT_TRUE(knobs.ParValueString(c.knob, 1).IsEmpty());
    }
    EXPECT_EQ(knobs.Par(11), 4);
    EXPECT_EQ(knobs.Par(18), 0);
}

TEST(EditorKnobs, SetParTellsOnlyRealChangesAndKeepsValuesInRange)
{
    GuitarKnobs knobs;
    Heard heard;
    knobs.KnobChanged().Add(Zorvanta::MemberDelegate(&heard, &Heard::Changed));
    knobs.SetPar(13, 7);
    knobs.SetPar(13, 7);
    knobs.SetPar(10, 500);
    knobs.SetPar(40, 1);
    // The repeated 7 changes nothing and 40 is no knob, so neither is reported. 500 is brought
    // down to 127 but still differs from the 80 before it.
    EXPECT_EQ(heard.knobs, (std::vector<int> {13, 10}));
    EXPECT_EQ(knobs.Par(10), 127);
}

TEST(EditorKnobs, TheStateFormKeepsAllKnobsAndTheLastUsedFileOnlyTheViewKnobs)
{
    GuitarKnobs saved;
    for (int i = 0; i < GuitarKnobs::kCount; ++i)
        saved.SetPar(i, 1 + i % 2);

    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    ASSERT_TRUE(saved.Save(out));
    Zorvanta::MemoryStream in(buffer);
    in.Seek(0, 0);
    GuitarKnobs fromState;
    ASSERT_TRUE(fromState.Load(in));
    for (int i = 0; i < GuitarKnobs::kCount; ++i)
        EXPECT_EQ(fromState.Par(i), saved.Par(i)) << i;

    kvtest::TempDir dir;
    const std::string path = dir.file("ViewSettings.qbv");
    ASSERT_TRUE(saved.Save(path.c_str()));
    GuitarKnobs fromFile;
    // Zeroed first, while the saved set was given 1 or 2, so a value loaded from the file would
    // show.
    for (int i = 13; i <= 16; ++i)
        fromFile.SetPar(i, 0);
    ASSERT_TRUE(fromFile.Load(path.c_str()));
    for (int i = 0; i < GuitarKnobs::kCount; ++i)
        EXPECT_EQ(fromFile.Par(i), i >= 13 && i <= 16 ? 0 : saved.Par(i)) << i;
    EXPECT_FALSE(fromFile.Load(dir.file("missing").c_str()));
}

} // namespace
