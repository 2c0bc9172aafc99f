#pragma once
// Listeners of the sampler's events: one keeps the numbers it was handed, one counts calls.
#include "base/Delegate.h"
#include "base/Object.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace kvtest {

class IdRecorder final : public Zorvanta::Delegate1<int>, public Zorvanta::Object {
public:
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(int id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ids.push_back(id);
    }
    std::mutex mutex;
    std::vector<int> ids;
};

class CallCounter final : public Zorvanta::Delegate, public Zorvanta::Object {
public:
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()() override { ++calls; }
    std::atomic<int> calls {0};
};

} // namespace kvtest
