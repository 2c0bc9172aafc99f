#pragma once
// The program kavelin: it plays the engine without a sequencer. It loads the engine
// bundle by path, makes one plug-in through the bundle's creation export, connects the
// program's host object (ZVHost.h), plays it from the audio and MIDI devices
// (devices), and keeps the device choices, the tempo and the engine state in its
// preferences (AppPreferences.h).
//
// Start-up (InitApplication), in order; a failure of the window or of the engine ends it
// with that status:
//   1. the menus and the main window (the shell's; none while headless);
//   2. the preferences: the saved device names, "Restore", and the tempo while it is on;
//   3. the tempo toolbar (the shell's);
//   4. the MIDI input, by its saved name (a failure is silent: MIDI plays once a source
//      appears; but a render whose MIDI file cannot be read ends, with LoadError);
//   5. the audio output, by its saved name (a failure shows alert 2 and the engine stays
//      suspended; a render whose file cannot be written ends, with LoadError);
//   6. the engine: the path given on the command line, else "PlugIns/KavelinEngine.bundle"
//      in the program's Contents folder, else "KavelinEngine.bundle" beside the program's
//      bundle; a failure shows alert 3 and ends start-up; the path loaded is recorded as
//      the engine's location;
//   7. with "Restore" on and no --no-restore: the saved engine state;
//   8. with audio: the engine started;
//   9. the editor on the main window; without a window or without the view library the
//      program says "Kavelin: running without the editor" and plays on.
// Quit (QuitApplication): when start-up succeeded, the engine is stopped and its state and
// tempo are saved (not after a render, whose engine may not hold the saved state); then
// the devices close and the engine is unloaded. A failed start-up saves nothing.
//
// Threads: the hand-over
// ----------------------
// Everything here runs on the main thread. The audio callback reaches the plug-in only
// between StartEngine and StopEngine, through AudioIO's running flag (AudioIO.h); the
// devices' own threads only post notices, which the main loop hands to
// HandleDeviceNotices, where the engine is stopped, reconfigured and started. The plug-in's
// state is read (GetState) and written (SetState) only while the engine is stopped, so
// saving at quit first stops it. The host object's tempo is an atomic the audio thread
// reads.
//
// Thread roles: [main] every function.
#include "AppPreferences.h"
#include "AppShell.h"
#include "EngineHost.h"
#include "ZVHost.h"

#include "devices/AudioIO.h"

#include <functional>
#include <string>

namespace standalone {

struct LaunchOptions {
    // Tried before the two usual places.
    std::string engine;
    // The Option key of a desktop start: the engine state is not restored (the tempo is).
    bool noRestore = false;
    // A render through the file device: nothing is saved at quit.
    bool render = false;
};

class Application {
public:
    // The alert texts; an index of 4 or more shows the first.
    enum AlertIndex { kAlertUnexpected = 0, kAlertMidiInput = 1, kAlertAudioOutput = 2, kAlertEngine = 3 };
    static const char* AlertText(int index);

    // Makes the devices the program plays through, with the context of its AudioIO.
    using DeviceMaker = std::function<Zorvanta::platform::DeviceSet(const Zorvanta::platform::DeviceContext&)>;

    Application(Zorvanta::CZVHost& host, AppShell& shell, DeviceMaker makeDevices);
    // QuitApplication, if it has not run.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // 0, or the status that ended start-up.
    int InitApplication(const LaunchOptions& options);
    // Nothing before InitApplication; the start-up status.
    int QuitApplication();

    void ReadPreferences();
    int LocateAndLoadEngine();
    int LoadSoftSynthBundle(const std::string& path);
    int OpenEngineEditor();
    void CloseEngineEditor();
    bool StartEngine();
    void StopEngine();
    void UnloadEngine();
    void SaveEngineState(double tempo);
    void RestoreEngineState();
    void ShowErrorAlert(int index);

    // Device notices: the descriptor to watch, and what to do when it is readable.
    int NoticeFd() const { return m_io.WakeFd(); }
    void HandleDeviceNotices();
    // The file device has written its file (RenderFailed: it could not, RenderError says
    // why, naming the file).
    bool RenderFinished() const { return m_renderFinished; }
    bool RenderFailed() const { return m_renderFailed; }
    const std::string& RenderError() const { return m_renderError; }
    // The audio server or device went away.
    bool AudioLost() const { return m_audioLost; }

    int StartupStatus() const { return m_startupStatus; }
    bool AudioAvailable() const { return m_io.AudioAvailable(); }
    const SavedSettings& Saved() const { return m_saved; }
    const EngineBinding& Engine() const { return m_engine; }
    Zorvanta::platform::AudioIO& Audio() { return m_io; }
    // What the last failed load said.
    const std::string& LoadError() const { return m_loadError; }
    // Whether the instrument answered before an offline render began (SoftSynthEngine).
    bool InstrumentPlayed() const { return m_audioEngine.InstrumentPlayed(); }

private:
    Zorvanta::CZVHost& m_host;
    AppShell& m_shell;
    LaunchOptions m_options;
    AppPreferences m_prefs;
    SavedSettings m_saved;
    EngineBinding m_engine;
    SoftSynthEngine m_audioEngine;
    Zorvanta::platform::AudioIO m_io;
    bool m_initialised = false;
    bool m_quit = false;
    int m_startupStatus = 0;
    std::string m_loadError;
    bool m_renderFinished = false;
    bool m_renderFailed = false;
    std::string m_renderError;
    bool m_audioLost = false;
};

} // namespace standalone
