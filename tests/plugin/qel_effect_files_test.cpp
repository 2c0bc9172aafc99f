/*
 * Checks which knob and preset files an effect reads when it starts, and when it writes them back.
 * The tests put files into the folders of a PluginFolders, start a TestApp with InitInstance and
 * then make an EffectRig, whose values show what was read. The files have to be in place before
 * the app starts. Changes stay in memory until SaveLastFiles is called, or until a second effect
 * is made, which shares the global knobs and presets of the first.
 */
#include "EffectKit.h"
#include "NameList.h"

#include "plugin/Config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using kvtest::EffectRig;
using kvtest::NameList;
using kvtest::PluginFolders;
using kvtest::TestApp;
using Zorvanta::Ref;

namespace {

constexpr long kStrumTimeKnob = 25; // a playing knob: factory and user defaults only
constexpr long kKbdLeftKnob = 76; // a layout knob: also in "Globals.qbk"

// A knob file with one knob changed from its default.
void WriteKnobFile(const std::string& path, long knob, long value, long mask)
{
    CGuitarKnobs knobs(nullptr, nullptr);
    knobs.p(knob, value, false, true);
    // A failed ASSERT leaves just this helper and the calling test goes on, so the path is added
    // to the message to show which file was not written.
    ASSERT_TRUE(knobs.Save(path.c_str(), mask)) << path;
}

// A presets file whose controller list holds the named presets.
void WritePresetsFile(const std::string& path, std::initializer_list<const char*> names)
{
    CGuitarPresetsMaster master(nullptr);
    CGuitarKnobs knobs(&master, nullptr);
    // The lists exist as soon as the master is made; a null result here would mean the id is
    // unknown, and the loop below would dereference it.
    MXPresets* list = master.GetPresetByID(MXFourCC("CTRL"));
    ASSERT_NE(list, nullptr);
    for (const char* name : names)
        list->AddPreset(name, knobs);
    ASSERT_TRUE(master.Save(path.c_str())) << path;
}

std::vector<std::string> CtrlPresets(QelEffect& e)
{
    // EnumPresets fills the list through its callback; the names are copied out before the Ref
    // lets go of it.
    Ref<NameList> list(new NameList);
    e.EnumPresets(IQel::kPresetCtrl, *list);
    return list->names;
}

} // namespace

TEST(QelEffectFiles, FactoryDefaultsBecomeTheDefaultsAndUserDefaultsOnlyTheValues)
{
    kvtest::KnobDefaultsGuard defaults;
    PluginFolders folders;
    // The two files hold different values for one knob, so the checks can tell which file gave the
    // default (150) and which the current value (180).
    WriteKnobFile(folders.module() + "Defaults.qbk", kStrumTimeKnob, 150, plugin::config::kDefaultsMask);
    WriteKnobFile(folders.module() + "UserDefaults.qbk", kStrumTimeKnob, 180, plugin::config::kUserDefaultsMask);
    TestApp app;
    app.InitInstance();
    EffectRig rig;
    EXPECT_EQ(rig.effect.GetPar(kQelStrumTime), 180);
    EXPECT_EQ(rig.effect.GetDefVal(kQelStrumTime), 150);
    // Every mode starts from the values after both files.
    for (int set = 0; set < plugin::config::kValueSets; ++set)
        EXPECT_EQ(rig.effect.StoredPar(set, kQelStrumTime), 180);
}

TEST(QelEffectFiles, WithoutAFactoryFileInTheModuleFolderTheBundleResourceIsRead)
{
    kvtest::KnobDefaultsGuard defaults;
    PluginFolders folders;
    WriteKnobFile(folders.resources() + "Defaults.qbk", kStrumTimeKnob, 120, plugin::config::kDefaultsMask);
    TestApp app;
    app.InitInstance();
    EffectRig rig;
    EXPECT_EQ(rig.effect.GetDefVal(kQelStrumTime), 120);
    // There is no user file here, so the value is simply the default from the resource.
    EXPECT_EQ(rig.effect.GetPar(kQelStrumTime), 120);
}

TEST(QelEffectFiles, GuitarPresetsComeFromTheResourcesUntilTheUsersOwnCopyIsWritten)
{
    PluginFolders folders;
    WritePresetsFile(folders.resources() + "Presets.qbp", {"Shipped"});
    {
        TestApp app;
        app.InitInstance();
        EffectRig rig;
        EXPECT_EQ(CtrlPresets(rig.effect), (std::vector<std::string> {"Shipped"}));
        ASSERT_TRUE(rig.effect.AddPreset(IQel::kPresetCtrl, "Mine"));
        // Adding a preset touches no file; even the folder is first created by SaveLastFiles.
        EXPECT_FALSE(std::filesystem::exists(folders.appData()));
        rig.effect.SaveLastFiles();
        EXPECT_TRUE(std::filesystem::exists(folders.appData() + "Presets.qbp"));
    }
    // From now on the user's copy is read, not the resource.
    WritePresetsFile(folders.resources() + "Presets.qbp", {"Other"});
    TestApp app;
    app.InitInstance();
    EffectRig rig;
    // The user's copy holds the whole list, so "Shipped" is still there although the resource now
    // says "Other"; "Mine" comes first although it was added later.
    EXPECT_EQ(CtrlPresets(rig.effect), (std::vector<std::string> {"Mine", "Shipped"}));
}

TEST(QelEffectFiles, WithNoFolderToWriteIntoTheChangesWaitForTheNextSave)
{
    PluginFolders folders;
    const std::string blocker = folders.xdg.dir.file("not-a-folder");
    kvtest::WriteFileBytes(blocker, "x");
    const std::string good = folders.xdg.userData();
    // The path leads through a regular file, so no folder can be created there and the saves have
    // to fail.
    folders.xdg.Set("XDG_DATA_HOME", blocker + "/data");
    TestApp app;
    app.InitInstance();
    EffectRig rig;
    ASSERT_TRUE(rig.effect.AddPreset(IQel::kPresetCtrl, "Kept"));
    // One preset change and one global knob change, so that both files have something waiting to
    // be written.
    rig.effect.SetK(kKbdLeftKnob, 41);
    rig.effect.SaveLastFiles();
    EXPECT_FALSE(app.SavePreset());

    folders.xdg.Set("XDG_DATA_HOME", good);
    // Nothing was changed in between: the failed save must have left both changes marked as
    // unsaved, or this call would write nothing.
    rig.effect.SaveLastFiles();
    const std::string data = good + "/Zorvanta/Kavelin/4/";
    ASSERT_TRUE(std::filesystem::exists(data + "Presets.qbp"));
    ASSERT_TRUE(std::filesystem::exists(data + "Globals.qbk"));
    CGuitarPresetsMaster master(nullptr);
    ASSERT_TRUE(master.Load((data + "Presets.qbp").c_str()));
    EXPECT_NE(master.GetPresetByID(MXFourCC("CTRL"))->GetPresetByName("Kept"), nullptr);
}

TEST(QelEffectFiles, ASecondEffectStartsWithTheGlobalKnobsTheFirstOneHas)
{
    PluginFolders folders;
    TestApp app;
    app.InitInstance();
    EffectRig first;
    first.effect.SetPar(kQelKbdLeft, 41);
    EXPECT_EQ(QelEffect::LiveCount(), 1);
    {
        EffectRig second;
        EXPECT_EQ(QelEffect::LiveCount(), 2);
        // 41 was never saved by hand. Making the second effect brings the first one's global knobs
        // across, and by then "Globals.qbk" exists as well.
        EXPECT_EQ(second.effect.GetPar(kQelKbdLeft), 41);
        EXPECT_TRUE(std::filesystem::exists(folders.appData() + "Globals.qbk"));
        // A preset list change reaches both.
        struct AllChanged : Zorvanta::Delegate, Zorvanta::Object {
            // Both bases declare the reference functions, so the overrides send them to the
            // counting that Object provides.
            int32_t keepRef() override { return Object::keepRef(); }
            int32_t releaseRef() override { return Object::releaseRef(); }
            void operator()() override { ++count; }
            int count = 0;
        };
        Ref<AllChanged> a(new AllChanged), b(new AllChanged);
        first.effect.AddAllParsChangedDelegate(a);
        second.effect.AddAllParsChangedDelegate(b);
        ASSERT_TRUE(first.effect.AddPreset(IQel::kPresetCtrl, "Both"));
        // The preset was added through the first effect alone, yet each delegate must be called
        // exactly once.
        EXPECT_EQ(a->count, 1);
        EXPECT_EQ(b->count, 1);
        first.effect.RemoveAllParsChangedDelegate(a);
        second.effect.RemoveAllParsChangedDelegate(b);
    }
    EXPECT_EQ(QelEffect::LiveCount(), 1);
}

TEST(QelEffectFiles, TheLastFilesAreWrittenOnlyWhenSomethingTheyHoldChanged)
{
    PluginFolders folders;
    TestApp app;
    app.InitInstance();
    EffectRig rig;
    // The strumming time is no global knob and no preset was added, so the save that follows has
    // no reason to write either file.
    rig.effect.SetPar(kQelStrumTime, 77); // a playing knob: no global
    rig.effect.SaveLastFiles();
    EXPECT_FALSE(std::filesystem::exists(folders.appData() + "Globals.qbk"));
    EXPECT_FALSE(std::filesystem::exists(folders.appData() + "Presets.qbp"));
    // A layout knob is a global one, so this change makes the next save write "Globals.qbk".
    rig.effect.SetPar(kQelKbdLeft, 30);
    rig.effect.SaveLastFiles();
    EXPECT_TRUE(std::filesystem::exists(folders.appData() + "Globals.qbk"));
}
