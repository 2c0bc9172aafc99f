/*
 * Links an InputDeviceManager to a controller manager: each matching device that arrives is
 * wrapped in a Joystick and attached together with its device pointer, and the same pointer
 * detaches it on removal.
 */
#include "joystick/HidControllerSource.h"

#include "joystick/DeviceLayout.h"
#include "joystick/Joystick.h"

namespace Zuruvove {

HidControllerSource::HidControllerSource(std::unique_ptr<Zorvanta::platform::IEvdevSource> source)
    : mDevices(std::move(source))
{
}

HidControllerSource::~HidControllerSource()
{
    Close();
}

void HidControllerSource::Open(ControllerManager& manager)
{
    // Set before the devices are opened, because Arrived ignores a device while mManager is null.
    mManager = &manager;
    mDevices.setDeviceMatching(usage::kDesktopPage, 5);
    mDevices.setDeviceArrivalCallback(&HidControllerSource::Arrived, this);
    mDevices.setDeviceRemovalCallback(&HidControllerSource::Removed, this);
    mDevices.open();
}

void HidControllerSource::Close()
{
    // Devices are closed before the pointer is cleared, so a callback under way does not lose the
    // manager between its test and its use.
    mDevices.close();
    mManager = nullptr;
}

void HidControllerSource::Arrived(void* self, InputDevice* device)
{
    auto* source = static_cast<HidControllerSource*>(self);
    if (source->mManager && device)
        source->mManager->Attach(Zorvanta::Ref<Controller>(new Joystick(Zorvanta::Ref<InputDevice>(device))), device);
}

void HidControllerSource::Removed(void* self, InputDevice* device)
{
    auto* source = static_cast<HidControllerSource*>(self);
    if (source->mManager)
        source->mManager->Detach(device);
}

std::unique_ptr<IControllerSource> MakeHidControllerSource()
{
    return std::make_unique<HidControllerSource>();
}

} // namespace Zuruvove
