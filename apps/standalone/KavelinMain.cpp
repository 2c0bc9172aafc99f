// kavelin: the standalone program (CommandLine.h lists its options). It stands in for a
// desktop application's event loop: start-up, a main loop over the device notices and
// the quit signals, then the normal quit, which saves the engine state and the tempo.
#include "Application.h"
#include "BuiltInPhrase.h"
#include "CommandLine.h"
#include "DesktopShell.h"
#include "MainLoop.h"
#include "ZVHost.h"

#include "devices/Devices.h"
#include "ui/linux/Toolkit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace standalone;
namespace platform = Zorvanta::platform;

// The program's one host object, built when the program loads.
Zorvanta::CZVHost gHost;

// What the start-up failure line says about a status.
const char* StatusComment(int status)
{
    switch (status) {
    case engine_status::kMissing:
        return "the engine bundle, its creation export or its root-pane export is missing";
    case engine_status::kBadPath:
        return "the engine path cannot be used";
    case engine_status::kNoObject:
        return "the engine made no plug-in";
    case engine_status::kEditorRefused:
        return "the editor refused to open";
    default:
        return "start-up failed";
    }
}

// The start-up status itself is printed: statuses are negative or above 255, so the
// shell sees 1 for every failure.
int ExitStatus(int status)
{
    return status == 0 ? 0 : 1;
}

int ListDevices(const platform::DeviceOptions& options)
{
    platform::NoticeQueue notices;
    const std::atomic<bool> stopped {false};
    platform::DeviceSet devices = platform::MakeDevices(options, {&notices, &stopped});
    std::fputs(platform::DescribeDevices(devices.output.get(), devices.input.get()).c_str(), stdout);
    return 0;
}

std::string PeakText(float peak)
{
    if (peak <= 0.0f)
        return "silent";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
    return text;
}

// The shipped keyboard (chord mode "Kbd Easy", range 12 to 108): keys below the split
// only make chords, and the stroke keys that strum and pick them start two keys above it.
constexpr int kFactorySplitKey = 77;
constexpr int kFactoryFirstStrokeKey = 79;

std::string KeyName(int key)
{
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(kNames[key % 12]) + std::to_string(key / 12 - 1);
}

// The lowest and highest key a note-on of events plays; false without any.
bool KeyRange(const std::vector<platform::TimedMidi>& events, int& low, int& high)
{
    low = 128;
    high = -1;
    for (const platform::TimedMidi& e : events) {
        if ((e.message.status & 0xF0) == 0x90 && e.message.data2 != 0) {
            low = std::min<int>(low, e.message.data1);
            high = std::max<int>(high, e.message.data1);
        }
    }
    return high >= 0;
}

// The summary of a finished render, and a line more when it is silent for want of a key
// in the strum zone, or louder than full scale.
void PrintRenderSummary(const CommandLine& line, const platform::WavStats& wav,
    const std::vector<platform::TimedMidi>& events)
{
    const std::string what = line.renderMidi.empty() ? "the built-in phrase" : line.renderMidi;
    const double seconds = wav.rate > 0 ? static_cast<double>(wav.frames) / wav.rate : 0.0;
    std::printf("Kavelin: rendered %s into %s (%.1f s at %d Hz, 32-bit float stereo, peak %s)\n", what.c_str(),
        line.renderWav.c_str(), seconds, wav.rate, PeakText(wav.peak).c_str());
    int low = 0, high = 0;
    if (wav.peak <= 0.0f && KeyRange(events, low, high) && high < kFactoryFirstStrokeKey) {
        std::printf("Kavelin: no key of %s reached the strum zone (it plays keys %d to %d, %s to %s): in the "
                    "shipped chord mode \"Kbd Easy\" the keys below the split, key %d (%s), only make chords, "
                    "and the stroke keys from key %d (%s) up strum and pick them\n",
            what.c_str(), low, high, KeyName(low).c_str(), KeyName(high).c_str(), kFactorySplitKey,
            KeyName(kFactorySplitKey).c_str(), kFactoryFirstStrokeKey, KeyName(kFactoryFirstStrokeKey).c_str());
    }
    if (wav.peak > 1.0f) {
        std::printf("Kavelin: warning: the peak is %s, above full scale, and %llu samples are over it: the float "
                    "WAV keeps them, a fixed-point converter would clip them\n",
            PeakText(wav.peak).c_str(), static_cast<unsigned long long>(wav.overFullScale));
    }
}

void PrintStats(const platform::AudioStats& s, double rate, int block)
{
    const double periodNs = rate > 0.0 ? 1e9 * block / rate : 0.0;
    const double meanNs = s.callbacks ? static_cast<double>(s.totalNs) / static_cast<double>(s.callbacks) : 0.0;
    std::fprintf(stderr,
        "Kavelin stats: %llu callbacks of %d frames at %.0f Hz; mean %.1f us (%.1f%% of the period), worst %.1f us "
        "(%.1f%% of its cycle); %llu xruns; %u MIDI messages dropped\n",
        static_cast<unsigned long long>(s.callbacks), block, rate, meanNs / 1000.0,
        periodNs > 0.0 ? 100.0 * meanNs / periodNs : 0.0, static_cast<double>(s.worstNs) / 1000.0,
        100.0 * s.worstLoad, static_cast<unsigned long long>(s.xruns), s.midiDropped);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 0 ? argv[0] : "kavelin";
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), line, error)) {
        std::fprintf(stderr, "kavelin: %s\n%s", error.c_str(), UsageText(program).c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(UsageText(program).c_str(), stdout);
        return 0;
    }

    if (line.verbose)
        setenv("KAVELIN_TRACE", "1", 1);

    platform::DeviceOptions devices;
    devices.connectOutputs = line.connect;
    if (line.render) {
        // The MIDI file is read before anything else starts, so that a bad one is one line
        // and no engine; the file device plays what was read.
        std::string why;
        if (line.renderMidi.empty()) {
            devices.renderEvents = BuiltInPhrase();
        } else if (!platform::ReadMidiFileEvents(line.renderMidi, devices.renderEvents, why)) {
            std::fprintf(stderr, "Kavelin: %s\n", why.c_str());
            return 1;
        }
        devices.renderWav = line.renderWav;
        // A file-size limit reached mid-render is a write error the render reports, not
        // the end of the program with a file left behind.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    if (line.listDevices)
        return ListDevices(devices);

    // Before anything starts, so that a signal during start-up still ends in the normal quit.
    QuitSignals signals;
    // A desktop with a display gets the main window; renders stay headless. On the desktop
    // the program's work runs on the toolkit's UI thread, as the window's does.
    zorvanta::x11::WindowSystem* ui =
        !line.render && zorvanta::x11::Toolkit::Start() ? zorvanta::x11::Toolkit::System() : nullptr;
    const auto onUi = [ui](const std::function<void()>& fn) {
        if (ui)
            ui->RunSync(fn);
        else
            fn();
    };
    HeadlessShell headless;
    SpawnLauncher launcher;
    std::unique_ptr<DesktopShell> desktop;
    if (ui)
        onUi([&] { desktop = std::make_unique<DesktopShell>(*ui, launcher); });
    AppShell& shell = desktop ? static_cast<AppShell&>(*desktop) : headless;
    Application app(gHost, shell, [&devices](const platform::DeviceContext& context) {
        return platform::MakeDevices(devices, context);
    });
    std::unique_ptr<MainLoop> loop;
    if (ui)
        loop = std::make_unique<ToolkitLoop>(*ui);
    else
        loop = std::make_unique<PollLoop>();
    if (desktop)
        onUi([&] { desktop->Bind(app, [&loop] { loop->Quit(); }); });
    // Alt held at a desktop start keeps the saved sound (not the tempo) from being restored.
    bool altHeld = false;
    if (ui)
        onUi([&] { altHeld = AltKeyHeld(); });
    const auto closeDesktop = [&] { onUi([&] { desktop.reset(); }); };

    LaunchOptions launch;
    launch.engine = line.engine;
    launch.noRestore = line.noRestore || altHeld;
    launch.render = line.render;
    int status = 0;
    onUi([&] { status = app.InitApplication(launch); });
    if (status != 0 && line.render) {
        // The render's one line: what could not be read or written, and why.
        std::fprintf(stderr, "Kavelin: %s\n", app.LoadError().empty() ? StatusComment(status) : app.LoadError().c_str());
        app.QuitApplication();
        return 1;
    }
    if (status != 0) {
        std::fprintf(stderr, "OpenApplication error %ld: %s (%s)\n", static_cast<long>(status), StatusComment(status),
            app.LoadError().empty() ? "no further detail" : app.LoadError().c_str());
        int quitStatus = 0;
        onUi([&] { quitStatus = app.QuitApplication(); });
        closeDesktop();
        return ExitStatus(quitStatus);
    }
    if (line.render && !app.AudioAvailable()) {
        app.QuitApplication();
        return 1;
    }

    int signalled = 0;
    loop->Watch(signals.Fd(), [&] {
        signalled = std::max(1, signals.Acknowledge());
        loop->Quit();
    });
    loop->Watch(app.NoticeFd(), [&] {
        app.HandleDeviceNotices();
        if (app.RenderFinished() || app.AudioLost())
            loop->Quit();
    });
    if (!line.render)
        std::fprintf(stderr, "Kavelin: %s; %sSIGINT or SIGTERM quits\n", app.AudioAvailable() ? "playing" : "running without audio",
            desktop ? "closing the window, " : "");
    loop->Run();

    const platform::AudioStats stats = app.Audio().Stats();
    const double rate = app.Audio().SampleRate();
    const int block = app.Audio().BlockFrames();
    onUi([&] { app.QuitApplication(); });
    closeDesktop();
    if (line.stats)
        PrintStats(stats, rate, block);
    if (line.render) {
        // The file device removes an unfinished file, so each failure leaves nothing under
        // the output's name.
        const platform::AudioOutput* output = app.Audio().Output();
        const platform::WavStats* written = output ? output->Written() : nullptr;
        if (app.RenderFailed()) {
            std::fprintf(stderr, "Kavelin: %s\n", app.RenderError().c_str());
            return 1;
        }
        if (!written) {
            if (signalled)
                std::fprintf(stderr, "Kavelin: the render into %s was stopped by %s; nothing was written\n",
                    line.renderWav.c_str(), signalled == SIGINT ? "SIGINT" : signalled == SIGTERM ? "SIGTERM" : "a signal");
            else
                std::fprintf(stderr, "Kavelin: the render into %s did not finish\n", line.renderWav.c_str());
            return 1;
        }
        if (!app.InstrumentPlayed())
            std::fprintf(stderr, "Kavelin: no instrument of the engine's banks answered before the render\n");
        PrintRenderSummary(line, *written, devices.renderEvents);
        return 0;
    }
    // The audio output went away by itself: the state is saved, but the run did not end
    // as asked.
    return signalled || !app.AudioLost() ? 0 : 1;
}
