#pragma once
// Zorvanta::CDBEUCreate, the bank creator: makes one installed bank ("WVEU") for one
// sample rate from a source bank ("WVDB", or an installed bank), lists the installed
// banks a folder holds, predicts their sizes and removes them. Banks are read and written
// only through CSDB and the record classes of the bank library.
//
// Threads. The controller's thread (the one that constructs the creator) calls every
// operation below [control]. The long work, the analysis of a new source and the making
// of a bank, runs on the creator's worker thread, two priority steps below the
// constructing thread, and reports through the callback on that thread:
//   code 1 at the start, value = the number of steps;
//   code 0 after each step, value = the steps done;
//   code 2 at the end, value = the result code.
// An answer of 0 to code 1 or 0 cancels (result 2); without a callback all reports go on.
// The state (idle, analysing, creating) and the analysis result are atomic: the worker
// writes them, the controller reads them. While not idle, the worker owns the source
// bank, the sample table and the new bank; the controller's operations that would touch
// them answer 3 (busy). The creator is idle again before the end report of an analysis
// or of a successful creation (so the controller may start the next creation from inside
// that report, on the worker thread), and after the end report of a failed one. The
// names (base name, destination) and the callback are guarded by a lock of their own,
// since the controller reaches them from inside reports as well; each job takes the
// callback once, at its start.
//
// A bank is written under a temporary name in the destination (a leading "." and a
// suffix after the extension, so no bank scan takes it), committed, flushed to the disk
// and renamed over the final name; only then is the other variant (full or reduced) of
// that rate removed. A failed or cancelled creation deletes only the temporary file, so
// the rate keeps the bank it had.
//
// Result codes: 0 success, 1 not ready (no source, destination or analysis), 2 cancelled,
// 3 busy, 4 out of memory, 5 the worker did not start, 6 bad argument, 7 the source
// cannot be opened (or an existing bank measured), 8 the new bank cannot be created,
// 9 a source record cannot be read, 10 a record cannot be written (also a wave too large
// for a record), 11 the source is inconsistent, 12 resampling produced nothing, a sample
// that needs resampling is not 16- or 24-bit integer mono or stereo, or the quick-load
// index cannot be written.
#include <atomic>
#include <bitset>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "bankdb/SDB.h"
#include "bankmanager/Config.h"
#include "base/XThread.h"

namespace Zorvanta {

class CDBEUCreate {
public:
    enum Result : int {
        kOk = 0,
        kNotReady = 1,
        kCancelled = 2,
        kBusy = 3,
        kNoMemory = 4,
        kNoThread = 5,
        kBadArgument = 6,
        kCannotOpen = 7,
        kCannotCreate = 8,
        kCannotRead = 9,
        kCannotWrite = 10,
        kInconsistent = 11,
        kNoFrames = 12,
    };
    enum State : int {
        kIdle = 0,
        kAnalysing = 1,
        kCreating = 2,
    };
    // Report codes.
    enum : int {
        kReportStep = 0,
        kReportStart = 1,
        kReportEnd = 2,
    };
    // Runs on the worker thread; a 0 answer to a start or step report cancels.
    using Callback = int (*)(int code, long value, void* user);

    // Starts the worker; when that fails every later analysis reports 5 (GetError).
    CDBEUCreate();
    // Stops the worker (a creation under way is abandoned without further reports and its
    // temporary file deleted), closes both banks.
    ~CDBEUCreate();
    CDBEUCreate(const CDBEUCreate&) = delete;
    CDBEUCreate& operator=(const CDBEUCreate&) = delete;

    // 0, or 3 when not idle.
    int SetCallback(Callback callback, void* user);
    // Opens the source and starts its analysis on the worker. 3 when not idle; 6 for an
    // empty path or a file name without a stem before its first "."; 7 when it is neither
    // an installed nor a source bank. The base name is the file name up to its first ".",
    // cut at its last "_" for an installed bank (Kavel4_0AC44.zvn gives Kavel4).
    int SetSrcFile(const char* path);
    // 0; 3 while creating; 6 for an empty path.
    int SetDstDir(const char* path);
    // The installed banks of the base name in the destination: rates[i] (six entries, in
    // config::kRates order) becomes 0 none, 1 full ("zvn"), 2 reduced ("zvr"), 3 both.
    // With megabytes, their total size rounded up to whole megabytes (7 when one cannot
    // be measured). 6 without rates, 1 without base name or destination.
    int GetExisting(int* rates, unsigned int* megabytes);
    // The predicted size of a bank in whole megabytes. The analysis error when it failed;
    // 3 while not idle; 6 for a rate outside 44100 .. 192000; 1 without analysis.
    int Prediction(unsigned int rate, int reduced, unsigned int& megabytes);
    // Starts making the bank of the rate (reduced when non-zero) with the resampler's
    // quality. 3 when not idle; the analysis error; 6 for a rate outside 44100 .. 192000
    // or a quality outside 0 .. 7; 1 when not ready; 4, 8 when the file cannot be started.
    // When the bank to be made is the open source itself nothing is made: 0, still idle.
    int CreateDB(unsigned int rate, int reduced, int quality);
    // Deletes the installed bank of the rate: kind 0 nothing, 1 full, 2 reduced, 3 both.
    // 6 for another kind or a rate outside 44100 .. 192000; 1 without base name or
    // destination; else 0, whether or not a file was there. Never the open source.
    int RemoveDB(unsigned int rate, int kind);
    // Deletes one file: 0, or 6 for an empty path or the open source.
    int RemoveDB(const char* path);

    // [any]
    int GetState() const { return m_state.load(std::memory_order_acquire); }
    int GetError() const { return m_error.load(std::memory_order_acquire); }

    // The installed bank file's name in a folder: folder, "/", base, "_", the rate as five
    // hexadecimal digits, ".zvn" or ".zvr".
    static std::string BankPath(const std::string& folder, const std::string& base, unsigned rate, bool reduced);
    // The temporary name a bank is written under before it takes its final name.
    static std::string TemporaryPath(const std::string& finalPath);

private:
    // One source sample, in file order.
    struct SampleEntry {
        uint32_t id = kSDBNone; // record id in the source
        uint32_t waveBytes = 0; // expanded for source banks
        uint32_t rate = 0;
        uint32_t rootKey = 0;
        uint32_t copy = kSDBNone; // its single copy in the new bank
        uint32_t keys[bankmanager::config::kKeyCount]; // per-key copies in the new bank
        std::bitset<bankmanager::config::kKeyCount> marked; // keys a reduced program uses
    };
    struct Names {
        std::string base;
        std::string dst;
    };
    class Work;

    static int CreateProc(void* self);
    static int AnalyseProc(void* self);
    Names GetNames();
    bool IsSource(const std::string& path);

    std::atomic<int> m_error {kOk};
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    std::mutex m_namesLock; // guards the names and the callback
    Names m_names;
    std::string m_target; // the final path of the bank being made
    std::string m_temporary; // and where it is written meanwhile
    std::string m_other; // the other variant of its rate, removed once it is in place

    uint32_t m_recordCount = 0;
    uint64_t m_reducedRecordCount = 0;
    uint64_t m_nonWaveBytes = 0;
    std::vector<SampleEntry> m_samples;
    std::unordered_map<uint32_t, size_t> m_sampleIndex; // record id -> m_samples index
    bool m_analysed = false;

    int m_quality = bankmanager::config::kBestQuality;
    unsigned m_rate = 0;
    int m_reduced = 0;

    CSDB m_src;
    CSDB m_dst;
    int m_sourceKind = 0; // 0 source bank, 1 installed bank

    std::atomic<int> m_state {kIdle};
    bool m_threadRuns = false;
    CXThread m_thread;
};

} // namespace Zorvanta
