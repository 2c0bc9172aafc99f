#pragma once
// The engine bundle of the build as a host plays it with the files it ships: the plug-in
// made through its export over a bank folder, in fresh user folders (so the bundle's own
// "Defaults.qbk" and "Presets.qbp" are the only settings), connected to a host that takes
// the engine's MIDI out. Timed MIDI goes in at its frames, in host blocks; what the engine
// plays comes back as notes at their frames, each with the string and fret the fretboard
// display shows for it. The test target defines KAVELIN_ENGINE_SO.
#include "ToneBank.h"
#include "XdgFolders.h"

#include "base/Delegate.h"
#include "base/MidiOut.h"
#include "base/SoftSynth.h"
#include "guitar/PlaybackEvent.h"
#include "plugin/IQel.h"
#include "plugin/PluginCreate.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// One note the engine played: its frame from the start and velocity as the host's MIDI out
// has them, and the string, fret and pitch the fretboard display shows for it (string and
// fret -1, pitch 0 when it showed nothing).
struct PlayedNote {
    int64_t frame = 0;
    int pitch = 0;
    int velocity = 0;
    int string = -1; // 0 the high E string .. 5 the low E string
    int fret = -1;
};

// A message the host sends: at `seconds` from the start of a Play, three MIDI bytes.
struct HostMidi {
    double seconds = 0;
    std::array<uint8_t, 3> bytes {};
};

class ShippedPlugin : IMidiOut, IZorvantaHost {
public:
    static constexpr float kRate = 44100.0f;
    static constexpr int kBlock = 512;
    static constexpr int64_t kClockCycleBlocks = 441;

    // The plug-in over the banks in `bankFolder` (ending in "/"). realtime: the process
    // level the standalone program sets once its device runs, under which the fretboard
    // display is fed; offline renders (kavelin --render) leave the display alone.
    explicit ShippedPlugin(const std::string& bankFolder, bool realtime = true)
    {
        void* lib = dlopen(KAVELIN_ENGINE_SO, RTLD_NOW | RTLD_LOCAL);
        auto create = lib ? reinterpret_cast<SoftSynthCreatePluginWithPathFn>(dlsym(lib, "SoftSynthCreatePluginWithPath"))
                          : nullptr;
        shown.reserve(4096);
        record.productName = "Kavelin";
        record.samplerCount = 32;
        if (!create || create(&record, bankFolder.c_str()) != 0 || !record.plugin || !record.connection)
            return;
        synth = record.plugin;
        qel = static_cast<IQel*>(record.queryInterface->get_interface("IQel"));
        auto* sampler = static_cast<IZorvantaSamplerEngine*>(record.queryInterface->get_interface("Sampler1"));
        if (!qel || !sampler)
            return;
        synth->Suspend();
        record.connection->Connect(this);
        synth->SetSampleRate(kRate);
        synth->SetBlockSize(kBlock);
        synth->Resume();
        synth->SetCurrentProcessLevel(realtime ? ZVSS_CPL_Realtime : ZVSS_CPL_Offline);
        qel->SetOutputParameter(1, 3); // MIDI out on, and the sampler plays too
        display = Zorvanta::MemberDelegate(this, &ShippedPlugin::Shown);
        qel->AddPlaybackEventListener(display);
        std::vector<float> l(kBlock), r(kBlock);
        ready = WaitUntilPlayable(*sampler, [&] { RenderBlock(l.data(), r.data()); });
        // The bank loads on its own thread, so the wait takes more blocks one time than
        // another; the engine's millisecond clock is then brought to the same place in
        // its cycle against the blocks (441 blocks are 5120 ms), so that the same keys
        // fall on the same frames in every instance.
        while (frame % (kClockCycleBlocks * kBlock) != 0)
            RenderBlock(l.data(), r.data());
        frame = 0;
        notes.clear();
        placedFrom = 0;
    }
    ~ShippedPlugin()
    {
        if (qel && display)
            qel->RemovePlaybackEventListener(display);
        if (synth) {
            record.connection->Disconnect();
            synth->Suspend();
            synth->Destroy();
        }
    }
    ShippedPlugin(const ShippedPlugin&) = delete;
    ShippedPlugin& operator=(const ShippedPlugin&) = delete;

    // Plays the keys at their times, then `tail` seconds more; the left channel of it all.
    std::vector<float> Play(std::vector<HostMidi> keys, double tail = 1.0)
    {
        std::stable_sort(keys.begin(), keys.end(), [](const HostMidi& a, const HostMidi& b) { return a.seconds < b.seconds; });
        const int64_t start = frame;
        const int64_t end = start + Frames(keys.empty() ? tail : keys.back().seconds + tail);
        std::vector<float> left, l(kBlock), r(kBlock);
        size_t next = 0;
        while (frame < end) {
            for (; next < keys.size() && start + Frames(keys[next].seconds) < frame + kBlock; ++next) {
                const auto& b = keys[next].bytes;
                const char m[4] = {static_cast<char>(b[0]), static_cast<char>(b[1]), static_cast<char>(b[2]), 0};
                synth->ProcessEvent(m, static_cast<int>(std::max<int64_t>(start + Frames(keys[next].seconds) - frame, 0)));
            }
            RenderBlock(l.data(), r.data());
            left.insert(left.end(), l.begin(), l.end());
        }
        return left;
    }
    // Presses `key` at `on` seconds and lets it go at `off`.
    static void Press(std::vector<HostMidi>& keys, int key, double on, double off, int velocity)
    {
        keys.push_back({on, {0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)}});
        keys.push_back({off, {0x80, static_cast<uint8_t>(key), 0}});
    }
    static int64_t Frames(double seconds) { return std::llround(seconds * kRate); }

    bool ready = false;
    IQel* qel = nullptr;
    std::vector<PlayedNote> notes;

private:
    void RenderBlock(float* l, float* r)
    {
        float* outs[2] = {l, r};
        shown.clear();
        synth->ProcessReplacing(outs, kBlock);
        // The display shows each note as the engine sends it, in the order of the MIDI
        // out: the n-th note-on of the block is the n-th note the display put on a string.
        // The pitch is the one of that string and fret (the MIDI out's own pitch is what
        // the host's sounding-pitch map makes of the key).
        size_t n = placedFrom;
        for (const SPlaybackEvent& e : shown) {
            if (e.kind < 1 || e.kind > 3 || e.key > 5 || n >= notes.size())
                continue;
            notes[n].string = e.key;
            notes[n].fret = e.fret;
            notes[n].pitch = kOpenStrings[e.key] + e.fret;
            ++n;
        }
        placedFrom = notes.size();
        frame += kBlock;
    }
    void SendEvent(const MXMidiPkt& p, int at) override
    {
        if ((p.mStatus & 0xF0) == 0x90 && p.mData2 > 0)
            notes.push_back({frame + at, 0, p.mData2, -1, -1});
    }
    void* get_interface(const char* name) override
    {
        return std::string(name) == "IMidiOut" ? static_cast<IMidiOut*>(this) : nullptr;
    }
    void Shown(SPlaybackEvent e)
    {
        if (shown.size() < shown.capacity())
            shown.push_back(e);
    }

    // The guitar's open strings, from the high E down.
    static constexpr int kOpenStrings[6] = {64, 59, 55, 50, 45, 40};

    XdgFolders xdg;
    SoftSynthCreateStruct record;
    IZorvantaSoftSynth* synth = nullptr;
    Zorvanta::Ref<Zorvanta::Delegate1<SPlaybackEvent>> display;
    std::vector<SPlaybackEvent> shown;
    size_t placedFrom = 0;
    int64_t frame = 0;
};

} // namespace kvtest
