// Reports of a game controller as evdev delivers them: the events become reports (with
// the re-read after SYN_DROPPED), the reports go through the device's HID usages and the
// layout of its model, and every controller event that comes out is one the mode knows.
#include "FuzzKit.h"
#include "GameControllerFuzz.h"

#include "joystick/DeviceLayout.h"
#include "joystick/InputDeviceManager.h"
#include "joystick/Joystick.h"

#include <cstdlib>

using namespace Zuruvove;
using Zorvanta::platform::EvdevDeviceInfo;
using Zorvanta::platform::EvdevReportReader;
using Zorvanta::platform::EvdevSnapshot;

namespace {

// Fake clock for the joystick code; it moves only on kClock events, so a saved input replays with
// the same timing.
uint64_t gNow = 1;
uint64_t Now()
{
    return gNow;
}

// Aborts on an event of a kind not listed here or with a value out of range; whammy values pass
// unchecked.
struct Checker {
    void On(const Event& e)
    {
        bool ok = true;
        switch (e.kind()) {
        case Event::kButton:
            ok = e.buttonIndex() < Event::kButtons;
            break;
        case Event::kDirection:
            ok = e.byte() <= 4;
            break;
        case Event::kWhammy:
            break;
        case Event::kTilt:
            ok = e.byte() >= 1 && e.byte() <= 127;
            break;
        case Event::kTouch:
            ok = e.byte() <= Event::kNoTouch;
            break;
        default:
            ok = false;
        }
        if (!ok)
            std::abort();
    }
};

} // namespace

// Input order, which the seeds must match: model byte, four id bytes only if the model is outside
// the table, scan flag, counted keys, counted axes, then events of eight bytes each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader in(data, size);
    EvdevDeviceInfo info;
    const uint8_t model = in.Byte();
    if (model < kDeviceTypeCount) {
        info.id.vendor = gDeviceTypes[model].vendorId;
        info.id.product = gDeviceTypes[model].productId;
    } else {
        info.id.vendor = in.U16();
        info.id.product = in.U16();
    }
    info.caps.scans = in.Byte() & 1;
    info.name = "Fuzzed pad";
    for (int n = in.Byte(); n > 0; --n)
        info.caps.keys[in.U16() % KEY_CNT] = true;
    EvdevSnapshot state;
    for (int n = in.Byte(); n > 0; --n) {
        // The remainder keeps the code inside the arrays. A code that comes twice keeps its last
        // range and value, and nothing forces minimum below maximum.
        const unsigned code = in.Byte() % ABS_CNT;
        info.caps.axes[code] = true;
        info.caps.absinfo[code].minimum = static_cast<int32_t>(in.U32());
        info.caps.absinfo[code].maximum = static_cast<int32_t>(in.U32());
        state.axes[code] = static_cast<int32_t>(in.U32());
    }

    // One process runs many inputs, so without this reset the timing would depend on the inputs
    // before.
    gNow = 1;
    SetTimeSourceForTesting(&Now);
    EvdevReportReader reader;
    reader.Reset(info.caps, state);
    Zorvanta::Ref<InputDeviceEvdev> device(new InputDeviceEvdev(info, state, {}));
    Zorvanta::Ref<Joystick> joystick(new Joystick(device));
    Checker checker;
    auto listener = Zorvanta::MemberDelegate(&checker, &Checker::On);
    joystick->AddListener(listener.get());
    joystick->Resume();
    (void)device->conformsToUsage(1, 5);

    while (in.Left() >= 8) {
        input_event e {};
        e.type = in.U16();
        e.code = in.U16();
        e.value = static_cast<int32_t>(in.U32());
        // This type and the three below are commands to the harness and never reach the reader.
        if (e.type == gamepadfuzz::kAllNotesOff) {
            joystick->AllNotesOff();
            continue;
        }
        if (e.type == gamepadfuzz::kLearn) {
            joystick->Learn();
            continue;
        }
        if (e.type == gamepadfuzz::kClock) {
            // Only the low byte counts, so time never runs backwards: a value of 300 adds 44.
            gNow += static_cast<uint32_t>(e.value) & 0xFF;
            continue;
        }
        if (e.type == gamepadfuzz::kTimer) {
            device->onTimer();
            continue;
        }
        const auto result = reader.Feed(e);
        // With no device to query after lost events, the reader gets its own snapshot back; the
        // report still goes out below.
        if (result == EvdevReportReader::kResync)
            reader.Resync(reader.Snapshot().keys, reader.Snapshot().axes); // as if nothing changed
        if (result != EvdevReportReader::kNothing)
            device->onInputReport(reader);
    }
    // Suspended while the listener is still attached, so anything emitted here is checked too.
    joystick->Suspend();
    joystick->RemoveListener(listener.get());
    SetTimeSourceForTesting(nullptr);
    return 0;
}
