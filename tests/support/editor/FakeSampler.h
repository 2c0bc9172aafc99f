#pragma once
// A double of the sampler as its callers see it (ISampler, IGuitar and the soft-synth
// sampler interface), shared by the plug-in and the editor tests: a list of named
// instruments, parameters and states that read back what was set, the MIDI it was given
// (kept in a reserved vector), and rendering that writes a constant level into its two
// outputs. Counts the live instances, so tests can tell that every sampler made was
// destroyed.
//
// Parameters 0..73 are held to the real sampler's table (SamplerPars: 5 "VelTrsh" 0..127
// default 110, 6 "VelTrsh2" 0..127 default 125, 13 "SmplOff" 0..100 default 80) and start
// at 0 unless the test calls ResetToDefaults. GetParInfo copies the table's 40-byte row.
// Captures are logged ("capture 5 on"), and so are writes ("set 5 120") while
// recordWrites is on: the audio-thread tests of the plug-in write without allocating.
// FakeGuitar names the same double where a test uses it as the instrument list.
#include "base/SoftSynth.h"
#include "editor/DelegateList.h"
#include "sampler/IGuitar.h"
#include "sampler/ISampler.h"
#include "sampler/SamplerPars.h"

#include <algorithm>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace kvtest {

class FakeSampler final : public IZorvantaSamplerEngine, public ISampler, public IGuitar {
public:
    struct Event {
        std::array<uint8_t, 4> bytes;
        int frame;
        int call; // the processing call it came before (0 for the first)
    };

    explicit FakeSampler(std::vector<std::string> instruments = {"Electric Test::Clean"}, float renderLevel = 0.25f)
        : names(std::move(instruments))
        , level(renderLevel)
    {
        ++Live();
        events.reserve(1 << 16);
        calls.reserve(4096);
    }
    static int& Live()
    {
        static int live = 0;
        return live;
    }

    // IZorvantaSoftSynth
    void Suspend() override { ++suspends; }
    void Resume() override { ++resumes; }
    void Destroy() override
    {
        --Live();
        delete this;
    }
    void SetSampleRate(float rate) override { mSampleRate = rate; }
    void SetBlockSize(int frames) override { mBlockSize = frames; }
    void ProcessEvent(const char* m, int frame) override
    {
        // Called on the audio thread: the list never grows there, a full one drops.
        if (events.size() == events.capacity()) {
            ++droppedEvents;
            return;
        }
        events.push_back({{static_cast<uint8_t>(m[0]), static_cast<uint8_t>(m[1]), static_cast<uint8_t>(m[2]),
                              static_cast<uint8_t>(m[3])},
            frame, static_cast<int>(calls.size())});
    }
    void Process(float** outputs, int frames) override { Fill(outputs, frames, true); }
    void ProcessReplacing(float** outputs, int frames) override { Fill(outputs, frames, false); }
    void GetState(Zorvanta::OutputRandomAccessStream*) override { }
    void SetState(Zorvanta::InputRandomAccessStream*) override { }
    void GetEditorSize(int& w, int& h) override { w = h = 0; }
    bool OpenEditor(void*) override { return false; }
    bool CloseEditor() override { return false; }
    const char* ProductName() override { return "Fake"; }
    int ProductVersion() override { return 1; }
    uint32_t ProductID() override { return 0; }
    const char* OutputName() override { return "FS"; }
    int MaxDataSize() override { return 0; }
    void SetCurrentProcessLevel(ZVSS_CPL l) override { processLevel = l; }
    void Process64BitReplacing(double** outputs, int frames) override
    {
        if (calls.size() < calls.capacity())
            calls.push_back(frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                outputs[c][i] = level;
    }
    bool SetProcessPrecision(ZVSS_PCSN) override { return acceptsPrecision; }
    int SetMaxOutputs(int count) override { return count; }

    // IZorvantaSamplerEngine
    bool IsEditorOpened() override { return false; }
    int getChunk(void**, bool) override { return 0; }
    int setChunk(void*, int, bool) override { return 0; }
    IGuitar* GetIGuitar() override { return this; }
    ISampler* GetISampler() override { return this; }
    void* GetSGlobalsData() override { return nullptr; }
    void SetMasterEngine(IZorvantaSamplerEngine* m) override { master = m; }

    // ISampler
    void SetParCapture(int par, bool capture) override
    {
        captures.push_back("capture " + std::to_string(par) + (capture ? " on" : " off"));
    }
    // Values are held to the real sampler's ranges, and the listeners hear of each set.
    void SetPar(int par, int value) override
    {
        if (recordWrites)
            writes.push_back("set " + std::to_string(par) + " " + std::to_string(value));
        const int row = Zorvanta::SamplerPars::RowOf(par);
        if (row < 0)
            return;
        const Zorvanta::tagSamplerParamInfo& info = Zorvanta::SamplerPars::sInfo[row];
        pars[static_cast<size_t>(par)] = std::clamp<int>(value, info.minimum, info.maximum);
        FireParChanged(par);
    }
    int GetPar(int par) override { return par >= 0 && par < kParCount ? pars[static_cast<size_t>(par)] : 0; }
    bool GetParInfo(int par, Zorvanta::tagSamplerParamInfo* info, unsigned long size) const override
    {
        const int row = Zorvanta::SamplerPars::RowOf(par);
        if (!describes || row < 0 || !info || size < sizeof *info)
            return false;
        *info = Zorvanta::SamplerPars::sInfo[row];
        return true;
    }
    bool IsCheckBox(int par) const override
    {
        const int row = Zorvanta::SamplerPars::RowOf(par);
        return row >= 0 && Zorvanta::SamplerPars::sInfo[row].maximum - Zorvanta::SamplerPars::sInfo[row].minimum == 1;
    }
    void AddParChangedDelegate(Zorvanta::Delegate1<int>* d) override { AddDelegate(parListeners, d); }
    void RemoveParChangedDelegate(Zorvanta::Delegate1<int>* d) override { RemoveDelegate(parListeners, d); }
    void AddAllParsChangedDelegate(Zorvanta::Delegate* d) override { AddDelegate(allParsListeners, d); }
    void RemoveAllParsChangedDelegate(Zorvanta::Delegate* d) override { RemoveDelegate(allParsListeners, d); }
    void SetState(int par, bool on) override
    {
        if (par < 0 || par >= kParCount)
            return;
        states[static_cast<size_t>(par)] = on;
        FireParChanged(par);
    }
    bool GetState(int par) override { return par >= 0 && par < kParCount && states[static_cast<size_t>(par)]; }
    // Values stay: the plug-in tests rely on that. ResetToDefaults is the test's own.
    void Reset() override
    {
        ++resets;
        FireAllParsChanged();
    }

    // Every parameter at the table's default; nobody is told.
    void ResetToDefaults()
    {
        for (int par = 0; par < kParCount; ++par)
            pars[static_cast<size_t>(par)] = Zorvanta::SamplerPars::sInfo[Zorvanta::SamplerPars::RowOf(par)].defValue;
    }
    // [any] Raise a notice on the calling thread, allocating nothing.
    void FireParChanged(int par)
    {
        for (size_t i = 0; i < parListeners.size(); ++i)
            (*parListeners[i])(par);
    }
    void FireAllParsChanged()
    {
        for (size_t i = 0; i < allParsListeners.size(); ++i)
            (*allParsListeners[i])();
    }
    void FireInstrumentChanged()
    {
        for (size_t i = 0; i < instrumentListeners.size(); ++i)
            (*instrumentListeners[i])();
    }
    int ParListeners() const { return static_cast<int>(parListeners.size()); }
    int AllParsListeners() const { return static_cast<int>(allParsListeners.size()); }
    int InstrumentListeners() const { return static_cast<int>(instrumentListeners.size()); }
    std::vector<std::string> TakeWrites()
    {
        std::vector<std::string> out;
        out.swap(writes);
        return out;
    }

    // IGuitar
    int GetNumInstruments() override { return static_cast<int>(names.size()); }
    void GetInstrumentInfo(int index, SInstrumentInfo& info) override
    {
        info.status = 0;
        std::memset(info.name, 0, sizeof info.name);
        if (index >= 0 && index < GetNumInstruments())
            std::strncpy(info.name, names[static_cast<size_t>(index)].c_str(), sizeof info.name - 1);
    }
    int GetCurrentInstrument() override { return current; }
    int SetCurrentInstrument(int index) override
    {
        requested.push_back(index);
        current = index >= 0 && index < GetNumInstruments() ? index : -1;
        FireInstrumentChanged();
        return 0;
    }
    void AddCurInstrChangedDelegate(Zorvanta::Delegate* d) override { AddDelegate(instrumentListeners, d); }
    void RemoveCurInstrChangedDelegate(Zorvanta::Delegate* d) override { RemoveDelegate(instrumentListeners, d); }
    void EnumInstruments() override { }
    void ForceEnumInstruments() override { }
    void SetUIDelegate(UIDelegate*) override { }
    bool CanLocateBanks() const override { return false; }

    std::vector<std::string> names;
    int current = -1;
    std::vector<int> requested; // every index asked for
    float level;
    std::array<int, kParCount> pars {};
    std::array<bool, kParCount> states {};
    std::vector<Event> events; // reserved; past its capacity events are counted, not kept
    int droppedEvents = 0;
    std::vector<int> calls; // the frames of each processing call (reserved)
    int suspends = 0;
    int resumes = 0;
    int processLevel = 0;
    bool acceptsPrecision = true;
    bool describes = true; // false: GetParInfo gives no description
    IZorvantaSamplerEngine* master = nullptr;
    int resets = 0;
    std::vector<std::string> captures; // "capture 5 on", in order
    bool recordWrites = false;
    std::vector<std::string> writes; // "set 5 120", while recordWrites is on

private:
    template<class D> using List = DelegateList<D>;

    List<Zorvanta::Delegate1<int>> parListeners;
    List<Zorvanta::Delegate> allParsListeners;
    List<Zorvanta::Delegate> instrumentListeners;

    void Fill(float** outputs, int frames, bool adding)
    {
        if (calls.size() < calls.capacity())
            calls.push_back(frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                outputs[c][i] = (adding ? outputs[c][i] : 0.0f) + level;
    }
};

// The same double, as the instrument list.
using FakeGuitar = FakeSampler;

} // namespace kvtest
