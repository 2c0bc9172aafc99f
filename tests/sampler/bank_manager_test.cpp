/*
 * Checks how the base bank and the manager program are located, and how BankManagerRunner starts
 * that program and reports its end. A run needs both files; it then executes the manager and
 * passes its exit code to the callback while the test thread is blocked on a future. The kit's
 * settings steer the stub that stands in for the manager, so they are set before the run starts.
 */
#include "sampler/BankManager.h"

#include "DiscoveryKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>

using namespace Zorvanta;
using kvtest::DiscoveryKit;

namespace {

// Characters a shell would act on, in folder names above both paths the manager gets.
const std::string kOddName = "odd 'single' \"double\" $HOME; echo injected `id` &";

std::string ArgumentsSeen(const std::string& log)
{
    // The log ends each argument with a zero byte. Showing it as '|', which kOddName does not
    // contain, makes a split or additional argument visible.
    std::string out;
    for (char c : kvtest::ReadFileBytes(log))
        out += c ? c : '|';
    return out;
}

} // namespace

TEST(BankManager, TheBaseBankIsTheInstalled44100HzBankOfTheAllUsersProductFolder)
{
    DiscoveryKit kit;
    String path;
    // The result tells whether the file exists, but the path is filled in either way. The suffix
    // is the rate in hexadecimal: 0xAC44 is 44100.
    EXPECT_FALSE(HX_GetZvsPath("Kavel4", path));
    EXPECT_STREQ(path, (kit.SystemBankFolder() + "Kavel4_0AC44.zvn").c_str());
    kit.InstallBaseBank();
    EXPECT_TRUE(HX_GetZvsPath("Kavel4", path));
    EXPECT_STREQ(path, (kit.SystemBankFolder() + "Kavel4_0AC44.zvn").c_str());
}

TEST(BankManager, TheManagerIsAnExecutableInTheExtrasFolderBesideTheEnginesFolder)
{
    DiscoveryKit kit;
    const std::string expected = kit.Path("Extras/KavelinDozEzi");
    String path;
    EXPECT_FALSE(HX_GetBankManagerPath(path));
    EXPECT_STREQ(path, expected.c_str());

    DiscoveryKit::Touch(expected); // there, but not executable
    EXPECT_FALSE(HX_GetBankManagerPath(path));
    kit.InstallManagerStub();
    EXPECT_TRUE(HX_GetBankManagerPath(path));
    EXPECT_STREQ(path, expected.c_str());
}

TEST(BankManagerThreads, TheManagerGetsExactlyCreateAndTheBankPathWhateverThePathsHold)
{
    DiscoveryKit kit(kOddName + "/Engines");
    const std::string system = kit.Path(kOddName + "/shared");
    kit.xdg.Set("KAVELIN_SYSTEM_DATA_DIR", system);
    const std::string bank = DiscoveryKit::Touch(system + "/Zorvanta/Kavelin/Kavel4_0AC44.zvn");
    const std::string manager = kit.InstallManagerStub();
    // Makes sure the stub really lies under the odd folder name; elsewhere the test would prove
    // nothing about special characters.
    ASSERT_EQ(manager, kit.Path(kOddName + "/Extras/KavelinDozEzi"));
    const std::string log = kit.Path("argv.log");
    kit.xdg.Set("KAVELIN_STUB_LOG", log);

    // Declared before the runner and so destroyed after it, because the callback refers to it.
    std::promise<int> exited;
    BankManagerRunner runner;
    ASSERT_TRUE(runner.run_storage_manager(48000, "Kavel4", [&](int status) { exited.set_value(status); }));
    auto done = exited.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(done.get(), 0);

    // Command and rate form one argument, and the bank path arrives whole as the second, with
    // $HOME and the quotes untouched.
    EXPECT_EQ(ArgumentsSeen(log), "create48000|" + bank + "|");
}

TEST(BankManagerThreads, TheExitIsReportedOnlyOnceTheManagerHasFinished)
{
    DiscoveryKit kit;
    kit.InstallBaseBank();
    kit.InstallManagerStub();
    const std::string made = kit.SystemBankFolder() + "Kavel4_0BB80.zvn";
    kit.xdg.Set("KAVELIN_STUB_CREATE", made);
    // Keeps the stub alive long enough for IsRunning() and the second start to meet a run in
    // progress.
    kit.xdg.Set("KAVELIN_STUB_SLEEP_MS", "200");
    kit.xdg.Set("KAVELIN_STUB_EXIT", "3");

    std::promise<bool> exited;
    int status = 0;
    BankManagerRunner runner;
    ASSERT_TRUE(runner.run_storage_manager(48000, "Kavel4", [&](int s) {
        // Written before set_value(), so the test thread sees it once get() has returned.
        status = s;
        exited.set_value(std::filesystem::exists(made));
    }));
    EXPECT_TRUE(runner.IsRunning());
    // One run at a time.
    EXPECT_FALSE(
        runner.run_storage_manager(48000, "Kavel4", [](int) { ADD_FAILURE() << "second run reported"; }));
    auto done = exited.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(done.get()); // the bank was written before the exit was reported
    EXPECT_EQ(status, 3);
}

TEST(BankManagerThreads, NothingStartsWithoutTheManagerOrTheBaseBank)
{
    DiscoveryKit kit;
    const std::string log = kit.Path("argv.log");
    kit.xdg.Set("KAVELIN_STUB_LOG", log);
    BankManagerRunner runner;
    auto never = [](int) { ADD_FAILURE() << "nothing was started"; };

    EXPECT_FALSE(runner.run_storage_manager(48000, "Kavel4", never)); // neither
    kit.InstallManagerStub();
    EXPECT_FALSE(runner.run_storage_manager(48000, "Kavel4", never)); // no base bank
    // Swaps which of the two files is missing, so each is shown to be required on its own.
    std::filesystem::remove(kit.Path("Extras/KavelinDozEzi"));
    kit.InstallBaseBank();
    EXPECT_FALSE(runner.run_storage_manager(48000, "Kavel4", never)); // no manager
    EXPECT_FALSE(runner.IsRunning());
    // A stub that had run would have left this log.
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST(BankManagerThreads, CancellingStopsTheWaitWithoutReportingTheExit)
{
    DiscoveryKit kit;
    kit.InstallBaseBank();
    kit.InstallManagerStub();
    kit.xdg.Set("KAVELIN_STUB_SLEEP_MS", "1500");
    std::atomic<bool> reported {false};
    {
        // The inner block destroys the runner before the last check, so a report made by its
        // destructor would be caught too.
        BankManagerRunner runner;
        ASSERT_TRUE(runner.run_storage_manager(96000, "Kavel4", [&](int) { reported = true; }));
        runner.Cancel();
        EXPECT_FALSE(runner.IsRunning());
    }
    EXPECT_FALSE(reported.load());
}
