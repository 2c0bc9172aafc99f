// A stand-in for the engine library, for the tests of the program that hosts it: its
// creation export makes a plug-in that writes each call it gets as a line to the file
// KAVELIN_FAKE_ENGINE_LOG names, and its root-pane export a root pane that does the same.
//
// KAVELIN_FAKE_ENGINE_MODE changes what it does: "no-plugin" (the factory makes nothing),
// "no-root-pane" (as without the view library), "refuse-editor" (OpenEditor fails).
// KAVELIN_FAKE_ENGINE_STATE is the state GetState writes (else "fake state").
//
// Its sound shows where MIDI played: while a note is held both outputs carry its velocity
// / 127 from the note-on's frame, and 0 otherwise; KAVELIN_FAKE_ENGINE_GAIN scales that
// (a render louder than full scale).
#include "LogLine.h"

#include "base/Export.h"
#include "base/SoftSynth.h"
#include "base/Stream.h"
#include "hostview/WVRootPane.h"
#include "plugin/PluginCreate.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    kvtest::AppendLogLine("KAVELIN_FAKE_ENGINE_LOG", format, args);
    va_end(args);
}

bool Mode(const char* mode)
{
    const char* m = std::getenv("KAVELIN_FAKE_ENGINE_MODE");
    return m && std::strcmp(m, mode) == 0;
}

class FakePlugin final : public IZorvantaSoftSynth, public IZorvantaPlugin, public IZorvantaHost {
public:
    void Suspend() override { Line("Suspend"); }
    void Resume() override { Line("Resume %.0f %d", static_cast<double>(mSampleRate), mBlockSize); }
    void Destroy() override
    {
        Line("Destroy");
        delete this;
    }
    void SetCurrentProcessLevel(ZVSS_CPL level) override { Line("ProcessLevel %d", static_cast<int>(level)); }

    // [audio] No I/O here: the level the note sets is all that happens.
    void ProcessEvent(const char* message, int deltaFrames) override
    {
        const int kind = static_cast<unsigned char>(message[0]) & 0xF0;
        if (kind == 0x90 && message[2] != 0) {
            m_pendingLevel = m_gain * static_cast<float>(message[2]) / 127.0f;
            m_pendingAt = deltaFrames;
        } else if (kind == 0x80 || kind == 0x90) {
            m_pendingLevel = 0.0f;
            m_pendingAt = deltaFrames;
        }
    }
    void ProcessReplacing(float** outputs, int frames) override
    {
        for (int f = 0; f < frames; ++f) {
            if (f == m_pendingAt) {
                m_level = m_pendingLevel;
                m_pendingAt = -1;
            }
            outputs[0][f] = outputs[1][f] = m_level;
        }
        m_pendingAt = -1;
    }
    void Process(float** outputs, int frames) override { ProcessReplacing(outputs, frames); }
    void Process64BitReplacing(double**, int) override { }

    void GetState(Zorvanta::OutputRandomAccessStream* stream) override
    {
        const char* state = std::getenv("KAVELIN_FAKE_ENGINE_STATE");
        const std::string bytes = state ? state : "fake state";
        stream->Write(bytes.data(), bytes.size());
        Line("GetState");
    }
    void SetState(Zorvanta::InputRandomAccessStream* stream) override
    {
        // The whole stream, measured by seeking to its end.
        const size_t start = stream->Tell();
        const size_t end = stream->Seek(0, 2);
        stream->Seek(start, 0);
        std::string bytes(end > start ? end - start : 0, '\0');
        if (!bytes.empty())
            stream->Read(bytes.data(), bytes.size());
        Line("SetState %s", bytes.c_str());
    }

    void GetEditorSize(int& width, int& height) override
    {
        width = 800;
        height = 588;
    }
    bool OpenEditor(void* parent) override
    {
        Line("OpenEditor %s", parent ? "pane" : "null");
        return !Mode("refuse-editor");
    }
    bool CloseEditor() override
    {
        Line("CloseEditor");
        return true;
    }

    const char* ProductName() override { return "Fake"; }
    int ProductVersion() override { return 4000; }
    uint32_t ProductID() override { return 0x46616B65; }
    const char* OutputName() override { return "FK"; }
    int MaxDataSize() override { return 1024; }
    bool SetProcessPrecision(ZVSS_PCSN precision) override { return precision == ZVSS_PCSN_32; }
    int SetMaxOutputs(int) override { return 1; }

    void Connect(IZorvantaHost* host) override
    {
        const bool noTarnel = host && host->get_interface("no tarnel");
        Line("Connect%s", noTarnel ? " no-tarnel" : "");
    }
    void Disconnect() override { Line("Disconnect"); }
    void* get_interface(const char*) override { return nullptr; }

private:
    static float Gain()
    {
        const char* gain = std::getenv("KAVELIN_FAKE_ENGINE_GAIN");
        return gain && *gain ? std::strtof(gain, nullptr) : 1.0f;
    }

    const float m_gain = Gain();
    float m_level = 0.0f;
    float m_pendingLevel = 0.0f;
    int m_pendingAt = -1;
};

class FakeRootPane final : public WVRootPane {
public:
    ~FakeRootPane() override { Line("RootPane deleted"); }
    void Attach(NativeWindow window, int width, int height) override
    {
        m_attached = true;
        Line("Attach %lu %d %d", window, width, height);
    }
    void Detach() override
    {
        m_attached = false;
        Line("Detach");
    }
    Zorvanta::Pane* PanePtr() override { return m_attached ? reinterpret_cast<Zorvanta::Pane*>(this) : nullptr; }

private:
    bool m_attached = false;
};

} // namespace

ZV_EXPORT int32_t SoftSynthCreatePlugin(SoftSynthCreateStruct* record)
{
    Line("Create %s flag %d count %d layout %d", record->productName ? record->productName : "(null)",
        record->samplerFlag ? 1 : 0, record->samplerCount, record->outputLayout);
    if (Mode("no-plugin"))
        return -1;
    auto* plugin = new FakePlugin;
    record->plugin = plugin;
    record->connection = plugin;
    record->queryInterface = plugin;
    return 0;
}

ZV_EXPORT WVRootPane* CreateRootPane()
{
    if (Mode("no-root-pane"))
        return nullptr;
    Line("RootPane made");
    return new FakeRootPane;
}
