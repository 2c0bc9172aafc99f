/*
 * Drives a QelEffect through the calls its editor and engine make and checks what lands in its
 * knobs, stored value sets, listeners and MIDI ring. Edge cases run as a table of lambdas, each on
 * an effect of its own. The reset and conversion tests write values, run the method and read sets
 * and knobs back. Slots are addressed by plain knob numbers, 918 + 9 * s for effect slot s and 747
 * + 4 * m for manual slot m, so a new layout breaks these tests.
 */
#include "EffectKit.h"

#include "plugin/Config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using kvtest::EffectRig;
using kvtest::Heard;
using kvtest::PluginFolders;
using kvtest::TestApp;
using Zorvanta::Ref;

namespace {

// The four-character ids of the parameters' knobs, in parameter order.
constexpr char kKnobIds[] = "mdslARrtbrorKBdLKBDrBrfnbrrgbrrGMdfnmdrgmdrGatmdatrgMIcvpsiSpsiAslstqbonqbvLqbrGqblT"
                            "qbvlqbrgqbtmbkonbkvLbkvAbktMbkvlbkvabktmpdalPdalchdtchdrchdbchdpchdschdSchduChPoChPO"
                            "suspsusvssstslvoslvvASRtaltbdpbsPFmbssdynBstPFMsPFMSPFMpvcD7intmslapelmshmrohmo1Sosl"
                            "SSSZmtovmtoVhmo1hmo2hmo3hmo4hmogploFplfUplfDglsoglsrglstslNOslNrccbselmdPkPsBrFnbrRg"
                            "brRGChSuslksadvcmvpsC00OC00FC00TCVlUCVlDWwCTatmiSlTmksdnCHrTPtMdTrMdFxNfKBstBs8MAuRt"
                            "pvelPtDcChMsChMSChMpChcvBr8MvlvovlvlvlvhvlvcqbhOqbhLqbhGqbhMstrkChPf";
// Four characters per parameter plus the literal's closing zero: 122 parameters need 4 * 122 + 1 =
// 489 bytes. A parameter added without its id stops the build here.
static_assert(sizeof kKnobIds == 4 * plugin::config::kQelPars + 1);

std::string Display(QelEffect& e, int p)
{
    char text[32];
    e.GetParDisplay(p, text, sizeof text);
    return text;
}

// The effect with its application object over temporary folders.
struct World {
    // Declared before app, so the folders exist when the application object starts and go only
    // after it is destroyed.
    PluginFolders folders;
    TestApp app;
    World() { app.InitInstance(); }
};

} // namespace

// Cuts each id out of kKnobIds, asks the guitar knob table for its index and compares that with
// the row's knob, so a knob inserted on one side only shows up under the row's number and name.
TEST(QelParameterTable, EveryRowNamesTheKnobWhoseIdTheGuitarTableGivesIt)
{
    for (int p = 0; p < plugin::config::kQelPars; ++p) {
        const QelParRecord& r = gEQelPars2PrivPars[p];
        // MXFourCC gets a reference to five chars, the fifth being the zero that c_str adds;
        // inside kKnobIds the next id's first letter would stand there. The temporary string lives
        // until the full expression ends, so the reference holds during the call.
        const long index = GuitarKnobsType().ID2Idx(MXFourCC(*reinterpret_cast<const char(*)[5]>(
            std::string(kKnobIds + 4 * p, 4).c_str())));
        EXPECT_EQ(index, r.knob) << p << " " << r.name;
    }
    // Knob 721 is named twice: the map gives the later row, the earlier one is its alias.
    EXPECT_EQ(QelParOfKnob(721), kQelKeySwitchC1);
    // The id hmo1 stands in kKnobIds at places 61 and 66, counted from 0, so two rows share one
    // knob and a lookup by knob can name just one.
    EXPECT_EQ(QelAliasTarget(kQelSoloKeyFx), kQelKeySwitchC1);
    // Knob 408 is written by the alternating bass but has no row of its own, so it maps to no
    // parameter. A negative number gets the same answer.
    EXPECT_EQ(QelParOfKnob(408), plugin::config::kNoQelPar);
    EXPECT_EQ(QelParOfKnob(1840), plugin::config::kNoQelPar);
    EXPECT_EQ(QelParOfKnob(-1), plugin::config::kNoQelPar);
}

// Each case runs on a fresh effect; the mode starts at 3 where a case needs one.
TEST(QelEffectParameters, TheEditorInterfaceAnswersItsEdgeCases)
{
    World world;
    struct Case {
        const char* what;
        std::function<void(kvtest::TestEffect&, kvtest::SoftSynthContextDouble&)> run;
    };
    // An ASSERT that fails inside a lambda returns from that lambda alone, and the loop goes on
    // with the next case.
    const Case cases[] = {
        {"a shared value set in mode 3 still holds in mode 5",
            [](auto& e, auto&) {
                e.SetPar(kQelMode, 3);
                e.SetPar(kQelStrumTime, 150);
                e.SetPar(kQelMode, 5);
                EXPECT_EQ(e.GetPar(kQelStrumTime), 150);
            }},
        {"a per-mode value comes back with its mode, and the other mode keeps its own",
            [](auto& e, auto&) {
                // Mode 5 gets 0 and mode 3 gets 1, then both are visited again. With equal values
                // a single shared one would pass too.
                e.SetPar(kQelMode, 5);
                e.SetPar(kQelLegato, 0);
                e.SetPar(kQelMode, 3);
                e.SetPar(kQelLegato, 1);
                e.SetPar(kQelMode, 5);
                EXPECT_EQ(e.GetPar(kQelLegato), 0);
                e.SetPar(kQelMode, 3);
                EXPECT_EQ(e.GetPar(kQelLegato), 1);
            }},
        {"KeySWC1 survives mode changes and its alias hears each change of their knob",
            [](auto& e, auto&) {
                Ref<Heard<EQelPars>> heard(new Heard<EQelPars>);
                e.SetPar(kQelMode, 3);
                // Added after the mode is set, so the list holds none of the reports of that first
                // mode change.
                e.AddParChangedDelegate(heard);
                e.SetPar(kQelKeySwitchC1, 5);
                // One write gives two reports, the parameter that was set and then its alias,
                // because both show the same knob.
                EXPECT_EQ(heard->values, (std::vector<EQelPars> {kQelKeySwitchC1, kQelSoloKeyFx}));
                e.SetPar(kQelMode, 5);
                // Mode 5 now holds 2 while mode 3 keeps 5. Going back must bring 5 to both names,
                // and set 5 must hold 2 under the alias as well.
                e.SetPar(kQelKeySwitchC1, 2);
                e.SetPar(kQelMode, 3);
                EXPECT_EQ(e.GetPar(kQelKeySwitchC1), 5);
                EXPECT_EQ(e.GetPar(kQelSoloKeyFx), 5);
                EXPECT_EQ(e.StoredPar(5, kQelSoloKeyFx), 2);
                e.RemoveParChangedDelegate(heard);
            }},
        {"values are clamped into the range",
            [](auto& e, auto&) {
                e.SetPar(kQelStrumTime, 500);
                EXPECT_EQ(e.GetPar(kQelStrumTime), 200);
                e.SetPar(kQelStrumTime, 5);
                EXPECT_EQ(e.GetPar(kQelStrumTime), 20);
            }},
        {"the alternating bass also writes knob 408",
            [](auto& e, auto&) {
                e.SetPar(kQelChordAltBass, 1);
                EXPECT_EQ(e.K(401), 1);
                EXPECT_EQ(e.K(408), 1);
            }},
        {"display texts follow the value list, numbers without one",
            [](auto& e, auto&) {
                for (auto [v, text] : {std::pair {-10, "12"}, {0, "2"}, {4, "1/8"}}) {
                    e.SetPar(kQelPBPitchRange, v);
                    EXPECT_EQ(Display(e, kQelPBPitchRange), text) << v;
                }
                e.SetPar(kQelStrumTime, 20);
                EXPECT_EQ(Display(e, kQelStrumTime), "20");
                e.SetPar(kQelMode, 3);
                // Room for two characters and the zero: GetParDisplay shortens a longer text and
                // still ends it.
                char cut[3];
                e.GetParDisplay(kQelMode, cut, sizeof cut);
                EXPECT_STREQ(cut, "Ch");
                char value[16];
                EXPECT_TRUE(e.GetParamTextValue(kQelPBPitchRange, 4, value, sizeof value));
                EXPECT_STREQ(value, "1/8");
                // Here failure is reported instead: 5 has no text in the list, and 1/8 needs four
                // bytes with its zero but is offered three.
                EXPECT_FALSE(e.GetParamTextValue(kQelPBPitchRange, 5, value, sizeof value));
                EXPECT_FALSE(e.GetParamTextValue(kQelPBPitchRange, 4, value, 3));
            }},
        {"the sharp-string texts name what the engine plays: 0 chromatic, 1 unison",
            [](auto& e, auto&) {
                for (auto [v, text] : {std::pair {0, "chrom"}, {1, "unison"}, {2, "mute"}}) {
                    e.SetPar(kQelChordSharpStrings, v);
                    EXPECT_EQ(e.GetPar(kQelChordSharpStrings), v);
                    EXPECT_EQ(e.K(81), v) << "the knob the engine reads";
                    EXPECT_EQ(Display(e, kQelChordSharpStrings), text) << v;
                    char value[16];
                    ASSERT_TRUE(e.GetParamTextValue(kQelChordSharpStrings, v, value, sizeof value));
                    EXPECT_STREQ(value, text);
                }
            }},
        {"bad parameter ids read 0 and change nothing",
            [](auto& e, auto&) {
                Ref<Heard<EQelPars>> heard(new Heard<EQelPars>);
                e.AddParChangedDelegate(heard);
                // Valid ids run from 0 to 121, so -1 and 122 lie just outside. The name buffer
                // keeps its old content, here x, so a caller cannot count on it being emptied.
                for (int bad : {-1, 122, 5000}) {
                    e.SetPar(static_cast<EQelPars>(bad), 1);
                    EXPECT_EQ(e.GetPar(static_cast<EQelPars>(bad)), 0);
                    EXPECT_EQ(e.GetDefVal(static_cast<EQelPars>(bad)), 0);
                    EXPECT_EQ(e.GetParMaxVal(bad), 0);
                    char name[8] = "x";
                    e.GetParName(bad, name, sizeof name);
                    EXPECT_STREQ(name, "x");
                }
                EXPECT_TRUE(heard->values.empty());
                e.RemoveParChangedDelegate(heard);
            }},
        {"the preset buffer rules",
            [](auto& e, auto&) {
                EXPECT_EQ(e.GetPreset(2, nullptr, 0), -1);
                // This knob carries the address of the name as a number. A string literal lasts as
                // long as the program, so the address is still good when GetPreset reads the name.
                e.SetK(plugin::config::kKnobCtrlPreset, reinterpret_cast<long>("Fuzz"));
                // A null buffer asks for the length without the zero, 4 for Fuzz. Four bytes are
                // therefore too few: the answer is 0 and the buffer is emptied, not filled with
                // Fuz. Five bytes hold it.
                EXPECT_EQ(e.GetPreset(1, nullptr, 0), 4);
                char exact[4] = "abc";
                EXPECT_EQ(e.GetPreset(1, exact, 4), 0);
                EXPECT_STREQ(exact, "");
                char room[5];
                EXPECT_EQ(e.GetPreset(1, room, 5), 4);
                EXPECT_STREQ(room, "Fuzz");
                EXPECT_EQ(e.GetPreset(3, room, 5), 0);
            }},
        {"effect events tell the slot and whether its effect changed",
            [](auto& e, auto&) {
                Ref<Heard<IQel::FxListenerArgs>> heard(new Heard<IQel::FxListenerArgs>);
                e.AddFxListener(heard);
                using A = IQel::FxListenerArgs;
                // Knob 927 is 918 + 9 * 1, the effect of slot 1. The numbers heard are the slot, 1
                // for an effect slot or 0 for a manual one, and 1 when the effect itself changed.
                e.SetK(927, 5);
                // The slot's other knobs may follow the new effect; the effect's own comes first.
                ASSERT_FALSE(heard->values.empty());
                EXPECT_EQ(heard->values.front(), (A {1, 1, 1}));
                heard->values.clear();
                // 928 is the switch of slot 1, and 747 + 4 * 41 + 2 = 913 belongs to manual slot
                // 41. Neither picks another effect, so the last number is 0 in both events.
                e.SetK(928, 1);
                e.SetK(747 + 4 * 41 + 2, 7);
                EXPECT_EQ(heard->values, (std::vector<A> {{1, 1, 0}, {41, 0, 0}}));
                e.RemoveFxListener(heard);
            }},
        {"slots out of range give neutral answers and change no knob",
            [](auto& e, auto&) {
                EXPECT_EQ(e.FxControl_Fx(37), -1);
                EXPECT_EQ(e.FxControl_Fx(-1), -1);
                EXPECT_FALSE(e.FxControl_IsOn(37));
                const long attr3 = e.K(920 + 9 * 4);
                e.FxControl_SetAttr(4, 3, 77);
                EXPECT_EQ(e.K(920 + 9 * 4), attr3);
                e.FxControl_SetAttr(4, 2, 0);
                EXPECT_EQ(e.FxControl_Attr(4, 2), 0);
                e.FxControl_SetParam(4, 3, 9);
                EXPECT_EQ(e.FxControl_Param(4, 3), 0);
                EXPECT_FALSE(e.FxControl_HasAttr(2, 0));
                EXPECT_FALSE(e.FxControl_HasAttr(0, 2));
                EXPECT_TRUE(e.FxControl_HasAttr(3, 2));
                // Manual slot 42 would write the CTRL name, knobs 916 and 917 and slot 0's effect.
                const long before[] = {e.K(915), e.K(916), e.K(917), e.K(918)};
                // 747 + 4 * 42 = 915, so a slot past 41 lands on knobs that belong to others.
                // Knobs 915 to 918 are compared across the refused calls.
                e.FxManual_SetOn(42, true);
                EXPECT_FALSE(e.FxManual_SetValue(42, 0, 3));
                EXPECT_FALSE(e.FxManual_SetValue(41, 3, 3));
                const long after[] = {e.K(915), e.K(916), e.K(917), e.K(918)};
                EXPECT_TRUE(std::equal(std::begin(before), std::end(before), after));
                EXPECT_TRUE(e.FxManual_SetValue(41, 2, 3));
                EXPECT_EQ(e.FxManual_Value(41, 2), 3);
            }},
        {"a key below the keyboard's left edge has no class in any mode",
            [](auto& e, auto&) {
                e.SetK(76, 40);
                for (int mode = 1; mode <= 9; ++mode) {
                    e.SetPar(kQelMode, mode);
                    EXPECT_EQ(e.GetKeyType(39), 0) << mode;
                }
            }},
        {"keys take their class from their zone, key switch and strum-test role",
            [](auto& e, auto&) {
                // A keyboard with easy arithmetic: the zone is key / 10, so 110 and 125 are in
                // zones 11 and 12, 131 in 13 and 145 in 14.
                struct Zones : plugin::IKeyZones {
                    int FindKbdZone(int key) const override { return key / 10; }
                    int getKbdLeft() const override { return 36; }
                    int GetKeySwitchIdx(int key) const override { return key == 111 ? 0 : -1; }
                    bool isTestingStrumKey(int key) const override { return key >= 112; }
                    bool isStrings(int key) const override { return key == 113; }
                } zones;
                e.SetKeyZones(&zones);
                e.SetPar(kQelMode, 1);
                struct Want {
                    int key, type;
                };
                // These keys show which rule wins. Key 111 is in zone 11, which gives 5 for key
                // 110, yet its key switch makes it 6. Keys 113 and 114 share that zone, yet strum
                // testing makes them 4 or 8, depending on isStrings. Key 35 is below the edge of
                // 36.
                for (Want w : {Want {35, 0}, {125, 5}, {145, 8}, {131, 0}, {111, 6}, {110, 5}, {113, 4}, {114, 8}})
                    EXPECT_EQ(e.GetKeyType(w.key), w.type) << w.key;
                e.SetPar(kQelMode, 2);
                EXPECT_EQ(e.GetKeyType(111), 5); // key switches count only in mode 1
                // zones is local to this case while the effect lives until its rig goes, so the
                // effect is given null before zones ends.
                e.SetKeyZones(nullptr);
            }},
        {"the fretboard sounds kind 1 and releases other kinds; keyboard kinds play nothing",
            [](auto& e, auto& context) {
                // Kind 1 becomes status 0x55 and kind 0 status 0x45, with the event's second and
                // third members as data bytes. Kinds 10 and 11 return -1 and post nothing, so the
                // ring holds two packets.
                e.AuditionNeck(SPlaybackEvent {1, 2, 5, 0});
                e.AuditionNeck(SPlaybackEvent {0, 2, 5, 0});
                EXPECT_EQ(e.AuditionNeck(SPlaybackEvent {10, 60, 0, 100}), -1);
                EXPECT_EQ(e.AuditionNeck(SPlaybackEvent {11, 60, 0, 100}), -1);
                std::vector<MXMidiPkt> posted;
                context.ring(1).TryDrain([&](const MXMidiPkt& p) { posted.push_back(p); });
                ASSERT_EQ(posted.size(), 2u);
                EXPECT_EQ(posted[0].mStatus, 0x55);
                EXPECT_EQ(posted[0].mData1, 2);
                EXPECT_EQ(posted[0].mData2, 5);
                EXPECT_EQ(posted[1].mStatus, 0x45);
            }},
        {"the editor's keys reach the engine's ring and the displays",
            [](auto& e, auto& context) {
                Ref<Heard<SPlaybackEvent>> heard(new Heard<SPlaybackEvent>);
                e.AddPlaybackEventListener(heard);
                // The high bit is dropped: 128 + 60 = 188 comes out as key 60. OnKey takes no
                // velocity, so both directions carry 100, and displays hear kind 11 for down and
                // 10 for up.
                e.OnKey(true, 128 + 60);
                e.OnKey(false, 60);
                std::vector<MXMidiPkt> posted;
                context.ring(1).TryDrain([&](const MXMidiPkt& p) { posted.push_back(p); });
                ASSERT_EQ(posted.size(), 2u);
                EXPECT_EQ(posted[0], MXMidiPkt(0x90, 60, 100));
                EXPECT_EQ(posted[1], MXMidiPkt(0x80, 60, 100));
                EXPECT_EQ(heard->values, (std::vector<SPlaybackEvent> {{11, 60, 0, 100}, {10, 60, 0, 100}}));
                e.RemovePlaybackEventListener(heard);
            }},
        {"choosing a humanise preset puts its eleven knobs back to their defaults",
            [](auto& e, auto&) {
                // Moves the knobs to their maximum first; a reset of knobs still at their defaults
                // would prove nothing.
                for (long k : plugin::config::kHumanResetKnobs)
                    e.SetK(k, e.GetGuitarKnobs()->GetMaxKnobValue(k));
                e.SetPreset(3, "Loose");
                for (long k : plugin::config::kHumanResetKnobs)
                    EXPECT_EQ(e.K(k), e.GetGuitarKnobs()->GetDefKnobValue(k)) << k;
                char name[8];
                EXPECT_EQ(e.GetPreset(3, name, sizeof name), 5);
            }},
        {"the engine's play-mode notice sets the mode and loads its values",
            [](auto& e, auto&) {
                // Modes 2 and 4 get different legato values and the effect is left in 4, so the
                // notice must both switch the mode and load set 2 to give 0. The notice that
                // begins with 7 must leave the mode alone.
                e.SetPar(kQelMode, 2);
                e.SetPar(kQelLegato, 0);
                e.SetPar(kQelMode, 4);
                e.SetPar(kQelLegato, 1);
                e.OnEngineNotify(0, 2);
                EXPECT_EQ(e.GetPar(kQelMode), 2);
                EXPECT_EQ(e.GetPar(kQelLegato), 0);
                e.OnEngineNotify(7, 4);
                EXPECT_EQ(e.GetPar(kQelMode), 2);
            }},
        {"pattern starts are counted and never go below zero",
            [](auto& e, auto&) {
                // A stop without a start must not store -1, which the next start would raise only
                // to 0. The count goes 0, 1, 0, 0.
                e.stopPatternPlay();
                EXPECT_EQ(e.K(plugin::config::kKnobPatternStarts), 0);
                e.startPatternPlay();
                EXPECT_EQ(e.K(plugin::config::kKnobPatternStarts), 1);
                e.stopPatternPlay();
                e.stopPatternPlay();
                EXPECT_EQ(e.K(plugin::config::kKnobPatternStarts), 0);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built inside the loop, so knob values, stored sets and ring contents of one case cannot
        // reach the next.
        EffectRig rig;
        c.run(rig.effect, rig.context);
    }
}

// Strum time must return to its default in the current values and in each stored set, not only in
// that of mode 4, which was current when 99 was written.
TEST(QelEffectParameters, ResettingKeepsTheModeAndInstrumentAndReportsEveryParameter)
{
    World world;
    EffectRig rig;
    auto& e = rig.effect;
    e.SetPar(kQelMode, 4);
    e.SetPar(kQelElectric, 0);
    e.SetPar(kQelStrumTime, 99);
    Ref<Heard<EQelPars>> heard(new Heard<EQelPars>);
    e.AddParChangedDelegate(heard);
    e.ResetPars();
    EXPECT_EQ(e.GetPar(kQelMode), 4);
    EXPECT_EQ(e.GetPar(kQelElectric), 0);
    EXPECT_EQ(e.GetPar(kQelStrumTime), e.GetDefVal(kQelStrumTime));
    for (int set = 0; set < plugin::config::kValueSets; ++set)
        EXPECT_EQ(e.StoredPar(set, kQelStrumTime), e.GetDefVal(kQelStrumTime));
    // The last reports are parameters 1..121 in order.
    ASSERT_GE(heard->values.size(), 121u);
    // Counted from the end, because other reports may come before. With n reports, parameter 1 is
    // at n - 122 + 1 = n - 121 and parameter 121 at n - 1.
    for (int p = 1; p <= 121; ++p)
        EXPECT_EQ(heard->values[heard->values.size() - 122 + p], p);
    e.RemoveParChangedDelegate(heard);
}

// Old acoustic key switches: what each stored value 0..9 of parameter 66 (slot 15) and 70
// (slot 0) becomes.
TEST(QelEffectConversion, OldAcousticKeySwitchesBecomeEffectSlots)
{
    World world;
    struct Case {
        int value;
        int fx15; // slot 15's effect afterwards, -99 for untouched
        int attr15;
        int stored66; // the stored value afterwards
        int fx0;
        int stored70;
    };
    const Case cases[] = {
        {0, -99, 0, 0, -99, 0},
        {1, 25, 0, 0, -99, 1}, // the slide, except in slot 0, which keeps its value
        {2, 3, 0, 0, 3, 0},
        {3, 1, 1, 0, 1, 0},
        {4, 2, 1, 0, 2, 0},
        {5, 6, 0, 0, 6, 0},
        {6, 35, 0, 0, 35, 0},
        {7, 8, 0, 0, 8, 0},
        {8, 10, 0, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EffectRig rig;
        auto& e = rig.effect;
        e.SetPar(kQelMode, 1);
        e.SetPar(kQelKeySwitchC1, c.value);
        e.SetPar(kQelPedalSwitch, c.value);
        // Read after the setters and just before the conversion, so an untouched slot is compared
        // with what it really held. Slot 15 starts at 918 + 9 * 15 = 1053.
        const long fx15Before = e.K(918 + 9 * 15);
        const long fx0Before = e.K(918);
        e.ConvertOldAcousticPars();
        EXPECT_EQ(e.K(918 + 9 * 15), c.fx15 == -99 ? fx15Before : c.fx15);
        EXPECT_EQ(e.K(918 + 9 * 0), c.fx0 == -99 ? fx0Before : c.fx0);
        if (c.fx15 != -99) {
            EXPECT_EQ(e.K(919 + 9 * 15), 1);
            EXPECT_EQ(e.K(923 + 9 * 15), c.attr15);
        }
        EXPECT_EQ(e.StoredPar(1, kQelKeySwitchC1), c.stored66);
        EXPECT_EQ(e.StoredPar(1, kQelSoloKeyFx), c.stored66);
        EXPECT_EQ(e.StoredPar(1, kQelPedalSwitch), c.stored70);
        EXPECT_EQ(e.GetPar(kQelPickPosition), 0);
    }
}

TEST(QelEffectConversion, OldVelocityArticulationsMoveIntoSlotsOneAndTwo)
{
    World world;
    struct Case {
        int slide;
        int bend;
        int fx; // slot 1's effect, 0 when none moved
        int param0, param1, velocity;
    };
    // Slide up 3 steps 150 ms velocity 90, down 4/120/80, bend 2/300/70, release 1/400/60.
    const Case cases[] = {
        {1, 2, 17, 3, 150, 90},
        {2, 1, 19, 4, 120, 80},
        {0, 1, 21, 2, 300, 70},
        {0, 2, 22, 1, 400, 60},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slide << "/" << c.bend);
        EffectRig rig;
        auto& e = rig.effect;
        e.SetPar(kQelMode, 1);
        // Gives each step, time and velocity a number of its own, so a value taken from the wrong
        // articulation cannot pass: a slide up must bring 3, 150 and 90, not 4, 120 and 80.
        for (auto [p, v] : std::initializer_list<std::pair<EQelPars, int>> {{kQelSlideUpSteps, 3},
                 {kQelSlideUpTime, 150}, {kQelSlideUpVelocity, 90}, {kQelSlideDownSteps, 4},
                 {kQelSlideDownTime, 120}, {kQelSlideDownVelocity, 80}, {kQelBendSteps, 2}, {kQelBendTime, 300},
                 {kQelBendVelocity, 70}, {kQelReleaseBendSteps, 1}, {kQelReleaseBendTime, 400},
                 {kQelReleaseBendVelocity, 60}, {kQelVelSlide, c.slide}, {kQelVelBend, c.bend},
                 {kQelVeloMute, 1}, {kQelVeloMuteVelocity, 33}, {kQelSoloFxSlide, 1}, {kQelSlideSteps, 7},
                 {kQelSlideTime, 99}})
            e.SetPar(p, v);
        // 932 = 927 + 5 is a setting of slot 1. It starts at 1 so that its clearing shows when
        // something moves, and its staying when nothing does.
        e.SetK(932, 1);
        const long fxBefore = e.K(927);
        e.ConvertOldAcousticPars();
        if (c.fx) {
            EXPECT_EQ(e.K(927), c.fx);
            // The two parameters above sit in the slot's own group at 927 + 6 and 927 + 7; the
            // velocity is kept outside it, at 916 for slot 1 and 917 for slot 2.
            EXPECT_EQ(e.K(933), c.param0);
            EXPECT_EQ(e.K(934), c.param1);
            EXPECT_EQ(e.K(916), c.velocity);
            EXPECT_EQ(e.K(932), 0);
            EXPECT_EQ(e.K(928), 1);
        } else {
            EXPECT_EQ(e.K(927), fxBefore);
            EXPECT_EQ(e.K(932), 1);
        }
        // Only one of sliding and bending moves; the one that moved is cleared.
        EXPECT_EQ(e.StoredPar(1, kQelVelSlide), 0);
        // The slide is taken first: for 1/2 it moves and the bend keeps its 2, while for 0/1 the
        // bend moves and is cleared.
        EXPECT_EQ(e.StoredPar(1, kQelVelBend), c.slide ? c.bend : 0);
        // Velocity mute goes to slot 2, the solo slide to manual effect 8.
        EXPECT_EQ(e.K(936), 1);
        EXPECT_EQ(e.K(941), 1);
        EXPECT_EQ(e.K(937), 1);
        EXPECT_EQ(e.K(917), 33);
        EXPECT_EQ(e.StoredPar(1, kQelVeloMute), 0);
        EXPECT_TRUE(e.FxManual_IsOn(8));
        EXPECT_EQ(e.FxManual_Value(8, 0), 7);
        EXPECT_EQ(e.FxManual_Value(8, 1), 99);
        EXPECT_EQ(e.StoredPar(1, kQelSoloFxSlide), 0);
    }
}

// 48 becomes 36 in each stored set, though it was set in one mode only. 30 is not above 35 and
// stays.
TEST(QelEffectConversion, KeyboardLeftEdgesAboveThirtyFiveComeDownAnOctave)
{
    World world;
    EffectRig rig;
    auto& e = rig.effect;
    e.SetPar(kQelKbdLeft, 48);
    e.ConvertOldAcousticPars();
    for (int set = 0; set < plugin::config::kValueSets; ++set)
        EXPECT_EQ(e.StoredPar(set, kQelKbdLeft), 36);
    e.SetPar(kQelKbdLeft, 30);
    e.ConvertOldAcousticPars();
    EXPECT_EQ(e.StoredPar(4, kQelKbdLeft), 30);
}
