/*
 * Checks what the soft-synth object gives a host that reaches it through interface names,
 * enumerated lists, stroke calls, connections and knob numbers. Each test builds its own
 * HostParamsRig and stops unless its status is 0, so nothing carries over between tests. Results
 * are read back through the object's getters, the packets it posted or the usage log's database.
 * Where the object must ask its host something, a NamedHost holds the answers, filled in before
 * Connect.
 */
#include "HostParamsKit.h"

#include "base/UsageLog.h"
#include "plugin/HostParams.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <set>

using kvtest::HostParamsRig;
using kvtest::NamedHost;

TEST(InterfacesByName, TheTableAnswersExactNamesOnly)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    EXPECT_EQ(s.get_interface("IQel"), s.get_interface("IQel"));
    // The result is an untyped pointer that a host casts straight to the interface, so it must be
    // the address of that base, which in an object with several bases need not be the object's
    // own.
    EXPECT_EQ(s.get_interface("IQel"), static_cast<IQel*>(&s));
    EXPECT_EQ(s.get_interface("iqel"), nullptr);
    // Null because this layout has a single sampler; with layout 4 the same name answers.
    EXPECT_EQ(s.get_interface("Sampler2"), nullptr);
    EXPECT_NE(s.get_interface("Sampler1"), nullptr);
    EXPECT_EQ(s.get_interface("ISampler"), s.GetISampler());
    EXPECT_EQ(s.get_interface("IZVSSExDurnhelm"), s.QueryExtendedInterface(ZVSSEx_Durnhelm));
    EXPECT_EQ(s.get_interface("IZuruvove"), static_cast<Zuruvove::IZuruvove*>(&rig.synth->Joystick()));
    EXPECT_EQ(s.get_interface("IZuruvovePars"), &rig.JoyPars());
    EXPECT_EQ(s.QueryExtendedInterface(ZVSSEx_Zuruvove), s.get_interface("IZuruvove"));
    EXPECT_EQ(s.get_interface("Zorvanta::ITranslatorControl"), nullptr);
    EXPECT_EQ(s.get_interface(nullptr), nullptr);

    auto* view = static_cast<zorvanta::macosx::cocoa::ViewInfo*>(s.get_interface("zorvanta::macosx::cocoa::ViewInfo"));
    ASSERT_NE(view, nullptr);
    char* main = view->MainClass();
    char* factory = view->FactoryFunction();
    char* path = view->BundlePath();
    EXPECT_STREQ(main, "KavelinCocoaView");
    EXPECT_STREQ(factory, "CreateCocoaGuitarView");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), "file://" + rig.folders.module() + "KavelinCocoaView.bundle");
    // The three strings belong to the caller and are released with free, so the comparisons have
    // to come first.
    std::free(main);
    std::free(factory);
    std::free(path);

    NamedHost host;
    // Only the address matters: the object passes on its host's answer for this name and must
    // forget it on Disconnect.
    int translator = 0;
    host.answers["Zorvanta::ITranslatorControl"] = &translator;
    s.Connect(&host);
    EXPECT_EQ(s.get_interface("Zorvanta::ITranslatorControl"), &translator);
    s.Disconnect();
    EXPECT_EQ(s.get_interface("Zorvanta::ITranslatorControl"), nullptr);
}

TEST(InterfacesByName, TheFourOutputLayoutHasASecondSampler)
{
    HostParamsRig rig(4);
    ASSERT_EQ(rig.status, 0);
    EXPECT_NE(rig.synth->get_interface("Sampler2"), nullptr);
    EXPECT_NE(rig.synth->get_interface("Sampler2"), rig.synth->get_interface("Sampler1"));
}

TEST(ControllerList, ListsModulationFirstOneItemPerControllerAndFreesOnlyItsOwnBlocks)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    // Starts with 1 because modulation is expected whether or not a row of the table uses it. The
    // set merges rows that share a controller, and a negative controller means the row has none.
    std::set<int> controllers {1};
    for (const auto& r : plugin::gPars)
        if (r.controller >= 0)
            controllers.insert(r.controller);
    IZVSSExEnum::tagENUMITEM* items = nullptr;
    const int n = s.EnumControllers(&items);
    ASSERT_EQ(n, static_cast<int>(controllers.size()));
    EXPECT_EQ(items[0].id, 1);
    EXPECT_STREQ(items[0].name, "Modulation");
    for (int k = 1; k < n; ++k)
        EXPECT_LT(items[k - 1].id, items[k].id);
    // Controller 41 sets host parameter 63.
    for (int k = 0; k < n; ++k) {
        if (items[k].id == 41) {
            EXPECT_STREQ(items[k].name, "BassRngUp");
        }
    }
    IZVSSExEnum::tagENUMITEM* second = nullptr;
    ASSERT_EQ(s.EnumControllers(&second), n);
    s.EnumFree(items);
    s.EnumFree(items); // already freed: left alone

    IZVSSExEnum::tagENUMITEM* banks = nullptr;
    EXPECT_EQ(s.EnumBanks(&banks), 1);
    s.EnumFree(banks);
    // Reading the name after EnumFree is the check: EnumControllers did not hand out this list, so
    // the call must leave it in place. Programs and notes are checked the same way below.
    EXPECT_STREQ(banks[0].name, "Bank 1");
    IZVSSExEnum::tagENUMITEM* programs = nullptr;
    IZVSSExEnum::tagENUMITEM* notes = nullptr;
    EXPECT_EQ(s.EnumPrograms(0, &programs), 1);
    EXPECT_EQ(s.EnumNotes(0, 0, 60, &notes), 1);
    s.EnumFree(programs);
    s.EnumFree(notes);
    EXPECT_STREQ(programs[0].name, "Program 1");
    EXPECT_STREQ(notes[0].name, "Notes 1");
    IZVSSExEnum::tagENUMITEM stray[2] = {};
    // A pointer into an array on the stack: EnumFree has to recognise that it never handed this
    // out, since releasing it would be an invalid free.
    s.EnumFree(stray + 1);
    EXPECT_EQ(s.EnumControllers(nullptr), 0);
    // second is still out: the object frees it when it goes.
}

TEST(GuitarFromAnotherApplication, StrokesAndChordsGoThroughTheEnginesInputRing)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    struct Case {
        std::function<void()> call;
        std::vector<std::array<int, 3>> sent;
    };
    // The status sent depends on the stroke number: 60 and 180 start with 0x90 but 200 with 0x10,
    // and stopping gives 0x80 for 60 but 0 for 180. Numbers outside 0 to 255, such as -1 and 256,
    // and a null chord post nothing.
    const Case cases[] = {
        {[&] { s.PlayStroke(180, 100); }, {{0x90, 180, 100}}},
        {[&] { s.PlayStroke(200, 100); }, {{0x10, 200, 100}}},
        {[&] { s.PlayStroke(60, 90); }, {{0x90, 60, 90}}},
        {[&] { s.StopStroke(60); }, {{0x80, 60, 0}}},
        {[&] { s.StopStroke(180); }, {{0, 180, 0}}},
        {[&] { s.PlayStroke(-1, 100); s.PlayStroke(256, 100); s.StopStroke(-5); s.SetFretChord(nullptr); }, {}},
    };
    for (const Case& c : cases) {
        c.call();
        std::vector<std::array<int, 3>> got;
        // The whole list is compared for each case, so Posted must give only the packets that came
        // since it was last called.
        for (const MXMidiPkt& p : s.Posted())
            got.push_back({p.mStatus, p.mData1, p.mData2});
        EXPECT_EQ(got, c.sent);
    }
    s.SetChord(0, 0, 0, 0, 0, 0);
    const char frets[6] = {0, 2, 2, 1, 0, 0};
    s.SetFretChord(frets);
    EXPECT_EQ(s.Posted().size(), 2u);
    EXPECT_EQ(s.CurrentMusicTime(), 0.0);
    // No looper in the chain and no editor in the MIDI part.
    IZVSSExDurnhelm::Pattern pattern;
    EXPECT_FALSE(s.GetCurrentPattern(&pattern));
    EXPECT_FALSE(s.SetCurrentPattern(&pattern));
    EXPECT_FALSE(s.AddPatternObserver(nullptr));
    EXPECT_EQ(s.CreatePatternView(), nullptr);
    s.PlayPattern(100, 0, 0);
    EXPECT_EQ(s.GetPar(kQelPatternMode), 3);
}

TEST(HostConnection, ConnectingHandsOverTheHostsAnswersAndStartsTheUsageLogOnce)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    kvtest::RecordingMidiOut out;
    int noTarnel = 1;
    NamedHost host;
    host.answers["IMidiOut"] = static_cast<IMidiOut*>(&out);
    host.answers["no tarnel"] = &noTarnel;
    s.Connect(&host);
    EXPECT_EQ(s.OutputParameter(0), 1);
    ASSERT_NE(s.UsageLogger(), nullptr);
    ZV_Logging::Logger* logger = s.UsageLogger();
    s.Disconnect();
    EXPECT_EQ(s.OutputParameter(0), 0);
    NamedHost other;
    s.Connect(&other);
    s.Connect(&host); // connected: the first host is let go of first
    EXPECT_EQ(s.UsageLogger(), logger);
    EXPECT_EQ(s.OutputParameter(0), 1);
    s.Disconnect();

    std::vector<ZV_Logging::Event> events;
    std::vector<unsigned long> rows;
    ASSERT_TRUE(logger->database().get(events, rows, 0));
    int starts = 0;
    int stops = 0;
    for (const auto& row : events) {
        ZV_Logging::Event e;
        ASSERT_TRUE(e.fromJSON(row.get("userdata", ""), nullptr));
        const std::string action = e.get("action", "");
        starts += action == "Start";
        stops += action == "Stop";
        if (action == "Start") {
            EXPECT_EQ(e["product"]["name"].asString(), "Kavelin");
            EXPECT_EQ(e["product"]["vers"].asString(), "4.0.0.7250");
            EXPECT_EQ(e["product"]["adapter"].asString(), "Unknown");
        }
    }
    // Three connects give one Start. The three stops come from the first Disconnect, the switch
    // from other back to host, and the last Disconnect.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 3);
}

// A host's knob number once reached knobs the set does not have (an assertion) and text
// knobs, whose value is their text's address (a read through the host's number): both are
// refused, the knob set unchanged, and read as 0; the editor's own calls still read texts.
TEST(GuitarFromAnotherApplication, AKnobTheSetDoesNotHaveOrATextKnobIsNeitherReadNorWrittenByTheHost)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    constexpr long kTextKnob = plugin::config::kKnobCtrlPreset;
    MXKnobType type;
    ASSERT_TRUE(s.KnobType(kTextKnob, type));
    ASSERT_TRUE(type.IsText());
    const long text = s.KnobValue(kTextKnob);
    // The number looks like an address; stored as this knob's value, it would later be followed as
    // a pointer to text.
    s.SetQBPar(static_cast<int>(kTextKnob), 0x1000a00);
    EXPECT_EQ(s.KnobValue(kTextKnob), text);
    EXPECT_EQ(s.GetQBPar(static_cast<int>(kTextKnob)), 0);
    // One number below the range, one far above it, and kKnobIndexes itself, which must already
    // count as outside.
    for (const long knob : {-1L, 99999L, static_cast<long>(plugin::config::kKnobIndexes)}) {
        s.SetQBPar(static_cast<int>(knob), 1);
        s.SetKnobValue(knob, 1);
        EXPECT_EQ(s.GetQBPar(static_cast<int>(knob)), 0);
        EXPECT_EQ(s.KnobValue(knob), 0);
        EXPECT_FALSE(s.KnobType(knob, type));
    }
    // An ordinary knob still takes and returns a value, so the refusals above do not come from the
    // host calls being dead.
    s.SetQBPar(plugin::config::kKnobOctave, 1);
    EXPECT_EQ(s.GetQBPar(plugin::config::kKnobOctave), 1);
}
