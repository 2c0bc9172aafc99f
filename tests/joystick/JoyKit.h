#pragma once
// Shared pieces of the Joystick-mode tests: recording performers, a scripted controller,
// a recording port transport, folders of their own for the mode's files, and a front
// object built over them.
#include "GuitarSynthDouble.h"
#include "TempDir.h"

#include "base/RealTime.h"
#include "joystick/EchoTransport.h"
#include "joystick/Folders.h"
#include "joystick/Performers.h"
#include "joystick/StrokePlayer.h"
#include "joystick/Zuruvove.h"
#include "platform/StandardFolders.h"

#include <cerrno>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace Zuruvove {
// Readable failures: "button 3 down", "tilt 90".
inline void PrintTo(const Event& e, std::ostream* os)
{
    static const char* const kNames[] = {"none", "button", "direction", "whammy", "tilt", "touch"};
    const int k = e.kind();
    *os << (k <= 5 ? kNames[k] : "type") << ' ';
    if (k == Event::kButton)
        *os << e.buttonIndex() << (e.pressed() ? " down" : " up");
    else if (k == Event::kWhammy)
        *os << e.signedByte();
    else
        *os << e.byte();
}
} // namespace Zuruvove

namespace joykit {

using Zuruvove::Event;

// What a recording performer saw: events with the frame at which they arrived, and the
// slices it rendered.
struct PerformerLog {
    struct Seen {
        Event event;
        int at;
    };
    std::vector<Seen> events;
    std::vector<int> slices;
    std::vector<std::pair<int, int>> pars;
    std::vector<Kord> chords;
    int allNotesOff = 0;
    int audits = 0;
    int updates = 0;
    int position = 0; // frames rendered so far

    void Reserve(size_t n)
    {
        events.reserve(n);
        slices.reserve(n);
        pars.reserve(n);
        chords.reserve(n);
    }
    void Clear()
    {
        events.clear();
        slices.clear();
        pars.clear();
        chords.clear();
        allNotesOff = audits = updates = 0;
        position = 0;
    }
};

template <class Base>
class Recording : public Base {
public:
    explicit Recording(PerformerLog& log)
        : mLog(log)
    {
    }
    void SetChord(const Kord& chord) override { mLog.chords.push_back(chord); }
    void UpdateChord() override { ++mLog.updates; }
    void AuditChord() override { ++mLog.audits; }
    void Render(int frames) override
    {
        mLog.slices.push_back(frames);
        mLog.position += frames;
    }
    void OnEvent(const Event& event) override
    {
        Base::OnEvent(event);
        mLog.events.push_back({event, mLog.position});
    }
    void OnSongChanged() override { }
    void AllNotesOff() override { ++mLog.allNotesOff; }
    bool isVeloPlusOnWhammyOn() const override { return false; }
    void OnParChanged(Zuruvove::ParId id, int value) override
    {
        Base::OnParChanged(id, value);
        mLog.pars.emplace_back(id, value);
    }
    void OnTransportEvent(ITransport::TransportE) override { }

protected:
    PerformerLog& mLog;
};

class RecordingStrummer : public Recording<Zuruvove::IStrummer> {
public:
    using Recording::Recording;
    void SetCurrentChordMap(const Zuruvove::ChordMap& tab) override
    {
        this->tab.assignEntries(tab);
        ++tabs;
    }
    void AddStrumEventListener(Zuruvove::StrumListener*) override { }
    void RemoveStrumEventListener(Zuruvove::StrumListener*) override { }
    Zuruvove::ChordMap tab;
    int tabs = 0;
};

class RecordingSoloist : public Recording<Zuruvove::ISoloist> {
public:
    using Recording::Recording;
    void SetTonality(char root, Zuruvove::TonalityTypeT type) override { tonalities.emplace_back(root, type); }
    void AddSoloEventListener(Zuruvove::SoloListener*) override { }
    void RemoveSoloEventListener(Zuruvove::SoloListener*) override { }
    std::vector<std::pair<int, int>> tonalities;
};

// A controller a test plays by hand.
class FakeController : public Zuruvove::Controller {
public:
    explicit FakeController(const char* name = "Fake")
        : mName(name)
    {
    }
    Zorvanta::String GetName() const override { return mName.c_str(); }
    void Resume() override { ++resumes; }
    void Suspend() override
    {
        ++suspends;
        Controller::Suspend();
    }
    void Press(int button) { Put(Event::ButtonEvent(button, true)); }
    void Release(int button) { Put(Event::ButtonEvent(button, false)); }
    int resumes = 0;
    int suspends = 0;

private:
    std::string mName;
};

// The port: records every message written, counts opens and closes; opening fails while
// `failOpen` is set.
class RecordingTransport : public Zorvanta::IEchoTransport {
public:
    int Open(int& handle) override
    {
        ++opens;
        if (failOpen)
            return ENOENT;
        handle = 7;
        return 0;
    }
    bool Close(int& handle) override
    {
        ++closes;
        handle = -1;
        return true;
    }
    int Write(int, int port, const uint8_t* bytes, int count) override
    {
        if (count == 3 && port == 0)
            messages.push_back({bytes[0], bytes[1], bytes[2]});
        return 0;
    }
    struct Message {
        uint8_t status, d1, d2;
    };
    std::vector<Message> messages;
    int opens = 0;
    int closes = 0;
    bool failOpen = false;
};

// Installs a transport for the scope.
class TransportScope {
public:
    explicit TransportScope(Zorvanta::IEchoTransport* t) { Zorvanta::SetEchoTransport(t); }
    ~TransportScope() { Zorvanta::SetEchoTransport(nullptr); }
};

// The mode's three folders inside a temporary folder. A test program's modes use one
// such set, made on first use; a scope of its own replaces it for a test that writes
// files, and puts the shared one back.
class JoyFolders {
public:
    JoyFolders() { Zuruvove::SetFoldersForTesting(appData().c_str(), module().c_str(), resources().c_str()); }
    ~JoyFolders() { Shared(); }
    std::string appData() const { return dir.path() + "/appdata/"; }
    std::string module() const { return dir.path() + "/module/"; }
    std::string resources() const { return dir.path() + "/resources/"; }
    // Writes a file into one of the folders (made when missing).
    void Write(const std::string& folder, const std::string& name, const std::string& bytes) const
    {
        Zorvanta::platform::MakeFolders(folder.c_str(), 0700);
        kvtest::WriteFileBytes(folder + name, bytes);
    }
    kvtest::TempDir dir;

    // Points the mode at the program's shared set.
    static void Shared()
    {
        static kvtest::TempDir shared;
        const std::string base = shared.path();
        Zuruvove::SetFoldersForTesting(
            (base + "/appdata/").c_str(), (base + "/module/").c_str(), (base + "/resources/").c_str());
    }
};

// Every test program of the mode starts on the shared folders, never the user's own.
inline const bool kSharedFolders = (JoyFolders::Shared(), true);
// ... and with no controllers but the ones a test attaches: never the machine's own.
inline const bool kNoDevices = (Zuruvove::ControllerManager::SetSourceFactory(nullptr), true);

// A front object over recording performers and a recording engine.
struct Mode {
    Mode()
    {
        Zuruvove::ZuruvoveParts parts;
        auto s = std::make_unique<RecordingStrummer>(strumLog);
        auto o = std::make_unique<RecordingSoloist>(soloLog);
        strummer = s.get();
        soloist = o.get();
        parts.strummer = std::move(s);
        parts.soloist = std::move(o);
        mode = std::make_unique<Zuruvove::Zuruvove>(std::move(parts));
        mode->SetSynth(&synth);
    }
    // The same over the mode's own strummer (`strummer` stays null).
    struct OwnStrummer {};
    explicit Mode(OwnStrummer)
    {
        Zuruvove::ZuruvoveParts parts;
        auto o = std::make_unique<RecordingSoloist>(soloLog);
        soloist = o.get();
        parts.soloist = std::move(o);
        mode = std::make_unique<Zuruvove::Zuruvove>(std::move(parts));
        mode->SetSynth(&synth);
    }

    // Parameters set from a control thread take effect at the next block.
    void SetPar(int id, int value)
    {
        mode->parameters().SetPar(id, value);
        Render(0);
        mode->WaitForControlWork();
    }
    bool Midi(int status, int d1, int d2, int frame = 0)
    {
        const unsigned char m[3] = {static_cast<unsigned char>(status), static_cast<unsigned char>(d1),
            static_cast<unsigned char>(d2)};
        Zorvanta::AudioThreadScope audio;
        return mode->ProcessEvent(m, frame);
    }
    void Render(int frames)
    {
        Zorvanta::AudioThreadScope audio;
        mode->Render(frames);
    }
    // The events the strummer saw, in order.
    std::vector<Event> StrummerEvents() const
    {
        std::vector<Event> out;
        for (auto& s : strumLog.events)
            out.push_back(s.event);
        return out;
    }

    kvtest::GuitarSynthDouble synth;
    PerformerLog strumLog;
    PerformerLog soloLog;
    RecordingStrummer* strummer = nullptr;
    RecordingSoloist* soloist = nullptr;
    std::unique_ptr<Zuruvove::Zuruvove> mode;
};

// A strummer as far as the performer base and the stroke player need one: its own
// parameters and recording engine, and every owner flag at hand.
class TestStrummer : public Zuruvove::Picker, public Zuruvove::IScreamerOwner {
public:
    TestStrummer()
        : player(*this)
    {
        Init(nullptr, &parameters, &synth);
        player.setSynth(&synth);
    }
    void SetChord(const Kord&) override { }
    void UpdateChord() override { }
    void AuditChord() override { }
    void Render(int) override { }
    void OnSongChanged() override { }
    bool isVeloPlusOnWhammyOn() const override { return plus; }
    void OnTransportEvent(ITransport::TransportE) override { }

    bool isStrummerOn() const override { return on; }
    int chorderMode() const override { return mode; }
    Zuruvove::ChorderMode_Easy_Data_t& easyData() override { return easy; }
    void currentChord(int& r, int& t, int& b) const override
    {
        r = root;
        t = type;
        b = bass;
    }
    bool chordsAllowed() const override { return allowed; }
    bool accentEngaged() const override { return accent; }
    bool firstStrokeAfterChordChange() const override { return first; }
    void clearFirstStrokeAfterChordChange() override { first = false; }
    int64_t continuousTimeMs() const override { return now; }
    int veloOnButton(int v) override
    {
        ++buttonCalls;
        return easyButtons ? easyVelo.velocity(v) : v;
    }
    Zuruvove::Picker& picker() override { return *this; }

    // The packets sent since the last call.
    std::vector<uint32_t> Take()
    {
        auto out = synth.packets;
        synth.packets.clear();
        return out;
    }

    Zuruvove::Parameters parameters;
    kvtest::GuitarSynthDouble synth;
    Zuruvove::AScreamer player;
    Zuruvove::ChorderMode_Easy_Data_t easy;
    Zuruvove::EasyMode_VeloButtons_t easyVelo;
    bool easyButtons = false;
    bool plus = false;
    bool on = true;
    int mode = 0;
    int root = 7, type = 0, bass = -1;
    bool allowed = true, accent = false, first = false;
    int64_t now = 0;
    int buttonCalls = 0;
};

inline Event Btn(int index, bool down) { return Event::ButtonEvent(index, down); }
inline Event Ev(Event::Type t, int v) { return Event::Of(t, v); }

} // namespace joykit
