#pragma once
// Holding a Zorvanta::CriticalSection for a scope by the calling thread's role: the audio
// thread only tries it and must check held(); other threads wait for it.
#include "base/CriticalSection.h"
#include "base/RealTime.h"

namespace Zuruvove {

class RoleLock {
public:
    explicit RoleLock(const Zorvanta::CriticalSection& cs)
        : mCs(cs)
        , mHeld(Zorvanta::IsAudioThread() ? cs.TryEnter() : cs.Enter() == 0)
    {
    }
    ~RoleLock()
    {
        if (mHeld)
            mCs.Leave();
    }
    RoleLock(const RoleLock&) = delete;
    RoleLock& operator=(const RoleLock&) = delete;

    bool held() const { return mHeld; }

private:
    const Zorvanta::CriticalSection& mCs;
    bool mHeld;
};

using TryLock = Zorvanta::CriticalSectionTryLock;

} // namespace Zuruvove
