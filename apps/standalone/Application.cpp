/*
 * Takes the program from start-up to quit around one engine, one AudioIO and the preferences.
 * InitApplication reads the preferences, opens the devices, loads the engine, restores its state,
 * starts it and opens the editor; QuitApplication undoes this and saves when start-up succeeded.
 * The start-up status, kept in a member, links the two: anything but 0 means nothing is saved.
 * Device notices arrive separately and leave flags that the accessors report.
 */
#include "Application.h"

#include "base/Module.h"
#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace standalone {

using Zorvanta::platform::DeviceNotice;

namespace {

// A path given on the command line, made absolute so that the location recorded for the
// update checker means the same from any folder.
std::string AbsolutePath(const std::string& path)
{
    // The error_code overload reports failure without throwing; the path is then empty and the
    // caller gets back the path as given.
    std::error_code ignored;
    std::string p = std::filesystem::absolute(path, ignored).lexically_normal().string();
    // A bundle is a folder and may be typed with a closing slash: "/a/E.bundle/" becomes
    // "/a/E.bundle". The size test keeps the root "/" whole.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p.empty() ? path : p;
}

} // namespace

const char* Application::AlertText(int index)
{
    static const char* const kTexts[] = {
        "Unexpected error",
        "Can't connect to MIDI input",
        "Can't connect to Audio output",
        "Can't load Kavelin plug-in",
    };
    // Negative indexes fall back to the first text as well, so the array is not read outside its
    // four entries.
    return kTexts[index >= 0 && index < 4 ? index : 0];
}

Application::Application(Zorvanta::CZVHost& host, AppShell& shell, DeviceMaker makeDevices)
    : m_host(host)
    , m_shell(shell)
{
    if (makeDevices)
        m_io.SetDevices(makeDevices(m_io.Context()));
}

Application::~Application()
{
    QuitApplication();
}

// --- Start-up and quit ---------------------------------------------------------------------

int Application::InitApplication(const LaunchOptions& options)
{
    // Set before any step can fail, so that QuitApplication also closes and unloads after a
    // start-up that ended early.
    m_initialised = true;
    m_options = options;
    int status = m_shell.CreateMainWindow();
    if (status != 0)
        return m_startupStatus = status;
    // Must precede the opening of the devices, which are chosen by the names in m_saved, and the
    // toolbar, which shows the host's tempo.
    ReadPreferences();
    m_shell.AttachToolbar(m_host);
    // MIDI that cannot be opened now plays once a source appears; but a render without
    // its MIDI file has nothing to play. A render says nothing itself: its one line,
    // LoadError, is the caller's to print, and it ends before any engine is made.
    status = m_io.OpenMidiInput(m_saved.midiIn);
    // Outside a render this status is dropped: the audio result overwrites it below and start-up
    // goes on.
    if (status != 0 && m_options.render) {
        const auto* input = m_io.Input();
        m_loadError = input && !input->LastError().empty() ? input->LastError() : "no MIDI to render";
        return m_startupStatus = status;
    }
    status = m_io.OpenAudioOutput(m_saved.audioOut);
    if (status != 0) {
        const auto* output = m_io.Output();
        const std::string why
            = output && !output->LastError().empty() ? output->LastError() : "no audio system answered";
        // A render has no use for a missing output and ends here; a normal run alerts and
        // continues, and AudioAvailable later decides whether the engine is started.
        if (m_options.render) {
            m_loadError = why;
            return m_startupStatus = status;
        }
        std::fprintf(stderr, "Kavelin: no audio output: %s\n", why.c_str());
        ShowErrorAlert(kAlertAudioOutput);
    }
    status = LocateAndLoadEngine();
    if (status != 0) {
        if (!m_options.render)
            ShowErrorAlert(kAlertEngine);
        return m_startupStatus = status;
    }
    // Has to happen before StartEngine, because the plug-in's state may be set only while nothing
    // renders. The tempo was already applied in ReadPreferences, which is why noRestore does not
    // affect it.
    if (m_saved.restore && !m_options.noRestore)
        RestoreEngineState();
    if (AudioAvailable())
        StartEngine();
    // A render has no editor to show.
    status = m_options.render ? 0 : OpenEngineEditor();
    // The stored status also keeps QuitApplication from saving the state of a run whose editor
    // failed.
    if (status != 0) {
        ShowErrorAlert(kAlertEngine);
        if (AudioAvailable())
            StopEngine();
        return m_startupStatus = status;
    }
    return 0;
}

int Application::QuitApplication()
{
    if (!m_initialised)
        return 0;
    // The destructor calls this again after an explicit quit; the flag makes that second call
    // return the status and do nothing else.
    if (m_quit)
        return m_startupStatus;
    m_quit = true;
    if (m_startupStatus == 0) {
        // The state is read while nothing renders.
        StopEngine();
        // Only a render is excluded. A run started with --no-restore does save, so its state
        // replaces the one it skipped.
        if (!m_options.render)
            SaveEngineState(m_host.Tempo());
        m_shell.CloseMainWindow();
    }
    StopEngine();
    // The devices are closed before the engine is unloaded, so they are gone by the time the
    // plug-in they play is released.
    m_io.CloseAudioOutput();
    m_io.CloseMidiInput();
    UnloadEngine();
    return m_startupStatus;
}

void Application::ReadPreferences()
{
    if (!m_prefs.Open())
        std::fprintf(stderr, "Kavelin: the preferences cannot be read; the defaults are used\n");
    m_saved = m_prefs.Read();
    if (m_saved.tempo)
        m_host.SetTempo(*m_saved.tempo);
}

// --- The engine ------------------------------------------------------------------------------

int Application::LocateAndLoadEngine()
{
    std::vector<std::string> paths;
    if (!m_options.engine.empty())
        paths.push_back(AbsolutePath(m_options.engine));
    const Zorvanta::String contents = Zorvanta::Module::GetContentsPath();
    if (!contents.IsEmpty())
        paths.push_back(std::string(contents.c_str()) + "PlugIns/KavelinEngine.bundle");
    const Zorvanta::String folder = Zorvanta::Module::GetFolderPath();
    if (!folder.IsEmpty())
        paths.push_back(std::string(folder.c_str()) + "KavelinEngine.bundle");

    // Stays the result when there is no path to try at all, that is with no engine option and both
    // folders empty.
    int status = engine_status::kMissing;
    for (size_t i = 0; i < paths.size(); ++i) {
        status = LoadSoftSynthBundle(paths[i]);
        if (status == 0)
            break;
        // Index 0 is the command line's path only if one was given. Its failure gets a line of its
        // own because m_loadError is overwritten by the next attempt, and the final message quotes
        // just the last.
        if (i == 0 && !m_options.engine.empty())
            std::fprintf(stderr, "Kavelin: the engine %s does not load: %s\n", paths[i].c_str(), m_loadError.c_str());
    }
    if (status != 0) {
        if (m_options.render)
            m_loadError = "no engine found (last tried: " + m_loadError + ")";
        else
            std::fprintf(stderr, "Kavelin: no engine found (last tried: %s)\n", m_loadError.c_str());
        return status;
    }
    // A failed record is only reported; the engine is loaded by now and start-up goes on.
    if (RecordEngineLocation(m_engine.path) == EngineLocation::kWriteFailed)
        std::fprintf(stderr, "Kavelin:error when updating the engine location!\n");
    return 0;
}

int Application::LoadSoftSynthBundle(const std::string& path)
{
    // The qualifier picks the free function; the bare name would find this member and hide it.
    const int status = standalone::LoadSoftSynthBundle(path, m_host, m_engine, m_loadError);
    if (status == 0) {
        // Bound first, so that AudioIO receives an adapter that already has its plug-in.
        m_audioEngine.Bind(m_engine.plugin, m_engine.query);
        m_io.SetEngine(&m_audioEngine);
    }
    return status;
}

bool Application::StartEngine()
{
    return m_engine.plugin && m_io.StartEngine();
}

void Application::StopEngine()
{
    m_io.StopEngine();
}

void Application::UnloadEngine()
{
    // The order runs from the users of the plug-in down to the plug-in: editor closed, rendering
    // stopped, AudioIO and the adapter let go, and only then the binding released.
    CloseEngineEditor();
    StopEngine();
    m_io.SetEngine(nullptr);
    m_audioEngine.Bind(nullptr, nullptr);
    ReleaseEngine(m_engine);
}

void Application::SaveEngineState(double tempo)
{
    if (!m_engine.plugin)
        return;
    // Declared outside the try block because its bytes are read after the streams are gone. An
    // exception returns before either write, leaving the stored state and tempo as they were.
    Zorvanta::StreamBuffer buffer;
    try {
        Zorvanta::MemoryStream memory(buffer);
        Zorvanta::NoSwapByteOrderOutputRandomAccessStream out(memory);
        m_engine.plugin->GetState(&out);
    } catch (...) {
        std::fprintf(stderr, "Kavelin: the engine state could not be written; the saved one stays\n");
        return;
    }
    const size_t size = buffer.GetSize();
    const std::string bytes = size ? std::string(static_cast<const char*>(buffer.GetBuffer()), size) : std::string();
    // The || stops at the first failure, so the tempo is written only once the state has been.
    if (!m_prefs.WriteState(bytes) || !m_prefs.WriteTempo(tempo))
        std::fprintf(stderr, "Kavelin: the engine state could not be saved in %s\n", m_prefs.Path().c_str());
}

void Application::RestoreEngineState()
{
    if (!m_engine.plugin)
        return;
    // A stored state of zero length is still a value and goes to SetState; only an absent or
    // wrongly typed one is skipped.
    const std::optional<std::string> state = m_prefs.State();
    if (!state)
        return;
    try {
        Zorvanta::StreamBuffer buffer(state->data(), state->size());
        Zorvanta::MemoryStream memory(buffer);
        Zorvanta::NoSwapByteOrderInputRandomAccessStream in(memory);
        m_engine.plugin->SetState(&in);
    } catch (...) {
        std::fprintf(stderr, "Kavelin: the saved engine state could not be read\n");
    }
}

// --- The editor and the alerts -------------------------------------------------------------

int Application::OpenEngineEditor()
{
    MainWindow* window = m_shell.Window();
    // Lacking a window or a root pane is no error: 0 lets start-up succeed without an editor.
    if (!window || !m_engine.rootPane) {
        std::fprintf(stderr, "Kavelin: running without the editor\n");
        if (window)
            window->Show();
        return 0;
    }
    int width = 0, height = 0;
    m_engine.plugin->GetEditorSize(width, height);
    // Sized before it is centred, since the centred position depends on the size, and both before
    // the pane is attached. A status from either ends start-up through InitApplication.
    if (const int status = window->SetContentSize(width, height))
        return status;
    if (const int status = window->Centre())
        return status;
    m_engine.rootPane->Attach(window->Native(), width, height);
    const int result = m_engine.plugin->OpenEditor(m_engine.rootPane->PanePtr()) ? 0 : engine_status::kEditorRefused;
    window->Show();
    return result;
}

void Application::CloseEngineEditor()
{
    // The plug-in closes its editor while the pane it was opened in still exists. The pane is
    // owned here, and clearing the pointer lets this run again without a second delete.
    if (m_engine.plugin)
        m_engine.plugin->CloseEditor();
    if (m_engine.rootPane) {
        m_engine.rootPane->Detach();
        delete m_engine.rootPane;
        m_engine.rootPane = nullptr;
    }
}

void Application::ShowErrorAlert(int index)
{
    m_shell.ShowAlert(AlertText(index));
}

// --- Device notices ----------------------------------------------------------------------------

void Application::HandleDeviceNotices()
{
    // The handler only prints and sets flags; acting on a lost output or a finished render is left
    // to whoever reads AudioLost and RenderFinished.
    m_io.HandleNotices([this](const DeviceNotice& notice) {
        switch (notice.kind) {
        case DeviceNotice::Error:
            std::fprintf(stderr, "Kavelin: %s\n", notice.text);
            break;
        case DeviceNotice::Shutdown:
            std::fprintf(stderr, "Kavelin: the audio output went away: %s\n", notice.text);
            m_audioLost = true;
            break;
        case DeviceNotice::MidiSourceConnected:
            std::fprintf(stderr, "Kavelin: MIDI input from %s\n", notice.text);
            break;
        case DeviceNotice::MidiSourceLost:
            std::fprintf(stderr, "Kavelin: the MIDI source %s went away\n", notice.text);
            break;
        case DeviceNotice::Finished:
            m_renderFinished = true;
            // A negative value marks failure: 0 gives finished alone, -1 gives finished and
            // failed, with the notice's text kept as the reason.
            m_renderFailed = notice.value < 0;
            if (m_renderFailed)
                m_renderError = notice.text;
            break;
        default:
            break;
        }
    });
}

void HeadlessShell::ShowAlert(const char* text)
{
    std::fprintf(stderr, "Kavelin Error: %s\n", text);
}

} // namespace standalone
