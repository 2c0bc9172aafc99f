#pragma once
// The strummer's test kit: a strummer on parameters of its own and a recording engine,
// with every parameter change handed to it as the front object hands them over; the
// controller played on the audio thread; the commands of the latest event as text; and
// the front object over the real strummer.
#include "JoyKit.h"

#include "joystick/Strummer.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace strumkit {

using joykit::Btn;
using joykit::Ev;
using Zuruvove::Event;

inline uint32_t P(int status, int key, int value)
{
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(key) << 8 | static_cast<uint32_t>(value) << 16;
}

// The special key of a stroke code.
inline int Key(int stroke) { return nsJoyTranslator::GuitarStrokeToSpecialKey(stroke); }

struct TabEntry {
    int combination, root, type, bass, position;
};

// A tab of regular chords; every other entry cleared.
inline Zuruvove::ChordMap Tab(const std::vector<TabEntry>& entries)
{
    Zuruvove::ChordMap tab;
    for (const TabEntry& e : entries)
        tab[static_cast<size_t>(e.combination)] = Kord(e.root, e.type, e.bass, e.position, 0, 0);
    return tab;
}

// What the strummer told its listeners.
struct StrumEvents {
    StrumEvents() { listener = Zorvanta::MemberDelegate(this, &StrumEvents::On); }
    void On(const Zuruvove::StrumEvent& e) { events.push_back(e); }
    std::vector<Zuruvove::StrumEvent> Of(int kind) const
    {
        std::vector<Zuruvove::StrumEvent> out;
        for (const auto& e : events) {
            if (e.kind == kind)
                out.push_back(e);
        }
        return out;
    }
    std::vector<Zuruvove::StrumEvent> events;
    Zorvanta::Ref<Zuruvove::StrumListener> listener;
};

// A strummer, on in play mode 2 (the chord tab) with the humaniser off, so that a stroke
// played from a level guitar has velocity 60.
class Rig {
public:
    Rig()
    {
        mListener = Zorvanta::makeDelegate(this, &Rig::OnPar);
        parameters.AddParsListener(mListener.get());
        strummer.Init(nullptr, &parameters, &synth);
        strummer.AddStrumEventListener(heard.listener.get());
        Set(Zuruvove::par::kRandomOn, 0);
        Set(Zuruvove::par::kRandomOffset, 0);
        Set(Zuruvove::par::kPlayMode, 2);
        Set(Zuruvove::par::kOn, 1);
        Play(Ev(Event::kTilt, 64));
        synth.Clear();
        heard.events.clear();
    }
    ~Rig()
    {
        strummer.RemoveStrumEventListener(heard.listener.get());
        parameters.RemoveParsListener(mListener.get());
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void Set(int id, int value) { parameters.SetPar(id, value); }
    // One muted strum, which also sends the engine the chord the strummer holds since its
    // parameters were loaded (position and all), and nothing recorded of it.
    void Warm()
    {
        Down();
        synth.Clear();
        heard.events.clear();
    }
    void SetTab(const Zuruvove::ChordMap& tab)
    {
        Zorvanta::AudioThreadScope audio;
        strummer.SetCurrentChordMap(tab);
    }
    void Play(const Event& e)
    {
        Zorvanta::AudioThreadScope audio;
        strummer.OnEvent(e);
    }
    void Play(std::initializer_list<Event> events)
    {
        for (const Event& e : events)
            Play(e);
    }
    void Press(int button) { Play(Btn(button, true)); }
    void Release(int button) { Play(Btn(button, false)); }
    void Down() { Play({Ev(Event::kDirection, 4), Ev(Event::kDirection, 0)}); }
    void Up() { Play({Ev(Event::kDirection, 3), Ev(Event::kDirection, 0)}); }
    void Render(int frames)
    {
        Zorvanta::AudioThreadScope audio;
        strummer.Render(frames);
    }

    // The latest event's to-do list: "cmd" or "cmd:argument" for each word, set-chord
    // words as "1" alone.
    std::string Commands() const
    {
        std::ostringstream out;
        const Zuruvove::ToDoList& list = strummer.todo();
        for (int i = 0; i < list.capacity() && list.word(i) != Zuruvove::kEmptyToDo; ++i) {
            const int c = Zuruvove::ToDoCommand(list.word(i));
            const int64_t a = Zuruvove::ToDoArgument(list.word(i));
            out << (i ? " " : "") << c;
            // A top-bit argument (a string stroke that plays without a chord) ends in "t".
            const bool top = a > 0 && (a & Zuruvove::Strummer::kArgTopBit);
            if (c == 15 || (c != 1 && a != 1))
                out << ':' << (top ? a & ~Zuruvove::Strummer::kArgTopBit : a) << (top ? "t" : "");
        }
        return out.str();
    }
    // The packets sent since the last call.
    std::vector<uint32_t> Take()
    {
        auto out = synth.packets;
        synth.packets.clear();
        return out;
    }
    // The note-on keys of the packets sent since the last call, stroke keys and layers.
    std::vector<int> Notes()
    {
        std::vector<int> keys;
        for (uint32_t p : Take()) {
            if ((p & 0xFF) == 0x90)
                keys.push_back(static_cast<int>((p >> 8) & 0xFF));
        }
        return keys;
    }

    Zuruvove::Parameters parameters;
    kvtest::GuitarSynthDouble synth;
    Zuruvove::Strummer strummer;
    StrumEvents heard;

private:
    void OnPar(Zuruvove::ParId id, int value) { strummer.OnParChanged(id, value); }
    Zorvanta::Ref<Zuruvove::ParListener> mListener;
};

// The front object over the real strummer (and a recording soloist), on in play mode 2
// with the humaniser off.
struct StrumMode : joykit::Mode {
    StrumMode()
        : Mode(OwnStrummer {})
        , real(static_cast<Zuruvove::Strummer*>(&mode->strummer()))
    {
        SetPar(Zuruvove::par::kRandomOn, 0);
        SetPar(Zuruvove::par::kRandomOffset, 0);
        SetPar(Zuruvove::par::kOn, 1);
    }
    ~StrumMode() { mode->WaitForControlWork(); }

    // The controller's notes: frets green (0) to orange (4), back, the strum bar.
    void Fret(int fret, bool down, int frame = 0) { Midi(down ? 0x90 : 0x80, 127 - fret, down ? 64 : 0, frame); }
    void Back(bool down, int frame = 0) { Midi(down ? 0x90 : 0x80, 120, down ? 64 : 0, frame); }
    void Strum(bool down, int frame = 0)
    {
        Midi(0x90, down ? 121 : 122, 64, frame);
        Midi(0x80, down ? 121 : 122, 0, frame + 1);
    }
    // The note-on keys sent since the last call.
    std::vector<int> Notes()
    {
        std::vector<int> keys;
        for (uint32_t p : synth.packets) {
            if ((p & 0xFF) == 0x90)
                keys.push_back(static_cast<int>((p >> 8) & 0xFF));
        }
        synth.packets.clear();
        return keys;
    }

    Zuruvove::Strummer* real = nullptr;
};

} // namespace strumkit
