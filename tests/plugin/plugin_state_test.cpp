/*
 * Takes the state of plugin instances out as bytes, puts it into other instances and checks that
 * values and bytes agree, and that a refused blob changes nothing. StateRig::State gives a blob
 * and SetState applies one; MakeDistinctive first moves values off their start so that a lost
 * field shows. WalkVersion7 reads a blob field by field with a Walker, while the tests of older
 * forms build theirs with Bytes. The later tests do the same for setup blocks, track and song
 * files, defaults and editor settings, and the last one applies states while another thread plays.
 */
#include "StateKit.h"

#include "base/FileBytes.h"
#include "chords/UserChordMap.h"
#include "guitar/GuitarKnobs.h"
#include "joystick/ChordMap.h"
#include "plugin/Config.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <thread>
#include <sys/resource.h>

using kvtest::Bytes;
using kvtest::StateRig;
using kvtest::Walker;

namespace {

// Counts in the sampler's own parameters; that it equals kPerModePar is a coincidence, as the two
// go to different objects.
constexpr int kSamplerPar = 5;
constexpr int kPerModePar = 5; // PBMode, kept per mode

// Gives every part of an instance a value of its own.
void MakeDistinctive(StateRig& a)
{
    Zorvanta::QelSoftSynth& s = *a.synth;
    s.SetPar(kQelStrumTime, 150); // shared by every mode
    // The mode is chosen before its per-mode value is set, because SetPar writes into the set of
    // the current mode: set 2 gets 3 and set 4 gets 1. Mode 4 stays current, which the round-trip
    // test relies on.
    s.SetPar(kQelMode, 2);
    s.SetPar(static_cast<EQelPars>(kPerModePar), 3);
    s.SetPar(kQelMode, 4);
    s.SetPar(static_cast<EQelPars>(kPerModePar), 1);
    ISampler* sampler = s.GetISampler();
    // Adds to the value found, so the test need not know where the sampler starts.
    sampler->SetPar(kSamplerPar, sampler->GetPar(kSamplerPar) + 3);
    s.SetOutputParameter(1, 2);
    s.SetOutputParameter(2, 5);
    Zuruvove::Zuruvove& joy = a.Joystick();
    joy.parameters().SetPar(0, 1);
    joy.parameters().SetPar(21, 1); // a pattern of its own
    // All 108 ids are raised, though a state carries just those that InState accepts; the
    // round-trip test skips the others.
    for (int id = 94; id <= 201; ++id)
        joy.parameters().SetPar(id, joy.parameters().GetPar(id) + 1);
    Zuruvove::ChordMap tab;
    tab.setDislayName("State Tab");
    // The explicit sharp also makes the tab's own block begin with "krtg", which WalkVersion7
    // expects near the end of the blob.
    tab[1] = Kord(1, 0, -1, 1, 1, 0); // with an explicit sharp
    joy.SetCurrentChordMap(tab);
    s.EditorKnobs().SetPar(5, 7777);
    s.EditorKnobs().SetPar(14, 2);
    a.midi->members[0] = "chords: C F G";
    // 25 bytes with a zero in the middle: code that treated this member as a C string would keep
    // the first 12 and fail the comparison.
    a.midi->members[2] = std::string("fragment one") + '\0' + "fragment two";
    // The bend range follows the bend knobs, as a resume would set it.
    s.updatePBRange();
}

// The Joystick parameters a state carries: those of its presets.
bool InState(int id)
{
    const MXKnobsType& t = Zuruvove::zuruvoveKnobsType();
    const long pos = t.FindPos(id);
    // An id that the table lacks gives a negative position; testing that first keeps it away from
    // GetType and counts the id as not carried.
    return pos >= 0 && (t.GetType(pos).mFlags & Zuruvove::Parameters::kFactoryMask) != 0;
}

// The fields of a version-7 blob in their order; the chord map, Joystick and editor
// blocks are compared with what their owners write.
void WalkVersion7(const std::string& blob, StateRig& rig)
{
    // The reads follow one another through the blob, so a field of the wrong width shifts
    // everything after it. When several expectations fail, the first one is the place to look.
    Walker w(blob);
    EXPECT_EQ(w.u32(), 7u);
    // 1 announces a sampler chunk. The hand-made version-7 blobs further down put 0 here and go
    // straight on to the IQel block.
    EXPECT_EQ(w.i32(), 1);
    w.word(); // the sampler chunk's identifier
    // The chunk gives its own length, so it is stepped over without looking inside.
    w.take(w.u32());
    EXPECT_EQ(w.i32(), 8) << "IQel block version";
    EXPECT_GT(w.knobStream(), 0);
    // Here come the number of parameters, the number of value sets and the current mode, in that
    // order; the hand-made IQel blocks further down use the same header.
    EXPECT_EQ(w.i32(), 122);
    EXPECT_EQ(w.i32(), 10);
    EXPECT_EQ(w.i32(), rig.synth->GetPar(kQelMode));
    // One entry is a parameter id and its ten values, 11 words or 44 bytes, which makes 122 * 44 =
    // 5368 bytes in all.
    for (int p = 0; p < 122; ++p)
        w.take(4 * 11);
    std::string map;
    Zorvanta::StringOutputStream mapOut(map);
    rig.synth->GetUserChordMapsMan().SaveCurrentMap(mapOut);
    // The map has no length in front of it, so the number of bytes to take comes from what the
    // map's owner writes now. The rig must therefore still be in the state the blob was taken
    // from.
    EXPECT_EQ(w.take(map.size()), map);
    EXPECT_EQ(w.i32(), 0) << "the pattern-looper block without a looper";
    EXPECT_EQ(w.take(1), std::string(1, '\1')) << "MIDI out enabled";
    EXPECT_EQ(w.take(1), std::string(1, '\1')) << "sound off";
    EXPECT_EQ(w.word(), "krtg");
    std::string joy;
    Zorvanta::StringOutputStream joyOut(joy);
    rig.Joystick().Save(joyOut, Zuruvove::Zuruvove::kStateTag);
    // The tag was consumed by the word read above, so the owner's output is compared from its
    // fifth byte on.
    EXPECT_EQ(w.take(joy.size() - 4), joy.substr(4));
    // The effect knobs: a count and then 333 words of 4 bytes, 1332 bytes, whose values are not
    // looked at here.
    EXPECT_EQ(w.i32(), 333);
    w.take(333 * 4);
    EXPECT_EQ(w.knobStream(), 18) << "editor knobs";
    EXPECT_EQ(w.word(), "krtg") << "the tab has explicit accidentals";
    std::string tab;
    Zorvanta::StringOutputStream tabOut(tab);
    rig.Joystick().SaveEx(tabOut, Zuruvove::Zuruvove::kStateTag);
    EXPECT_EQ(w.take(tab.size() - 4), tab.substr(4));
    EXPECT_EQ(w.word(), "trk1");
    EXPECT_EQ(w.i32(), 1);
    // A 32-bit length stands before each member, which is what lets a zero byte inside a member
    // survive.
    for (const std::string& m : rig.midi->members)
        EXPECT_EQ(w.take(w.u32()), m);
    EXPECT_EQ(w.word(), "END_");
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.at, blob.size()) << "END_ is last";
}

} // namespace

// The bytes go from a to settled and from there to b. The byte comparison is between settled and
// b, and the single values are then checked against the numbers MakeDistinctive set.
TEST(PluginState, AStateTakenByAFreshInstanceGivesTheSameBytesAndValues)
{
    // Declared before the instances so that it is destroyed after them: an instance writes its
    // editor settings into these folders when it goes away.
    kvtest::PluginFolders folders;
    StateRig a(true, &folders);
    ASSERT_EQ(a.status, 0);
    MakeDistinctive(a);
    WalkVersion7(a.State(), a);
    // The engine's answer to a change of the mode knob leaves two knobs of the current
    // mode unlike their stored set in an instance whose mode was set by hand; a fresh
    // instance that took the state has them alike. Compare fresh instances.
    StateRig settled(true, &folders);
    settled.SetState(a.State());
    const std::string blob1 = settled.State();
    WalkVersion7(blob1, settled);

    StateRig b(true, &folders);
    ASSERT_EQ(b.status, 0);
    b.SetState(blob1);
    EXPECT_EQ(kvtest::FirstDifference(b.State(), blob1), "");
    EXPECT_EQ(b.synth->GetPar(kQelMode), 4);
    EXPECT_EQ(b.synth->GetPar(kQelStrumTime), 150);
    // Mode 2 is not the current one, so its value can be seen only in the stored set; a state that
    // carried just the current mode would fail here.
    EXPECT_EQ(b.synth->StoredPar(2, kPerModePar), 3);
    EXPECT_EQ(b.synth->StoredPar(4, kPerModePar), 1);
    EXPECT_EQ(b.synth->GetISampler()->GetPar(kSamplerPar), a.synth->GetISampler()->GetPar(kSamplerPar));
    EXPECT_EQ(b.synth->OutputParameter(1), 2);
    EXPECT_EQ(b.Joystick().parameters().GetPar(0), 1);
    int carried = 0;
    for (int id = 94; id <= 201; ++id) {
        if (!InState(id))
            continue;
        ++carried;
        EXPECT_EQ(b.Joystick().parameters().GetPar(id), a.Joystick().parameters().GetPar(id)) << id;
    }
    // Keeps the loop above from passing with nothing compared, as it would if InState turned down
    // all the ids.
    EXPECT_GT(carried, 10);
    // The returned map belongs to the caller, hence the unique_ptr.
    std::unique_ptr<Zuruvove::IChordMap> tab(b.Joystick().GetCurrentChordMap());
    EXPECT_EQ((*tab)[1].sign(), 1);
    EXPECT_EQ(b.synth->EditorKnobs().Par(5), 7777);
    EXPECT_EQ(b.synth->EditorKnobs().Par(14), 2);
    EXPECT_EQ(b.midi->members[2], a.midi->members[2]);
    EXPECT_FALSE(b.synth->IsLoading());
}

// Every rig here is made with a third argument of true, so a blob is read back by instances built
// in the same way as the one that wrote it.
TEST(PluginState, TheMidiPartsOwnBlocksTravelWithTheState)
{
    kvtest::PluginFolders folders;
    StateRig a(true, &folders, true);
    ASSERT_EQ(a.status, 0);
    a.synth->SetPar(kQelStrumTime, 130);
    StateRig settled(true, &folders, true);
    settled.SetState(a.State());
    const std::string blob = settled.State();
    EXPECT_EQ(settled.synth->GetPar(kQelStrumTime), 130) << "the real blocks were taken";
    StateRig b(true, &folders, true);
    b.SetState(blob);
    EXPECT_EQ(kvtest::FirstDifference(b.State(), blob), "");
    // Cuts at 0, 97, 194 and so on; the test for 2000 comes after the comparison, so the last cut
    // tried is 2037 bytes if the blob is that long. Each cut gets a new instance, and its own
    // earlier state is what it must still give.
    for (size_t n = 0; n < blob.size(); n += 97) {
        StateRig c(true, &folders, true);
        const std::string before = c.State();
        c.SetState(blob.substr(0, n));
        ASSERT_EQ(kvtest::FirstDifference(c.State(), before), "") << n;
        if (n > 2000)
            break;
    }
}

// The same instance b takes all the damaged blobs in turn, so a change that slipped in with one of
// them would also show in the comparisons that follow.
TEST(PluginState, DamagedStatesAreRefusedWholeAndLeaveTheInstanceAsItWas)
{
    kvtest::PluginFolders folders;
    StateRig a(true, &folders);
    ASSERT_EQ(a.status, 0);
    MakeDistinctive(a);
    const std::string blob1 = a.State();
    StateRig b(true, &folders);
    ASSERT_EQ(b.status, 0);
    const std::string before = b.State();

    // Tries all lengths up to 64, where the leading fields lie, and then every seventh (71, 78,
    // ...) to keep the run short. The full length is left out, since that would be a valid state.
    for (size_t n = 0; n < blob1.size(); n += (n < 64 ? 1 : 7)) {
        b.SetState(blob1.substr(0, n));
        ASSERT_EQ(kvtest::FirstDifference(b.State(), before), "") << "truncated to " << n;
    }

    // A fixed seed makes the damage the same from run to run, so a failure can be repeated.
    std::mt19937 random(42);
    int accepted = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string m = blob1;
        const size_t at = random() % m.size();
        switch (random() % 4) {
        case 0:
            m[at] = static_cast<char>(random());
            break;
        case 1:
            m.insert(at, 1 + random() % 8, static_cast<char>(random()));
            break;
        case 2:
            // erase stops at the end of the string: with two bytes left and a count of five, it
            // removes two.
            m.erase(at, 1 + random() % 8);
            break;
        default: { // a huge count
            // Between 0x7FFFFFF0 and 0x7FFFFFFF, the top of the positive 32-bit range: a reader
            // that multiplies such a count by an item size in 32 bits overflows. In the last three
            // bytes of the blob there is no room for it and the blob stays whole.
            const uint32_t huge = 0x7FFFFFF0u + random() % 16;
            if (at + 4 <= m.size())
                std::memcpy(m.data() + at, &huge, 4);
        }
        }
        // Taken anew in each round, because a blob that was accepted has changed b and the first
        // state no longer serves for comparison.
        const std::string was = b.State();
        b.SetState(m);
        const std::string now = b.State();
        if (now != was)
            ++accepted;
        ASSERT_FALSE(b.synth->IsLoading());
    }
    // Most damage is found; what is accepted is a state the instance can write again.
    EXPECT_LT(accepted, 1500);
    // After all the rounds an undamaged blob must still load completely, whatever state the
    // accepted ones left behind.
    b.SetState(blob1);
    EXPECT_EQ(kvtest::FirstDifference(b.State(), blob1), "");
}

namespace {

// A version-v blob by hand: no sampler block, the IQel block of a, the fields the version
// has, then whatever the row appends.
struct OldForm {
    const char* name;
    // Decides which fields the test writes: the looper flag above 2, Joystick above 3, effect
    // knobs above 4, editor knobs above 5 and the tagged tail above 6.
    int32_t version;
    // The count itself is written from version 5 on; the 0 in the version-3 row just says that the
    // output bytes are there.
    int32_t knobCount; // field 9; -1: leave the output bytes and everything after out
    uint8_t midiOut;
    uint8_t soundOff;
    // Read for version 7 alone, as the older forms have no tags at their end.
    bool unknownTag;
};

// The block is written by the current code, so the hand-made blobs put a present-day IQel block
// inside an older outer form. The outer version and the block's own version are independent.
std::string IQelBlock(StateRig& rig)
{
    std::string block;
    Zorvanta::StringOutputStream out(block);
    rig.synth->SaveIQelState(out);
    return block;
}

} // namespace

TEST(PluginState, OlderFormsLoadAsTheirVersionsHadThem)
{
    kvtest::PluginFolders folders;
    StateRig source(true, &folders);
    ASSERT_EQ(source.status, 0);
    source.synth->SetPar(kQelStrumTime, 170);
    const std::string iqel = IQelBlock(source);
    std::string joy;
    Zorvanta::StringOutputStream joyOut(joy);
    // Set before the block is saved, so that the bytes in joy carry the 9 the rows look for; the
    // editor knobs below follow the same order.
    source.Joystick().parameters().SetPar(100, 9);
    source.Joystick().Save(joyOut, Zuruvove::Zuruvove::kStateTag);
    std::string editor;
    Zorvanta::StringOutputStream editorOut(editor);
    source.synth->EditorKnobs().SetPar(5, 5);
    source.synth->EditorKnobs().Save(editorOut);

    const OldForm rows[] = {
        {"version 3: output bytes, no Joystick block or knobs", 3, 0, 1, 1, false},
        {"version 6: knob count 300, editor knobs, no tags", 6, 300, 0, 0, false},
        {"version 6 with 400 knobs", 6, 400, 1, 0, false},
        {"version 7 with an unknown tag before END_", 7, 333, 0, 1, true},
        {"version 1 without output bytes", 1, -1, 0, 0, false},
    };
    for (const OldForm& row : rows) {
        SCOPED_TRACE(row.name);
        // The outcome for the output bytes depends on this flag, while the other fields must load
        // alike in both runs.
        for (bool hostMidi : {true, false}) {
            StateRig rig(hostMidi, &folders);
            ASSERT_EQ(rig.status, 0);
            // This pointer leads to the instance's live knobs and is read again after SetState, so
            // the values from before must be copied out first.
            const int32_t* knobs = rig.synth->CtrlFxKnobs();
            const std::vector<int32_t> knobsBefore(knobs, knobs + 333);
            const int outputBefore = rig.synth->OutputParameter(1);
            const long editorBefore = rig.synth->EditorKnobs().Par(5);
            Bytes b;
            b.u32(static_cast<uint32_t>(row.version)).i32(0).raw(iqel);
            if (row.version > 2)
                b.i32(0); // the pattern-looper flag
            if (row.knobCount >= 0) {
                b.u8(row.midiOut).u8(row.soundOff);
                if (row.version > 3)
                    b.raw(joy);
                if (row.version > 4) {
                    b.i32(row.knobCount);
                    // Rising values from 1000 show afterwards which entry of the blob landed in
                    // which knob.
                    for (int32_t i = 0; i < row.knobCount; ++i)
                        b.i32(1000 + i);
                }
            }
            if (row.version > 5)
                b.raw(editor);
            if (row.version > 6) {
                if (row.unknownTag)
                    b.tag("zzzz");
                // A track block whose three members are empty, then the end tag. With "zzzz" in
                // front of it, the load has to pass over a tag it does not know.
                b.tag("trk1").i32(1).i32(0).i32(0).i32(0).tag("END_");
            }
            rig.SetState(b.b);
            EXPECT_EQ(rig.synth->GetPar(kQelStrumTime), 170) << "hostMidi " << hostMidi;
            if (row.version > 3 && row.knobCount >= 0) {
                EXPECT_EQ(rig.Joystick().parameters().GetPar(100), 9);
            }
            // Forms without editor knobs must leave the instance's own value alone rather than
            // reset it.
            EXPECT_EQ(rig.synth->EditorKnobs().Par(5), row.version > 5 ? 5 : editorBefore);
            // Fewer values replace the last ones; more keep their last 333.
            for (int i = 0; i < 333; ++i) {
                int32_t expected = knobsBefore[static_cast<size_t>(i)];
                // Values are lined up at the end. With 300 of them knobs 0 to 32 stay as they
                // were, knob 33 gets 1000 and knob 332 gets 1299; with 400 the first 67 are
                // dropped, so knob 0 gets 1067 and knob 332 gets 1399.
                if (row.version > 4 && row.knobCount > 0) {
                    const int32_t n = row.knobCount;
                    if (n >= 333)
                        expected = 1000 + (n - 333) + i;
                    else if (i >= 333 - n)
                        expected = 1000 + (i - (333 - n));
                }
                ASSERT_EQ(knobs[i], expected) << "knob " << i;
            }
            // MIDI out adds 2 and sound on adds 1, so the bytes 1 and 0 give 3, and 0 and 1 give
            // 0. Without host MIDI, or without the bytes in the blob, the parameter keeps its
            // earlier value.
            const int expectedOutput = row.knobCount >= 0 && hostMidi ? (row.midiOut ? 2 : 0) + (row.soundOff ? 0 : 1) : outputBefore;
            EXPECT_EQ(rig.synth->OutputParameter(1), expectedOutput) << "hostMidi " << hostMidi;
        }
    }
}

TEST(PluginState, ASecondWordOtherThanOneLeavesTheSamplerAloneAndASwappedOldStateLoadsItsCopy)
{
    kvtest::PluginFolders folders;
    StateRig rig(true, &folders);
    ASSERT_EQ(rig.status, 0);
    ISampler* sampler = rig.synth->GetISampler();
    const int parBefore = sampler->GetPar(kSamplerPar);

    StateRig source(true, &folders);
    source.synth->SetPar(kQelStrumTime, 160);
    const std::string iqel = IQelBlock(source);
    // Where WalkVersion7 meets the Joystick tag this has 0, followed at once by a knob count of 0.
    // The IQel block inside is complete, so a load that applied fields as it read them would
    // already have set 160.
    rig.SetState(Bytes().u32(7).i32(0).raw(iqel).i32(0).u8(0).u8(0).u32(0).i32(0).raw(std::string()).b);
    // (no editor knobs: refused whole)
    EXPECT_NE(rig.synth->GetPar(kQelStrumTime), 160);
    std::string editor;
    Zorvanta::StringOutputStream editorOut(editor);
    rig.synth->EditorKnobs().Save(editorOut);
    rig.SetState(Bytes().u32(7).i32(0).raw(iqel).i32(0).u8(0).u8(0).u32(0).i32(0).raw(editor).tag("END_").b);
    EXPECT_EQ(rig.synth->GetPar(kQelStrumTime), 160);
    EXPECT_EQ(sampler->GetPar(kSamplerPar), parBefore);

    // The old big-endian form: a header and two items in the sampler chunk, an IQel block
    // of version 2 (no parameters) and the output bytes.
    Bytes be;
    // The length 36 covers the next two lines: 12 bytes of header and two items of a tag and two
    // words, 12 bytes each.
    be.be32(1).be32(1).tag("ZVWv").be32(36);
    be.be32(7).tag("hdr ").be32(9);
    be.tag("it01").be32(11).be32(12).tag("it02").be32(21).be32(22);
    be.be32(2); // IQel block version 2
    be.u8(1).u8(0);
    testing::internal::CaptureStderr();
    rig.SetState(be.b);
    const std::string trace = testing::internal::GetCapturedStderr();
    // The trace shows the first number of an item. Read in the wrong byte order, 11 would appear
    // as 184549376.
    EXPECT_NE(trace.find("  'it01' <11>\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("  'it02' <21>\n"), std::string::npos) << trace;
    // MIDI out 1 gives 2 and sound off 0 gives 1, together 3; that the two bytes are found at all
    // shows the sampler chunk was stepped over at the right length.
    EXPECT_EQ(rig.synth->OutputParameter(1), 3);
}

TEST(PluginState, IQelBlocksOfOlderVersionsAndOddCountsRestoreWhatTheyCarry)
{
    kvtest::PluginFolders folders;
    StateRig rig(true, &folders);
    ASSERT_EQ(rig.status, 0);
    Zorvanta::QelSoftSynth& s = *rig.synth;
    // Blocks name their parameters by id and not by position, so the ids are looked up instead of
    // being written as numbers.
    const uint32_t bendModeId = s.GetGuitarKnobs()->GetKnobType(637)->ID(); // kept per mode
    const uint32_t electricId = s.GetGuitarKnobs()->GetKnobType(plugin::config::kKnobElectric)->ID();
    // Feeds bare IQel blocks to the loader without the outer blob, and passes on its verdict.
    auto load = [&](const std::string& block) {
        Zorvanta::StreamBuffer buffer(block.data(), block.size());
        Zorvanta::MemoryStream in(buffer);
        return s.LoadIQelState(in);
    };
    // Mode 12 becomes 1; twelve value sets keep the first ten.
    Bytes twelve;
    // Version 3, one parameter, twelve values for it, mode 12, then the parameter's id.
    twelve.i32(3).i32(1).i32(12).i32(12).u32(bendModeId);
    for (int set = 0; set < 12; ++set)
        twelve.i32(set % 6);
    ASSERT_TRUE(load(twelve.b));
    EXPECT_EQ(s.GetPar(kQelMode), 1);
    // The sets receive 0 1 2 3 4 5 0 1 2 3; the 4 and 5 meant for sets 10 and 11 are read and
    // dropped.
    for (int set = 0; set < 10; ++set)
        EXPECT_EQ(s.StoredPar(set, kPerModePar), set % 6);
    EXPECT_EQ(s.GetPar(static_cast<EQelPars>(kPerModePar)), 1) << "mode 1's value in the knob";
    // Version 2 carries no parameters.
    ASSERT_TRUE(load(Bytes().i32(2).b));
    // Still the 3 from the twelve-set block above, so loading a block without parameters does not
    // clear the stored sets.
    EXPECT_EQ(s.StoredPar(3, kPerModePar), 3);
    // A count beyond the bytes is refused before anything changes.
    EXPECT_FALSE(load(Bytes().i32(3).i32(100000).i32(10).i32(0).b));
    EXPECT_FALSE(load(Bytes().i32(3).i32(-1).i32(10).i32(0).b));
    // Both refused blocks ask for mode 0, so finding mode 1 shows that neither got as far as
    // changing it.
    EXPECT_EQ(s.GetPar(kQelMode), 1);

    // Version 7: the acoustic conversion runs only when the restored mode's set is acoustic.
    const long slot15 = plugin::config::kCtrlFirstKnob + 15 * plugin::config::kCtrlSlotKnobs;
    for (int electric : {1, 0}) {
        SCOPED_TRACE(electric);
        // Cleared before each run, so that the 1 expected in the acoustic run cannot be left over
        // from another.
        s.SetKnobValue(slot15, 0);
        Bytes v7;
        v7.i32(7);
        // Appends the knob stream right behind the version number. The temporary stream lives
        // until the end of the statement, so the next i32 continues after the knobs.
        s.GetGuitarKnobs()->Save(*std::make_unique<Zorvanta::StringOutputStream>(v7.b), 0x103);
        const uint32_t keySwitchId = s.GetGuitarKnobs()->GetKnobType(721)->ID();
        // Two parameters with ten values each and mode 2; the ids follow, each in front of its own
        // values.
        v7.i32(2).i32(10).i32(2).u32(electricId);
        for (int set = 0; set < 10; ++set)
            v7.i32(electric);
        v7.u32(keySwitchId);
        for (int set = 0; set < 10; ++set)
            v7.i32(3); // an old key switch: effect 1 into slot 15
        // An empty chord map closes the block, in the place where WalkVersion7 finds the current
        // one.
        UserChordMap map;
        Zorvanta::StringOutputStream mapOut(v7.b);
        map.Save(mapOut);
        ASSERT_TRUE(load(v7.b));
        EXPECT_EQ(s.KnobValue(slot15), electric ? 0 : 1);
    }
}

// A setup block starts with a version and two more words, and b must take its parameters while
// keeping its own sampler value.
TEST(PluginState, SetupBlocksRoundTripWithoutTheSamplerAndOldOnesReadNothingMore)
{
    kvtest::PluginFolders folders;
    StateRig a(true, &folders);
    ASSERT_EQ(a.status, 0);
    a.synth->SetPar(kQelStrumTime, 140);
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    a.synth->SaveSetupTo(&out);
    const std::string block(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
    Walker w(block);
    EXPECT_EQ(w.i32(), 3);
    EXPECT_EQ(w.i32(), 0);
    EXPECT_EQ(w.i32(), 0) << "the sampler section is empty";

    StateRig b(true, &folders);
    ISampler* sampler = b.synth->GetISampler();
    // Makes b's sampler differ from a's, so that a load which touched it would be noticed; the
    // value is read back because that is what must survive.
    sampler->SetPar(kSamplerPar, sampler->GetPar(kSamplerPar) + 2);
    const int par = sampler->GetPar(kSamplerPar);
    auto load = [&](const std::string& bytes) {
        Zorvanta::StreamBuffer in(bytes.data(), bytes.size());
        Zorvanta::MemoryStream stream(in);
        return b.synth->LoadSetupFrom(&stream);
    };
    // substr(8) drops the first two words so that others can take their place. Version 2, or a
    // second word of 1, is reported as success, but nothing after it is applied.
    EXPECT_TRUE(load(Bytes().i32(2).i32(0).raw(block.substr(8)).b));
    EXPECT_TRUE(load(Bytes().i32(3).i32(1).raw(block.substr(8)).b));
    EXPECT_NE(b.synth->GetPar(kQelStrumTime), 140);
    // Three bytes short: the load fails, and the strumming time that stands earlier in the block
    // must not have been applied.
    EXPECT_FALSE(load(block.substr(0, block.size() - 3)));
    EXPECT_NE(b.synth->GetPar(kQelStrumTime), 140);
    EXPECT_TRUE(load(block));
    EXPECT_EQ(b.synth->GetPar(kQelStrumTime), 140);
    EXPECT_EQ(sampler->GetPar(kSamplerPar), par);
    // Of the four loads above, just the complete block may have reached the MIDI part.
    EXPECT_EQ(b.midi->loadsFrom, 1);
}

TEST(PluginState, SongTrackFilesCarryTheTrackTheEditorKnobsAndSixKnobs)
{
    kvtest::PluginFolders folders;
    StateRig a(true, &folders);
    ASSERT_EQ(a.status, 0);
    a.midi->members[2] = "two fragments";
    a.synth->EditorKnobs().SetPar(5, 9);
    a.synth->SetKnobValue(123, 3);
    a.synth->SetKnobValue(163, 1);
    const std::string path = folders.xdg.dir.file("song.wvtrack");
    ASSERT_TRUE(a.synth->SaveTrack(path.c_str()));

    StateRig b(true, &folders);
    ASSERT_TRUE(b.synth->LoadTrack(path.c_str()));
    EXPECT_EQ(b.midi->members[2], "two fragments");
    EXPECT_EQ(b.synth->EditorKnobs().Par(5), 9);
    EXPECT_EQ(b.synth->KnobValue(123), a.synth->KnobValue(123));
    EXPECT_EQ(b.synth->KnobValue(163), a.synth->KnobValue(163));

    std::string bytes;
    ASSERT_TRUE(Zorvanta::ReadFileBytes(path.c_str(), bytes, 1 << 20));
    // Ending among the six knob values: the missing ones count as 0.
    kvtest::WriteFileBytes(path, bytes.substr(0, bytes.size() - 2 * 4 - 2));
    // Set to 1 first, so that a load that merely skipped the missing value would not pass for one
    // that stored 0.
    b.synth->SetKnobValue(163, 1);
    EXPECT_TRUE(b.synth->LoadTrack(path.c_str()));
    // The 0 goes through the knob's own Validate, so the expected value is whatever that knob
    // makes of 0.
    EXPECT_EQ(b.synth->KnobValue(163), b.synth->GetGuitarKnobs()->GetKnobType(163)->Validate(0));
    // Damage inside the track or the knobs is refused.
    b.midi->members[2] = "kept";
    // 30 bytes off the end is more than the six values' 24, so this cut reaches into the knobs
    // before them and is an error, unlike the shorter cut above.
    for (size_t n : {size_t(0), size_t(6), size_t(20), bytes.size() - 30}) {
        kvtest::WriteFileBytes(path, bytes.substr(0, n));
        EXPECT_FALSE(b.synth->LoadTrack(path.c_str())) << n;
        EXPECT_EQ(b.midi->members[2], "kept");
    }
    EXPECT_FALSE(b.synth->LoadTrack(folders.xdg.dir.file("none.wvtrack").c_str()));
}

TEST(PluginState, SongFilesRoundTripEvenPastTheHostsMinimumAndAFailedSaveKeepsTheOldFile)
{
    kvtest::PluginFolders folders;
    StateRig a(true, &folders);
    ASSERT_EQ(a.status, 0);
    a.midi->members[2] = std::string(150000, 'n'); // a long song
    const std::string path = folders.xdg.dir.file("long.wvsong");
    ASSERT_TRUE(a.synth->Save(path.c_str()));
    std::string blob;
    ASSERT_TRUE(Zorvanta::ReadFileBytes(path.c_str(), blob, 1 << 24));
    EXPECT_EQ(kvtest::FirstDifference(a.State(), blob), "");
    EXPECT_GT(blob.size(), 102400u);
    // The maximum must grow with the state: here a single member is already longer than the 102400
    // bytes that the size is compared with.
    EXPECT_GE(static_cast<size_t>(a.synth->MaxDataSize()), blob.size());

    StateRig b(true, &folders);
    ASSERT_TRUE(b.synth->Load(path.c_str()));
    EXPECT_EQ(b.midi->members[2], a.midi->members[2]);
    EXPECT_EQ(b.State().size(), blob.size());
    EXPECT_FALSE(b.synth->Load(folders.xdg.dir.file("missing.wvsong").c_str()));
    kvtest::WriteFileBytes(folders.xdg.dir.file("cut.wvsong"), blob.substr(0, blob.size() / 2));
    EXPECT_FALSE(b.synth->Load(folders.xdg.dir.file("cut.wvsong").c_str()));

    // A write that fails part-way (the file size limit) leaves the old file whole.
    a.midi->members[2] = "short";
    // By default this signal ends the process when a write passes the size limit. Ignored, the
    // write fails with an error instead, and Save can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowers just the soft limit. The hard limit stays, since an ordinary process could not raise
    // it again afterwards.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    // Longer than the 4096 bytes allowed, so the song and the track both run into the limit
    // part-way.
    a.midi->members[2] = std::string(20000, 's');
    const bool saved1 = a.synth->Save(path.c_str());
    const bool saved2 = a.synth->SaveTrack(path.c_str());
    // Restored before anything is checked: the limit holds for the whole process and would also
    // hit files written by the test runner.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(saved1);
    EXPECT_FALSE(saved2);
    std::string after;
    ASSERT_TRUE(Zorvanta::ReadFileBytes(path.c_str(), after, 1 << 24));
    // Both failed saves aimed at this path, yet it must still hold the long song byte for byte.
    EXPECT_EQ(kvtest::FirstDifference(after, blob), "");

    // The default song lands in the application-data folder.
    ASSERT_TRUE(a.synth->SaveAsDefault());
    EXPECT_TRUE(std::filesystem::exists(folders.appData() + "UserDefault.wvsong"));
}

TEST(PluginState, DefaultsAreSavedForTheUserAndReadBackFirst)
{
    kvtest::KnobDefaultsGuard defaults;
    kvtest::PluginFolders folders;
    {
        // The module folder's copy says 120; the user's save says 180.
        CGuitarKnobs knobs(nullptr, nullptr);
        knobs.p(25, 120, false, true);
        ASSERT_TRUE(knobs.Save((folders.module() + "Defaults.qbk").c_str(), plugin::config::kDefaultsMask));
    }
    {
        StateRig a(true, &folders);
        ASSERT_EQ(a.status, 0);
        a.synth->SetPar(kQelStrumTime, 180);
        ASSERT_TRUE(a.synth->SaveGuitarDefault());
        EXPECT_TRUE(std::filesystem::exists(folders.appData() + "Defaults.qbk"));
    }
    StateRig b(true, &folders);
    // 180 and not the 120 of the module folder: the user's file wins, and it supplies the default
    // itself, not just the current value.
    EXPECT_EQ(b.synth->GetDefVal(kQelStrumTime), 180);

    // The Joystick defaults are saved with the mode off, and the mode stays on.
    b.Joystick().parameters().SetPar(0, 1);
    ASSERT_TRUE(b.synth->SaveZuruvoveDefault());
    EXPECT_EQ(b.Joystick().parameters().GetPar(0), 1);
    StateRig c(true, &folders);
    EXPECT_EQ(c.Joystick().parameters().GetPar(0), 0);
}

TEST(PluginState, EditorSettingsAreTheLastFilesOfTheInstance)
{
    kvtest::PluginFolders folders;
    {
        StateRig a(true, &folders);
        ASSERT_EQ(a.status, 0);
        a.synth->EditorKnobs().SetPar(4, 3);
    }
    // There was no explicit save; the file appears because a was destroyed at the end of the
    // block, and b then starts from it.
    EXPECT_TRUE(std::filesystem::exists(folders.appData() + "ViewSettings.qbv"));
    StateRig b(true, &folders);
    EXPECT_EQ(b.synth->EditorKnobs().Par(4), 3);
}

TEST(PluginStateThreads, StatesAppliedWhileTheAudioThreadPlaysKeepItsBlocksAndEvents)
{
    kvtest::PluginFolders folders;
    StateRig a(true, &folders);
    ASSERT_EQ(a.status, 0);
    MakeDistinctive(a);
    const std::string blob = a.State();
    StateRig b(true, &folders);
    ASSERT_EQ(b.status, 0);
    b.synth->SetSampleRate(44100.0f);
    b.synth->SetBlockSize(256);
    // Sample rate and block size are set before Resume, and the audio thread starts after it and
    // is joined before Suspend, so processing happens only in between.
    b.synth->Resume();
    std::atomic<bool> stop {false};
    std::atomic<int> blocks {0};
    // The thread uses b, stop and blocks by reference, so it has to be joined before any of them
    // goes out of scope.
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        // Note-on for note 60 at velocity 100 in even blocks and note-off in odd ones, so notes
        // begin and end while states are being applied.
        const char on[4] = {char(0x90), 60, 100, 0};
        const char off[4] = {char(0x80), 60, 0, 0};
        while (!stop.load()) {
            b.synth->ProcessEvent(blocks % 2 ? off : on, 0);
            b.synth->ProcessReplacing(outputs, 256);
            ++blocks;
        }
    });
    for (int i = 0; i < 10; ++i)
        b.SetState(blob);
    // The ten states may be applied before the thread has done much; waiting for 20 blocks makes
    // sure that audio really ran.
    while (blocks.load() < 20)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    b.synth->Suspend();
    EXPECT_EQ(b.synth->GetPar(kQelStrumTime), 150);
}
