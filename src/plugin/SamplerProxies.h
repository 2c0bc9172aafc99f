#pragma once
// The sampler faces the soft-synth object hands out (as "ISampler" and "IGuitar") and
// renders through:
//   * SamplerProxy: the one-sampler layout's ISampler, forwarding to the sampler except
//     the capture flag, which the owner keeps.
//   * IGuitarProxy: the one-sampler layout's IGuitar, hiding the "Quad" instruments that
//     only the four-output layout can play.
//   * DoubleSamplerProxy: the four-output layout's two samplers as one ISampler, IGuitar
//     and soft synth. Sampler A (the master) plays every instrument; B plays the " R"
//     twin of A's instrument when it has one, and its sound is added to A's. The twins
//     themselves are hidden from the instrument list.
//
// Thread roles follow the interfaces (ISampler.h, IGuitar.h, base/SoftSynth.h): the
// instrument and parameter operations are [control] unless marked [any] there, the
// processing operations [audio]. Which sampler B plays is chosen on the control side and
// read by the audio thread as one atomic flag. The work buffers are sized by
// SetBlockSize; processing allocates nothing.
#include "base/Delegate.h"
#include "base/SoftSynth.h"
#include "sampler/IGuitar.h"
#include "sampler/ISampler.h"

#include <atomic>
#include <functional>
#include <vector>

namespace plugin {

// What the proxies ask of the soft-synth object.
class ISamplerOwner {
public:
    // [control] The editor holds (or lets go of) a sampler parameter.
    virtual void SamplerSetParCapture(int par, bool capture) = 0;
    // [any] Writes a guitar knob with notification.
    virtual void SetQBPar(int knob, int value) = 0;

protected:
    ~ISamplerOwner() = default;
};

// An instrument list with some of the source's instruments hidden: visible index to
// source index and back.
class VisibleInstruments {
public:
    using Hidden = bool (*)(const char* name);
    explicit VisibleInstruments(Hidden hidden)
        : mHidden(hidden)
    {
    }
    // [control] The source's count when below 1, else the visible count after a rebuild.
    int Rebuild(IGuitar& source);
    // [control] -1 for an index outside the list.
    int ToSource(int visible) const;
    // [control] -1 when the source index is hidden or not listed.
    int ToVisible(int source) const;
    bool Empty() const { return mIndexes.empty(); }

private:
    Hidden mHidden;
    std::vector<int> mIndexes;
};

class SamplerProxy final : public ISampler {
public:
    SamplerProxy(ISamplerOwner* owner)
        : mOwner(owner)
    {
    }
    void SetTarget(ISampler* target) { mTarget = target; }
    ISampler* Target() const { return mTarget; }

    void SetParCapture(int par, bool capture) override;
    void SetPar(int par, int value) override;
    int GetPar(int par) override;
    bool GetParInfo(int par, Zorvanta::tagSamplerParamInfo* info, unsigned long size) const override;
    bool IsCheckBox(int par) const override;
    void AddParChangedDelegate(Zorvanta::Delegate1<int>* d) override;
    void RemoveParChangedDelegate(Zorvanta::Delegate1<int>* d) override;
    void AddAllParsChangedDelegate(Zorvanta::Delegate* d) override;
    void RemoveAllParsChangedDelegate(Zorvanta::Delegate* d) override;
    void SetState(int par, bool on) override;
    bool GetState(int par) override;
    void Reset() override;

private:
    ISamplerOwner* mOwner;
    ISampler* mTarget = nullptr;
};

class IGuitarProxy final : public IGuitar {
public:
    explicit IGuitarProxy(IGuitar* target);

    int GetNumInstruments() override;
    void GetInstrumentInfo(int index, SInstrumentInfo& info) override;
    int GetCurrentInstrument() override;
    int SetCurrentInstrument(int index) override;
    void AddCurInstrChangedDelegate(Zorvanta::Delegate* d) override;
    void RemoveCurInstrChangedDelegate(Zorvanta::Delegate* d) override;
    void EnumInstruments() override;
    void ForceEnumInstruments() override;
    void SetUIDelegate(UIDelegate* delegate) override;
    bool CanLocateBanks() const override;

    static bool IsQuad(const char* name);

private:
    IGuitar* mTarget;
    VisibleInstruments mVisible;
};

class DoubleSamplerProxy final : public ISampler, public IGuitar, public IZorvantaSoftSynth {
public:
    explicit DoubleSamplerProxy(ISamplerOwner* owner);
    ~DoubleSamplerProxy();

    // [control] The two samplers; follows A's instrument changes.
    void SetSampler(IZorvantaSamplerEngine* a, IZorvantaSamplerEngine* b);
    // [control] Stops following A.
    void Disconnect();
    // [control] B plays the " R" twin of A's instrument, or A's own index when it has none;
    // knob 1838 tells which.
    void OnGuitarChanged();
    // [any]
    bool UsesSecond() const { return mUseSecond.load(std::memory_order_relaxed); }

    // A name of the form "name R" (any case), longer than two characters.
    static bool IsTwin(const char* name);

    // ISampler
    void SetParCapture(int par, bool capture) override;
    void SetPar(int par, int value) override;
    int GetPar(int par) override;
    bool GetParInfo(int par, Zorvanta::tagSamplerParamInfo* info, unsigned long size) const override;
    bool IsCheckBox(int par) const override;
    void AddParChangedDelegate(Zorvanta::Delegate1<int>* d) override;
    void RemoveParChangedDelegate(Zorvanta::Delegate1<int>* d) override;
    void AddAllParsChangedDelegate(Zorvanta::Delegate* d) override;
    void RemoveAllParsChangedDelegate(Zorvanta::Delegate* d) override;
    void SetState(int par, bool on) override;
    bool GetState(int par) override;
    void Reset() override;

    // IGuitar
    int GetNumInstruments() override;
    void GetInstrumentInfo(int index, SInstrumentInfo& info) override;
    int GetCurrentInstrument() override;
    int SetCurrentInstrument(int index) override;
    void AddCurInstrChangedDelegate(Zorvanta::Delegate* d) override;
    void RemoveCurInstrChangedDelegate(Zorvanta::Delegate* d) override;
    void EnumInstruments() override;
    void ForceEnumInstruments() override;
    void SetUIDelegate(UIDelegate* delegate) override;
    bool CanLocateBanks() const override;

    // IZorvantaSoftSynth
    void Suspend() override;
    void Resume() override;
    // Destroys both samplers; the soft-synth object destroys them itself instead.
    void Destroy() override;
    void SetSampleRate(float rate) override;
    void SetBlockSize(int frames) override;
    void ProcessEvent(const char* message, int deltaFrames) override;
    void Process(float** outputs, int frames) override;
    void ProcessReplacing(float** outputs, int frames) override;
    void GetState(Zorvanta::OutputRandomAccessStream* stream) override;
    // A's state, then each of the 74 parameters' value and state copied to B.
    void SetState(Zorvanta::InputRandomAccessStream* stream) override;
    void GetEditorSize(int& width, int& height) override;
    bool OpenEditor(void* parent) override;
    bool CloseEditor() override;
    void DrawEditor(ERect* rect) override;
    int MouseEditor(int x, int y) override;
    const char* CompanyName() override;
    const char* ProductName() override;
    int ProductVersion() override;
    uint32_t ProductID() override;
    const char* OutputName() override;
    int MaxDataSize() override;
    int GetParamNum() override;
    float GetParam(int index) override;
    void SetParam(int index, float value) override;
    void GetParamLabel(int index, char* text, int size) override;
    void GetParamDisplay(int index, char* text, int size) override;
    void GetParamName(int index, char* text, int size) override;
    void* QueryExtendedInterface(IZVSSExID id) override;
    void SetCurrentProcessLevel(ZVSS_CPL level) override;
    // B's sound is added to A's here as in the float paths: B renders into the work
    // buffers, which are then added to A's output.
    void Process64BitReplacing(double** outputs, int frames) override;
    bool SetProcessPrecision(ZVSS_PCSN precision) override;
    // Each sampler gets two outputs whatever is asked; the sum of their answers.
    int SetMaxOutputs(int count) override;

    // The outputs each sampler renders here.
    static constexpr int kOutputsPerSampler = 2;

private:
    ISamplerOwner* mOwner;
    IZorvantaSamplerEngine* mA = nullptr;
    IZorvantaSamplerEngine* mB = nullptr;
    ISampler* mSamplerA = nullptr;
    ISampler* mSamplerB = nullptr;
    IGuitar* mGuitarA = nullptr;
    IGuitar* mGuitarB = nullptr;
    VisibleInstruments mVisible;
    std::atomic<bool> mUseSecond {false};
    Zorvanta::Ref<Zorvanta::Delegate> mFollow;
    std::vector<double> mWork64;
};

} // namespace plugin
