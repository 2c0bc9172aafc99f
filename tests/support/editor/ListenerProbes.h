#pragma once
// Listeners of the editor tests that write what they hear into one shared log, so a test
// can compare the order of everything a proxy delivered: "par 3", "all", "playback 1 2 3
// 100", "stroke Am", "fx 4 1 0", "preset <name> changed", "preset <name> all", and a site
// that logs "site ..." for each proxy callback. Each listener is equal only to itself.
//
// Thread roles: one thread at a time (the log is a plain vector).
#include "editor/ZVProxySite.h"
#include "plugin/IQel.h"
#include "ui/ViewDelegates.h"

#include <string>
#include <vector>

namespace kvtest {

using ProbeLog = std::vector<std::string>;

template <class I>
class Probe : public Zorvanta::Object_<I> {
public:
    explicit Probe(ProbeLog* log, std::string name = {}) : mLog(log), mName(std::move(name)) {}
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override
    {
        return static_cast<const Zorvanta::AbstractDelegate*>(this) == &other;
    }

protected:
    void Write(const std::string& s) { mLog->push_back(mName.empty() ? s : mName + " " + s); }

private:
    ProbeLog* mLog;
    std::string mName;
};

class ParProbe : public Probe<Zorvanta::Delegate1<EQelPars>> {
public:
    using Probe::Probe;
    void operator()(EQelPars p) override { Write("par " + std::to_string(int(p))); }
};

class AllParsProbe : public Probe<Zorvanta::Delegate> {
public:
    using Probe::Probe;
    void operator()() override { Write("all"); }
};

class PlaybackProbe : public Probe<Zorvanta::Delegate1<SPlaybackEvent>> {
public:
    using Probe::Probe;
    void operator()(SPlaybackEvent e) override
    {
        Write("playback " + std::to_string(e.kind) + " " + std::to_string(e.key) + " " + std::to_string(e.fret) + " "
            + std::to_string(e.velocity));
    }
};

class StrokeProbe : public Probe<Zorvanta::Delegate1<const char*>> {
public:
    using Probe::Probe;
    void operator()(const char* name) override { Write(std::string("stroke ") + name); }
};

class FxProbe : public Probe<Zorvanta::Delegate1<IQel::FxListenerArgs>> {
public:
    using Probe::Probe;
    void operator()(IQel::FxListenerArgs a) override
    {
        Write("fx " + std::to_string(a.slot) + " " + std::to_string(a.control) + " " + std::to_string(a.changed));
    }
};

class PresetProbe : public Probe<IQel::PresetListener> {
public:
    using Probe::Probe;
    void PresetChanged() override { Write("preset changed"); }
    void AllPresetsChanged() override { Write("preset all"); }
};

class SamplerParProbe : public Probe<Zorvanta::Delegate1<int>> {
public:
    using Probe::Probe;
    void operator()(int id) override { Write("sampler " + std::to_string(id)); }
};

// A site that logs every callback at once, on the calling thread.
class RecordingProxySite : public Zorvanta::ZVProxySite {
public:
    explicit RecordingProxySite(ProbeLog* log) : mLog(log) {}
    void OnInstrumentChanged() override { mLog->push_back("site instrument"); }
    void OnQelParameterChanged(EQelPars p) override { mLog->push_back("site par " + std::to_string(int(p))); }
    void OnQelAllParametersChanged() override { mLog->push_back("site all"); }
    void OnSamplerParameterChanged(int id) override { mLog->push_back("site sampler " + std::to_string(id)); }
    void OnSamplerAllParametersChanged() override { mLog->push_back("site sampler all"); }
    void OnStroke(const char* name) override { mLog->push_back(std::string("site stroke ") + name); }

private:
    ProbeLog* mLog;
};

} // namespace kvtest
