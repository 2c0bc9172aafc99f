// A source bank as the bank manager meets it: opened, analysed, predicted, made into an
// installed bank at a rate the input chooses (full or reduced, any quality), and the bank
// made read back whole. The first byte steers: bits 0-2 the rate, bit 3 reduced, bits 4-6
// the quality, bit 7 names the source as an installed bank.
#include "FuzzKit.h"

#include "bankdb/SDB.h"
#include "bankdb/SDBRecords.h"
#include "bankmanager/DBEUCreate.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

using Zorvanta::CDBEUCreate;

namespace {

struct Ends {
    std::mutex lock;
    std::condition_variable changed;
    int result = -1;

    static int OnReport(int code, long value, void* user)
    {
        auto* e = static_cast<Ends*>(user);
        if (code == CDBEUCreate::kReportEnd) {
            std::lock_guard<std::mutex> hold(e->lock);
            e->result = static_cast<int>(value);
            e->changed.notify_all();
        }
        return 1;
    }
    int Wait(CDBEUCreate& c)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return result >= 0; });
        const int r = result;
        result = -1;
        hold.unlock();
        while (c.GetState() != CDBEUCreate::kIdle) // a failed job goes idle after its report
            std::this_thread::yield();
        return r;
    }
};

// Every record of the bank made must read back.
void ReadBack(const std::string& path)
{
    Zorvanta::CSDB db;
    if (!db.Open(path.c_str(), Zorvanta::kSDBTagInstalled, false))
        std::abort();
    for (auto* n = db.GetNoteByType(nullptr, Zorvanta::kSDBAnyType); n; n = db.GetNoteByType(n, Zorvanta::kSDBAnyType)) {
        if (n->type == Zorvanta::kSDBSample) {
            Zorvanta::CSDBISampleEUWave s(n->id);
            if (!db.ReadNote(&s))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader in(data, size);
    const uint8_t steer = in.Byte();
    const std::string_view bank = in.Rest();
    constexpr unsigned kRates[] = {44100, 48000, 88200, 96000, 176400, 192000, 44100, 48000};
    const unsigned rate = kRates[steer & 7];
    const int reduced = (steer >> 3) & 1;
    const int quality = (steer >> 4) & 7;
    const std::string source
        = kvfuzz::WriteScratch(steer & 0x80 ? "Kavel4_0AC44.zvn" : "Kavel4.zvs", bank.data(), bank.size());
    const std::string dst = kvfuzz::Scratch() + "/made";
    std::filesystem::remove_all(dst);

    Ends ends;
    CDBEUCreate creator;
    creator.SetCallback(&Ends::OnReport, &ends);
    if (creator.SetSrcFile(source.c_str()) != 0 || creator.SetDstDir(dst.c_str()) != 0 || ends.Wait(creator) != 0)
        return 0;
    unsigned megabytes = 0;
    creator.Prediction(rate, 0, megabytes);
    creator.Prediction(rate, 1, megabytes);
    if (creator.CreateDB(rate, reduced, quality) != 0 || creator.GetState() == CDBEUCreate::kIdle)
        return 0;
    if (ends.Wait(creator) != 0)
        return 0;
    // Whatever name it took (a source bank may carry an installed bank's name, and keeps
    // it whole), the one bank made must read back.
    int made = 0;
    for (const auto& f : std::filesystem::directory_iterator(dst))
        if (f.path().extension() == (reduced ? ".zvr" : ".zvn")) {
            ReadBack(f.path().string());
            ++made;
        }
    if (made != 1)
        std::abort();
    int existing[6];
    creator.GetExisting(existing, &megabytes);
    return 0;
}
