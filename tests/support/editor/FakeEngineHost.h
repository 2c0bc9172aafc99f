#pragma once
// The engine as the editor reaches it, for the editor tests: an IZorvantaHost whose
// get_interface answers from a table the test fills, holding the doubles of every
// interface the editor asks for by name. Fill() enters them under the engine's own
// names; a name not in the table answers null, and "ZVGuitarView-COM-IUnknown" always
// does (nobody answers it). Every name asked is recorded, in order, so a test sees what
// the editor looked up. Later tests add their own doubles (players, tracks, the MIDI
// context) with Set.
//
// OnEngineThread runs a callback of the doubles on a thread named "engine" (or another
// name) and waits for it, as the engine calls back from its own threads.
//
// Thread roles: the table and the log belong to the test's thread; get_interface may be
// asked from any thread while nobody changes the table.
#include "base/SoftSynth.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/FakeSampler.h"
#include "editor/FakeZuruvove.h"
#include "plugin/NotificationSink.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

// A double of the engine's notification sink: it keeps the delegates the editor adds
// and calls them all in GoingAway, as the engine does when it is destroyed.
class FakeNotificationSink : public Zorvanta::INotificationSink {
public:
    void AddNotificationListener(Zorvanta::Ref<Zorvanta::Delegate> listener) override;
    void RemoveNotificationListener(Zorvanta::Ref<Zorvanta::Delegate> listener) override;
    void GoingAway();
    int Listeners() const { return static_cast<int>(mListeners.size()); }

private:
    DelegateList<Zorvanta::Delegate> mListeners;
};

class FakeEngineHost : public IZorvantaHost {
public:
    // Nobody answers this name.
    static constexpr const char* kUnanswered = "ZVGuitarView-COM-IUnknown";

    // With the standard table filled (Fill).
    FakeEngineHost();
    FakeEngineHost(const FakeEngineHost&) = delete;
    FakeEngineHost& operator=(const FakeEngineHost&) = delete;
    ~FakeEngineHost() = default;

    // Enters the doubles under the engine's names: "IQel", "IGuitar", "ISampler",
    // "Sampler1", "GuitarUI::Knobs", "IZuruvovePars", "Zorvanta::INotificationSink";
    // "Zorvanta::MidiEffect", "IUserChordMapsMan" and "IGuitarSynth" stay null until a
    // test sets them.
    void Fill();
    // Answers p for name from now on (null: answers null).
    void Set(const std::string& name, void* p);
    // Drops every entry: the host of an engine that answers nothing.
    void Clear();

    // [any] The table's answer; the name is recorded.
    void* get_interface(const char* name) override;

    // The names asked since the last Take, in order.
    std::vector<std::string> TakeAsked();
    int Asked(const std::string& name) const;

    // Runs f on a thread of its own with the given name and waits for it.
    static void OnEngineThread(const std::function<void()>& f, const char* name = "engine");

    FakeQel qel;
    FakeSampler& sampler; // also the instrument list (FakeGuitar)
    FakeKnobs knobs;
    FakeZuruvovePars joystick;
    FakeNotificationSink sink;

private:
    struct SamplerDeleter {
        void operator()(FakeSampler* s) const { s->Destroy(); }
    };
    std::unique_ptr<FakeSampler, SamplerDeleter> mSampler;
    std::map<std::string, void*> mTable;
    mutable std::mutex mLogLock;
    std::vector<std::string> mAsked;
    std::vector<std::string> mAll;
};

} // namespace kvtest
