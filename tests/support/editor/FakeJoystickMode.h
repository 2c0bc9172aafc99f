#pragma once
// Doubles of the Joystick mode's front and devices for the Joystick panel:
//
//   * FakeGameController: a game controller with a name; records Learn; Send puts an
//     event through the real state and listener chain, on the calling thread or
//     (SendOnThread) a thread of its own.
//   * FakeControllerManager: calls a new arrival listener at once for every attached
//     controller; Attach and Detach tell the listeners on the calling thread, or on a
//     thread of their own (...OnThread).
//   * FakeJoystickMode: the chord tabs' FakeZuruvove over its own FakeZuruvovePars, with a
//     FakeControllerManager; SetController accepts only controllers the test allows (all
//     by default) and records the calls; IsTarnelAbsent answers what the test sets.
//   * FakeMidiPortProbe: answers the state set, counting the probes.
//
// Thread roles: one thread at a time, except the ...OnThread calls.
#include "editor/FakeChordTabs.h"
#include "editor/FakeZuruvove.h"
#include "joystick/IZuruvove.h"
#include "platform/sequencer/MidiPortProbe.h"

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

// The parameter set, built before the mode that refers to it.
struct JoystickModePars {
    FakeZuruvovePars pars;
};

class FakeJoystickMode : public JoystickModePars, public FakeZuruvove {
public:
    FakeJoystickMode() : FakeZuruvove(pars) {}
    void SetController(Zorvanta::Ref<Zuruvove::Controller> controller) override;
    Zorvanta::Ref<Zuruvove::Controller> GetController() const override { return current; }
    bool IsTarnelAbsent() const override { return portAbsent; }
    Zuruvove::IControllerManager* GetIControllerManager() override { return withManager ? &manager : nullptr; }

    FakeControllerManager manager;
    Zorvanta::Ref<Zuruvove::Controller> current;
    bool acceptChoices = true;
    bool portAbsent = false;
    bool withManager = true;
    std::vector<std::string> choices; // the names chosen, "-" for none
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
