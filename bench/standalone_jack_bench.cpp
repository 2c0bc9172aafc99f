// kavelin on a JACK server of its own (jackd's dummy backend, 48 kHz, 64 frames a period)
// under a dense performance: a strum every eighth note at 120 beats per minute, a chord
// change every bar, and a solo run of sixteenths on the string keys every other bar. It
// reports the audio callback's worst time as a share of its period, the mean share, and the
// xruns JACK counted (kavelin's own count, printed by --stats at quit, and the player's).
//
// KAVELIN_JACK_BENCH_SECONDS sets the length of the performance (60 by default).
#include "JackServer.h"
#include "ProgramRun.h"
#include "WaitFor.h"
#include "XdgFolders.h"

#include "platform/PreferenceFile.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kRate = 48000;
// A period lasts 64 / 48000 s, about 1.33 ms.
constexpr int kPeriod = 64;
constexpr int64_t kEighth = kRate / 4; // 120 beats per minute
// An eighth is 12000 frames, or a quarter of a second, so a bar is 96000 frames, or two seconds.
constexpr int64_t kBar = 8 * kEighth;

// The test's client: a performance scheduled by frame, written in the cycles it falls in.
class Performer {
public:
    // If the server can't be reached, client stays null and no callback is set, so the caller has
    // to check client before it goes on.
    explicit Performer(const std::string& server)
    {
        jack_status_t status {};
        // JackNoStartServer makes the open fail instead of launching a server, and JackServerName
        // makes JACK read the server name passed last.
        client = jack_client_open("kvbench", JackOptions(JackNoStartServer | JackServerName), &status, server.c_str());
        if (!client)
            return;
        midi = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        // Both callbacks are set before jack_activate, since the process callback may run as soon
        // as the client is active and JACK takes no new callbacks after that.
        jack_set_process_callback(client, &Performer::Process, this);
        jack_set_xrun_callback(client, &Performer::Xrun, this);
        jack_activate(client);
    }
    ~Performer()
    {
        // Closing the client here ends the callbacks while the members they use still exist.
        if (client)
            jack_client_close(client);
    }

    // Set by the benchmark's thread and read by the process callback once a cycle, so the
    // performance starts and stops on a period boundary.
    std::atomic<bool> playing {false};
    std::atomic<uint64_t> xruns {0};
    std::atomic<uint64_t> sent {0};
    jack_client_t* client = nullptr;

private:
    static int Xrun(void* self)
    {
        static_cast<Performer*>(self)->xruns.fetch_add(1);
        return 0;
    }

    static int Process(jack_nframes_t frames, void* self)
    {
        auto* me = static_cast<Performer*>(self);
        void* buffer = jack_port_get_buffer(me->midi, frames);
        // A MIDI output buffer has to be cleared in every cycle, the idle ones too, or old events
        // could be sent again.
        jack_midi_clear_buffer(buffer);
        if (!me->playing.load())
            return 0;
        // Going frame by frame writes the events in rising time order, as JACK requires. The frame
        // count moves on only while playing, so the first playing cycle begins at frame 0 of the
        // performance.
        for (jack_nframes_t f = 0; f < frames; ++f)
            me->At(me->m_frame + f, buffer, f);
        me->m_frame += frames;
        return 0;
    }

    void Write(void* buffer, jack_nframes_t at, int status, int key, int velocity)
    {
        const jack_midi_data_t m[3] = {static_cast<jack_midi_data_t>(status), static_cast<jack_midi_data_t>(key),
            static_cast<jack_midi_data_t>(velocity)};
        // A non-zero result means JACK had no room for the event, so sent counts just the messages
        // that went into a buffer.
        if (jack_midi_event_write(buffer, at, m, 3) == 0)
            sent.fetch_add(1, std::memory_order_relaxed);
    }

    // What happens at one frame of the performance.
    void At(int64_t frame, void* buffer, jack_nframes_t at)
    {
        static constexpr int kChords[4][3] = {{48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}};
        const int64_t inBar = frame % kBar;
        const int64_t bar = frame / kBar;
        // The old chord is released before the new one is pressed, because neighbouring chords
        // share keys: bar 1 holds 45, 48 and 52 after 48, 52 and 55, and a later release would cut
        // off the new 48 and 52.
        if (inBar == 0) {
            if (bar > 0)
                for (int key : kChords[(bar - 1) % 4])
                    Write(buffer, at, 0x80, key, 0);
            for (int key : kChords[bar % 4])
                Write(buffer, at, 0x90, key, 96);
        }
        // The stroke key goes down 1500 frames into the eighth, after any chord change, and comes
        // up at 6000. At frame 13500 of a bar the eighth is number 1, so key 81 is struck at
        // velocity 80.
        if (inBar % kEighth == kEighth / 8) {
            const bool down = (inBar / kEighth) % 2 == 0;
            Write(buffer, at, 0x90, down ? 79 : 81, down ? 110 : 80);
        } else if (inBar % kEighth == kEighth / 2) {
            const bool down = (inBar / kEighth) % 2 == 0;
            Write(buffer, at, 0x80, down ? 79 : 81, 0);
        }
        // Every other bar a run of sixteenths up and down the string keys.
        if (bar % 2 == 1 && inBar % (kEighth / 2) == kEighth / 16) {
            // Sixteen steps of 6000 frames fill the bar. Steps 0 to 7 climb from key 84 to 91, and
            // steps 8 to 15 come back down from 91 to 84.
            const int step = static_cast<int>(inBar / (kEighth / 2));
            const int key = 84 + (step < 8 ? step : 15 - step);
            // Releases the key of the step before, where 16 - step is 15 - (step - 1). At step 8
            // that is key 91, which is about to be struck again, so the release must come first.
            if (step > 0)
                Write(buffer, at, 0x80, 84 + (step - 1 < 8 ? step - 1 : 16 - step), 0);
            Write(buffer, at, 0x90, key, 70 + 3 * (step % 8));
        }
    }

    jack_port_t* midi = nullptr;
    // Used by the process callback alone, so it needs no atomic.
    int64_t m_frame = 0;
};

void KavelinOnJackUnderADensePerformance(benchmark::State& state)
{
    const char* length = std::getenv("KAVELIN_JACK_BENCH_SECONDS");
    // An unset variable, text that isn't a number, zero and negative values all fall back to 60
    // seconds.
    const int seconds = length && std::atoi(length) > 0 ? std::atoi(length) : 60;
    for (auto _ : state) {
        // Locals are destroyed in reverse order, so kavelin and the performer are gone before the
        // folders and the server they depend on.
        kvtest::JackServer server(kPeriod, kRate);
        if (!server.Up()) {
            state.SkipWithError(server.why.c_str());
            return;
        }
        kvtest::XdgFolders xdg;
        // libjack reads this variable for a client that names no server, which leads kavelin to
        // the private one.
        xdg.Set("JACK_DEFAULT_SERVER", server.name);
        {
            Zorvanta::platform::PreferenceFile prefs;
            // The name is made of the performer's client name and its port name, so the three
            // strings have to change together.
            const auto source = Zorvanta::platform::PreferenceValue::Text("kvbench:midi_out");
            prefs.Open("com.zorvanta.Kavelin", Zorvanta::platform::PreferenceScope::kCurrentUser);
            prefs.Set({"MidiIn"}, &source);
        }
        // The performer comes first so that its port already exists when kavelin starts and looks
        // for its MIDI source.
        Performer performer(server.name);
        if (!performer.client) {
            state.SkipWithError("the performer's JACK client did not open");
            return;
        }
        kvtest::ProgramRun kavelin(KAVELIN_PROGRAM, {"--stats", "--connect"});
        // The performance waits for this message, so no notes are sent while kavelin is still
        // starting up.
        if (!kvtest::WaitFor([&] { return kavelin.Err().find("Kavelin: playing") != std::string::npos; }, 30)) {
            state.SkipWithError(("kavelin did not start: " + kavelin.Err()).c_str());
            return;
        }
        performer.playing.store(true);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        performer.playing.store(false);
        kavelin.Signal(SIGTERM);
        // The statistics are printed at quit, so the error output is read for them after the
        // process has ended.
        if (kavelin.Wait(30) != 0) {
            state.SkipWithError(("kavelin did not quit cleanly: " + kavelin.Err()).c_str());
            return;
        }
        const std::string err = kavelin.Err();
        const size_t line = err.find("Kavelin stats: ");
        unsigned long long callbacks = 0, xruns = 0;
        int block = 0;
        double rate = 0, meanUs = 0, meanShare = 0, worstUs = 0, worstShare = 0;
        unsigned dropped = 0;
        // All nine values must convert. If kavelin's wording and this format drift apart, the
        // count falls short and the run reports an error in place of zeros.
        if (line == std::string::npos
            || std::sscanf(err.c_str() + line,
                   "Kavelin stats: %llu callbacks of %d frames at %lf Hz; mean %lf us (%lf%% of the period), worst %lf us "
                   "(%lf%% of its cycle); %llu xruns; %u MIDI messages dropped",
                   &callbacks, &block, &rate, &meanUs, &meanShare, &worstUs, &worstShare, &xruns, &dropped)
                != 9) {
            state.SkipWithError(("no stats from kavelin: " + err).c_str());
            return;
        }
        state.counters["callbacks"] = static_cast<double>(callbacks);
        state.counters["period_frames"] = block;
        state.counters["mean_us"] = meanUs;
        state.counters["mean_share_pct"] = meanShare;
        state.counters["worst_us"] = worstUs;
        state.counters["worst_share_pct"] = worstShare;
        // Two separate counts: the one kavelin printed, and the one JACK reported to the performer
        // through its own callback.
        state.counters["xruns_kavelin"] = static_cast<double>(xruns);
        state.counters["xruns_player"] = static_cast<double>(performer.xruns.load());
        state.counters["midi_sent"] = static_cast<double>(performer.sent.load());
        state.counters["midi_dropped"] = dropped;
    }
}

} // namespace

// One pass is a whole performance with its own server and process, so the library must not repeat
// it to settle its timing.
BENCHMARK(KavelinOnJackUnderADensePerformance)->Iterations(1)->Unit(benchmark::kSecond);
