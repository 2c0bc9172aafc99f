#pragma once
// LifeTracked: a base that owns a shared "alive" flag which its destructor clears, so a
// call prepared for the object earlier (a deferred call waiting for the next tick) can
// tell that the object is gone instead of calling into freed memory.
//
// Thread roles: the flag is read [any]; objects are destroyed on the thread that owns
// them (the UI thread for panes).

#include "base/Object.h"

#include <atomic>

namespace Zorvanta {

class AliveFlag : public Object {
public:
    bool IsAlive() const { return mAlive.load(std::memory_order_acquire); }

private:
    friend class LifeTracked;
    std::atomic<bool> mAlive{true};
};

class LifeTracked {
public:
    LifeTracked() : mFlag(new AliveFlag) {}
    // A copy is a new object with a flag of its own.
    LifeTracked(const LifeTracked&) : LifeTracked() {}
    LifeTracked& operator=(const LifeTracked&) { return *this; }
    virtual ~LifeTracked() { mFlag->mAlive.store(false, std::memory_order_release); }

    // [any] The flag, which outlives the object.
    Ref<AliveFlag> AliveToken() const { return mFlag; }

private:
    Ref<AliveFlag> mFlag;
};

} // namespace Zorvanta
