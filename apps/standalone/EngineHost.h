#pragma once
// The engine as the program holds it: the engine bundle loaded by path, the one plug-in
// its creation export makes, the plug-in's connection (to which the program's host object
// is handed) and the root-pane object the editor is shown on; and SoftSynthEngine, through
// which the audio callback drives the plug-in.
//
// The plug-in is created with one stereo output and separate left and right buffers, the
// two render buffers the audio callback hands it.
//
// Thread roles: [control] the program's main thread, except where marked [audio].
#include "base/SoftSynth.h"
#include "devices/Devices.h"
#include "hostview/WVRootPane.h"

#include <string>

namespace standalone {

// Statuses of loading the engine and opening its editor.
namespace engine_status {
inline constexpr int kOk = 0;
inline constexpr int kMissing = 2; // the bundle, its creation export or its root-pane export
inline constexpr int kBadPath = 12;
inline constexpr int kNoObject = 14; // the factory made no plug-in or no connection
inline constexpr int kEditorRefused = -5610;
} // namespace engine_status

struct EngineBinding {
    void* bundle = nullptr;
    std::string path;
    IZorvantaSoftSynth* plugin = nullptr;
    IZorvantaPlugin* connection = nullptr;
    // The plug-in's own interface query, when the export gave one.
    IZorvantaHost* query = nullptr;
    // Null without the view library: the program then runs without the editor.
    WVRootPane* rootPane = nullptr;
};

// Loads the bundle at path, makes the plug-in through SoftSynthCreatePlugin (else
// CreatePluginSoftSynth), asks the bundle's CreateRootPane for the root-pane object, then
// suspends the plug-in and connects it to host. 0, or a status with why in error; on
// failure nothing made stays and binding is untouched.
int LoadSoftSynthBundle(const std::string& path, IZorvantaHost& host, EngineBinding& binding, std::string& error);

// The rest of unloading once the editor is closed: Suspend, Disconnect, Destroy; the
// bundle is forgotten (its code stays loaded).
void ReleaseEngine(EngineBinding& binding);

// The plug-in as the audio callback drives it. Resume sets the rate and block size, resumes
// it and sets the process level: real time (2) for a device, offline (1) for the file
// device, which then waits until the instrument has loaded (at most kLoadWaitSeconds), so
// that the first notes of a file are not rendered before there is anything to play them.
class SoftSynthEngine final : public Zorvanta::platform::AudioEngine {
public:
    static constexpr int kLoadWaitSeconds = 10;

    // [control] While no callback runs.
    void Bind(IZorvantaSoftSynth* plugin, IZorvantaHost* query);

    void ProcessEvent(const char* message, int deltaFrames) override; // [audio]
    void ProcessReplacing(float** outputs, int frames) override; // [audio]
    void Suspend() override;
    void Resume(double sampleRate, int blockFrames, bool realTime) override;

    // Whether the last offline Resume found the instrument playing.
    bool InstrumentPlayed() const { return m_played; }

private:
    bool WaitUntilInstrumentPlays(int blockFrames);

    IZorvantaSoftSynth* m_plugin = nullptr;
    IZorvantaHost* m_query = nullptr;
    bool m_played = true;
};

} // namespace standalone
