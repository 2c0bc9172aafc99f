#pragma once
// Doubles of the Joystick mode's front and devices for the Joystick panel:
//
//   * FakeGameController: a game controller with a name; records Learn; Send puts an
//     event through the real state and listener chain, on the calling thread or
//     (SendOnThread) a thread of its own.
//   * FakeControllerManager: calls a new arrival listener at once for every attached
//     controller; Attach and Detach tell the listeners on the calling thread, or on a
//     thread of their own (...OnThread).
//   * FakeJoystickMode: an IZuruvove over a FakeZuruvovePars and a FakeControllerManager;
//     SetController accepts only controllers the test allows (all by default) and
//     records the calls; IsTarnelAbsent answers what the test sets.
//   * FakeHost: get_interface by name from a table the test fills.
//   * FakeMidiPortProbe: answers the state set, counting the probes.
//
// Thread roles: one thread at a time, except the ...OnThread calls.
#include "base/SoftSynth.h"
#include "editor/FakeZuruvove.h"
#include "joystick/IZuruvove.h"
#include "platform/sequencer/MidiPortProbe.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

class FakeGameController : public Zuruvove::Controller {
public:
    explicit FakeGameController(std::string name) : mName(std::move(name)) {}
    Zorvanta::String GetName() const override { return Zorvanta::String(mName.c_str()); }
    void Learn() override { ++learns; }
    void Send(Zuruvove::Event e) { Put(e); }
    void SendOnThread(Zuruvove::Event e);
    int learns = 0;

private:
    std::string mName;
};

class FakeControllerManager : public Zuruvove::IControllerManager {
public:
    void AddControllerAddedListener(Listener* listener) override;
    void RemoveControllerAddedListener(Listener* listener) override;
    void AddControllerRemovedListener(Listener* listener) override;
    void RemoveControllerRemovedListener(Listener* listener) override;

    void Attach(Zorvanta::Ref<Zuruvove::Controller> c);
    void Detach(Zuruvove::Controller* c);
    void AttachOnThread(Zorvanta::Ref<Zuruvove::Controller> c);
    void DetachOnThread(Zuruvove::Controller* c);
    int AddedListeners() const { return static_cast<int>(mAdded.size()); }
    int RemovedListeners() const { return static_cast<int>(mRemoved.size()); }

private:
    std::vector<Zorvanta::Ref<Zuruvove::Controller>> mAttached;
    std::vector<Zorvanta::Ref<Listener>> mAdded, mRemoved;
};

class FakeJoystickMode : public Zuruvove::IZuruvove {
public:
    void SetSynth(IGuitarSynth*) override {}
    void SetSong(ITransport*, IScore*) override {}
    void SetTonality(char, Zuruvove::TonalityTypeT) override {}
    void SetChord(const Kord&) override {}
    void AuditChord() override {}
    void SetCurrentChordMap(const Zuruvove::IChordMap&) override {}
    Zuruvove::IChordMap* GetCurrentChordMap() override { return nullptr; }
    void Suspend() override {}
    void Resume() override {}
    bool ProcessEvent(const unsigned char*, int) override { return false; }
    void Render(int) override {}
    void OnSongChanged() override {}
    void CreateLiveView(int, int, void*) override {}
    void DestroyLiveView() override {}
    bool Save(Zorvanta::OutputStream&) const override { return true; }
    bool Load(Zorvanta::InputStream&) override { return true; }
    void SetController(Zorvanta::Ref<Zuruvove::Controller> controller) override;
    Zorvanta::Ref<Zuruvove::Controller> GetController() const override { return current; }
    bool IsTarnelAbsent() const override { return portAbsent; }
    Zuruvove::IZuruvovePars* GetIZuruvovePars() override { return &pars; }
    Zuruvove::IControllerManager* GetIControllerManager() override { return withManager ? &manager : nullptr; }
    void AddStrumEventListener(Zuruvove::StrumListener*) override {}
    void RemoveStrumEventListener(Zuruvove::StrumListener*) override {}
    void AddSoloEventListener(Zuruvove::SoloListener*) override {}
    void RemoveSoloEventListener(Zuruvove::SoloListener*) override {}

    FakeZuruvovePars pars;
    FakeControllerManager manager;
    Zorvanta::Ref<Zuruvove::Controller> current;
    bool acceptChoices = true;
    bool portAbsent = false;
    bool withManager = true;
    std::vector<std::string> choices; // the names chosen, "-" for none
};

class FakeHost : public IZorvantaHost {
public:
    void* get_interface(const char* name) override;
    std::map<std::string, void*> interfaces;
    std::vector<std::string> asked;
};

class FakeMidiPortProbe : public Zorvanta::platform::MidiPortProbe {
public:
    explicit FakeMidiPortProbe(Zorvanta::platform::MidiPortState s) : state(s) {}
    Zorvanta::platform::MidiPortState Probe() override
    {
        ++probes;
        return state;
    }
    Zorvanta::platform::MidiPortState state;
    int probes = 0;
};

} // namespace kvtest
