#pragma once
// What the chord-tab views' tests and gallery pages share:
//
//   * TestChordTabPanel: the Joystick panel as the chord-tab controllers see it. It owns
//     the controllers it is given, binds them to its master, gives a full update as the
//     transposition's (the one full update those views ask for: parameter 48), and counts
//     removals; it deletes what it still holds when it goes.
//   * ChordTabDoubles: the Joystick mode with its parameters and tab library, the knobs, the
//     guitar engine and the panel, joined to a master as a grid's controllers expect.
//
// Thread roles: the test's thread.
#include "GuitarSynthDouble.h"
#include "editor/ChordMapController.h"
#include "editor/FakeChordTabs.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/FakeZuruvove.h"
#include <vector>

namespace kvtest {

class TestChordTabPanel : public Zorvanta::ChordTabPanel {
public:
    explicit TestChordTabPanel(Zorvanta::Zuruvove::MasterController& master)
        : master(master)
    {
    }
    ~TestChordTabPanel() override
    {
        while (!owned.empty()) {
            Zorvanta::Zuruvove::Controller* c = owned.back();
            owned.pop_back();
            c->DeInit();
            delete c;
        }
    }
    void addController(Zorvanta::Zuruvove::Controller* c, bool full) override
    {
        c->Init(&master);
        if (full)
            c->Update(48);
        owned.push_back(c);
    }
    void removeController(Zorvanta::Zuruvove::Controller* c) override
    {
        std::erase(owned, c);
        c->DeInit();
        delete c;
        ++removed;
    }
    Zorvanta::Event& HideEvent() override { return hide; }
    Zorvanta::Zuruvove::MasterController* Master() override { return &master; }

    Zorvanta::Zuruvove::MasterController& master;
    std::vector<Zorvanta::Zuruvove::Controller*> owned;
    Zorvanta::Event hide;
    int removed = 0;
};

struct ChordTabDoubles {
    ChordTabDoubles()
    {
        pars.chordMaps = &lib;
        master.Join();
    }
    FakeZuruvovePars pars;
    FakeChordMapsLib lib;
    FakeZuruvove mode {pars};
    FakeKnobs knobs;
    GuitarSynthDouble synth;
    FakeQel qel;
    TestZuruvoveMaster master {&pars, &qel};
    TestChordTabPanel panel {master};
};

} // namespace kvtest
