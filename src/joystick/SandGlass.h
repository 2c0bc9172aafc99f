#pragma once
// Zuruvove::SandGlass: a timer counted in audio frames. While running with a period other
// than 0, Sand adds the frames of each rendered slice; when the count reaches the period
// the expiry event fires with the timer's identifier and the count starts again (the
// timer keeps running unless a handler stops it). A period of 0 never fires.
//
// Thread roles: Sand, Start and Stop run with the performer that owns the timer
// [audio]; handlers are added at construction [control].
#include "base/Delegate.h"

#include <cstdint>

namespace Zuruvove {

class SandGlass {
public:
    explicit SandGlass(uint32_t id = 0)
        : mId(id)
    {
    }
    SandGlass(const SandGlass&) = delete;
    SandGlass& operator=(const SandGlass&) = delete;

    void SetPeriod(uint32_t frames) { mPeriod = frames; }
    uint32_t period() const { return mPeriod; }
    uint32_t id() const { return mId; }
    bool running() const { return mRunning; }
    uint32_t elapsed() const { return mElapsed; }

    // Elapsed 0 and running; the period is taken as the running one.
    void Start();
    // Elapsed 0 and stopped.
    void Stop();
    void Sand(uint32_t frames);

    Zorvanta::Event1<unsigned int> expired;

private:
    uint32_t mPeriodCopy = 0;
    uint32_t mElapsed = 0;
    uint32_t mPeriod = 0;
    bool mRunning = false;
    uint32_t mId;
};

} // namespace Zuruvove
