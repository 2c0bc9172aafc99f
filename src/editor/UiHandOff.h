#pragma once
// UiHandOff: how an editor pane's listeners bring engine notices to the UI thread. A
// listener that may run on the engine's thread (the audio thread included) posts bits of
// a 64-bit mask, each bit one kind of work ("keys changed", "slot 3 changed"); the pane's
// handler receives the bits collected so far on the UI thread and does the work there.
//
//   * Post on the UI thread, while the hand-off runs, calls the handler at once.
//   * Post anywhere else only ORs the bits into an atomic word: no allocation, no lock.
//     The pane's periodic task (every kHandOffPeriodMs) hands them to the handler.
//   * The pane starts the hand-off in Create and stops it in BeforeDestroy, so no
//     handler runs after the pane is gone; bits posted while stopped wait for a start.
//
// Thread roles: Post [any]; everything else [ui].
#include "base/Delegate.h"
#include "ui/ViewDelegates.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

class Pane;

class UiHandOff : private Inner_delegate<Delegate> {
public:
    // The handler is kept by reference and called with the bits collected.
    explicit UiHandOff(Delegate1<uint64_t>* handler);
    // Stops first, when still running.
    ~UiHandOff() override;
    UiHandOff(const UiHandOff&) = delete;
    UiHandOff& operator=(const UiHandOff&) = delete;

    // Runs the periodic task on owner's root (the owner is created, attached to a root).
    void Start(Pane* owner);
    void Stop();
    bool Running() const { return mOwner != nullptr; }

    // [any] Adds bits to the collected ones; on the UI thread while running, hands them
    // over at once.
    void Post(uint64_t bits);
    // Hands the collected bits to the handler now, if there are any.
    void Deliver();
    // [any] The bits waiting.
    uint64_t Pending() const { return mBits.load(std::memory_order_relaxed); }

private:
    // The periodic task.
    void operator()() override { Deliver(); }

    Ref<Delegate1<uint64_t>> mHandler;
    Pane* mOwner = nullptr;
    std::atomic<uint64_t> mBits {0};
};

} // namespace Zorvanta
