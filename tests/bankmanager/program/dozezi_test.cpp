/*
 * Runs a DozEzi from the opening of its source to its exit status, with a fake creator behind it
 * and a dialog that has no window. Make wires the three together; a test then either calls
 * Routine, which runs the dialog's loop to its end, or goes through Start, SetTargetPath,
 * HitRateBox and Process itself. The outcome is read back from the fake's lists of created and
 * removed rates, the dialog's recorded errors and progress texts, and the ini file. The mode and
 * size texts are checked separately, without a manager.
 */
#include "FakeCreator.h"
#include "XdgFolders.h"

#include "base/IniFile.h"
#include "base/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/Xvfb.h" // kvtest::WaitFor (bounded in milliseconds); this program links the X11 support

using namespace Zorvanta;
using kvtest::FakeCreator;
using kvtest::WaitFor;

namespace {

// The dialog without any window: the controller's calls and the timer's work as they are,
// the alerts written down.
class TestDialog final : public DozEziDlg {
public:
    using DozEziDlg::DozEziDlg;
    bool HasWindow() const override { return true; }
    // Runs the timer until the dialog quits or an error is shown with the work stopped.
    void ModalDialog() override
    {
        // With at least 1 ms a pass, the 20000 passes give a slow run 20 seconds or more, yet a
        // dialog that never quits still leaves the loop.
        for (int i = 0; i < 20000 && !Quitting(); ++i) {
            OnTimer();
            // An error ends the loop only while bit 0 of the status is clear: the 2 that Start
            // expects after the analysis gives 2 & 1 = 0 and returns, while an odd status keeps
            // the timer running.
            if (!errors.empty() && (Controller()->GetStatus() & 1) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<int> errors;
    std::vector<std::string> progress;

protected:
    void Apply(int id, const GuiControl::Snapshot& change) override
    {
        if (id == kProgressText && (change.flags & GuiControl::kText))
            progress.push_back(change.text.c_str());
    }
    void ShowError(int entry) override { errors.push_back(entry); }
    bool Ask(const char*, const char*) override { return true; }
};

struct Manager : ::testing::Test {
    kvtest::XdgFolders xdg;
    // Borrowed: Make moves the fake into the manager, so the tests read its lists before they call
    // manager.reset().
    FakeCreator* creator = nullptr;
    std::unique_ptr<DozEzi> manager;

    std::string Base() const { return xdg.systemData() + "/Zorvanta/Kavelin/"; }
    std::string IniPath() const { return xdg.userData() + "/Zorvanta/Kavelin/zvsmple.ini"; }
    // Has to come before Make, because the target is already taken from this text when the
    // constructor returns. The temporary stream closes the file at the end of its statement.
    void WriteIni(const std::string& text)
    {
        std::filesystem::create_directories(xdg.userData() + "/Zorvanta/Kavelin");
        std::ofstream(IniPath()) << text;
    }
    std::string ReadIni() const
    {
        std::ifstream in(IniPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // existing: what the fake finds in the target.
    void Make(const char* mode, const char* source = "", const char* target = "",
        std::function<void(FakeCreator&)> setUp = {})
    {
        std::filesystem::create_directories(xdg.systemData()); // as /usr/local/share is
        auto fake = std::make_unique<FakeCreator>();
        creator = fake.get();
        // The settings go in before the manager exists, so its constructor already meets the fake
        // as the test wants it.
        if (setUp)
            setUp(*fake);
        manager = std::make_unique<DozEzi>(mode, source, target, std::move(fake),
            [](IDozEzi* c, const char* text, String& src, String& dst) -> std::unique_ptr<DozEziDlg> {
                return std::make_unique<TestDialog>(c, text, src, dst);
            });
    }
    TestDialog& Dialog() { return *static_cast<TestDialog*>(manager->Dialog()); }
    // The start of Routine without its loop: the source opened and analysed.
    void Start()
    {
        ASSERT_TRUE(manager->SetSourceBase());
        // The status is read once the creator is idle, not straight after SetSourceBase returns,
        // so the check does not race the analysis.
        ASSERT_TRUE(creator->WaitIdle());
        ASSERT_EQ(manager->GetStatus(), 2);
    }
};

} // namespace

TEST(BankManagerModes, TheModeTextSelectsTheModeAndTheRate)
{
    struct Case {
        const char* text;
        GuiType type;
        int rate;
    };
    // Case does not matter, as CREATE96000 gives index 3. A rate outside the list (12345) and a
    // missing one both fall back to index 0, while a word cut short, an empty text and null select
    // the manager.
    const Case cases[] = {{"create44100", kGuiCreate, 0}, {"CREATE96000", kGuiCreate, 3},
        {"create12345", kGuiCreate, 0}, {"create", kGuiCreate, 0}, {"create192000", kGuiCreate, 5},
        {"install", kGuiInstaller, 0}, {"UnInstall", kGuiUninstaller, 0}, {"creat", kGuiManager, 0},
        {"", kGuiManager, 0}, {nullptr, kGuiManager, 0}};
    for (const Case& c : cases) {
        const GuiMode mode = ParseGuiMode(c.text);
        EXPECT_EQ(mode.type, c.type) << (c.text ? c.text : "null");
        EXPECT_EQ(mode.rateIndex, c.rate) << (c.text ? c.text : "null");
    }
}

TEST(BankManagerTexts, SizesAndFreeSpaceAreShownInMegabytesOrGigabytes)
{
    // A half gigabyte rounds towards the larger signed number: 1536 / 1024 = 1.5 shows as 2, but
    // -1.5 shows as 1 to free.
    EXPECT_EQ(SizeText(-1536), "1 G to free");
    EXPECT_EQ(SizeText(-1000), "1000 M to free");
    EXPECT_EQ(SizeText(1536), "2 G");
    EXPECT_EQ(SizeText(1023), "1023 M");
    EXPECT_EQ(SizeText(0), "0 M");
    // 2147483491 / 1024 is about 2097151.85 and rounds up; adding 512 to it first in an int would
    // pass the limit of 2147483647.
    EXPECT_EQ(SizeText(2147483491), "2097152 G"); // no overflow at the top
    EXPECT_EQ(SizeText(-2147483647 - 1), "2097152 G to free");
    // Free space turns to gigabytes only above 1024, so 1024 itself stays in megabytes.
    EXPECT_EQ(FreeSpaceText(1025), "1 G");
    EXPECT_EQ(FreeSpaceText(1024), "1024 M");
}

TEST_F(Manager, TheSourceAndTargetDefaultUnderTheApplicationSupportFolders)
{
    Make("");
    EXPECT_EQ(std::string(manager->Source().c_str()), Base() + "Kavel4_0AC44.zvn");
    EXPECT_EQ(std::string(manager->Target().c_str()), Base());
    EXPECT_TRUE(std::filesystem::is_directory(Base()));
}

TEST_F(Manager, TheIniSectionsLastItemBeatsATargetArgumentAndAListedFolderStaysWhereItIs)
{
    WriteIni("[AdditionalBankPaths]\n/banks/first/\n/banks/second/\n");
    Make("", "/src/Kavel4.zvs", "/banks/argument/");
    EXPECT_STREQ(manager->Target().c_str(), "/banks/second/");
    Start();
    ASSERT_TRUE(manager->SetTargetPath(nullptr));
    manager.reset();
    // The chosen folder was already listed, so it is neither added a second time nor moved.
    EXPECT_EQ(ReadIni(), "[AdditionalBankPaths]\n/banks/first/\n/banks/second/\n");
}

TEST_F(Manager, ABatchFor48000And192000RunsTwoCreationsTheSecondFromTheFirstsEnd)
{
    Make("", "/src/Kavel4.zvs", "", [](FakeCreator& c) { c.existing[0] = 1; });
    Start();
    ASSERT_TRUE(manager->SetTargetPath(nullptr));
    Dialog().HitRateBox(1, true);
    Dialog().HitRateBox(5, true);
    manager->Process();
    ASSERT_TRUE(WaitFor([&] { return manager->GetBanksCreated() == 1; }));
    ASSERT_TRUE(creator->WaitIdle());
    EXPECT_EQ(creator->created, (std::vector<unsigned> {48000, 192000}));
    // The first creation starts on the thread that called Process, the second on the worker when
    // the first has ended.
    EXPECT_EQ(creator->createdOnWorker, (std::vector<bool> {false, true}));
    // The count rises once for the whole batch: two rates were created and it stands at 1.
    EXPECT_EQ(manager->GetBanksCreated(), 1);
    EXPECT_TRUE(creator->removed.empty());
}

TEST_F(Manager, OnlyRemovalsDeleteAtOnceWithoutProgress)
{
    Make("", "/src/Kavel4.zvs", "", [](FakeCreator& c) {
        c.existing[0] = 1;
        c.existing[2] = 1;
        c.existing[3] = 1;
    });
    Start();
    ASSERT_TRUE(manager->SetTargetPath(nullptr));
    Dialog().HitRateBox(2, false);
    Dialog().HitRateBox(3, false);
    // Applies the texts still waiting from the start and the two boxes, so that after the clear a
    // recorded text could only come from Process.
    Dialog().OnTimer();
    Dialog().progress.clear();
    manager->Process();
    EXPECT_EQ(creator->removed, (std::vector<unsigned> {88200, 96000})); // before Process returned
    EXPECT_TRUE(creator->created.empty());
    Dialog().OnTimer();
    EXPECT_TRUE(Dialog().progress.empty());
    EXPECT_EQ(manager->GetBanksCreated(), 0);
}

TEST_F(Manager, CancelShowsCancelledByUserThroughTheDeferredStatusAndEndsWithTwo)
{
    Make("create48000", "/src/Kavel4_0AC44.zvn", "", [](FakeCreator& c) {
        c.existing[0] = 1;
        // Holds the creation partway until Release, so Cancel is certain to arrive while work is
        // under way.
        c.holdAtStep = true;
    });
    int status = -3;
    // Routine does not return before the dialog's loop ends, so it needs its own thread; the join
    // below makes status and errors readable without a lock.
    std::thread run([&] { status = manager->Routine(); });
    ASSERT_TRUE(creator->WaitHeld());
    manager->Cancel();
    creator->Release();
    run.join();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Dialog().errors, std::vector<int> {1});
    EXPECT_TRUE(creator->created.empty());
    manager.reset();
    EXPECT_EQ(ReadIni(), "[AdditionalBankPaths]\n") << "nothing recorded for a bank not made";
}

TEST_F(Manager, CreateModeEndsWithZeroAndRecordsTheTargetOnceTheBankIsMade)
{
    Make("create48000", "/src/Kavel4_0AC44.zvn", "", [](FakeCreator& c) { c.existing[0] = 1; });
    EXPECT_EQ(manager->Routine(), 0);
    EXPECT_EQ(creator->created, std::vector<unsigned> {48000});
    manager.reset();
    EXPECT_EQ(ReadIni(), "[AdditionalBankPaths]\n" + Base() + "\n");
}

TEST_F(Manager, ASourceEqualToTheTargetFileGoesOnWithoutWaiting)
{
    Make("", "/src/Kavel4_0BB80.zvn", "", [](FakeCreator& c) {
        c.existing[0] = 1;
        c.sourceRate = 48000;
    });
    Start();
    ASSERT_TRUE(manager->SetTargetPath(nullptr));
    Dialog().HitRateBox(1, true);
    Dialog().HitRateBox(2, true);
    manager->Process();
    ASSERT_TRUE(WaitFor([&] { return manager->GetBanksCreated() == 1; }));
    // Both 48000 and 88200 were ticked, but 48000 is the source's own rate and is passed over; the
    // batch still reaches its end and is counted.
    EXPECT_EQ(creator->created, std::vector<unsigned> {88200});
}

TEST_F(Manager, AnUnreadableSourceShowsEntryFiveCreatesNothingAndEndsWithOne)
{
    Make("create48000", "/src/broken.zvs", "", [](FakeCreator& c) { c.badSource = true; });
    EXPECT_EQ(manager->Routine(), 1);
    EXPECT_EQ(Dialog().errors, std::vector<int> {5});
    EXPECT_TRUE(creator->created.empty());
}

TEST_F(Manager, ACreationErrorShowsEntryTwoAndEndsWithOneLeavingTheIniAlone)
{
    Make("create48000", "/src/Kavel4_0AC44.zvn", "", [](FakeCreator& c) {
        c.existing[0] = 1;
        c.failWith = 10; // a record that cannot be written
    });
    EXPECT_EQ(manager->Routine(), 1);
    EXPECT_EQ(Dialog().errors, std::vector<int> {2});
    EXPECT_TRUE(creator->created.empty());
    manager.reset();
    // The section header is there, but no folder is listed under it, unlike after a bank that was
    // made.
    EXPECT_EQ(ReadIni(), "[AdditionalBankPaths]\n");
}
