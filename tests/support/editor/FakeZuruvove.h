#pragma once
// Doubles of the Joystick mode's services for the panel tests, and a master that routes
// the panel's ids as the panel does.
//
//   * FakeZuruvovePars: the mode's own parameter table (ids 0 to 201 but 86, their ranges
//     and defaults), values clamped to the ranges; an equal value notifies nobody; other
//     ids are ignored and read 0. Records every call ("SetPar 6 2", "GetPar 21",
//     "copyParameterInfo 12", "getPatLib_WithRefresh 1"...) and counts pattern refreshes.
//     SetParOnThread makes a change from a thread of its own.
//   * FakePatLib: patterns by display name only. The chord-tab library is whatever the
//     test puts in chordMaps (none by default).
//   * FakeParInfo: a counted description with the given range and default.
//   * TestZuruvoveMaster: kind 0 to a parameter set, kind 0x1000 to an IQel (FakeQel),
//     descriptions from the set's table or the engine's GetParInfo. Join() makes it the
//     parameter set's listener, so a change reaches UpdatePar at once, as the panel's
//     hand-off will on the UI thread.
//
// Thread roles: one thread at a time, except SetParOnThread.
#include "editor/DelegateList.h"
#include "editor/ZuruvoveControllers.h"
#include "joystick/Parameters.h"
#include "joystick/PatLib.h"
#include "plugin/IQel.h"

#include <string>
#include <vector>

namespace kvtest {

class FakePatLib : public Zuruvove::IPatLib {
public:
    FakePatLib() = default;
    explicit FakePatLib(std::vector<std::string> names) : mNames(std::move(names)) {}

    bool Save(Zorvanta::OutputStream&) const override { return true; }
    bool Load(Zorvanta::InputStream&) override { return true; }
    bool Load(const char*) override { return true; }
    void clear() override { mNames.clear(); }
    size_t size() const override { return mNames.size(); }
    void get(size_t, Zuruvove::IPickingPattern*) const override {}
    void add(const Zuruvove::IPickingPattern&) override { mNames.push_back(""); }
    void remove(size_t index) override;
    // An index past the end answers empty texts.
    Zuruvove::PickingPattern_ViewInfo viewInfo(size_t index) const override;

    std::vector<std::string> mNames;
};

class FakeParInfo : public Zuruvove::IZuruvoveParInfo, public Zorvanta::Object {
public:
    FakeParInfo(long minimum, long maximum, long def) : mMin(minimum), mMax(maximum), mDef(def) {}
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    long MinimumValue() const override { return mMin; }
    long MaximumValue() const override { return mMax; }
    long DefaultValue() const override { return mDef; }

private:
    long mMin, mMax, mDef;
};

class FakeZuruvovePars : public Zuruvove::IZuruvovePars {
public:
    FakeZuruvovePars();
    FakeZuruvovePars(const FakeZuruvovePars&) = delete;
    FakeZuruvovePars& operator=(const FakeZuruvovePars&) = delete;
    virtual ~FakeZuruvovePars() = default;

    void SetPar(Zuruvove::ParId id, int value) override;
    int GetPar(Zuruvove::ParId id) const override;
    void AddParsListener(Zuruvove::ParListener* listener) override;
    void RemoveParsListener(Zuruvove::ParListener* listener) override;
    void ResetToDefaults() override;
    Zuruvove::IChordMapsLib* getChordMapsLib() override { return chordMaps; }
    Zuruvove::IPatLib* getPatLib_WithRefresh(bool refresh) override;
    Zuruvove::IZuruvoveParInfo* copyParameterInfo(Zuruvove::ParId id) const override;
    void SaveFactoryDefaults() override;

    // --- The test's side ----------------------------------------------------------------
    // The calls recorded since the last Take.
    std::vector<std::string> Take();
    // Stores a value (clamped) without telling anybody or recording it.
    void Store(Zuruvove::ParId id, int value);
    // SetPar on a new thread, waited for.
    void SetParOnThread(Zuruvove::ParId id, int value);
    int Listeners() const { return static_cast<int>(mListeners.size()); }

    FakePatLib patterns;
    Zuruvove::IChordMapsLib* chordMaps = nullptr; // what getChordMapsLib answers
    int refreshes = 0; // getPatLib_WithRefresh(true) calls

private:
    void Record(std::string call) const { mLog.push_back(std::move(call)); }

    std::vector<int> mValues;
    mutable std::vector<std::string> mLog;
    DelegateList<Zuruvove::ParListener> mListeners;
};

class TestZuruvoveMaster : public Zorvanta::Zuruvove::MasterController, public Zuruvove::ParListener {
public:
    TestZuruvoveMaster(Zuruvove::IZuruvovePars* pars, IQel* engine);
    ~TestZuruvoveMaster() override;

    void SetPar(int pid, long value) override;
    long GetPar(int pid) override;
    Zorvanta::Ref<Zuruvove::IZuruvoveParInfo> CopyParameterInfo(int pid) const override;

    // Listens to the parameter set: each change is passed to UpdatePar.
    void Join();
    void operator()(Zuruvove::ParId id, int value) override { UpdatePar(id, value); }
    int32_t keepRef() override { return 0; }
    int32_t releaseRef() override { return 0; }
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override
    {
        return static_cast<const Zorvanta::AbstractDelegate*>(this) == &other;
    }

private:
    Zuruvove::IZuruvovePars* mPars;
    IQel* mEngine;
    bool mJoined = false;
};

} // namespace kvtest
