// The manager as the sampler starts it: BankManagerRunner finds the program in "Extras"
// beside the engine's folder and the installed 44100 Hz bank in the product folder,
// starts "create48000 <bank>", and the sampler's next search of its bank folders finds
// the bank made.
#include "../CreatorKit.h"
#include "../../engine/EngineLibraryKit.h"
#include "../../sampler/DiscoveryKit.h"

#include "sampler/BankFolders.h"
#include "sampler/BankManager.h"

#include <gtest/gtest.h>

#include <future>

using namespace Zorvanta;

TEST(DozEziRunner, TheSamplersRunnerStartsTheManagerWhichMakesTheBankItsNextSearchFinds)
{
    kvtest::DiscoveryKit kit;
    kit.xdg.Set("DISPLAY", ""); // put back afterwards; empty: no display, headless
    kvtest::WriteFileBytes(kit.SystemBankFolder() + "Kavel4_0AC44.zvn",
        kvtest::WriteBank(kvtest::SineBank(kvtest::FourCC("WVEU"), 8820)));
    kit.InstallManagerStub(); // the real program, copied where the engine looks

    std::promise<int> exited;
    BankManagerRunner runner;
    ASSERT_TRUE(runner.run_storage_manager(48000, "Kavel4", [&](int status) { exited.set_value(status); }));
    auto done = exited.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(done.get(), 0);

    const std::string made = kit.SystemBankFolder() + "Kavel4_0BB80.zvn";
    EXPECT_TRUE(std::filesystem::is_regular_file(made));
    const std::string ini = kvtest::ReadFileBytes(kit.UserBankFolder() + "zvsmple.ini");
    EXPECT_NE(ini.find(kit.SystemBankFolder() + "\n"), std::string::npos) << ini;

    std::unique_ptr<PathList> folders = CreateBankPaths("");
    PathList found;
    SearchForBanksInFolders(found, *folders);
    bool seen = false;
    for (PathList::Iterator it = found.First(); it; ++it)
        seen = seen || std::string(it->text.c_str()) == made;
    EXPECT_TRUE(seen) << "the sampler's search finds the new bank";

    // And the engine's sampler at 48000 Hz plays it, at the tone's pitch.
    const std::string bank = kvtest::ReadFileBytes(made);
    kvtest::EngineRig rig([&](const std::string& folder) { kvtest::WriteFileBytes(folder + "Kavel4_0BB80.zvn", bank); },
        48000.0f);
    ASSERT_NE(rig.engine, nullptr);
    ASSERT_EQ(rig.guitar->GetNumInstruments(), 1);
    rig.guitar->SetCurrentInstrument(0);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    rig.Send(0x90, 60, 127);
    const std::vector<float> out = rig.Render(16384);
    EXPECT_GT(kvtest::Peak(out, 4096), 0.1);
    EXPECT_NEAR(kvtest::CrossingHz(out, 4096, out.size(), 48000.0), 220.5, 0.5);
}
