/*
 * Turns evdev devices into InputDevice objects and carries their reports to clients. The monitor
 * names devices by serial number: Wants filters them, OnArrival builds and announces one, OnReport
 * and OnTimer look it up and pass the event on, and OnRemoval unlists it before telling the
 * client. Each device keeps its last snapshot and two button tables, from which a short-lived
 * context answers the client's queries. The manager releases its lock before calling out, whereas
 * a device runs its callbacks with its own lock held.
 */
#include "joystick/InputDeviceManager.h"

#include "joystick/DeviceLayout.h"
#include "platform/hid/HidThread.h"

#include <algorithm>

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;
using Zorvanta::Ref;
using Zorvanta::platform::EvdevDeviceInfo;
using Zorvanta::platform::EvdevReportReader;
using Zorvanta::platform::EvdevSnapshot;
using Zorvanta::platform::HidThread;

namespace {

// The view of one report: the snapshot read through the device's usage map.
class EvdevCallbackContext final : public InputCallbackContext {
public:
    EvdevCallbackContext(const EvdevUsageMap& usages, const EvdevSnapshot& state, const ButtonStates& buttons,
        const ButtonStates& previous)
        : mUsages(usages)
        , mState(state)
        , mButtons(buttons)
        , mPrevious(previous)
    {
    }

    int32_t getUsage(unsigned page, unsigned usage) override
    {
        if (page == usage::kButtonPage)
            return ButtonAt(mButtons, usage) == 1 ? 1 : 0;
        const auto* e = mUsages.Find(page, usage);
        return e ? mUsages.Value(*e, mState) : 0;
    }
    int32_t getUsageMin(unsigned page, unsigned usage) override
    {
        if (page == usage::kButtonPage)
            return 0;
        const auto* e = mUsages.Find(page, usage);
        return e ? e->minimum : 0;
    }
    int32_t getUsageMax(unsigned page, unsigned usage) override
    {
        // An absent button has maximum 0, equal to its minimum, so getUsageScaled finds an empty
        // range and gives 0.0.
        if (page == usage::kButtonPage)
            return ButtonAt(mButtons, usage) >= 0 ? 1 : 0;
        const auto* e = mUsages.Find(page, usage);
        return e ? e->maximum : 0;
    }
    double getUsageScaled(unsigned page, unsigned usage) override
    {
        const int32_t minimum = getUsageMin(page, usage);
        // Unsigned subtraction avoids signed overflow on wide ranges. For -32768 to 32767 the
        // range is 65535, and a value of 0 lies 32768 above the minimum, giving about 0.5.
        const auto range = static_cast<uint32_t>(getUsageMax(page, usage)) - static_cast<uint32_t>(minimum);
        if (range == 0)
            return 0.0;
        const auto above = static_cast<uint32_t>(getUsage(page, usage)) - static_cast<uint32_t>(minimum);
        return static_cast<double>(above) / static_cast<double>(range);
    }
    bool button(unsigned usage) override { return ButtonAt(mButtons, usage) == 1; }
    bool buttonChangedTo(bool pressed, unsigned usage) override
    {
        const bool now = ButtonAt(mButtons, usage) == 1;
        const bool before = ButtonAt(mPrevious, usage) == 1;
        return pressed ? now && !before : before && !now;
    }

private:
    // Gives -1 for a usage beyond the table. Callers compare with exactly 1 for pressed, so an
    // absent button reads as released.
    static int ButtonAt(const ButtonStates& states, unsigned usage)
    {
        return usage < states.size() ? states[usage] : -1;
    }

    // References, not copies: deliverLocked builds the context on its stack with the device lock
    // held, which keeps the device's tables steady during the call.
    const EvdevUsageMap& mUsages;
    const EvdevSnapshot& mState;
    const ButtonStates& mButtons;
    const ButtonStates& mPrevious;
};

} // namespace

// ---- the device

InputDeviceEvdev::InputDeviceEvdev(
    const EvdevDeviceInfo& info, const EvdevSnapshot& state, Zorvanta::platform::EvdevMonitor::DeviceLink link)
    : mVendor(info.id.vendor)
    , mProduct(info.id.product)
    , mName(info.name)
    , mDevice(static_cast<uint64_t>(info.device))
    , mUsages(EvdevUsageMap::For(info))
    , mLink(std::move(link))
    , mLastState(state)
{
    // The table starts from the state at arrival, so a button already held then does not look
    // newly pressed in the first report.
    mUsages.Buttons(state, nullptr, mButtons);
    mPreviousButtons = mButtons;
}

bool InputDeviceEvdev::conformsToUsage(unsigned page, unsigned usage) const
{
    // HID usages 4 (joystick) and 5 (game pad) get the same answer, which rests on the usage map
    // alone.
    return page == usage::kDesktopPage && (usage == 4 || usage == 5) && mUsages.isGamePad();
}

void InputDeviceEvdev::setInputCallback(Ref<InputCallback> callback)
{
    CriticalSectionLock lock(mLock);
    mInputCallback = std::move(callback);
}

void InputDeviceEvdev::setTimerCallback(Ref<Zorvanta::Delegate> callback, unsigned milliseconds)
{
    CriticalSectionLock lock(mLock);
    // Kept in seconds; -1.0 stands for no timer, and open() starts one for a period above zero.
    mTimerPeriod = callback ? milliseconds / 1000.0 : -1.0;
    mTimerCallback = std::move(callback);
}

bool InputDeviceEvdev::open()
{
    // Copied under the lock so that the link is called without holding it.
    double period;
    {
        CriticalSectionLock lock(mLock);
        period = mTimerPeriod;
    }
    mOpenCount.fetch_add(1);
    // Adding 0.5 rounds to the nearest millisecond, so a period such as 0.016 s cannot drop to 15
    // through floating-point error.
    if (!mGone.load() && period > 0.0)
        mLink.SetTimer(static_cast<int>(period * 1000.0 + 0.5));
    return true;
}

bool InputDeviceEvdev::close()
{
    // Counts down but never below zero, so a surplus close, such as the one made on removal, does
    // no harm to the count. A failed exchange reloads count and the loop tests it again.
    int count = mOpenCount.load();
    while (count > 0 && !mOpenCount.compare_exchange_weak(count, count - 1)) {
    }
    if (!mGone.load())
        mLink.SetTimer(0);
    return true;
}

// The caller holds mLock and has checked that mInputCallback is set. The local reference keeps the
// callback alive for the whole call.
void InputDeviceEvdev::deliverLocked(const EvdevSnapshot& state)
{
    EvdevCallbackContext context(mUsages, state, mButtons, mPreviousButtons);
    Ref<InputCallback> callback = mInputCallback;
    (*callback)(&context);
}

void InputDeviceEvdev::onInputReport(const EvdevReportReader& reader)
{
    // A busy device drops the report; the next one carries the whole state again.
    if (!mLock.TryEnter())
        return;
    // Stored even while the device is closed or has no callback, so repeatLastReport starts from
    // the newest snapshot taken.
    mLastState = reader.Snapshot();
    if (mOpenCount.load() > 0 && mInputCallback) {
        // The old table must be saved before the new one is filled; the other way round both would
        // be equal and buttonChangedTo would never see a change.
        mPreviousButtons = mButtons;
        mUsages.Buttons(reader.Snapshot(), &reader, mButtons);
        deliverLocked(mLastState);
    }
    mLock.Leave();
}

void InputDeviceEvdev::repeatLastReport()
{
    if (!mLock.TryEnter())
        return;
    if (mOpenCount.load() > 0 && mInputCallback) {
        // Makes both tables equal, so buttonChangedTo answers false for every button during the
        // repeat.
        mPreviousButtons = mButtons;
        deliverLocked(mLastState);
    }
    mLock.Leave();
}

void InputDeviceEvdev::onTimer()
{
    // When another thread holds the lock this tick is dropped instead of making the HID thread
    // wait.
    if (!mLock.TryEnter())
        return;
    if (Ref<Zorvanta::Delegate> callback = mTimerCallback)
        (*callback)();
    mLock.Leave();
}

void InputDeviceEvdev::onDeviceRemoval()
{
    // Marked before close(), which then leaves the timer of the departed device alone.
    mGone.store(true);
    close();
}

// ---- the manager

InputDeviceManager::InputDeviceManager()
    : InputDeviceManager(nullptr)
{
}

InputDeviceManager::InputDeviceManager(std::unique_ptr<Zorvanta::platform::IEvdevSource> source)
{
    // Acquired before the monitor is made; the destructor destroys the monitor before releasing,
    // so the monitor exists only while the thread is held.
    HidThread::Acquire();
    mMonitor = std::make_unique<Zorvanta::platform::EvdevMonitor>(
        source ? std::move(source) : Zorvanta::platform::MakeFolderEvdevSource());
}

InputDeviceManager::~InputDeviceManager()
{
    close();
    mMonitor.reset();
    HidThread::Release();
}

void InputDeviceManager::setDeviceArrivalCallback(DeviceCallback callback, void* context)
{
    CriticalSectionLock lock(mLock);
    mArrival = callback;
    mArrivalContext = context;
}

void InputDeviceManager::setDeviceRemovalCallback(DeviceCallback callback, void* context)
{
    CriticalSectionLock lock(mLock);
    mRemoval = callback;
    mRemovalContext = context;
}

void InputDeviceManager::setDeviceMatching(unsigned page, unsigned usage)
{
    CriticalSectionLock lock(mLock);
    mMatching.assign(1, {page, usage});
}

// Null arrays or a count of 0 leave the list empty, which Wants treats as accepting every device.
void InputDeviceManager::setDeviceMatchingMultiple(unsigned* pages, unsigned* usages, unsigned long count)
{
    CriticalSectionLock lock(mLock);
    mMatching.clear();
    for (unsigned long i = 0; pages && usages && i < count; ++i)
        mMatching.emplace_back(pages[i], usages[i]);
}

bool InputDeviceManager::open()
{
    return mMonitor->Start(this);
}

void InputDeviceManager::close()
{
    // Stopped before mLock is taken: a monitor callback under way may need that lock to finish, so
    // waiting for it with the lock held could deadlock.
    mMonitor->Stop();
    // Devices still listed here are dropped without a removal callback.
    std::vector<Ref<InputDevice>> gone;
    {
        CriticalSectionLock lock(mLock);
        gone.swap(mDevices);
        mBySerial.clear();
    }
    // Released outside the lock: the last reference may go with them.
}

void InputDeviceManager::onDeviceArrival(InputDevice* device)
{
    // Callback and context are copied together under the lock and used after it is released, so
    // the callback may call devices() or the setters without meeting a held lock.
    DeviceCallback callback;
    void* context;
    {
        CriticalSectionLock lock(mLock);
        mDevices.emplace_back(device);
        callback = mArrival;
        context = mArrivalContext;
    }
    if (callback)
        callback(context, device);
}

void InputDeviceManager::onDeviceRemoval(InputDevice* device)
{
    DeviceCallback callback;
    void* context;
    {
        CriticalSectionLock lock(mLock);
        callback = mRemoval;
        context = mRemovalContext;
    }
    if (callback)
        callback(context, device);
}

std::vector<Ref<InputDevice>> InputDeviceManager::devices() const
{
    CriticalSectionLock lock(mLock);
    return mDevices;
}

bool InputDeviceManager::Wants(const EvdevDeviceInfo& info)
{
    std::vector<std::pair<unsigned, unsigned>> matching;
    {
        CriticalSectionLock lock(mLock);
        matching = mMatching;
    }
    // Without any matching pair every device is wanted.
    if (matching.empty())
        return true;
    const EvdevUsageMap usages = EvdevUsageMap::For(info);
    // One fitting pair is enough. Pairs other than desktop page usage 4 or 5 match nothing.
    return std::any_of(matching.begin(), matching.end(), [&](const auto& pair) {
        return pair.first == usage::kDesktopPage && (pair.second == 4 || pair.second == 5) && usages.isGamePad();
    });
}

void InputDeviceManager::OnArrival(uint64_t serial, const EvdevDeviceInfo& info, const EvdevSnapshot& state)
{
    Ref<InputDeviceEvdev> device(new InputDeviceEvdev(info, state, mMonitor->Link(serial)));
    {
        CriticalSectionLock lock(mLock);
        // Registered by serial before the arrival is announced, so Known finds the device from the
        // callback onwards.
        mBySerial[serial] = device;
    }
    onDeviceArrival(device.get());
}

// Returns a counted reference, so the device outlives its use in OnReport or OnTimer even if it is
// unlisted meanwhile; an unknown serial gives a null one.
Ref<InputDeviceEvdev> InputDeviceManager::Known(uint64_t serial) const
{
    CriticalSectionLock lock(mLock);
    auto it = mBySerial.find(serial);
    return it == mBySerial.end() ? Ref<InputDeviceEvdev>() : it->second;
}

void InputDeviceManager::OnReport(uint64_t serial, const EvdevReportReader& reader)
{
    if (Ref<InputDeviceEvdev> device = Known(serial))
        device->onInputReport(reader);
}

void InputDeviceManager::OnTimer(uint64_t serial)
{
    if (Ref<InputDeviceEvdev> device = Known(serial))
        device->onTimer();
}

void InputDeviceManager::OnRemoval(uint64_t serial)
{
    // This reference keeps the device alive after both lists let go of it, through the client's
    // callback and the device's own clean-up. A serial that is not registered, such as one already
    // removed, is ignored.
    Ref<InputDeviceEvdev> device;
    {
        CriticalSectionLock lock(mLock);
        auto it = mBySerial.find(serial);
        if (it == mBySerial.end())
            return;
        device = it->second;
        mBySerial.erase(it);
        auto& list = mDevices;
        list.erase(std::remove_if(list.begin(), list.end(),
                       [&](const Ref<InputDevice>& d) { return d.get() == static_cast<InputDevice*>(device.get()); }),
            list.end());
    }
    onDeviceRemoval(device.get());
    device->onDeviceRemoval();
}

} // namespace Zuruvove
