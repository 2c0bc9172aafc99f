// The front object as a host drives it: host MIDI through ProcessEvent (parameter
// messages, NRPN into the effect slots, mapped controllers, controller 121, the octave
// shift, the Joystick mode, the MIDI part's scheduler and chain), the parameter slots with
// any index and value (NaN and infinity too), the host extension and IQel's setters,
// interleaved with processing calls of varied sizes, rate and block-size changes and the
// process levels. Each input starts from the object's state as made; a value read back
// must be a number.
#include "PluginHostFuzz.h"
#include "PluginStateFuzz.h"

#include "base/StreamBuffer.h"
#include "plugin/ParamInfo.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMaxFrames = 4096;
constexpr int kMaxOps = 512;

struct Host {
    Host()
        : synth(kvfuzz::FuzzSynth())
    {
        Zorvanta::StreamBuffer buffer;
        Zorvanta::MemoryStream out(buffer);
        synth.GetState(&out);
        made = kvfuzz::BytesOf(buffer);
        floats.assign(16, std::vector<float>(kMaxFrames));
        doubles.assign(16, std::vector<double>(kMaxFrames));
        for (size_t c = 0; c < 16; ++c) {
            floatOut[c] = floats[c].data();
            doubleOut[c] = doubles[c].data();
        }
    }
    // Back to the state as made, at 44100 Hz in blocks of 256, in real time.
    void Reset()
    {
        synth.Suspend();
        synth.Joystick().GetIZuruvovePars()->SetPar(0, 0);
        Zorvanta::StreamBuffer in(made.data(), made.size());
        Zorvanta::MemoryStream stream(in);
        synth.SetState(&stream);
        synth.SetSampleRate(44100.0f);
        synth.SetBlockSize(256);
        if (offline) {
            synth.SetCurrentProcessLevel(ZVSS_CPL_Realtime);
            offline = false;
        }
        synth.Resume();
    }

    Zorvanta::QelSoftSynth& synth;
    std::string made;
    bool offline = false;
    std::vector<std::vector<float>> floats;
    std::vector<std::vector<double>> doubles;
    float* floatOut[16] = {};
    double* doubleOut[16] = {};
};

int Index(kvfuzz::Reader& in)
{
    const uint8_t b = in.Byte();
    return b < 0xF0 ? b : static_cast<int>(in.U32());
}

float Float(kvfuzz::Reader& in)
{
    const uint32_t bits = in.U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Text calls get a buffer of exactly the size they are told, so a write past it shows.
void Texts(Zorvanta::QelSoftSynth& s, int index, int size)
{
    std::unique_ptr<char[]> text(size > 0 ? new char[static_cast<size_t>(size)] : nullptr);
    s.GetParamDisplay(index, text.get(), size);
    s.GetParamName(index, text.get(), size);
    s.GetParamLabel(index, text.get(), size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    Zorvanta::QelSoftSynth& s = host.synth;
    host.Reset();
    kvfuzz::Reader in(data, size);
    for (int ops = 0; in.Left() > 0 && ops < kMaxOps; ++ops) {
        switch (in.Byte() % kvfuzz::kOpCount) {
        case kvfuzz::kOpEvent: {
            char m[4];
            for (char& c : m)
                c = static_cast<char>(in.Byte());
            s.ProcessEvent(m, static_cast<int16_t>(in.U16()));
            break;
        }
        case kvfuzz::kOpSetParam: {
            const int index = Index(in);
            s.SetParam(index, Float(in));
            if (!std::isfinite(s.GetParam(index)))
                std::abort(); // a value no host can take
            break;
        }
        case kvfuzz::kOpTexts: {
            const int index = Index(in);
            Texts(s, index, in.Byte() % 48);
            break;
        }
        case kvfuzz::kOpInfo: {
            const int index = Index(in);
            const auto value = static_cast<int32_t>(in.U32());
            IZVSSExParamInfo::Info info;
            s.getInfo(index, &info);
            auto text = std::make_unique<char[]>(IZVSSExParamInfo::kEnumTextSize);
            s.getEnumText(index, value, text.get());
            auto name = std::make_unique<char[]>(IZVSSExParamInfo::kExtNameSize);
            s.getExtName(index, name.get());
            s.getClumpName(value, name.get());
            break;
        }
        case kvfuzz::kOpChord: {
            int v[6];
            for (int& x : v)
                x = static_cast<int8_t>(in.Byte());
            s.SetChord(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        }
        case kvfuzz::kOpFretChord: {
            // The six frets the call reads, in a block of exactly that size.
            auto frets = std::make_unique<char[]>(6);
            for (int i = 0; i < 6; ++i)
                frets[static_cast<size_t>(i)] = static_cast<char>(in.Byte());
            s.SetFretChord(frets.get());
            break;
        }
        case kvfuzz::kOpQBPar: {
            const auto knob = static_cast<int32_t>(in.U32());
            s.SetQBPar(knob, static_cast<int32_t>(in.U32()));
            (void)s.GetQBPar(knob);
            break;
        }
        case kvfuzz::kOpStroke: {
            const int key = static_cast<int16_t>(in.U16());
            const int velocity = static_cast<int16_t>(in.U16());
            if (in.Byte() & 1)
                s.StopStroke(key);
            else
                s.PlayStroke(key, velocity);
            break;
        }
        case kvfuzz::kOpPattern: {
            const int velocity = in.Byte();
            const int key = static_cast<int16_t>(in.U16());
            const int option = in.Byte();
            if (in.Byte() & 1)
                s.StopPattern();
            else
                s.PlayPattern(velocity, key, option);
            break;
        }
        case kvfuzz::kOpQel: {
            const auto par = static_cast<int32_t>(in.U32());
            s.SetPar(static_cast<EQelPars>(par), static_cast<int32_t>(in.U32()));
            (void)s.GetPar(static_cast<EQelPars>(par));
            // A text knob takes the address of a text: the editor's, never a number.
            const auto knob = static_cast<int32_t>(in.U32());
            const auto value = static_cast<int32_t>(in.U32());
            MXKnobType type;
            if (!s.KnobType(knob, type) || !type.IsText())
                s.SetKnobValue(knob, value);
            (void)s.KnobValue(knob);
            break;
        }
        case kvfuzz::kOpBlock: {
            const int frames = in.U16() % (kMaxFrames + 1);
            switch (in.Byte() % 3) {
            case 0:
                s.ProcessReplacing(host.floatOut, frames);
                break;
            case 1:
                s.Process(host.floatOut, frames);
                break;
            default:
                s.Process64BitReplacing(host.doubleOut, frames);
            }
            break;
        }
        case kvfuzz::kOpRate: {
            const float rate = Float(in);
            const int block = in.U16() % (kMaxFrames + 1);
            s.Suspend();
            s.SetSampleRate(rate);
            s.SetBlockSize(block);
            s.Resume();
            break;
        }
        case kvfuzz::kOpLevel: {
            const bool offline = in.Byte() & 1;
            if (offline != host.offline) {
                s.SetCurrentProcessLevel(offline ? ZVSS_CPL_Offline : ZVSS_CPL_Realtime);
                host.offline = offline;
            }
            break;
        }
        case kvfuzz::kOpJoystick:
            s.Joystick().GetIZuruvovePars()->SetPar(0, in.Byte() & 1);
            break;
        case kvfuzz::kOpWah: {
            const int slot = in.Byte();
            s.FxManual_SetOn(slot, in.Byte() & 1);
            s.FxManual_SetValue(slot, 0, static_cast<int8_t>(in.Byte()));
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
