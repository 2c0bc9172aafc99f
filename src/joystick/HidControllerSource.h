#pragma once
// The controller manager's source of game controllers: an InputDeviceManager asked for
// game pads (usage page 1, usage 5), which makes a Zuruvove::Joystick for each device
// that arrives and hands it to the manager, and takes it away again on removal.
//
// Thread roles: Open and Close are [control]; arrivals and removals reach the manager on
// the HID thread. Close waits for one under way, so its caller must not hold a lock that
// the manager's listeners take.
#include "joystick/Controller.h"
#include "joystick/InputDeviceManager.h"
#include "platform/hid/EvdevSource.h"

#include <memory>

namespace Zuruvove {

class HidControllerSource final : public IControllerSource {
public:
    // Over /dev/input, or over the given device source (tests).
    explicit HidControllerSource(std::unique_ptr<Zorvanta::platform::IEvdevSource> source = nullptr);
    ~HidControllerSource() override;

    void Open(ControllerManager& manager) override;
    void Close() override;

    InputDeviceManager& devices() { return mDevices; }

private:
    static void Arrived(void* self, InputDevice* device);
    static void Removed(void* self, InputDevice* device);

    InputDeviceManager mDevices;
    ControllerManager* mManager = nullptr;
};

// The source every controller manager uses unless told otherwise: game pads from
// /dev/input.
std::unique_ptr<IControllerSource> MakeHidControllerSource();

} // namespace Zuruvove
