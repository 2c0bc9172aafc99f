// The Joystick mode's blocks of the plug-in state: the first byte chooses the parameter
// block (knob set, used patterns, chosen tab) or the lone tab; what was read is written
// and read again, which must succeed.
#include "JoystickFuzzKit.h"

#include "base/StreamBuffer.h"
#include "joystick/Parameters.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::JoystickFolder();
    kvfuzz::Reader reader(data, size);
    const uint8_t which = reader.Byte();
    const std::string_view body = reader.Rest();
    Zorvanta::StreamBuffer in(body.data(), body.size());
    Zorvanta::MemoryStream stream(in);
    if (which & 1) {
        Zuruvove::ChordMap tab;
        try {
            if (!tab.Load(stream))
                return 0;
        } catch (const Zorvanta::Exception&) {
            return 0;
        }
        Zorvanta::StreamBuffer out;
        Zorvanta::MemoryStream written(out);
        if (!tab.Save(written))
            std::abort();
        written.Seek(0, 0);
        Zuruvove::ChordMap again;
        if (!again.Load(written) || !(again == tab))
            std::abort();
        return 0;
    }
    Zuruvove::Parameters parameters;
    struct Tabs {
        int count = 0;
        void On(const Zuruvove::IChordMap& tab) { count += tab.isValidEx(1) ? 1 : 0; }
    } tabs;
    auto listener = Zorvanta::MemberDelegate(&tabs, &Tabs::On);
    if (!parameters.Load(stream, listener.get()))
        return 0;
    Zorvanta::StreamBuffer out;
    Zorvanta::MemoryStream written(out);
    Zuruvove::ChordMap tab;
    if (!parameters.Save(written, &tab))
        std::abort();
    written.Seek(0, 0);
    Zuruvove::Parameters again;
    if (!again.Load(written, nullptr))
        std::abort();
    return 0;
}
