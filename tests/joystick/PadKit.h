#pragma once
// Game pads for the controller tests: a scripted evdev device (the description of FakeEvdev.h)
// whose frames go through the report reader, the evdev device and a resumed joystick on
// the test's own thread, with no HID thread; a recorder of the events a joystick puts;
// the models the tests play; and the scripted devices that controller managers find on
// the HID thread.
#include "FakeEvdev.h"
#include "JoyKit.h"

#include "joystick/HidControllerSource.h"
#include "joystick/InputDeviceManager.h"
#include "joystick/Joystick.h"

#include <atomic>
#include <initializer_list>
#include <vector>

namespace padkit {

using joykit::Btn;
using joykit::Ev;
using kvtest::FakeEvdevDescription;
using Zuruvove::Event;

// The events a controller puts, in order.
struct Recorder {
    std::vector<Event> events;
    void On(const Event& e) { events.push_back(e); }
    std::vector<Event> Take()
    {
        std::vector<Event> out;
        out.swap(events);
        return out;
    }
};

inline Zorvanta::platform::EvdevDeviceInfo InfoOf(const FakeEvdevDescription& desc)
{
    Zorvanta::platform::EvdevDeviceInfo info;
    info.node = "event0";
    info.device = 0x0D40;
    info.id.bustype = BUS_USB;
    info.id.vendor = desc.vendor;
    info.id.product = desc.product;
    info.name = desc.name;
    for (uint16_t k : desc.keys)
        info.caps.keys[k] = true;
    for (const auto& a : desc.axes) {
        info.caps.axes[a.code] = true;
        info.caps.absinfo[a.code].minimum = a.minimum;
        info.caps.absinfo[a.code].maximum = a.maximum;
        info.caps.absinfo[a.code].value = a.value;
    }
    info.caps.scans = desc.scans;
    return info;
}

// One device read on the calling thread.
class Pad {
public:
    explicit Pad(const FakeEvdevDescription& desc)
        : mInfo(InfoOf(desc))
    {
        Zorvanta::platform::EvdevSnapshot state;
        for (const auto& a : desc.axes)
            state.axes[a.code] = a.value;
        mReader.Reset(mInfo.caps, state);
        device = new Zuruvove::InputDeviceEvdev(mInfo, state, {});
        joystick = new Zuruvove::Joystick(device);
        mListener = Zorvanta::MemberDelegate(&recorder, &Recorder::On);
        joystick->AddListener(mListener.get());
        joystick->Resume();
        recorder.events.clear();
    }
    ~Pad()
    {
        joystick->Suspend();
        joystick->RemoveListener(mListener.get());
    }

    // One report: the events and a SYN_REPORT.
    void Frame(std::initializer_list<kvtest::Ev> events)
    {
        for (const auto& e : events)
            Feed(e.type, e.code, e.value);
        Feed(EV_SYN, SYN_REPORT, 0);
    }
    std::vector<Event> Take() { return recorder.Take(); }

    Zorvanta::Ref<Zuruvove::InputDeviceEvdev> device;
    Zorvanta::Ref<Zuruvove::Joystick> joystick;
    Recorder recorder;

private:
    void Feed(uint16_t type, uint16_t code, int32_t value)
    {
        input_event e {};
        e.type = type;
        e.code = code;
        e.value = value;
        if (mReader.Feed(e) == Zorvanta::platform::EvdevReportReader::kReport)
            device->onInputReport(mReader);
    }

    Zorvanta::platform::EvdevDeviceInfo mInfo;
    Zorvanta::platform::EvdevReportReader mReader;
    Zorvanta::Ref<Zuruvove::Joystick::Listener> mListener;
};

// The PS3 Guitar Hero guitar as hid-sony presents it: buttons from BTN_SOUTH with their
// HID usages, whammy on ABS_Z, touch strip on ABS_RZ, tilt on ABS_RY, the hat axes.
inline FakeEvdevDescription Ps3Guitar()
{
    FakeEvdevDescription desc;
    desc.vendor = 0x12BA;
    desc.product = 0x0100;
    desc.name = "Guitar Hero3 for PlayStation (R) 3";
    for (uint16_t k = BTN_SOUTH; k <= BTN_THUMBR; ++k)
        desc.keys.push_back(k);
    desc.axes = {{ABS_X, 0, 255, 128}, {ABS_Y, 0, 255, 128}, {ABS_Z, 0, 255, 127}, {ABS_RZ, 0, 255, 120},
        {ABS_RY, 0, 1023, 512}, {ABS_HAT0X, -1, 1, 0}, {ABS_HAT0Y, -1, 1, 0}};
    desc.scans = true;
    return desc;
}

// An Xbox 360 guitar through xpad: its fixed button codes, signed sticks, no scans.
inline FakeEvdevDescription XpadGuitar(uint16_t vendor, uint16_t product)
{
    FakeEvdevDescription desc;
    desc.vendor = vendor;
    desc.product = product;
    desc.name = "Xbox 360 guitar";
    desc.keys = {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR};
    desc.axes = {{ABS_X, -32768, 32767, 0}, {ABS_Y, -32768, 32767, 0}, {ABS_RX, -32768, 32767, -32768},
        {ABS_RY, -32768, 32767, 0}, {ABS_Z, 0, 255, 0}, {ABS_RZ, 0, 255, 0}, {ABS_HAT0X, -1, 1, 0}, {ABS_HAT0Y, -1, 1, 0}};
    return desc;
}

// The HID pad with no known model: place-numbered buttons, two sticks and a hat.
inline FakeEvdevDescription GenericPad()
{
    FakeEvdevDescription desc;
    desc.vendor = 0x0F0D;
    desc.product = 0x00C1;
    desc.name = "Generic pad";
    for (uint16_t k = BTN_TRIGGER; k <= BTN_BASE6; ++k)
        desc.keys.push_back(k);
    desc.axes = {{ABS_X, 0, 255, 128}, {ABS_Y, 0, 255, 128}, {ABS_HAT0X, -1, 1, 0}, {ABS_HAT0Y, -1, 1, 0}};
    return desc;
}

inline std::shared_ptr<kvtest::FakeEvdevScript> gScript;

inline std::unique_ptr<Zuruvove::IControllerSource> ScriptedSource()
{
    return std::make_unique<Zuruvove::HidControllerSource>(gScript->MakeSource());
}

// Controller managers made in the scope find the script's devices.
struct ScriptedDevices {
    ScriptedDevices()
    {
        gScript = kvtest::FakeEvdevScript::Make();
        Zuruvove::ControllerManager::SetSourceFactory(&ScriptedSource);
    }
    ~ScriptedDevices() { Zuruvove::ControllerManager::SetSourceFactory(nullptr); }
    kvtest::FakeEvdevScript& operator*() { return *gScript; }
    kvtest::FakeEvdevScript* operator->() { return gScript.get(); }
};

// A clock the test moves by hand (the HID thread reads it).
struct ManualClock {
    static inline std::atomic<uint64_t> now {1000};
    static uint64_t Read() { return now.load(); }
    ManualClock() { Zuruvove::SetTimeSourceForTesting(&ManualClock::Read); }
    ~ManualClock() { Zuruvove::SetTimeSourceForTesting(nullptr); }
};

} // namespace padkit
