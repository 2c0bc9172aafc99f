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
#include <cstdint>
#include <cstdio>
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

struct WavSummary {
    double seconds = 0.0;
    int rate = 0;
    float peak = 0.0f;
};

// The length and the peak of the float WAV file the file device wrote.
WavSummary SummariseWav(const std::string& path)
{
    WavSummary summary;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return summary;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8
            | static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    int channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && body + 8 <= bytes.size()) {
            channels = bytes[body + 2] | bytes[body + 3] << 8;
            summary.rate = static_cast<int>(u32(body + 4));
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && channels > 0 && summary.rate > 0) {
            const size_t count = std::min<size_t>(size, bytes.size() - body) / sizeof(float);
            for (size_t i = 0; i < count; ++i) {
                float x;
                std::memcpy(&x, &bytes[body + i * sizeof x], sizeof x);
                summary.peak = std::max(summary.peak, std::fabs(x));
            }
            summary.seconds = static_cast<double>(count / static_cast<size_t>(channels)) / summary.rate;
        }
        at = body + size + (size & 1);
    }
    return summary;
}

std::string PeakText(float peak)
{
    if (peak <= 0.0f)
        return "silent";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
    return text;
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

    platform::DeviceOptions devices;
    devices.connectOutputs = line.connect;
    if (line.render) {
        devices.renderMidi = line.renderMidi;
        devices.renderWav = line.renderWav;
        if (line.renderMidi.empty())
            devices.renderEvents = BuiltInPhrase();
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

    bool signalled = false;
    loop->Watch(signals.Fd(), [&] {
        signals.Acknowledge();
        signalled = true;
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
        if (!app.RenderFinished() || app.RenderFailed()) {
            std::fprintf(stderr, "Kavelin: the render into %s did not finish\n", line.renderWav.c_str());
            return 1;
        }
        if (!app.InstrumentPlayed())
            std::fprintf(stderr, "Kavelin: no instrument of the engine's banks answered before the render\n");
        const WavSummary wav = SummariseWav(line.renderWav);
        std::printf("Kavelin: rendered %s into %s (%.1f s at %d Hz, 32-bit float stereo, peak %s)\n",
            line.renderMidi.empty() ? "the built-in phrase" : line.renderMidi.c_str(), line.renderWav.c_str(),
            wav.seconds, wav.rate, PeakText(wav.peak).c_str());
        return 0;
    }
    // The audio output went away by itself: the state is saved, but the run did not end
    // as asked.
    return signalled || !app.AudioLost() ? 0 : 1;
}
