// A small soft-synth and sampler-engine implementer in a module of its own, so that the
// tests can drive it through the interface pointer from across the library boundary.
// Every operation logs its slot; those with a default body also run the default.
#include "TestSynthLog.h"

#include "base/Export.h"
#include "base/SoftSynth.h"
#include "base/Stream.h"

#include <cstring>

namespace {

// Each override passes Note a fixed slot number, 0 to 39 in the order of declaration, so a caller
// can tell from the log which function its call reached. Moving an override without its number, or
// renumbering one, breaks that match. The return values and samples are constants that a test can
// compare with.
class TestSampler final : public IZorvantaSamplerEngine {
public:
    explicit TestSampler(TestSynthLog* log)
        : m_log(log)
    {
    }

    void Suspend() override { Note(0); }
    void Resume() override { Note(1); }
    // Logs first, because the object is gone after delete this. The object must come from new, and
    // the caller's pointer is dead afterwards; the log belongs to the caller and stays readable.
    void Destroy() override
    {
        Note(2);
        delete this;
    }
    void SetSampleRate(float rate) override
    {
        // The log holds an int, so a fraction is cut off: 44100.5 is noted as 44100, while the
        // default body still gets the full rate.
        Note(3, static_cast<int>(rate));
        IZorvantaSoftSynth::SetSampleRate(rate);
    }
    void SetBlockSize(int frames) override
    {
        Note(4, frames);
        IZorvantaSoftSynth::SetBlockSize(frames);
    }
    void ProcessEvent(const char* message, int deltaFrames) override
    {
        // Packs two values into one int: first byte 0x90 with deltaFrames 12 gives 144 * 1000 + 12
        // = 144012. The cast keeps bytes from 0x80 up positive where char is signed. The two parts
        // can be told apart only while deltaFrames is within 0 to 999.
        Note(5, static_cast<unsigned char>(message[0]) * 1000 + deltaFrames);
    }
    void Process(float** outputs, int frames) override
    {
        Note(6, frames);
        // Adds to what the buffer holds, where ProcessReplacing overwrites it: a sample of 0.25
        // becomes 0.75 here. Only the first output is touched.
        for (int i = 0; i < frames; ++i)
            outputs[0][i] += 0.5f;
    }
    void ProcessReplacing(float** outputs, int frames) override
    {
        Note(7, frames);
        for (int i = 0; i < frames; ++i)
            outputs[0][i] = 0.25f;
    }
    void __deprecated__ZeroBuffers() override
    {
        Note(8);
        IZorvantaSoftSynth::__deprecated__ZeroBuffers();
    }
    void GetState(Zorvanta::OutputRandomAccessStream* stream) override
    {
        Note(9);
        stream->WriteInt32(m_state);
    }
    void SetState(Zorvanta::InputRandomAccessStream* stream) override
    {
        // Reads before logging, so that the noted value is the restored state.
        m_state = stream->ReadInt32();
        Note(10, m_state);
    }
    void GetEditorSize(int& width, int& height) override
    {
        Note(11);
        width = 800;
        height = 588;
    }
    bool OpenEditor(void* parent) override
    {
        Note(12);
        return parent != nullptr;
    }
    bool CloseEditor() override
    {
        Note(13);
        return true;
    }
    void DrawEditor(ERect* rect) override
    {
        Note(14, rect != nullptr ? rect->right : -1);
        IZorvantaSoftSynth::DrawEditor(rect);
    }
    int MouseEditor(int x, int y) override
    {
        // Same packing as in ProcessEvent: x 12 and y 34 are noted as 12034.
        Note(15, x * 1000 + y);
        return IZorvantaSoftSynth::MouseEditor(x, y);
    }
    const char* CompanyName() override
    {
        Note(16);
        return IZorvantaSoftSynth::CompanyName();
    }
    const char* ProductName() override
    {
        Note(17);
        return "Test Sampler";
    }
    int ProductVersion() override
    {
        Note(18);
        return 4000;
    }
    uint32_t ProductID() override
    {
        Note(19);
        return 0x54536D70; // "TSmp"
    }
    const char* OutputName() override
    {
        Note(20);
        return "TS";
    }
    int MaxDataSize() override
    {
        Note(21);
        return 65536;
    }
    int GetParamNum() override
    {
        Note(22);
        return IZorvantaSoftSynth::GetParamNum();
    }
    float GetParam(int index) override
    {
        Note(23, index);
        return IZorvantaSoftSynth::GetParam(index);
    }
    void SetParam(int index, float value) override
    {
        Note(24, index);
        IZorvantaSoftSynth::SetParam(index, value);
    }
    void GetParamLabel(int index, char* text, int size) override
    {
        Note(25, index);
        IZorvantaSoftSynth::GetParamLabel(index, text, size);
    }
    void GetParamDisplay(int index, char* text, int size) override
    {
        Note(26, index);
        IZorvantaSoftSynth::GetParamDisplay(index, text, size);
    }
    void GetParamName(int index, char* text, int size) override
    {
        Note(27, index);
        IZorvantaSoftSynth::GetParamName(index, text, size);
    }
    void* QueryExtendedInterface(IZVSSExID id) override
    {
        Note(28, id);
        return IZorvantaSoftSynth::QueryExtendedInterface(id);
    }
    void SetCurrentProcessLevel(ZVSS_CPL level) override
    {
        Note(29, level);
        IZorvantaSoftSynth::SetCurrentProcessLevel(level);
    }
    void Process64BitReplacing(double** outputs, int frames) override
    {
        Note(30, frames);
        // 0.125 differs from the 0.25 of the float version, and both are exact in binary, so tests
        // can compare for equality.
        for (int i = 0; i < frames; ++i)
            outputs[0][i] = 0.125;
    }
    bool SetProcessPrecision(ZVSS_PCSN precision) override
    {
        Note(31, precision);
        return precision == ZVSS_PCSN_32 || precision == ZVSS_PCSN_64;
    }
    int SetMaxOutputs(int count) override
    {
        Note(32, count);
        // Grants at most four: 2 gives 2, 7 gives 4.
        return count < 4 ? count : 4;
    }

    bool IsEditorOpened() override
    {
        Note(33);
        return false;
    }
    // Hands out the address of the member itself, not a copy, so the caller must not free it and
    // may use it only until Destroy.
    int getChunk(void** data, bool) override
    {
        Note(34);
        *data = &m_state;
        return sizeof m_state;
    }
    int setChunk(void* data, int size, bool) override
    {
        Note(35, size);
        // Any size but that of m_state is refused with 0, and the state stays as it was.
        if (size != sizeof m_state)
            return 0;
        std::memcpy(&m_state, data, sizeof m_state);
        return 1;
    }
    IGuitar* GetIGuitar() override
    {
        Note(36);
        // The address of a plain int, good only for comparing pointers; calling through it would
        // be undefined.
        return reinterpret_cast<IGuitar*>(&m_guitar);
    }
    ISampler* GetISampler() override
    {
        Note(37);
        return reinterpret_cast<ISampler*>(&m_sampler);
    }
    void* GetSGlobalsData() override
    {
        Note(38);
        return m_globals;
    }
    void SetMasterEngine(IZorvantaSamplerEngine* master) override
    {
        // Asks the master before logging, so if both share one log, its last slot ends as 39 and
        // not 38. The pointer is borrowed from the master.
        m_globals = master->GetSGlobalsData();
        Note(39);
    }

private:
    // Private, so code outside the class can neither delete the object nor put it on the stack;
    // Destroy is the way out.
    ~TestSampler() = default;

    void Note(int slot, int value = 0)
    {
        ++m_log->calls;
        m_log->lastSlot = slot;
        // Written on every call, so an operation without an integer resets it to 0.
        m_log->lastInt = value;
    }

    TestSynthLog* m_log;
    int32_t m_state = 0;
    int m_guitar = 0;
    int m_sampler = 0;
    int m_ownGlobals[4] = {};
    // Points to the object's own array until SetMasterEngine replaces it.
    void* m_globals = m_ownGlobals;
};

} // namespace

ZV_EXPORT IZorvantaSamplerEngine* kavelin_test_create_sampler(TestSynthLog* log)
{
    // Refusing a null log here is what lets Note use m_log unchecked.
    return log != nullptr ? new TestSampler(log) : nullptr;
}
