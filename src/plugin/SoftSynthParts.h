#pragma once
// What the soft-synth object is built from besides itself: the sampler factories, the
// MIDI part, the Joystick mode's performers, the editor view and the update-checker
// worker's launcher. The engine library hands in the real ones (or none, and the object
// makes its own); tests hand in doubles:
//   * IMidiPart: the MIDI scheduler (QelMidi: the host transport, the MIDI-effect chain);
//     the object makes a QelMidi when none is given. IMidiPartOwner is what the scheduler
//     asks of the object.
//   * The Joystick mode's performers (Zuruvove::ZuruvoveParts); its own when none.
//   * IEditorView: the editor view the object opens for its host (GuitarView, in
//     plugin/EditorView.h, unless a test hands in another).
//
// Thread roles are given per function.
#include "base/SoftSynth.h"
#include "joystick/Zuruvove.h"
#include "plugin/MidiPartState.h"
#include "sampler/SamplerExports.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IGuitarSynth;
class IQel;
class IZorvantaHost;

namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {
class ExportContext;
class MidiEffect;
class QelMidi;
}

namespace plugin {

class IExportEngine;

// The three sampler factories of the engine library, tried in this order.
struct SamplerFactories {
    CreateEngineWithParamsFn withParams = nullptr;
    CreateEngineWithPathFn withPath = nullptr;
    CreateEngineFn plain = nullptr;
};

// What the MIDI part asks of the soft-synth object.
class IMidiPartOwner {
public:
    // [audio] The event handler every event leaving the MIDI part ends in: four message
    // bytes at a frame offset of the block being processed.
    virtual void HandleMidiEvent(const uint8_t* message, long frame) = 0;
    // [audio] A zone key started pattern play; playback stopped.
    virtual void PatternPlayStarted() = 0;
    virtual void PatternPlayStopped() = 0;
    // [audio] The host's tempo changed (cut to a whole number).
    virtual void HostTempoChanged(int tempo) = 0;
    // [any] The editor parameters and their events.
    virtual IQel* Qel() = 0;
    // [control] The guitar engine, for the members of the MIDI-effect chain that play it.
    virtual IGuitarSynth* GuitarSynth() = 0;
    // [control] The editor's knob set ("GuitarUI::Knobs"), null for none.
    virtual GuitarUI::Knobs* EditorKnobs() = 0;
    // [control] A private guitar engine for one export, playing through context with a
    // snapshot of the effect's knobs and its current user chord map; null when none can
    // be made.
    virtual std::unique_ptr<IExportEngine> MakeExportEngine(Zorvanta::ExportContext& context) = 0;

protected:
    ~IMidiPartOwner() = default;
};

class IMidiPart {
public:
    virtual ~IMidiPart() = default;
    // [control] Called with the object's owner once, right after construction.
    virtual void Attach(IMidiPartOwner* owner) = 0;
    // [control] Forgets what was received and where the transport stood.
    virtual void Reset() = 0;
    // [control]
    virtual void Resume() = 0;
    // [control] Makes sure the MIDI-effect chain exists before an editor opens on it.
    virtual void EnsurePluginsLoaded() { }
    // [control] Refused below 1 Hz by the soft-synth object before it gets here.
    virtual void SetSampleRate(float rate) = 0;
    // [control]
    virtual void SetBlockSize(int frames) = 0;
    // [control] The host's musical context and transport by name; null forgets them.
    virtual void SetMidiHost(IZorvantaHost* host) = 0;
    // [audio] for the host's events (async false); [control] for other threads' (async
    // true). One message of four bytes at a frame offset of the coming block.
    virtual void Receive(const uint8_t* message, long frame, bool async) = 0;
    // [audio] One pass of at most a block, before it renders. last is false when the host
    // call goes on in another pass: the events received for later frames wait for it.
    virtual void Process(int frames, bool last) = 0;
    // [control] Pattern playback stops.
    virtual void Stop() = 0;
    // [any] The part as a MIDI effect, null for none.
    virtual Zorvanta::MidiEffect* Effect() = 0;
    // [any] The scheduler itself (its state blocks, the song export), null for a part
    // that is none.
    virtual Zorvanta::QelMidi* Scheduler() { return nullptr; }
};

class IEditorView {
public:
    virtual ~IEditorView() = default;
    // [control] The editor's size in pixels; 0 and 0 without an editor.
    virtual void GetSize(int& width, int& height) = 0;
    // [control] Opens the editor on the host's pane parent, connected through host.
    virtual void Create(void* parent, IZorvantaHost* host) = 0;
    // [control] Closes the view if it is open.
    virtual void Destroy() = 0;
};

// Starts the update-checker worker at most once per process.
class WorkerLauncher {
public:
    // Starts program with the argument vector (program first); true when it started.
    using Spawner = std::function<bool(const std::string& program, const std::vector<std::string>& argv)>;

    // [control] Without a spawner the worker starts in a session of its own
    // (platform::SpawnDetached) and is reaped by a thread of its own when it ends.
    explicit WorkerLauncher(Spawner spawner = nullptr);
    // [control] The first call starts the worker at path with "-silent" and "-daily", when
    // path is a file; every later call does nothing.
    void LaunchOnce(const std::string& path);

    // [control] The process's launcher.
    static WorkerLauncher& Process();
    // [control] Where the worker lies: beside the folder that holds the engine bundle, in
    // "Extras/Nortwick.app/Contents/Linux/NortwickWork". Empty when the module has no
    // such folder.
    static std::string WorkerPath();

private:
    Spawner mSpawner;
    std::once_flag mOnce;
};

struct SoftSynthParts {
    SamplerFactories samplers;
    std::unique_ptr<IMidiPart> midi; // the object's own QelMidi when null
    Zuruvove::ZuruvoveParts joystick; // the Joystick mode's own performers when empty
    std::unique_ptr<IEditorView> view; // the view library's editor (GuitarView) when null
    // The MIDI part's own state blocks when null (MidiPartState.h); inert for a part that
    // is no scheduler.
    std::unique_ptr<IMidiPartState> midiState;
    WorkerLauncher* worker = nullptr; // the process's when null
};

} // namespace plugin
