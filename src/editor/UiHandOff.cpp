/*
 * Collects posted bits in one atomic word and empties it into the handler on the UI thread, from
 * Post itself or from the owner pane's periodic task.
 */
#include "editor/UiHandOff.h"

#include "editor/Config.h"
#include "ui/Pane.h"
#include "ui/UiThread.h"

namespace Zorvanta {

UiHandOff::UiHandOff(Delegate1<uint64_t>* handler) : mHandler(handler) {}

UiHandOff::~UiHandOff() { Stop(); }

void UiHandOff::Start(Pane* owner)
{
    if (mOwner || !owner)
        return;
    mOwner = owner;
    mOwner->StartPeriodic(this, editor::config::kHandOffPeriodMs);
}

void UiHandOff::Stop()
{
    if (!mOwner)
        return;
    mOwner->StopPeriodic(this);
    mOwner = nullptr;
}

void UiHandOff::Post(uint64_t bits)
{
    mBits.fetch_or(bits, std::memory_order_acq_rel);
    if (UiThread::IsCurrent() && mOwner) // mOwner belongs to the UI thread
        Deliver();
}

void UiHandOff::Deliver()
{
    // Reading and clearing are one atomic step, so a bit posted meanwhile waits for the next
    // delivery.
    const uint64_t bits = mBits.exchange(0, std::memory_order_acq_rel);
    if (bits && mHandler)
        (*mHandler)(bits);
}

} // namespace Zorvanta
