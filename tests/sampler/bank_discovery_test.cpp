/*
 * Runs BankDiscovery against real files in folders supplied by DiscoveryKit, with a fake host,
 * catalog and user interface around it. A test lays out bank files, sets the host's rate and calls
 * EnumBanks, which refills the two item lists and, when no bank fits the rate exactly, may ask
 * through the UI delegate. The test then answers the dialog by button number, counted from 1, and
 * checks the lists, the paths opened, the stored choices or the number of reselects. Two tests
 * also start a stub bank manager, which runs in the background.
 */
#include "sampler/BankDiscovery.h"

#include "BankFakes.h"
#include "DiscoveryKit.h"

#include "base/IniFile.h"
#include "base/Module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::DiscoveryKit;
using kvtest::FakeUI;

namespace {

// Opens any path, naming the bank after its file, with one preset.
class FileCatalog final : public BankCatalog {
public:
    explicit FileCatalog(std::vector<std::string>* opened)
        : m_opened(opened)
    {
    }
    bool Open(const char* path, String& bankName) override
    {
        m_opened->push_back(path);
        m_name = std::filesystem::path(path).filename().string();
        bankName = m_name.c_str();
        return true;
    }
    void ListItems(int kind, std::vector<CatalogEntry>& entries) override
    {
        // One entry is added for either kind, so an opened file yields one bank and one preset,
        // and the lists' lengths equal the number of files used.
        entries.push_back(kvtest::Entry(kind == kEnumPresets ? "preset" : "bank", 0));
    }
    void Close() override { }

private:
    std::vector<std::string>* m_opened;
    std::string m_name;
};

class FakeHost final : public BankDiscovery::Host {
public:
    float GetDiscoveryRate() override { return rate; }
    std::unique_ptr<BankCatalog> CreateBankCatalog() override
    {
        return std::make_unique<FileCatalog>(&opened);
    }
    void ReselectCurrentInstrument() override { ++reselects; }
    void BankManagerFinished() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        changed.notify_all();
    }
    int Finished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
    // Waits for the count rather than for the signal alone, so a run that finished before this
    // call is not missed. Gives up after 30 seconds and returns false, which fails the test
    // instead of hanging it.
    bool WaitFinished(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return finished >= count; });
    }

    float rate = 44100.0f;
    std::vector<std::string> opened;
    int reselects = 0;

private:
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
};

class Discovery : public ::testing::Test {
protected:
    void Enumerate(float rate)
    {
        host.rate = rate;
        discovery.EnumBanks();
    }
    // The file names of the instruments' banks, in list order.
    std::vector<std::string> Chosen() const
    {
        std::vector<std::string> out;
        for (auto it = instruments.First(); it; ++it)
            out.push_back(std::string(it->bankName));
        return out;
    }
    void ManagerInstalled()
    {
        kit.InstallBaseBank();
        kit.InstallManagerStub();
    }
    std::string InSystem(const std::string& name)
    {
        return DiscoveryKit::Touch(kit.SystemBankFolder() + name);
    }

    // Members are built in the order they are declared: samplerFolder needs kit, and discovery
    // takes references to host and both lists. It stands last so that it is also destroyed first,
    // while they still exist.
    DiscoveryKit kit;
    std::string samplerFolder = kit.Path("sampler/");
    FakeHost host;
    FakeUI ui;
    FifoList<BankItem> banks;
    FifoList<BankItem> instruments;
    BankDiscovery discovery {host, banks, instruments, "Kavel4", samplerFolder.c_str()};
};

// The cases where the bank manager runs on its worker.
using DiscoveryThreads = Discovery;

using Strings = std::vector<std::string>;

} // namespace

// For 48000 the order of choice is 48000, then 44100. The installed base bank is the 44100 file,
// so that one is used at once and the dialog merely offers something better.
TEST_F(Discovery, AtFortyEightKilohertzTheBankFor44100IsUsedAndTheOptimisedBankOffered)
{
    ManagerInstalled();
    discovery.SetUIDelegate(&ui);
    Enumerate(48000);

    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});
    EXPECT_EQ(banks.Count(), 1u);
    EXPECT_STREQ(instruments.Head()->path, (kit.SystemBankFolder() + "Kavel4_0AC44.zvn").c_str());
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const FakeUI::Dialog& offer = ui.dialogs[0];
    EXPECT_EQ(offer.title, "Kavelin");
    EXPECT_EQ(offer.message,
        "You may create Kavelin sound bank optimized for 48 kHz. Alternatively you can\n"
        "use default 44.1 kHz bank for 48 kHz projects. What would you like to do?");
    EXPECT_EQ(offer.buttons, (Strings {"Create Optimized Bank", "Use 44.1 bank", "Always use 44.1 bank"}));
    EXPECT_STREQ(discovery.GetBankUseKey(), "BankUse_44100_on_48000");
    EXPECT_EQ(host.reselects, 1);

    ui.Answer(3); // always use
    EXPECT_EQ(Module::GetProfileInt("", "BankUse_44100_on_48000", 0), 1);
    EXPECT_EQ(host.reselects, 2);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"}); // answering keeps the lists

    Enumerate(48000);
    EXPECT_EQ(ui.dialogs.size(), 1u); // not offered again
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});
}

// The names carry the rate in hexadecimal: 15888 is 88200 and 17700 is 96000. An exact match beats
// the other banks that are also present, and each run replaces the previous result in the lists.
TEST_F(Discovery, TheBankForTheHostsOwnRateIsUsedWithoutAsking)
{
    ManagerInstalled();
    InSystem("Kavel4_15888.zvn");
    InSystem("Kavel4_17700.zvn");
    discovery.SetUIDelegate(&ui);
    Enumerate(96000);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_17700.zvn"});
    Enumerate(88200);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_15888.zvn"});
    Enumerate(44100);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(Discovery, ARateOutsideTheTableHasNoBankAndAsksWhatToDo)
{
    ManagerInstalled();
    discovery.SetUIDelegate(&ui);
    // 50000 lies just above 49950, the highest rate the table still assigns to 48000, so even the
    // installed 44100 bank is not taken as a fallback.
    Enumerate(50000);

    EXPECT_TRUE(instruments.IsEmpty());
    EXPECT_TRUE(banks.IsEmpty());
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].message,
        "Could not locate the Kavelin sound bank (50 kHz). What would you like to do?");
    EXPECT_EQ(ui.dialogs[0].title, "Kavelin");
    EXPECT_EQ(ui.dialogs[0].buttons, (Strings {"Locate Bank", "Create Bank", "Cancel"}));
    EXPECT_EQ(host.reselects, 0); // finished by the answer

    ui.Answer(3); // cancel
    EXPECT_EQ(host.reselects, 1);
    EXPECT_TRUE(instruments.IsEmpty());
    EXPECT_FALSE(discovery.IsBankManagerRunning());
}

TEST_F(Discovery, WithoutTheManagerNeitherCreateNorTheOfferIsShown)
{
    InSystem("Kavel4_0AC44.zvn"); // the base bank, but no manager
    discovery.SetUIDelegate(&ui);
    Enumerate(48000);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});
    EXPECT_TRUE(ui.dialogs.empty());

    Enumerate(50000);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].buttons, (Strings {"Locate Bank", "Cancel"}));
    // Without the Create button, Cancel moves up to number 2, the number that means Create Bank
    // when the manager is installed.
    ui.Answer(2); // cancel: nothing is started
    EXPECT_FALSE(discovery.IsBankManagerRunning());
    EXPECT_EQ(host.reselects, 2);
}

TEST_F(Discovery, WithoutAnEditorTheDialogWaitsForTheNextEnumeration)
{
    ManagerInstalled();
    // With no delegate set, the offer is only noted as pending; the fallback bank is used all the
    // same.
    Enumerate(48000);
    EXPECT_TRUE(discovery.IsDialogPending());
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});

    discovery.ClearDialogPending();
    discovery.SetUIDelegate(&ui);
    Enumerate(48000);
    EXPECT_FALSE(discovery.IsDialogPending());
    EXPECT_EQ(ui.Count("buttons"), 1u);

    discovery.SetUIDelegate(nullptr);
    Enumerate(50000);
    EXPECT_TRUE(discovery.IsDialogPending());
    EXPECT_TRUE(instruments.IsEmpty());
}

// Two of the six names pass. Kavel4Extra lacks the underscore after the tag, 0AC4 has four digits,
// Other is a different tag, and the last is a folder. The accepted pair also shows that the
// extension's case does not matter and that different bases are kept side by side.
TEST_F(Discovery, FileNamesDecideWhichFilesAreBanks)
{
    InSystem("Kavel4_0AC44.ZVN");
    InSystem("Kavel4_Extra_0AC44.zvn");
    InSystem("Kavel4Extra_0AC44.zvn");
    InSystem("Kavel4_0AC4.zvn");
    InSystem("Other_0AC44.zvn");
    std::filesystem::create_directories(kit.SystemBankFolder() + "kavel4_More_0AC44.zvn");
    discovery.SetUIDelegate(&ui);
    Enumerate(44100);
    EXPECT_EQ(Chosen(), (Strings {"Kavel4_0AC44.ZVN", "Kavel4_Extra_0AC44.zvn"}));
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(Discovery, OfTwoFilesForOneBankAndRateTheFirstFoundWins)
{
    InSystem("Kavel4_0AC44.zvr");
    InSystem("Kavel4_0AC44.zvn");
    DiscoveryKit::Touch(samplerFolder + "Kavel4_0AC44.zvr");
    Enumerate(44100);
    // The sampler's own folder is searched first.
    EXPECT_EQ(host.opened, Strings {samplerFolder + "Kavel4_0AC44.zvr"});

    std::filesystem::remove(samplerFolder + "Kavel4_0AC44.zvr");
    host.opened.clear();
    Enumerate(44100);
    EXPECT_EQ(host.opened, Strings {kit.SystemBankFolder() + "Kavel4_0AC44.zvn"}); // name order
}

TEST_F(Discovery, LowerCaseRateDigitsAreTheRateTheySay)
{
    ManagerInstalled();
    InSystem("Kavel4_0bb80.zvn");
    discovery.SetUIDelegate(&ui);
    Enumerate(48000);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0bb80.zvn"});
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(Discovery, AFolderNamedAfterAnotherRateDoesNotMakeAFileThatRate)
{
    ManagerInstalled();
    // Searched first: a backup of the 44100 Hz bank in a folder named after 48000 Hz.
    const std::string backup = kit.Path("Kavel4_0BB80 backup/");
    DiscoveryKit::Touch(backup + "Kavel4_0AC44.zvn");
    // A second discovery, with the backup folder as its own folder, shares the fixture's host and
    // lists. It must be run directly, since Enumerate works on the fixture's discovery.
    BankDiscovery early(host, banks, instruments, "Kavel4", backup.c_str());
    early.SetUIDelegate(&ui);
    host.rate = 48000;

    early.EnumBanks();
    // Only 44100 Hz banks exist: the first found is used, as a fallback, with the offer.
    EXPECT_EQ(host.opened, Strings {backup + "Kavel4_0AC44.zvn"});
    EXPECT_EQ(ui.Count("buttons"), 1u);

    // The true 48000 bank is in a folder searched later, yet it wins: the rate is weighed before
    // the folder order.
    InSystem("Kavel4_0BB80.zvn");
    host.opened.clear();
    early.EnumBanks();
    EXPECT_EQ(host.opened, Strings {kit.SystemBankFolder() + "Kavel4_0BB80.zvn"});
    EXPECT_EQ(ui.Count("buttons"), 1u); // no new offer
}

TEST_F(Discovery, OneOfferPerEnumerationEachWithItsOwnKey)
{
    ManagerInstalled();
    // At 96 kHz Kavel4 falls back to 88.2 kHz and Kavel4_Extra to 44.1 kHz.
    DiscoveryKit::Touch(samplerFolder + "Kavel4_15888.zvn");
    DiscoveryKit::Touch(samplerFolder + "Kavel4_Extra_0AC44.zvn");
    discovery.SetUIDelegate(&ui);

    // Two banks fall back in this run, but one dialog is shown, for the first of them;
    // Kavel4_Extra's 44100 fallback has to wait.
    Enumerate(96000);
    EXPECT_EQ(Chosen(), (Strings {"Kavel4_15888.zvn", "Kavel4_Extra_0AC44.zvn"}));
    ASSERT_EQ(ui.Count("buttons"), 1u);
    EXPECT_EQ(ui.dialogs.back().buttons[2], "Always use 88.2 bank");
    EXPECT_STREQ(discovery.GetBankUseKey(), "BankUse_88200_on_96000");
    // Moved out so that the next dialog's callback does not replace it and it can still be called
    // later.
    Ref<Delegate1<int>> first = std::move(ui.pending);

    // Another enumeration before the answer offers another bank under another key.
    Enumerate(88200);
    // At 88200 Kavel4 matches exactly, so the offer goes to Kavel4_Extra.
    ASSERT_EQ(ui.Count("buttons"), 2u);
    EXPECT_EQ(ui.dialogs.back().buttons[2], "Always use 44.1 bank");
    EXPECT_STREQ(discovery.GetBankUseKey(), "BankUse_44100_on_88200");

    (*first)(3); // "always" in the first dialog remembers the first dialog's key
    EXPECT_EQ(Module::GetProfileInt("", "BankUse_88200_on_96000", 0), 1);
    EXPECT_EQ(Module::GetProfileInt("", "BankUse_44100_on_88200", 0), 0);
    ui.pending = nullptr;

    // Kavel4's fallback is settled; Kavel4_Extra's is offered now.
    Enumerate(96000);
    ASSERT_EQ(ui.Count("buttons"), 3u);
    EXPECT_EQ(ui.dialogs.back().buttons[2], "Always use 44.1 bank");
    ui.Answer(3);
    EXPECT_EQ(Module::GetProfileInt("", "BankUse_44100_on_96000", 0), 1);

    Enumerate(96000);
    EXPECT_EQ(ui.Count("buttons"), 3u);
    EXPECT_EQ(Chosen().size(), 2u);
}

TEST_F(Discovery, ALocatedBankIsUsedAndItsFolderRemembered)
{
    discovery.SetUIDelegate(&ui);
    Enumerate(44100);
    ASSERT_EQ(ui.Count("buttons"), 1u);
    EXPECT_EQ(ui.dialogs[0].buttons, (Strings {"Locate Bank", "Cancel"}));

    const std::string elsewhere = kit.Path("elsewhere");
    // The file dialog hands these out in turn. The first lies in a folder without a bank, so it is
    // refused and the dialog opens again; the second leads to a usable folder.
    ui.files
        = {DiscoveryKit::Touch(kit.Path("junk/notes.zvn")), DiscoveryKit::Touch(elsewhere + "/chosen.zvn")};
    DiscoveryKit::Touch(elsewhere + "/Kavel4_0AC44.zvn");
    ui.Answer(1); // locate

    ASSERT_EQ(ui.Count("file"), 2u);
    EXPECT_EQ(ui.dialogs[1].message, "Kavelin sound bank - 44.1 kHz");
    EXPECT_EQ(ui.dialogs[1].title, "Kavelin Sound Bank");
    EXPECT_EQ(ui.dialogs[1].buttons, Strings {"zvn"});
    EXPECT_EQ(ui.dialogs[2].kind, "ok");
    EXPECT_EQ(ui.dialogs[2].message, "This file is not valid sound bank.");
    // The chosen file is no bank, but its folder holds one.
    EXPECT_EQ(host.opened, Strings {elsewhere + "/Kavel4_0AC44.zvn"});
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});
    // The folder is stored, not the file, so later runs find the bank through the normal search.
    EXPECT_EQ(kvtest::ReadFileBytes(kit.UserBankFolder() + "zvsmple.ini"),
        "[AdditionalBankPaths]\n" + elsewhere + "\n");

    // Found without asking from now on.
    Enumerate(44100);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});
    EXPECT_EQ(ui.Count("buttons"), 1u);
}

TEST_F(Discovery, WhenTheEditorIsBusyTheUserIsAskedPlainlyAndTheBankLocatedAtOnce)
{
    // A busy editor cannot show the button dialog, so discovery falls back to a yes/no question
    // and then a file dialog, all before EnumBanks returns.
    ui.busy = true;
    ui.files = {DiscoveryKit::Touch(kit.Path("picked/Kavel4_0AC44.zvn"))};
    discovery.SetUIDelegate(&ui);
    Enumerate(44100);
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[1].kind, "yesno");
    EXPECT_EQ(ui.dialogs[1].message, "Would you like to locate the Kavelin sound bank (44.1 kHz)?");
    EXPECT_EQ(ui.dialogs[2].message, "Locate the Kavelin sound bank (44.1 kHz)");
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0AC44.zvn"});
    EXPECT_EQ(host.reselects, 1);

    ui.yes = false;
    // The bank and the remembered folder are removed so that the question comes up again; the
    // answer no leaves the lists empty and opens no second file dialog.
    std::filesystem::remove_all(kit.Path("picked"));
    std::filesystem::remove(kit.UserBankFolder() + "zvsmple.ini");
    Enumerate(44100);
    EXPECT_TRUE(instruments.IsEmpty());
    EXPECT_EQ(ui.Count("file"), 1u);
}

TEST_F(Discovery, AnAnswerAfterTheDiscoveryIsGoneIsIgnored)
{
    ManagerInstalled();
    Ref<Delegate1<int>> late;
    {
        FifoList<BankItem> b;
        FifoList<BankItem> i;
        BankDiscovery gone(host, b, i, "Kavel4", samplerFolder.c_str());
        gone.SetUIDelegate(&ui);
        host.rate = 50000;
        gone.EnumBanks();
        // Keeping the callback past the block lets it be called after its discovery has been
        // destroyed.
        late = std::move(ui.pending);
        ASSERT_TRUE(late);
    }
    (*late)(2); // would start the bank manager
    // A missing bank leaves the reselect to the answer, so 0 shows that the late answer did not
    // reach the host.
    EXPECT_EQ(host.reselects, 0);
}

TEST_F(DiscoveryThreads, CreatingABankStartsTheManagerAndItsBankIsFoundWhenItHasFinished)
{
    ManagerInstalled();
    const std::string made = kit.SystemBankFolder() + "Kavel4_0BB80.zvn";
    // The stub takes its orders from these variables: where to log its arguments, which file to
    // create, and how long to sleep. The 300 ms keep it running while the check after the answer
    // is made.
    kit.xdg.Set("KAVELIN_STUB_LOG", kit.Path("argv.log"));
    kit.xdg.Set("KAVELIN_STUB_CREATE", made);
    kit.xdg.Set("KAVELIN_STUB_SLEEP_MS", "300");
    discovery.SetUIDelegate(&ui);
    Enumerate(48000);

    ui.Answer(1); // create the optimised bank
    EXPECT_TRUE(discovery.IsBankManagerRunning()); // the answer did not wait for it
    EXPECT_EQ(host.reselects, 2);
    ASSERT_TRUE(host.WaitFinished(1));
    // The log holds a zero byte after each argument: first the command with the target rate, then
    // the path of the 44100 bank.
    EXPECT_EQ(kvtest::ReadFileBytes(kit.Path("argv.log")),
        std::string("create48000") + '\0' + kit.SystemBankFolder() + "Kavel4_0AC44.zvn" + '\0');

    // What the owner then does on its user-interface thread.
    Enumerate(48000);
    EXPECT_EQ(Chosen(), Strings {"Kavel4_0BB80.zvn"});
    EXPECT_EQ(ui.Count("buttons"), 1u);
}

TEST_F(DiscoveryThreads, AFailedBankManagerRunChangesNothing)
{
    ManagerInstalled();
    kit.xdg.Set("KAVELIN_STUB_EXIT", "1");
    discovery.SetUIDelegate(&ui);
    Enumerate(50000);
    ui.Answer(2); // create bank
    // A failed run gives no finish notice to wait for, so the running flag is polled, at most 3000
    // times 10 ms, about 30 seconds.
    for (int i = 0; i < 3000 && discovery.IsBankManagerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(discovery.IsBankManagerRunning());
    EXPECT_EQ(host.Finished(), 0);
    EXPECT_TRUE(instruments.IsEmpty());
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(host.reselects, 1);
}
