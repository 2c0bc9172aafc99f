/*
 * Checks the bank pool on bank files that the tests write into a temporary directory. The first
 * tests cover which files open, when two paths share one opened bank, and what its program table,
 * reader handles and enumeration cache give back. The later ones run threads: opening one bank at
 * once, reading a sample through the readers, and stepping registered storages on the bank's
 * loading thread. A bank counts its opens, so a test closes it once for each successful open.
 * Storages registered for loading live on the test's stack and have to be finished or removed, and
 * the bank closed, before they go out of scope.
 */
#include "CacheKit.h"
#include "FixtureBank.h"
#include "TempDir.h"

#include "bankdb/DBPool.h"
#include "bankdb/SDBRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zorvanta;
using kvtest::FixBankFile;

namespace {

// The tag that opens the banks written here; the same bytes asked for with kSDBTagSource are
// refused.
constexpr uint32_t kTag = kSDBTagInstalled;

// The order of the members matters: they are destroyed from last to first, so the pool goes before
// the cache it points to, the cache before its owner, and the directory with the bank files last.
class DBPoolTest : public ::testing::Test {
protected:
    // Runs after all members are constructed, so the pool already has the cache's address; the
    // cache still has to be initialised before the first bank is opened.
    DBPoolTest() { cache.Init(&owner, 8ull << 20, 10, 4); }
    std::string Write(
        const std::string& name, const FixBankFile& bank, std::vector<kvtest::FixRecord>* records = nullptr)
    {
        // Returns the full path, which the tests pass to the pool. A records vector, when given,
        // is handed to WriteBank to receive what was written for each record.
        std::string path = dir.file(name);
        kvtest::WriteFileBytes(path, kvtest::WriteBank(bank, records));
        return path;
    }

    kvtest::TempDir dir;
    kvtest::RecordingOwner owner;
    CSmplCash cache {false};
    CDBPool pool {&cache};
};

// A second suite name over the same fixture, so that a test filter can pick or leave out the tests
// that work with threads.
class DBPoolThreads : public DBPoolTest { };

// Two banks with two and one programs, and a third bank whose record is deleted.
FixBankFile ThreeBanks()
{
    // Nothing is deleted here: the caller marks the record of bank 9 in the written bytes.
    // Programs Two and Three leave .third at its default, which the table test expects to read
    // back as 1.
    FixBankFile f = kvtest::MinimalBank();
    f.banks.clear();
    kvtest::FixRegion region;
    region.layers.push_back(kvtest::FixLayer {});
    kvtest::FixProgram p1 {.name = "One", .number = 1, .third = 4, .regions = {region, region}};
    kvtest::FixProgram p2 {.name = "Two", .number = 2, .regions = {region}};
    kvtest::FixProgram p3 {.name = "Three", .number = 3, .regions = {region, region, region}};
    kvtest::FixProgram p4 {.name = "Four", .number = 4, .regions = {region}};
    f.banks.push_back({.name = "Five", .number = 5, .programs = {p1, p2}});
    f.banks.push_back({.name = "Seven", .number = 7, .programs = {p3}});
    f.banks.push_back({.name = "Nine", .number = 9, .programs = {p4}});
    return f;
}

// Counts only records of the wanted type: && tests the type first, so nth falls on a match alone.
// With nth = 2 the first two matches lower it to 0 and the third is returned; with fewer matches
// the result is null. The pointer goes into the caller's vector and lasts only while that is
// unchanged.
const kvtest::FixRecord* RecordOf(const std::vector<kvtest::FixRecord>& records, uint8_t type, int nth = 0)
{
    for (const auto& r : records)
        if (r.type == type && nth-- == 0)
            return &r;
    return nullptr;
}

} // namespace

TEST_F(DBPoolTest, ABankOpensOnceWhateverPathReachesIt)
{
    std::string a = Write("a.zvn", kvtest::MinimalBank());
    std::string b = Write("b.zvn", kvtest::MinimalBank()); // a copy: same identity
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_symlink(a, dir.file("link.zvn"));
    FixBankFile other = kvtest::MinimalBank();
    // One flipped bit in one identity word is enough to make this another bank, although all else
    // in it is equal.
    other.identity[3] ^= 1;
    std::string c = Write("c.zvn", other);

    COpenedSDB* first = pool.OpenDataBase(a.c_str(), kTag);
    ASSERT_NE(first, nullptr);
    for (const std::string& path : {b, dir.file("link.zvn"), dir.file("sub/../a.zvn")})
        EXPECT_EQ(pool.OpenDataBase(path.c_str(), kTag), first) << path;
    EXPECT_EQ(pool.GetNumBanks(), 1);
    // One reference from the first open and three from the loop, although only one bank is in the
    // pool.
    EXPECT_EQ(first->m_refCount, 4);
    COpenedSDB* second = pool.OpenDataBase(c.c_str(), kTag);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.GetNumBanks(), 2);

    // Three of the four references go, so the bank has to stay.
    for (int i = 0; i < 3; ++i)
        pool.CloseDataBase(first);
    EXPECT_EQ(pool.GetNumBanks(), 2) << "the last reference keeps it open";
    // Uses the bank after the three closes: the id found by number is looked up again, and the
    // entry must carry that same id.
    EXPECT_EQ(first->GetProgramID(0, 0), first->FindBankProgElem(first->GetProgramID(0, 0))->programId);
    pool.CloseDataBase(first);
    pool.CloseDataBase(second);
    EXPECT_EQ(pool.GetNumBanks(), 0);
    // A null bank is accepted and changes nothing.
    pool.CloseDataBase(nullptr);
}

TEST_F(DBPoolTest, ABankWithoutAReadableInformationRecordOrItsTagDoesNotOpen)
{
    std::vector<kvtest::FixRecord> records;
    std::string bytes = kvtest::WriteBank(kvtest::MinimalBank(), &records);
    const kvtest::FixRecord* info = RecordOf(records, 0);
    ASSERT_NE(info, nullptr);
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t tag = kTag;
    };
    // Each case changes its own copy of the same good bytes, so the damages do not add up and each
    // one alone must stop the open.
    std::vector<Case> cases;
    cases.push_back({"info record deleted", bytes});
    // 0x80 in the first byte of a record's header marks it deleted; the program table test removes
    // a bank the same way.
    kvtest::PokeU8(cases.back().bytes, info->headerOffset, 0x80);
    cases.push_back({"no info record", bytes});
    // The second header byte tells the record's type; with 0x33 there the record is no longer
    // found as the information record.
    kvtest::PokeU8(cases.back().bytes, info->headerOffset + 1, 0x33);
    cases.push_back({"info payload damaged", bytes});
    kvtest::PokeU32(cases.back().bytes, info->headerOffset + 10, 3);
    cases.push_back({"another tag", bytes, kSDBTagSource});
    // The first identity word lies at byte 4, and the identity has four words of 4 bytes, so a
    // file of 12 bytes ends in the middle of it.
    cases.push_back({"shorter than its identity", bytes.substr(0, 12)});
    for (const Case& c : cases) {
        std::string path = dir.file("damaged.zvn");
        kvtest::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(pool.OpenDataBase(path.c_str(), c.tag), nullptr) << c.what;
        // A failed open may leave nothing in the pool, or the next case would start from a wrong
        // count.
        EXPECT_EQ(pool.GetNumBanks(), 0) << c.what;
    }
    EXPECT_EQ(pool.OpenDataBase(dir.file("missing.zvn").c_str(), kTag), nullptr);
}

TEST_F(DBPoolTest, TheProgramTableListsTheProgramsOfLiveBanks)
{
    std::vector<kvtest::FixRecord> records;
    std::string bytes = kvtest::WriteBank(ThreeBanks(), &records);
    // The bank records lie in the order ThreeBanks adds them, so index 2 is bank 9. Its program
    // record is left as it was and must drop out of the table just because its bank is gone.
    kvtest::PokeU8(bytes, RecordOf(records, kSDBBank, 2)->headerOffset, 0x80);
    std::string path = dir.file("banks.zvn");
    kvtest::WriteFileBytes(path, bytes);
    COpenedSDB* bank = pool.OpenDataBase(path.c_str(), kTag);
    ASSERT_NE(bank, nullptr);

    // One, Two and Three; Four is still in the file but belongs to the deleted bank.
    EXPECT_EQ(bank->GetNumPrograms(), 3);
    struct Case {
        uint32_t bankNumber, programNumber, regions, third;
        int nthProgram; // record order; -1 = not in the table
    } cases[] = {
        {5, 1, 2, 4, 0},
        {5, 2, 1, 1, 1},
        {7, 3, 3, 1, 2},
        {9, 4, 0, 0, -1}, // its bank record is deleted
        {7, 1, 0, 0, -1},
    };
    // The last case asks bank 7 for program 1, which exists only in bank 5: both numbers have to
    // match, not the program number alone.
    for (const Case& c : cases) {
        uint32_t id = bank->GetProgramID(c.bankNumber, c.programNumber);
        if (c.nthProgram < 0) {
            EXPECT_EQ(id, kSDBNone) << c.bankNumber << "/" << c.programNumber;
            continue;
        }
        // nthProgram counts the program records through the whole file, not within a bank, so
        // program Three is index 2 although it is the first of bank 7.
        EXPECT_EQ(id, RecordOf(records, kSDBProgram, c.nthProgram)->id);
        const BankProgElem* e = bank->FindBankProgElem(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->regionCount, c.regions);
        EXPECT_EQ(e->programThird, c.third);
        EXPECT_EQ(e->bankNumber, c.bankNumber);
        // A program record's parent is the id of its bank record, which the table entry must
        // repeat.
        EXPECT_EQ(e->bankId, RecordOf(records, kSDBProgram, c.nthProgram)->parent);
    }
    EXPECT_EQ(bank->FindBankProgElem(kSDBNone), nullptr);
    pool.CloseDataBase(bank);
}

TEST_F(DBPoolTest, EachReaderHasItsOwnHandle)
{
    std::string path = Write("a.zvn", kvtest::MinimalBank());
    COpenedSDB* bank = pool.OpenDataBase(path.c_str(), kTag);
    ASSERT_NE(bank, nullptr);
    for (int r = 0; r < kReadersMax; ++r) {
        ASSERT_NE(bank->GetFileForReader(r), nullptr);
        EXPECT_TRUE(bank->GetFileForReader(r)->IsOpen());
        EXPECT_NE(bank->GetFileForReader(r), bank->GetBankFile());
        // Compares with the earlier readers only, which covers each pair of handles once over the
        // whole loop.
        for (int q = 0; q < r; ++q)
            EXPECT_NE(bank->GetFileForReader(r), bank->GetFileForReader(q));
    }
    // Valid readers are 0 to kReadersMax - 1; an index on either side gives null instead of a
    // handle.
    EXPECT_EQ(bank->GetFileForReader(kReadersMax), nullptr);
    EXPECT_EQ(bank->GetFileForReader(-1), nullptr);
    pool.CloseDataBase(bank);
}

// A reader's handle is opened with its first read, through the bank's own descriptor: a
// bank renamed over the opened one, or the file removed, is not what it reads.
TEST_F(DBPoolTest, AReaderHandleOpenedAfterTheFileWasReplacedReadsTheOpenedBank)
{
    const std::string path = Write("a.zvn", kvtest::MinimalBank());
    FixBankFile other = kvtest::MinimalBank();
    other.identity = {0x55555555, 0x66666666, 0x77777777, 0x88888888};
    const std::string replacement = Write("b.zvn", other);
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "renamed over");
        // The first round leaves the other bank under a.zvn and uses up b.zvn, so the second round
        // needs a fresh file of its own.
        const std::string at = removed ? Write("c.zvn", kvtest::MinimalBank()) : path;
        COpenedSDB* bank = pool.OpenDataBase(at.c_str(), kTag);
        ASSERT_NE(bank, nullptr);
        // Has to come before the first GetFileForReader: a handle opened earlier would already be
        // tied to the old file and the test would show nothing.
        if (removed)
            std::filesystem::remove(at);
        else
            std::filesystem::rename(replacement, at);
        for (int r = 0; r < kReadersMax; ++r) {
            CXFile* file = bank->GetFileForReader(r);
            ASSERT_NE(file, nullptr);
            uint32_t word = 0;
            // Bytes 4 to 7 hold the first identity word: 0x11111111 in the opened bank, but
            // 0x55555555 in the one renamed over it.
            ASSERT_TRUE(file->ReadAtPos(4, &word, 4));
            EXPECT_EQ(word, 0x11111111u) << "reader " << r;
        }
        pool.CloseDataBase(bank);
    }
}

namespace {
// Counts references without ever deleting itself, since the tests keep it on the stack. It starts
// at 1 for the test's own reference, so a count of 2 means the bank holds one and 1 means it holds
// none.
class CountedData : public IData {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    uint32_t GetSize() const override { return 0; }
    const uint8_t* GetBuffer() const override { return nullptr; }
    int32_t refs = 1;
};
} // namespace

TEST_F(DBPoolTest, CachedEnumerationsHoldOneReferenceEach)
{
    std::string path = Write("a.zvn", kvtest::MinimalBank());
    COpenedSDB* bank = pool.OpenDataBase(path.c_str(), kTag);
    ASSERT_NE(bank, nullptr);
    CountedData banks, newer, programs;
    // Starts at -1 to show that a lookup which finds nothing still writes the count, as 0.
    int count = -1;
    EXPECT_EQ(bank->GetCachedItems(kEnumBanks, &count), nullptr);
    EXPECT_EQ(count, 0);
    bank->SetCachedItems(kEnumBanks, &banks, 3);
    bank->SetCachedItems(kEnumPrograms, &programs, 2);
    bank->SetCachedItems(kEnumKeys, &newer, 9); // not cached
    EXPECT_EQ(banks.refs, 2);
    EXPECT_EQ(newer.refs, 1);
    // The lookup adds no reference: banks is at 2 here and drops to 1 when it is replaced below,
    // which an extra reference would prevent.
    EXPECT_EQ(bank->GetCachedItems(kEnumBanks, &count), &banks);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(bank->GetCachedItems(kEnumKeys, &count), nullptr);
    // Replacing takes a reference on the new container and drops the one on the old: newer goes
    // from 1 to 2, banks from 2 to 1.
    bank->SetCachedItems(kEnumBanks, &newer, 5);
    EXPECT_EQ(banks.refs, 1) << "the container cached before is released";
    EXPECT_EQ(newer.refs, 2);
    // Setting null empties the slot. The 7 passed with it is not kept, as the next lookup gives a
    // count of 0.
    bank->SetCachedItems(kEnumPrograms, nullptr, 7);
    EXPECT_EQ(programs.refs, 1);
    EXPECT_EQ(bank->GetCachedItems(kEnumPrograms, &count), nullptr);
    EXPECT_EQ(count, 0);
    pool.CloseDataBase(bank);
    EXPECT_EQ(newer.refs, 1) << "closing the bank releases what it cached";
}

// The whole path from a bank file: its sample record, the bank's readers and the cache.
// The bank file is read and opened without the pool lock: threads opening the same bank
// at once (by several paths) all get the one bank that entered the pool, and the others'
// copies are let go of.
TEST_F(DBPoolThreads, ThreadsOpeningOneBankAtOnceShareTheOneThatEnteredThePool)
{
    const std::string a = Write("a.zvn", kvtest::MinimalBank());
    const std::string b = Write("b.zvn", kvtest::MinimalBank()); // same identity
    constexpr int kThreads = 8;
    // Each round has to start with an empty pool; with the bank still open the threads would
    // merely find it and never race to enter it.
    for (int round = 0; round < 4; ++round) {
        std::vector<COpenedSDB*> got(kThreads, nullptr);
        std::atomic<int> ready {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                // Spins until all eight threads have arrived, so that their opens overlap as
                // closely as possible.
                while (ready.load() < kThreads) { }
                // Each thread writes only its own element and the test reads them after the joins,
                // so the vector needs no lock.
                got[static_cast<std::size_t>(t)] = pool.OpenDataBase((t % 2 ? a : b).c_str(), kTag);
            });
        }
        for (std::thread& th : threads)
            th.join();
        ASSERT_NE(got[0], nullptr);
        for (COpenedSDB* bank : got)
            EXPECT_EQ(bank, got[0]);
        EXPECT_EQ(pool.GetNumBanks(), 1);
        // All eight opens count on the shared bank, also those that had read the file themselves
        // and then dropped their copy.
        EXPECT_EQ(got[0]->m_refCount, kThreads);
        for (COpenedSDB* bank : got)
            pool.CloseDataBase(bank);
        EXPECT_EQ(pool.GetNumBanks(), 0);
    }
}

TEST_F(DBPoolThreads, AStreamedSampleOfABankReadThroughTheReadersEqualsItsWave)
{
    for (const char* description : {"PC Version", "mac version"}) {
        SCOPED_TRACE(description);
        FixBankFile f = kvtest::MinimalBank();
        f.description = description;
        f.samples[0].channels = 2;
        f.samples[0].format = 24;
        // A frame is 2 channels of 3 bytes, so both terms are whole frames. The extra 6 * 111 =
        // 666 bytes keep the length from being a multiple of kStreamBlockBytes, which leaves a
        // shorter block at the end.
        f.samples[0].wave = kvtest::PatternBytes(6 * kStreamBlockBytes + 6 * 111, 3);
        std::string path = Write("wave.zvn", f);
        COpenedSDB* bank = pool.OpenDataBase(path.c_str(), kTag);
        ASSERT_NE(bank, nullptr);
        // The description decides the byte order: "PC Version" is read as it stands, the other one
        // as swapped.
        const bool swapped = std::strcmp(description, "PC Version") != 0;
        EXPECT_EQ(bank->IsByteSwapped(), swapped);

        // The sample's note is looked up and its record read under the bank's lock, which is given
        // up again before the sample is opened.
        bank->Lock();
        const SDBNOTE* note = bank->GetNoteByType(nullptr, kSDBSample);
        ASSERT_NE(note, nullptr);
        CSDBISampleEUInfo record(note->id);
        ASSERT_TRUE(bank->ReadNote(&record));
        bank->Unlock();
        // The file holds the wave as written, while the readers deliver it normalised, so the
        // expected bytes go through the same conversion with the same format and byte order.
        std::string expected = f.samples[0].wave;
        normalize_block(
            reinterpret_cast<uint8_t*>(expected.data()), static_cast<uint32_t>(expected.size()), 24, swapped);

        for (bool whole : {false, true}) {
            OpenedSmpl* s = bank->OpenSample(note->id, nullptr, whole, record.m_info);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(pool.GetNumSamples(), 1);
            // The full size of the wave is counted even when it is streamed and not held whole.
            EXPECT_EQ(pool.GetMemEmulated(), expected.size());
            std::string got;
            for (uint32_t k = 0; k < s->GetBlockCount(); ++k) {
                // Each block is ordered, then acquired, and its bytes are read only once its
                // status has settled at ready. They are copied out before ReleaseBuffer gives up
                // the claim on them.
                void* h = s->OrderBuffer(k, nullptr);
                ASSERT_NE(h, nullptr);
                const std::atomic<uint32_t>* status = nullptr;
                const uint8_t* data = s->AcquireBuffer(h, &status);
                ASSERT_NE(data, nullptr);
                ASSERT_EQ(kvtest::SettledStatus(status), kBlockReady);
                got.append(reinterpret_cast<const char*>(data), s->GetBlockBytes(k));
                s->ReleaseBuffer(h);
            }
            EXPECT_EQ(got, expected) << (whole ? "whole" : "streamed");
            s->Release();
        }
        // Each of the two opens was matched by one Release, so no sample may be left before the
        // bank is closed.
        EXPECT_EQ(pool.GetNumSamples(), 0);
        pool.CloseDataBase(bank);
    }
}

namespace {

// What the storages' steps did, in order.
struct StepLog {
    // The loading thread adds while the test reads, so both take the lock, and Get hands out a
    // copy that later steps cannot change.
    std::mutex m;
    std::vector<std::string> steps;
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m);
        steps.push_back(s);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(m);
        return steps;
    }
};

// A storage that needs a fixed number of steps and logs its name at each one.
class CountingStg : public ILoadingStg {
public:
    CountingStg(StepLog& log, std::string name, int steps)
        : m_log(log)
        , m_name(std::move(name))
        , m_left(steps)
    {
    }
    int LoadingStep() override
    {
        m_log.Add(m_name);
        // 1 asks for another step and 0 ends the loading: with 3 steps m_left goes to 2, 1 and 0,
        // and the results are 1, 1 and 0.
        return --m_left > 0 ? 1 : 0;
    }

private:
    StepLog& m_log;
    std::string m_name;
    int m_left;
};

} // namespace

TEST_F(DBPoolThreads, PausedLoadingKeepsRequestsAndServesThemInOrderAfterResume)
{
    std::string path = Write("a.zvn", kvtest::MinimalBank());
    COpenedSDB* bank = pool.OpenDataBase(path.c_str(), kTag);
    ASSERT_NE(bank, nullptr);
    StepLog log;
    CountingStg a(log, "A", 3), b(log, "B", 1), c(log, "C", 2);
    // Paused before the storages are registered; otherwise the loading thread could step one of
    // them at once.
    owner.m_loading = false;
    for (CountingStg* s : {&a, &b, &c})
        ASSERT_TRUE(bank->RegisterLoadingStg(s, kLoadingRequest));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(log.Get().empty()) << "nothing is stepped while loading is paused";
    // No new request follows, so the ones kept during the pause have to be taken up by themselves.
    owner.m_loading = true;
    ASSERT_TRUE(kvtest::Eventually([&] { return log.Get().size() == 6; }));
    // The first pass steps A, B and C, and B is done. The second steps A and C, and C is done. The
    // third steps A alone, which makes 3 + 1 + 2 = 6 steps.
    EXPECT_EQ(log.Get(), (std::vector<std::string> {"A", "B", "C", "A", "C", "A"}))
        << "one step each per pass, in request order";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(log.Get().size(), 6u) << "finished storages are not stepped again";
    pool.CloseDataBase(bank);
}

namespace {

// Never finishes; its first step waits at a gate until the test opens it.
class GatedStg : public ILoadingStg {
public:
    int LoadingStep() override
    {
        // Waiting gives up m, so the test can look at steps and open the gate while this step is
        // held. The result 1 keeps asking for more, so only the removal can end the stepping.
        std::unique_lock<std::mutex> lock(m);
        ++steps;
        entered.notify_all();
        cv.wait(lock, [&] { return open; });
        return 1;
    }
    int Steps()
    {
        std::lock_guard<std::mutex> lock(m);
        return steps;
    }

    std::mutex m;
    std::condition_variable cv, entered;
    bool open = false;
    int steps = 0;
};

} // namespace

// Steps once, noting the thread it was stepped on.
class ThreadNotingStg : public ILoadingStg {
public:
    int LoadingStep() override
    {
        thread = gettid();
        return 0;
    }
    // 0 means not stepped yet, as no thread has the id 0. Atomic, because the test polls it while
    // the loading thread sets it.
    std::atomic<pid_t> thread {0};
};

TEST_F(DBPoolThreads, BanksOpenedAndClosedOneAfterAnotherLoadOnOneThread)
{
    std::vector<pid_t> threads;
    for (int i = 0; i < 3; ++i) {
        FixBankFile f = kvtest::MinimalBank();
        f.identity[0] = 0x1000u + static_cast<uint32_t>(i); // three different banks
        const std::string path = Write("bank" + std::to_string(i) + ".zvn", f);
        COpenedSDB* bank = pool.OpenDataBase(path.c_str(), kTag);
        ASSERT_NE(bank, nullptr);
        ThreadNotingStg stg;
        ASSERT_TRUE(bank->RegisterLoadingStg(&stg, kLoadingRequest));
        ASSERT_TRUE(kvtest::Eventually([&] { return stg.thread.load() != 0; }));
        threads.push_back(stg.thread.load());
        // The storage lives in this round's scope, so it is taken off the bank before it goes.
        bank->RegisterLoadingStg(&stg, kLoadingRemove);
        pool.CloseDataBase(bank);
    }
    EXPECT_NE(threads[0], gettid());
    // Each bank was closed before the next one was opened, so one loading thread can serve all
    // three.
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
}

TEST_F(DBPoolThreads, RemovingAStorageWaitsForItsStepAndNoStepFollows)
{
    std::string path = Write("a.zvn", kvtest::MinimalBank());
    COpenedSDB* bank = pool.OpenDataBase(path.c_str(), kTag);
    ASSERT_NE(bank, nullptr);
    GatedStg stg;
    ASSERT_TRUE(bank->RegisterLoadingStg(&stg, kLoadingRequest));
    {
        std::unique_lock<std::mutex> lock(stg.m);
        // Goes on only once the step is inside the gate, so that the removal surely meets a step
        // under way. The predicate also covers a step that began before this wait.
        ASSERT_TRUE(stg.entered.wait_for(lock, std::chrono::seconds(5), [&] { return stg.steps == 1; }));
    }
    std::atomic<bool> removed {false};
    // Runs on a thread of its own because the call blocks until the gate opens, and it is this
    // test that opens it.
    std::thread remover([&] {
        bank->RegisterLoadingStg(&stg, kLoadingRemove);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(removed.load()) << "the removal waits for the step under way";
    {
        // Changed under the lock the step waits with, so the step cannot miss the change between
        // its check and its sleep.
        std::lock_guard<std::mutex> lock(stg.m);
        stg.open = true;
    }
    stg.cv.notify_all();
    remover.join();
    // Taken once the removal has returned and compared only with itself later: with the gate open,
    // the count need not still be 1.
    int steps = stg.Steps();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(stg.Steps(), steps) << "no step after the removal";
    pool.CloseDataBase(bank);
}
