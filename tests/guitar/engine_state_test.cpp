/*
 * Checks the state that an engine holds, through what its queries answer and which knobs it
 * writes. Tests of the start state, the chord maps and the helpers build a bare CQBEngine; tests
 * that need knobs use GuitarRig, write a knob and then read engine 0 or the knobs back. SetKnob
 * tells the engine about a change, while p_dontnotify changes the value silently, and that
 * difference is what separates a cached answer from a fresh one. The folders of the default chord
 * map are static state, so a scope object sets them for one test and resets them at its end.
 */
#include "GuitarKit.h"
#include "TempDir.h"

#include "base/RealTime.h"
#include "chords/Kord.h"
#include "chords/UserChordMap.h"
#include "guitar/QBEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using kvtest::ChordRecorder;
using kvtest::GuitarRig;
using namespace guitar::config;

UserChordMap MapWith(const char* name, int root)
{
    // The root goes into the lookup key and also into the first value of the stored shape. A
    // search for StdChord(root, 0, -1, 1) therefore tells which of two such maps gave the answer.
    UserChordMap map(name);
    map.insert(StdChord(root, 0, -1, 1), UserChord(root, 2, 2, 1, 0, 0), false);
    return map;
}

// Points the default chord map at test folders for the scope.
class DefaultMapPlaces {
public:
    DefaultMapPlaces(const std::string& engine, const std::string& resources)
    {
        // Only c_str() pointers are handed over. The test declares both strings before this
        // object, so they outlive it.
        CQBEngine::SetDefaultChordMapFolders(engine.c_str(), resources.c_str());
    }
    // The setting is static, so without this call the paths of a temporary folder would stay set
    // for engines built by later tests.
    ~DefaultMapPlaces() { CQBEngine::SetDefaultChordMapFolders(nullptr, nullptr); }
};

TEST(EngineState, AnEngineStartsWithEveryRecordFreeAndEveryListEmpty)
{
    auto engine = std::make_unique<CQBEngine>();
    EXPECT_TRUE(engine->keys().empty());
    EXPECT_TRUE(engine->voices().empty());
    EXPECT_TRUE(engine->echoVoices().empty());
    // A free key record has length 0 and pitch -1. The last note slot is the one looked at, so a
    // reset that stops short of the end of the chord would show.
    for (int k = 0; k < kKeys; ++k) {
        ASSERT_EQ(engine->keys()[k].playedLen, 0);
        ASSERT_EQ(engine->keys()[k].notes[kChordLen - 1].pitch, -1);
    }
    for (int v = 0; v < kChordLen; ++v) {
        EXPECT_EQ(engine->voices()[v].ownerKey, -1);
        EXPECT_EQ(engine->echoVoices()[v].pitch, -1);
    }
    EXPECT_EQ(engine->lastStringsCount(), 0);
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(engine->isTremolo());
    EXPECT_EQ(engine->strokeType(), kStrokeStrum);
    // The chord constructor keeps a pointer back to its engine, which must be this very object.
    EXPECT_EQ(engine->chordConstructor().engine(), engine.get());
}

TEST(EngineState, TheDefaultChordMapComesFromBesideTheEngineElseFromItsResources)
{
    kvtest::TempDir dir;
    const std::string engineFolder = dir.file("Plugins");
    const std::string resources = dir.file("Resources");
    std::filesystem::create_directories(engineFolder);
    std::filesystem::create_directories(resources);
    // Root 7 is saved in the resources and root 3, later, beside the engine, so the root that is
    // found names the file that was read.
    ASSERT_TRUE(MapWith("x", 7).Save((resources + "/Default.chbank").c_str()));
    DefaultMapPlaces places(engineFolder, resources);
    {
        auto engine = std::make_unique<CQBEngine>();
        UserChord frets;
        EXPECT_TRUE(engine->DefaultChordMap().find(StdChord(7, 0, -1, 1), frets, false))
            << "from the resources";
    }
    ASSERT_TRUE(MapWith("y", 3).Save((engineFolder + "/Default.chbank").c_str()));
    {
        auto engine = std::make_unique<CQBEngine>();
        UserChord frets;
        EXPECT_TRUE(engine->DefaultChordMap().find(StdChord(3, 0, -1, 1), frets, false))
            << "beside the engine first";
        // The resources file with root 7 still exists here, so a miss shows that the file beside
        // the engine replaces it and is not merged with it.
        EXPECT_FALSE(engine->DefaultChordMap().find(StdChord(7, 0, -1, 1), frets, false));
    }
    // Both files must be gone before the last engine is built, or it would find one of them.
    std::filesystem::remove(engineFolder + "/Default.chbank");
    std::filesystem::remove(resources + "/Default.chbank");
    auto engine = std::make_unique<CQBEngine>();
    EXPECT_TRUE(engine->DefaultChordMap().empty()) << "without either the map stays empty";
}

TEST(EngineState, TheSecondOfTwoUserChordMapsIsTheCurrentOne)
{
    auto engine = std::make_unique<CQBEngine>();
    engine->SetUserChordMap(MapWith("first", 1));
    engine->SetUserChordMap(MapWith("second", 2));
    CQBEngine::UserChordMapReader reader(*engine);
    ASSERT_NE(reader.get(), nullptr);
    EXPECT_STREQ(reader.get()->Name().c_str(), "second");
    UserChord frets;
    // Root 1 was in the first map alone, so the second call replaced that map instead of adding to
    // it.
    EXPECT_FALSE(reader.get()->find(StdChord(1, 0, -1, 1), frets, false));
}

TEST(EngineState, SelectChordShowsTheChordWritingOnlyChangedKnobsButAlwaysTheUpdateCounter)
{
    GuitarRig rig;
    ChordRecorder heard;
    rig.engine.AddChordRecognizeListener(heard.Listener());
    std::map<long, int> told;
    // Counts the change notifications of each knob, which separates a knob that was written again
    // from one that merely holds the right value.
    rig.effect.insideChange = [&](long id) { ++told[id]; };

    const Kord chord(9, 1, 4, 2, -1, 1);
    rig.engine.SelectChord(chord);
    rig.engine.SelectChord(chord);
    EXPECT_EQ(rig.Knob(gk::kShownRoot), 9);
    EXPECT_EQ(rig.Knob(gk::kShownType), 1);
    EXPECT_EQ(rig.Knob(gk::kShownBass), 4);
    EXPECT_EQ(rig.Knob(gk::kShownPosition), 2);
    EXPECT_EQ(rig.Knob(gk::kShownSign), -1);
    EXPECT_EQ(rig.Knob(gk::kShownBassSign), 1);
    EXPECT_EQ(rig.Knob(gk::kShownUpdate), 2);
    // The shown knobs have consecutive ids up to the update counter. The second, equal chord adds
    // no notification to them, so each stays at 1 while the counter goes to 2.
    for (long knob = gk::kShownType; knob < gk::kShownUpdate; ++knob)
        EXPECT_EQ(told[knob], 1) << knob;
    EXPECT_EQ(told[gk::kShownUpdate], 2);
    ASSERT_EQ(heard.chords.size(), 2u);

    Kord frets;
    frets.setFretKord(0, 2, 2, 1, 0, 0);
    rig.engine.SelectChord(frets);
    EXPECT_EQ(heard.chords.size(), 2u) << "only regular chords are selected";
}

TEST(EngineState, TheEffectCacheAnswersUntilASlotKnobOrAPresetChanges)
{
    GuitarRig rig;
    const CQBEngine& main = rig.engine.Engine(0);
    rig.SetKnob(gk::SlotKnob(5, gk::kSlotEffect), 7);
    rig.SetKnob(gk::SlotKnob(5, gk::kSlotOn), 1);
    EXPECT_TRUE(main.isFxPrepared(7));
    EXPECT_FALSE(main.isFxPrepared(8));

    // Switching slot 5 off silently leaves the cache unaware, so effect 7 still counts as
    // prepared.
    rig.effect.knobs.p_dontnotify(gk::SlotKnob(5, gk::kSlotOn), 0, false);
    EXPECT_TRUE(main.isFxPrepared(7)) << "still the cached answer";
    // An announced change in another slot drops the whole cache. The fresh answer now sees slot 5
    // off, so effect 7 is gone too.
    rig.SetKnob(gk::SlotKnob(6, gk::kSlotEffect), 8);
    EXPECT_FALSE(main.isFxPrepared(7));
    EXPECT_FALSE(main.isFxPrepared(8)) << "slot 6 is not on yet";
    rig.effect.knobs.p_dontnotify(gk::SlotKnob(6, gk::kSlotOn), 1, false);
    EXPECT_FALSE(main.isFxPrepared(8));
    // Slot 6 was switched on silently just before, so it is the preset change that makes effect 8
    // appear.
    rig.engine.OnPresetChanged(MXFourCC("CTRL"));
    EXPECT_TRUE(main.isFxPrepared(8));
    EXPECT_FALSE(main.isFxPrepared(42));
}

TEST(EngineState, EnteringTheJoystickModeTwiceKeepsThePlayModeOfTheFirstEntry)
{
    GuitarRig rig;
    rig.SetKnob(gk::kPlayMode, kModeSmartStrum);
    rig.engine.setJoystickMode(1);
    EXPECT_EQ(rig.Knob(gk::kPlayMode), kModeVantorixSolo);
    EXPECT_EQ(rig.Knob(gk::kStoredPlayMode), kModeSmartStrum);
    // The play mode is already kModeVantorixSolo here. Storing it again would overwrite
    // kModeSmartStrum, and leaving the joystick mode could not bring the player's mode back.
    rig.engine.setJoystickMode(2);
    EXPECT_EQ(rig.Knob(gk::kStoredPlayMode), kModeSmartStrum);
    EXPECT_EQ(rig.Knob(gk::kJoystickMode), 2);
    rig.engine.setJoystickMode(0);
    EXPECT_EQ(rig.Knob(gk::kPlayMode), kModeSmartStrum);
    EXPECT_EQ(rig.Knob(gk::kJoystickMode), 0);
}

TEST(EngineState, ThePlayModeQueriesFollowTheModeAndThePatternMode)
{
    GuitarRig rig;
    const CQBEngine& e = rig.engine.Engine(0);
    struct Case {
        int mode, pattern;
        bool chordMode, onSelect, smartStrum, guitaristSolo;
    };
    // Pattern mode 1 turns kModeSolo into smart strumming, while 2 answers like 0, and
    // kModeVantorixSolo keeps its solo answers even with pattern 1. In these rows stroke on select
    // is the opposite of smart strum.
    const Case cases[] = {
        {kModeChords, 0, true, true, false, false},
        {kModeSolo, 0, false, true, false, true},
        {kModeSolo, 1, false, false, true, false},
        {kModeSolo, 2, false, true, false, true},
        {kModeInterval, 0, false, true, false, false},
        {kModeSmartStrum, 1, true, false, true, false},
        {kModeDirect, 0, false, true, false, false},
        {kModeVantorix, 0, true, false, true, false},
        {kModeVantorixSolo, 1, false, true, false, true},
        {kModeMidiGuitar, 0, false, true, false, true},
    };
    for (const Case& c : cases) {
        rig.SetKnob(gk::kPlayMode, c.mode);
        rig.SetKnob(gk::kPatternMode, c.pattern);
        EXPECT_EQ(e.isChordMode(), c.chordMode) << c.mode << "/" << c.pattern;
        EXPECT_EQ(e.isStrokeOnSelect(), c.onSelect) << c.mode << "/" << c.pattern;
        EXPECT_EQ(e.isSmartStrumMode(), c.smartStrum) << c.mode << "/" << c.pattern;
        EXPECT_EQ(e.isGuitaristSolo(), c.guitaristSolo) << c.mode << "/" << c.pattern;
    }
    // With pattern 0 the solo mode strokes on select, as in the second row, so the false below
    // comes from knob 159 alone.
    rig.SetKnob(gk::kPatternMode, 0);
    rig.SetKnob(159, 1); // solo select
    rig.SetKnob(gk::kPlayMode, kModeSolo);
    EXPECT_FALSE(e.isStrokeOnSelect());
}

TEST(EngineState, SmallHelpersGiveTheirTableValues)
{
    for (int key = 0; key < 128; ++key) {
        static constexpr int kDir[12] = {1, 1, -1, -1, 1, -1, 1, 1, -1, -1, 1, 1};
        // Directions repeat each octave except at key 96: 96 % 12 is 0, which the table gives as
        // 1, but the key answers -1.
        EXPECT_EQ(CQBEngine::testingStrumDir(key), key == 96 ? -1 : kDir[key % 12]) << key;
    }
    EXPECT_STREQ(CQBEngine::pitch2note(60), "C");
    // The octave is pitch / 12 - 2, so 60 gives 3, 0 gives -2 and 119 gives 7.
    EXPECT_STREQ(CQBEngine::pitch2octave(60), "3");
    EXPECT_STREQ(CQBEngine::pitch2note(61), "C#");
    EXPECT_STREQ(CQBEngine::pitch2octave(0), "-2");
    EXPECT_STREQ(CQBEngine::pitch2octave(119), "7");
    // Hints count strings from 1 and the result counts from 0; the sign of the hint does not
    // change the string.
    EXPECT_EQ(CQBEngine::stringHint2String(3), 2);
    EXPECT_EQ(CQBEngine::stringHint2String(-3), 2);

    auto engine = std::make_unique<CQBEngine>();
    EXPECT_EQ(engine->rVoice(13), engine->rVoice(1));
    int16_t values[6] = {3, 9, -1, 9, 0, 12};
    // Sorts downwards and keeps duplicates, so the -1 of an empty entry ends up last.
    CQBEngine::mysort6(6, values);
    EXPECT_EQ(std::vector<int16_t>(values, values + 6), (std::vector<int16_t> {12, 9, 9, 3, 0, -1}));
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(engine->random_value(0), 0);
        // The upper bound is included, so 5 allows six values, 0 to 5. Asking for five of them
        // below leaves room for one that was never drawn.
        const int r = engine->random_value(5);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 5);
        seen.insert(r);
    }
    EXPECT_GE(seen.size(), 5u) << "the draws spread over the range";
}

TEST(EngineState, InitPublishesItsCountersAndTurnsTheChartOn)
{
    GuitarRig rig;
    for (long counter : {310L, 312L, 313L})
        EXPECT_EQ(rig.Knob(counter), 0);
    EXPECT_TRUE(rig.engine.Engine(0).isChartOn());
    // The chart follows the play mode: this one knob is enough to turn it off.
    rig.SetKnob(gk::kPlayMode, kModeSolo);
    EXPECT_FALSE(rig.engine.Engine(0).isChartOn());
}

} // namespace
