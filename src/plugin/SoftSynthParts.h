#pragma once
// What the soft-synth object is built from besides itself: the sampler factories, the
// MIDI part, the Joystick mode, the editor view and the update-checker worker's launcher.
// The engine library hands in the real ones; tests hand in doubles. The parts that are
// not built yet are narrow interfaces here with inert defaults:
//   * IMidiPart: the MIDI scheduler (the host transport, the MIDI-effect chain). Until it
//     exists, host events go straight to the guitar engine.
//   * IJoystickMode: the Joystick mode's front object.
//   * IEditorView: the editor view the object opens for its host (GuitarView, in
//     plugin/EditorView.h, unless a test hands in another).
//
// Thread roles are given per function.
#include "base/SoftSynth.h"
#include "sampler/SamplerExports.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IGuitarSynth;
class IScore;
class ITransport;

namespace plugin {

// The three sampler factories of the engine library, tried in this order.
struct SamplerFactories {
    CreateEngineWithParamsFn withParams = nullptr;
    CreateEngineWithPathFn withPath = nullptr;
    CreateEngineFn plain = nullptr;
};

class IMidiPart {
public:
    virtual ~IMidiPart() = default;
    // [control] Forgets what was received and where the transport stood.
    virtual void Reset() = 0;
    // [control]
    virtual void Resume() = 0;
    // [control] Makes sure the MIDI-effect chain exists before an editor opens on it.
    virtual void EnsurePluginsLoaded() { }
    // [control] Refused below 1 Hz by the soft-synth object before it gets here.
    virtual void SetSampleRate(float rate) = 0;
    // [audio] One block's scheduling, before the block renders.
    virtual void Process(int frames) = 0;
};

class IJoystickMode {
public:
    virtual ~IJoystickMode() = default;
    // [control]
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void SetSynth(IGuitarSynth* synth) = 0;
    virtual void SetSong(ITransport* transport, IScore* score) = 0;
    // [control] The sample rate in force; the mode's timers count frames at it.
    virtual void SetSampleRate(int rate) { (void)rate; }
    // [audio] Renders the controller events queued since the last block.
    virtual void Render(int frames) = 0;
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
    std::unique_ptr<IMidiPart> midi; // inert when null
    std::unique_ptr<IJoystickMode> joystick; // inert when null
    std::unique_ptr<IEditorView> view; // the view library's editor (GuitarView) when null
    WorkerLauncher* worker = nullptr; // the process's when null
};

} // namespace plugin
