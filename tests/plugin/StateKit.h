#pragma once
// The soft-synth object with a real sampler over a tone bank, a host with a MIDI output,
// the real Joystick mode and a MIDI part state double, for the state tests; and a little
// little-endian byte builder and walker for blobs made and checked by hand.
#include "SoftSynthKit.h"
#include "ToneBank.h"

#include "base/StreamBuffer.h"
#include "joystick/Zuruvove.h"
#include "plugin/MidiPartState.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace kvtest {

// The MIDI part's blocks as opaque members: the song-track block carries three member
// payloads a test sets; the pattern-looper block holds no looper.
struct MidiStateDouble : plugin::IMidiPartState {
    bool SaveTo(Zorvanta::OutputStream& out) override { return looper.SaveTo(out); }
    bool CheckFrom(Zorvanta::InputStream& in, int v) override { return looper.CheckFrom(in, v); }
    bool LoadFrom(Zorvanta::InputStream& in, int v) override
    {
        ++loadsFrom;
        return looper.LoadFrom(in, v);
    }
    bool SaveTrack(Zorvanta::OutputStream& out) override
    {
        bool ok = out.WriteInt32(1);
        for (const std::string& m : members)
            ok = ok && out.WriteInt32(static_cast<int32_t>(m.size())) && out.Write(m.data(), m.size()) == m.size();
        return ok;
    }
    bool CheckTrack(Zorvanta::InputStream& in) override { return looper.CheckTrack(in); }
    bool LoadTrack(Zorvanta::InputStream& in) override
    {
        in.ReadInt32();
        for (std::string& m : members) {
            const int32_t n = in.ReadInt32();
            m.assign(static_cast<size_t>(n), '\0');
            in.Read(m.data(), m.size());
        }
        return true;
    }
    plugin::NoMidiPartState looper;
    std::string members[3]; // chord track, preview looper, song track
    int loadsFrom = 0;
};

inline IZorvantaSamplerEngine* StateRealWithParams(const char* folder, bool flag, int count, int mode)
{
    return RealSampler(folder, flag, count, mode);
}

// One constructed object; hostMidi: the host answers "IMidiOut"; realMidi: the MIDI
// part's own state blocks instead of the double.
struct StateRig {
    explicit StateRig(bool hostMidi = true, PluginFolders* shared = nullptr, bool realMidi = false)
        : folders(shared ? shared : &own.emplace())
    {
        const std::string bank = folders->xdg.dir.file("banks") + "/";
        std::filesystem::create_directories(bank);
        if (!std::filesystem::exists(bank + "Kavel4_0AC44.zvn"))
            WriteFileBytes(bank + "Kavel4_0AC44.zvn", WriteBank(BankWithWave(SineWave(220.0, 4410))));
        app.InitInstance();
        plugin::SoftSynthParts parts;
        parts.samplers = {&StateRealWithParams, nullptr, nullptr};
        if (!realMidi) {
            auto state = std::make_unique<MidiStateDouble>();
            midi = state.get();
            parts.midiState = std::move(state);
        }
        parts.worker = &worker;
        synth = new Zorvanta::QelSoftSynth(std::move(parts));
        status = synth->Construct(false, 32, 0, bank.c_str());
        if (hostMidi)
            host.midiOut = &midiOut;
        synth->Connect(&host);
    }
    ~StateRig() { synth->Destroy(); }
    StateRig(const StateRig&) = delete;
    StateRig& operator=(const StateRig&) = delete;

    std::string State()
    {
        Zorvanta::StreamBuffer buffer;
        Zorvanta::MemoryStream out(buffer);
        synth->GetState(&out);
        return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
    }
    void SetState(const std::string& bytes)
    {
        Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
        Zorvanta::MemoryStream in(buffer);
        synth->SetState(&in);
    }
    Zuruvove::Zuruvove& Joystick() { return *synth->JoystickFront(); }

    std::optional<PluginFolders> own;
    PluginFolders* folders;
    TestApp app;
    plugin::WorkerLauncher worker {[](const std::string&, const std::vector<std::string>&) { return true; }};
    RecordingMidiOut midiOut;
    FakeHost host;
    MidiStateDouble* midi = nullptr;
    Zorvanta::QelSoftSynth* synth = nullptr;
    int status = -1;
};

// Where two blobs first differ, for a short failure message; "" when they are equal.
inline std::string FirstDifference(const std::string& a, const std::string& b)
{
    if (a == b)
        return "";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at "
        + std::to_string(i);
}

// Little-endian bytes built by hand.
struct Bytes {
    std::string b;
    Bytes& u32(uint32_t v)
    {
        b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& be32(uint32_t v) { return u32(__builtin_bswap32(v)); }
    Bytes& u8(uint8_t v)
    {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        b += s;
        return *this;
    }
    Bytes& tag(const char (&t)[5]) { return raw(std::string(t, 4)); }
};

// Reads little-endian fields off a blob; every read past the end fails the walk.
struct Walker {
    explicit Walker(const std::string& bytes)
        : b(bytes)
    {
    }
    bool Has(size_t n) const { return at + n <= b.size(); }
    uint32_t u32()
    {
        uint32_t v = 0;
        if (!Has(4)) {
            ok = false;
            return 0;
        }
        std::memcpy(&v, b.data() + at, 4);
        at += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::string take(size_t n)
    {
        if (!Has(n)) {
            ok = false;
            return {};
        }
        std::string s = b.substr(at, n);
        at += n;
        return s;
    }
    std::string word() { return take(4); }
    // A knob-value stream: version, count, then id, type byte and value (texts with a
    // length); answers the number of entries.
    int32_t knobStream()
    {
        u32();
        const int32_t n = i32();
        for (int32_t i = 0; ok && i < n; ++i) {
            u32();
            const std::string type = take(1);
            const int32_t v = i32();
            if (ok && (type[0] == 2 || type[0] == 3))
                take(static_cast<size_t>(v));
        }
        return n;
    }
    const std::string& b;
    size_t at = 0;
    bool ok = true;
};

} // namespace kvtest
