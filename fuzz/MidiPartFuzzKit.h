#pragma once
// Shared by the MIDI part's fuzz target and seed writer: the MIDI part with its whole
// chain over an owner that answers nothing, and a block of it as bytes.
#include "base/StreamBuffer.h"
#include "plugin/MidiExport.h"
#include "plugin/QelMidi.h"

#include <string>

namespace kvfuzz {

struct BareOwner : plugin::IMidiPartOwner {
    void HandleMidiEvent(const uint8_t*, long) override { }
    void PatternPlayStarted() override { }
    void PatternPlayStopped() override { }
    void HostTempoChanged(int) override { }
    IQel* Qel() override { return nullptr; }
    IGuitarSynth* GuitarSynth() override { return nullptr; }
    GuitarUI::Knobs* EditorKnobs() override { return nullptr; }
    std::unique_ptr<plugin::IExportEngine> MakeExportEngine(Zorvanta::ExportContext&) override { return nullptr; }
};

// A MIDI part with its chord track, preview looper, song track and pattern looper.
struct MidiPart {
    MidiPart()
    {
        midi.Attach(&owner);
        midi.EnsurePluginsLoaded();
    }
    BareOwner owner;
    Zorvanta::QelMidi midi;
};

template <class Write>
std::string Block(Write write)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    write(static_cast<Zorvanta::OutputStream&>(out));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

} // namespace kvfuzz
