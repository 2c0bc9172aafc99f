#pragma once
// The effect object as the soft-synth object completes it, for tests: an application
// object over a temporary engine bundle and data folder, an effect whose host-facing
// operations are minimal doubles (ring posts go to the context double), and recorders of
// the effect's notifications.
#include "XdgFolders.h"
#include "SoftSynthContextDouble.h"
#include "TempDir.h"

#include "base/Module.h"
#include "guitar/GuitarKnobs.h"
#include "plugin/QelEffect.h"
#include "plugin/QelEffectApp.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {

// The module as if it were KavelinEngine.bundle in a temporary folder, with the user's
// data folders in it too. The module folder is root() + "/", the bundle's resources
// resources().
class PluginFolders {
public:
    PluginFolders()
        : saved(Zorvanta::Module::GetModulePath().c_str())
    {
        std::filesystem::create_directories(resources());
        std::filesystem::create_directories(root() + "/Kavelin.bundle/Contents/Linux");
        Zorvanta::Module::SetLocation((root() + "/Kavelin.bundle/Contents/Linux/KavelinEngine.so").c_str());
        Zorvanta::Module::Init("Kavelin", "4");
    }
    ~PluginFolders() { Zorvanta::Module::SetLocation((saved + "x").c_str()); }
    PluginFolders(const PluginFolders&) = delete;
    PluginFolders& operator=(const PluginFolders&) = delete;

    std::string root() const { return xdg.dir.file("modules"); }
    std::string module() const { return root() + "/"; }
    std::string resources() const { return root() + "/Kavelin.bundle/Contents/Resources/"; }
    std::string appData() const { return xdg.userData() + "/Zorvanta/Kavelin/4/"; }

    XdgFolders xdg;
    std::string saved;
};

// The guitar knob table's defaults are the process's: a test that loads a defaults file
// puts them back when it ends.
class KnobDefaultsGuard {
public:
    KnobDefaultsGuard()
    {
        const MXKnobsType& t = GuitarKnobsType();
        for (long pos = 0; pos < t.GetCount(); ++pos)
            saved.push_back(t.GetType(pos).mDef);
    }
    ~KnobDefaultsGuard()
    {
        MXKnobsType& t = GuitarKnobsType();
        for (long pos = 0; pos < t.GetCount(); ++pos) {
            if (!t.GetType(pos).IsText())
                t.SetDefault(pos, saved[static_cast<size_t>(pos)]);
        }
    }
    KnobDefaultsGuard(const KnobDefaultsGuard&) = delete;
    KnobDefaultsGuard& operator=(const KnobDefaultsGuard&) = delete;

private:
    std::vector<int64_t> saved;
};

class TestApp : public QelEffectApp {
public:
    int GetInt(const char*, const char*, int) override { return 0; }
    int WriteInt(const char*, const char*, int) override { return 0; }
    const char* GetHostDocSuffix() override { return "osx"; }
    const char* GetHostDocVerSuffix() override { return ""; }
};

// Every operation the soft-synth object supplies, answered plainly; knob writes through
// SetKnobValue go to the knob set with notification.
class TestEffect : public QelEffect {
public:
    void SendII(const unsigned long&, long) override { }
    bool isBuffered() const override { return false; }
    void midiOutShortMsg(const MXMidiPkt&) override { }
    long GetRealTime() const override { return 0; }
    long GetTPQ() const override { return 500; }
    void SetCurrTick(long) override { }
    bool StopStart() const override { return false; }
    bool PutToRTBuf(const MXMidiPkt& pkt, int ring) override { return mContext && mContext->PutToRTBuf(pkt, ring); }
    void runTrackToTime(long) override { }
    int GetInitialTempo() override { return 120; }
    void GetInitialMeter(int& n, int& d) override { n = d = 4; }
    int GetParamFormFlag() override { return 0; }
    IGuitar* GetIGuitar() override { return nullptr; }
    ISampler* GetISampler() override { return nullptr; }
    bool Save(const char*) override { return false; }
    bool Load(const char*) override { return false; }
    bool SaveAsDefault() override { return false; }
    bool SaveGuitarDefault() override { return false; }
    bool SaveZuruvoveDefault() override { return false; }
    int Fret2Pitch(int, int) override { return 0; }
    bool KnobType(long, MXKnobType&) override { return false; }
    long KnobValue(long knob) override { return mKnobs ? mKnobs->p(knob) : 0; }
    void SetKnobValue(long knob, long value) override
    {
        if (mKnobs)
            mKnobs->p(knob, value, true, true);
    }
    using IQel::AddKnobChangedDelegate;
    void AddKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>*, const long*, unsigned long) override { }
    void RemoveKnobChangedDelegate(Zorvanta::Delegate2<long, long, void>*) override { }
    bool GetParInfo(EQelPars, IZVSSExParamInfo::Info*) override { return false; }
    bool SaveTrack(const char*) override { return false; }
    bool LoadTrack(const char*) override { return false; }
    bool ExportTrackToMidi(const char*) override { return false; }

    long K(long knob) const { return mKnobs->p(knob); }
    void SetK(long knob, long value) { mKnobs->p(knob, value, true, true); }
};

// One effect initialised over a context double, de-initialised at the end.
struct EffectRig {
    EffectRig()
    {
        context.Init(&effect, &effect.GetGuitarEngine());
        effect.Init(&context);
    }
    ~EffectRig() { effect.DeInit(); }
    EffectRig(const EffectRig&) = delete;
    EffectRig& operator=(const EffectRig&) = delete;

    SoftSynthContextDouble context;
    TestEffect effect;
};

// Records what the effect's events report, in order. Equal only to itself.
template<class T> struct Heard : Zorvanta::Delegate1<T>, Zorvanta::Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override { return &other == this; }
    void operator()(T value) override { values.push_back(value); }
    std::vector<T> values;
};

} // namespace kvtest
