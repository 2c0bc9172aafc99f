#pragma once
// A bank creator driven as the bank manager's controller drives it: reports gathered from
// the worker thread, waits for the end of each job, and fixture banks written by the
// independent bank writer into a temporary source folder beside a destination folder.
#include "FixtureBank.h"
#include "TempDir.h"

#include "bankmanager/DBEUCreate.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class CreatorRig {
public:
    using Creator = Zorvanta::CDBEUCreate;

    struct Report {
        int code;
        long value;
    };

    CreatorRig()
    {
        std::filesystem::create_directories(src());
        std::filesystem::create_directories(dst());
        creator.SetCallback(&CreatorRig::OnReport, this);
    }

    std::string src() const { return dir.file("src"); }
    std::string dst() const { return dir.file("dst"); }
    std::string source(const std::string& name) const { return src() + "/" + name; }
    std::string target(const std::string& name) const { return dst() + "/" + name; }

    // Writes the bank as the source, opens it, points the creator at dst() and waits for
    // the analysis; its result.
    int Analyse(const FixBankFile& bank, const std::string& name = "Kavel4.zvs")
    {
        WriteFileBytes(source(name), WriteBank(bank));
        return Open(source(name));
    }
    int Open(const std::string& path)
    {
        Reset();
        const int r = creator.SetSrcFile(path.c_str());
        if (r != 0)
            return -100 - r;
        creator.SetDstDir(dst().c_str());
        return WaitForEnd();
    }
    // Starts a creation and waits for its end report; the result, or -100 - the refusal.
    int Create(unsigned rate, int reduced = 0, int quality = 7)
    {
        Reset();
        const int r = creator.CreateDB(rate, reduced, quality);
        if (r != 0)
            return -100 - r;
        return WaitForEnd();
    }

    // The end report's value; -1 when none came within ten seconds.
    int WaitForEnd()
    {
        std::unique_lock<std::mutex> hold(lock);
        if (!ended.wait_for(hold, std::chrono::seconds(10), [&] { return endResult >= 0; }))
            return -1;
        return endResult;
    }
    // Waits until n end reports have come since the last Reset; false after ten seconds.
    bool WaitForEnds(int n)
    {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_for(hold, std::chrono::seconds(10), [&] { return endCount >= n; });
    }
    // A failed job returns to idle only after its end report: wait for that, bounded.
    bool WaitUntilIdle()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (creator.GetState() != Creator::kIdle) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> hold(lock);
        reports.clear();
        endResult = -1;
        endCount = 0;
    }
    // With holdAtStep set: waits until the worker sits in that step's report, which it
    // leaves only on Release.
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> hold(lock);
        return heldChanged.wait_for(hold, std::chrono::seconds(10), [&] { return held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        heldChanged.notify_all();
    }
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> hold(lock);
        return reports;
    }
    // The step total the start report announced, and the steps reported.
    long Announced()
    {
        for (const Report& r : Reports())
            if (r.code == Creator::kReportStart)
                return r.value;
        return -1;
    }
    long Steps()
    {
        long n = 0;
        for (const Report& r : Reports())
            n += r.code == Creator::kReportStep;
        return n;
    }

    // Answer 0 (cancel) to the step report with this number.
    long cancelAtStep = -1;
    // Keep the worker in the step report with this number until Release.
    long holdAtStep = -1;
    // Runs inside the end report, on the worker thread, with its value.
    std::function<void(int)> onEnd;

private:
    static int OnReport(int code, long value, void* user)
    {
        auto* rig = static_cast<CreatorRig*>(user);
        {
            std::lock_guard<std::mutex> hold(rig->lock);
            rig->reports.push_back({code, value});
        }
        if (code == Creator::kReportStep && value == rig->cancelAtStep)
            return 0;
        if (code == Creator::kReportStep && value == rig->holdAtStep) {
            std::unique_lock<std::mutex> hold(rig->lock);
            rig->held = true;
            rig->heldChanged.notify_all();
            rig->heldChanged.wait(hold, [&] { return rig->released; });
        }
        if (code == Creator::kReportEnd) {
            if (rig->onEnd)
                rig->onEnd(static_cast<int>(value));
            std::lock_guard<std::mutex> hold(rig->lock);
            rig->endResult = static_cast<int>(value);
            ++rig->endCount;
            rig->ended.notify_all();
        }
        return 1;
    }

    std::mutex lock;
    std::condition_variable ended, heldChanged;
    std::vector<Report> reports;
    int endResult = -1;
    int endCount = 0;
    bool held = false, released = false;

public:
    // Last, so the worker stops before the state its reports use goes.
    TempDir dir;
    Creator creator;
};

// A 16-bit mono wave of whole periods of a sine, as stored.
inline std::string SineWave16(double periodFrames, uint32_t frames, double amplitude = 0.5)
{
    std::string w;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * i / periodFrames)));
        w.push_back(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
        w.push_back(static_cast<char>(static_cast<uint16_t>(v) >> 8));
    }
    return w;
}

// The minimal bank over one sine sample (220.5 Hz at 44100 Hz: 200 frames a period) with a
// loop over whole periods; a full program (its second value set), so no key copies.
inline FixBankFile SineBank(uint32_t tag = FourCC("WVDB"), uint32_t frames = 44100)
{
    FixBankFile f = MinimalBank(1);
    f.tag = tag;
    f.samples[0].wave = SineWave16(200.0, frames);
    f.samples[0].loops.push_back(FixLoop {0, 4000, 40000, 0});
    f.banks[0].programs[0].flag = 1;
    return f;
}

} // namespace kvtest
