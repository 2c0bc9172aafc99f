#pragma once
// Pieces of the soloist's tests: a soloist on its own over a recording engine (every
// parameter change reaches it, as the front object hands them over), a front object with
// the real soloist, a song and a transport a test scripts, and the packets' fields.
#include "JoyKit.h"

#include "joystick/Soloist.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace solokit {

using Zuruvove::Event;
using Zuruvove::ParId;
using Zuruvove::Soloist;

struct Pk {
    int status;
    int d1;
    int d2;
    bool operator==(const Pk& o) const { return status == o.status && d1 == o.d1 && d2 == o.d2; }
};

inline std::ostream& operator<<(std::ostream& os, const Pk& p)
{
    return os << std::hex << "{0x" << p.status << ", " << std::dec << p.d1 << ", " << p.d2 << "}";
}

inline Pk Decode(uint32_t p)
{
    return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)};
}

// The solo-path packets (0x20 + channel off, 0x30 + channel on) from index `from` on.
inline std::vector<Pk> SoloPackets(const std::vector<unsigned>& packets, size_t from = 0)
{
    std::vector<Pk> out;
    for (size_t i = from; i < packets.size(); ++i) {
        const Pk p = Decode(packets[i]);
        if ((p.status & 0xF0) == 0x20 || (p.status & 0xF0) == 0x30)
            out.push_back(p);
    }
    return out;
}

// The note table as it stands.
inline std::vector<int> TableOf(const Soloist& s)
{
    const auto& t = s.noteTable();
    return std::vector<int>(t.notes, t.notes + t.length);
}

// The solo-path packets sent since `seen`, which moves past them.
inline std::vector<Pk> TakeSolo(const kvtest::GuitarSynthDouble& synth, size_t& seen)
{
    auto out = SoloPackets(synth.packets, seen);
    seen = synth.packets.size();
    return out;
}

inline Pk On(int channel, int note, int velocity) { return {0x30 + channel, note, velocity}; }
inline Pk Off(int channel, int note) { return {0x20 + channel, note, 0}; }

class LordLog : public Zuruvove::IPickerLord {
public:
    void EnableTiltEvents(bool on) override { tilt.push_back(on); }
    std::vector<bool> tilt;
};

// E major open, highest first: the voicing the engine's user chord map gives in tests.
inline const std::vector<int> kOpenE = {64, 59, 56, 52, 47, 40};

// A soloist with its own parameters and recording engine. The randomizer is off and its
// offset 0, so velocities follow the tilt exactly.
struct Rig {
    Rig()
    {
        listener = Zorvanta::makeDelegate(this, &Rig::OnPar);
        pars.AddParsListener(listener.get());
        synth.userVoicing = kOpenE;
        synth.bassPitch = 40;
        synth.msecTime = 10000;
        solo.Init(&lord, &pars, &synth);
        Set(42, 0);
        Set(43, 0);
    }
    ~Rig() { pars.RemoveParsListener(listener.get()); }
    void OnPar(ParId id, int value) { solo.OnParChanged(id, value); }
    void Set(ParId id, int value) { pars.SetPar(id, value); }
    void Do(Event e)
    {
        Zorvanta::AudioThreadScope audio;
        solo.OnEvent(e);
    }
    void Press(int b) { Do(Event::ButtonEvent(b, true)); }
    void Release(int b) { Do(Event::ButtonEvent(b, false)); }
    void Dir(int d) { Do(Event::Of(Event::kDirection, d)); }
    // Solo packets since the last call.
    std::vector<Pk> Take() { return TakeSolo(synth, seen); }

    Zuruvove::Parameters pars;
    kvtest::GuitarSynthDouble synth;
    LordLog lord;
    Soloist solo;
    Zorvanta::Ref<Zuruvove::ParListener> listener;
    size_t seen = 0;
};

// A transport and a song a test scripts.
class FakeTransport : public ITransport {
public:
    unsigned GetSamplePos() override { return pos; }
    void SetSamplePos(unsigned p) override { pos = p; }
    int GetSampleRate() override { return 44100; }
    int GetTempo() override { return 120; }
    bool isPlaying() override { return playing; }
    void AddTrasportEventListener(Listener* l) override { listener = l; }
    void RemoveTrasportEventListener(Listener* l) override
    {
        if (listener == l)
            listener = nullptr;
    }
    void doCommand(enCommands) override { }
    unsigned pos = 0;
    bool playing = false;
    Listener* listener = nullptr;
};

class FakeScore : public IScore {
public:
    double GetTempo() override { return 120; }
    int GetMelodyNotesNum() override { return static_cast<int>(notes.size()); }
    bool GetMelodyNote(int i, MelodyNote& n) override
    {
        if (i < 0 || i >= static_cast<int>(notes.size()))
            return false;
        n = notes[i];
        return true;
    }
    int GetChordIndex(ITransport::TransportE) override { return -1; }
    bool GetChord(int, Kord&, uint32_t&) override { return false; }
    std::vector<MelodyNote> notes;
};

// The front object with the real soloist, a recording strummer and engine, switched on
// in play mode 5 with the randomizer off.
struct SoloMode {
    SoloMode()
    {
        Zuruvove::ZuruvoveParts parts;
        parts.strummer = std::make_unique<joykit::RecordingStrummer>(strumLog);
        mode = std::make_unique<Zuruvove::Zuruvove>(std::move(parts));
        synth.userVoicing = kOpenE;
        synth.bassPitch = 40;
        synth.msecTime = 10000;
        mode->SetSynth(&synth);
        soloist = static_cast<Soloist*>(&mode->soloist());
        SetPar(42, 0);
        SetPar(43, 0);
        SetPar(Zuruvove::par::kOn, 1);
        SetPar(Zuruvove::par::kPlayMode, 5);
    }
    // Changes from a control thread reach the soloist at the next block.
    void SetPar(ParId id, int value)
    {
        mode->parameters().SetPar(id, value);
        Render(0);
        mode->WaitForControlWork();
    }
    void SetChord(const Kord& chord)
    {
        mode->SetChord(chord);
        Render(0);
    }
    // One controller event, played in a block of its own so that order is kept.
    void Do(Event e)
    {
        mode->onControllerEvent(e);
        Render(32);
    }
    void Play(std::initializer_list<Event> events)
    {
        for (const Event& e : events)
            Do(e);
    }
    void Render(int frames)
    {
        Zorvanta::AudioThreadScope audio;
        mode->Render(frames);
    }
    std::vector<Pk> Take() { return TakeSolo(synth, seen); }

    kvtest::GuitarSynthDouble synth;
    joykit::PerformerLog strumLog;
    std::unique_ptr<Zuruvove::Zuruvove> mode;
    Soloist* soloist = nullptr;
    size_t seen = 0;
};

inline Event Btn(int index, bool down) { return Event::ButtonEvent(index, down); }
inline Event Dir(int d) { return Event::Of(Event::kDirection, d); }
inline Event Tilt(int t) { return Event::Of(Event::kTilt, t); }
inline Event Whammy(int w) { return Event::Of(Event::kWhammy, w); }
inline Event Touch(int z) { return Event::Of(Event::kTouch, z); }

} // namespace solokit
