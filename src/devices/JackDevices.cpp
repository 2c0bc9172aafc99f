// The JACK system: one client "Kavelin" serves both the audio output and the MIDI input,
// so the MIDI of a cycle is read in that cycle's own process callback and keeps its frame
// offsets. The client is active from the start (its outputs play silence until an
// output is opened), so ports can be connected before the output opens.
//
// JACK's notification thread only posts notices; connections are made on the main
// thread (OnNotice), never inside a JACK callback.
#include "devices/DeviceNotices.h"
#include "devices/Devices.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace Zorvanta::platform {

namespace {

// libjack reports through process-wide functions: its messages become notices of the
// client that is open, and are dropped while none is (a missing server is expected when
// probing, and is reported once by the caller).
std::atomic<NoticeQueue*> gJackNotices {nullptr};

// libjack hands its error handler nothing but the text, so the queue has to come from
// gJackNotices. The acquire load pairs with the release store in MakeJackDevices, and a null queue
// drops the message.
void JackError(const char* message)
{
    if (NoticeQueue* q = gJackNotices.load(std::memory_order_acquire))
        q->Post(DeviceNotice::Error, 0, message);
}

// Takes the place of libjack's own info handler; the empty body drops informational messages.
void JackInfo(const char*) { }

// Lists the full names, "client:port", of the ports of a type that carry the given flags, leaving
// out this client's own. jack_get_ports gives null when nothing matches, and the list is then
// empty.
std::vector<std::string> PortNames(jack_client_t* client, const char* type, unsigned long flags)
{
    std::vector<std::string> names;
    if (const char** ports = jack_get_ports(client, nullptr, type, flags)) {
        for (const char** p = ports; *p; ++p) {
            // A port can go away between the listing and this lookup, which then gives null; such
            // a name is skipped.
            jack_port_t* port = jack_port_by_name(client, *p);
            if (port && !jack_port_is_mine(client, port))
                names.emplace_back(*p);
        }
        // The array is libjack's and goes back through jack_free; the names kept were copied into
        // strings before.
        jack_free(ports);
    }
    return names;
}

// "system:playback_1" gives "system". Without a colon find returns npos, and substr then gives the
// whole text.
std::string ClientOf(const std::string& port) { return port.substr(0, port.find(':')); }

// Owns the one jack_client_t that the output and the input share through a shared_ptr, so the
// connection closes when the last of them lets go. Control calls and JACK's threads meet here
// through atomics; the fields of the cycle's MIDI are plain because the process callback alone
// touches them.
class JackClient {
public:
    JackClient(jack_client_t* client, NoticeQueue* notices)
        : m_client(client)
        , m_notices(notices)
    {
    }

    ~JackClient()
    {
        // Detached before the close, so what libjack reports while closing no longer reaches the
        // queue. The comparison leaves another queue in place if one was installed since.
        if (gJackNotices.load() == m_notices)
            gJackNotices.store(nullptr);
        // Closing also stops the callbacks, which hold this object as their argument, so it has to
        // happen before the members go.
        jack_client_close(m_client);
    }

    // Registers the ports and callbacks and activates the client; false on failure.
    bool Start(std::string& error)
    {
        // The ports are made before the client is activated, because Process takes the buffers of
        // both outputs without testing the ports for null.
        m_out[0] = jack_port_register(m_client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        m_out[1] = jack_port_register(m_client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        m_midi = jack_port_register(m_client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        // Ports that did register need no undoing here: they go with the client when it is closed.
        if (!m_out[0] || !m_out[1] || !m_midi) {
            error = "JACK refused the ports out_1, out_2 and midi_in";
            return false;
        }
        // Read once before activation, so that the first cycle already has a rate to divide by;
        // SampleRateThunk follows later changes.
        m_rate.store(jack_get_sample_rate(m_client));
        // JACK wants its callbacks set while the client is inactive, so they all come before
        // jack_activate. Each gets this object's address and hence needs it to stay in place until
        // the client is closed.
        jack_set_process_callback(m_client, &JackClient::ProcessThunk, this);
        jack_set_buffer_size_callback(m_client, &JackClient::BufferSizeThunk, this);
        jack_set_sample_rate_callback(m_client, &JackClient::SampleRateThunk, this);
        jack_set_xrun_callback(m_client, &JackClient::XrunThunk, this);
        jack_set_port_registration_callback(m_client, &JackClient::PortThunk, this);
        jack_on_info_shutdown(m_client, &JackClient::ShutdownThunk, this);
        // From a successful return on, Process runs on JACK's thread; with no procedure set yet it
        // plays silence.
        if (jack_activate(m_client) != 0) {
            error = "JACK did not activate the client";
            return false;
        }
        return true;
    }

    jack_client_t* Client() const { return m_client; }
    jack_port_t* Output(int i) const { return m_out[i]; }
    jack_port_t* Midi() const { return m_midi; }
    // Goes false once, when ShutdownThunk runs, and never comes back for this client; after a
    // server restart a new JackClient is needed. The methods that list or connect ports ask here
    // first.
    bool Alive() const { return !m_shutDown.load(std::memory_order_acquire); }
    double SampleRate() const { return static_cast<double>(m_rate.load(std::memory_order_relaxed)); }
    // 0 stands for a server that is gone, which is not asked.
    int BufferFrames() const { return Alive() ? static_cast<int>(jack_get_buffer_size(m_client)) : 0; }
    uint64_t Xruns() const { return m_xruns.load(std::memory_order_relaxed); }
    NoticeQueue* Notices() const { return m_notices; }

    // [control] The procedure the process callback drives; null plays silence. Once it
    // returns, no callback uses the old one.
    void SetProcedure(IOProcedure* procedure)
    {
        // Sequentially consistent together with the flag in Process: the callback raises
        // m_inProcess and then loads the procedure, while this stores the procedure and then loads
        // the flag. So either the callback already sees null or this loop sees the flag up and
        // waits; with weaker orders both could miss each other.
        m_procedure.store(procedure, std::memory_order_seq_cst);
        if (procedure || !Alive())
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(config::kCallbackExitWaitMs);
        while (m_inProcess.load(std::memory_order_seq_cst) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    // Process reads this once per cycle, so a change takes effect with the next cycle and never in
    // the middle of one.
    void SetMidiOpen(bool open) { m_midiOpen.store(open, std::memory_order_release); }

    // [audio] This cycle's MIDI, from frame first on, up to frame end.
    template <class Each>
    void ForEachMidiEvent(int end, Each&& each)
    {
        // m_midiIndex lives on between calls, so a cycle played in pieces goes on where the last
        // piece stopped. With events at frames 10, 100 and 300, an end of 128 gives the first two,
        // 256 gives none and 384 gives the third. Null means that MIDI is closed.
        if (!m_midiBuffer)
            return;
        jack_midi_event_t event;
        while (m_midiIndex < m_midiCount) {
            // An event that cannot be read is stepped over; without the increment the loop would
            // ask for it forever.
            if (jack_midi_event_get(&event, m_midiBuffer, m_midiIndex) != 0) {
                ++m_midiIndex;
                continue;
            }
            // JACK delivers a cycle's events in time order, so the first one at or past the end
            // stops the search and stays for the next piece.
            if (static_cast<int>(event.time) >= end)
                break;
            each(event);
            ++m_midiIndex;
        }
    }

private:
    static int ProcessThunk(jack_nframes_t frames, void* self) { return static_cast<JackClient*>(self)->Process(frames); }

    int Process(jack_nframes_t frames)
    {
        auto* left = static_cast<float*>(jack_port_get_buffer(m_out[0], frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(m_out[1], frames));
        DeviceBuffer buffers[2] = {{left, 1}, {right, 1}};
        // Raised before the procedure is loaded; SetProcedure relies on this order to know when
        // the old procedure is out of use.
        m_inProcess.store(true, std::memory_order_seq_cst);
        IOProcedure* procedure = m_procedure.load(std::memory_order_seq_cst);
        // JACK does not clear output buffers, so they must be written even with nothing to play.
        // The flag goes down first because filling silence does not involve a procedure.
        if (!procedure) {
            m_inProcess.store(false, std::memory_order_release);
            FillSilence(buffers, 2, static_cast<int>(frames));
            return 0;
        }
        // A port's buffer is valid for the current cycle only and is fetched anew each time. With
        // MIDI closed the pointer stays null and ForEachMidiEvent gives nothing.
        m_midiBuffer = m_midiOpen.load(std::memory_order_acquire) ? jack_port_get_buffer(m_midi, frames) : nullptr;
        m_midiCount = m_midiBuffer ? jack_midi_get_event_count(m_midiBuffer) : 0;
        m_midiIndex = 0;
        DeviceCycle cycle;
        cycle.frames = static_cast<int>(frames);
        cycle.sampleRate = SampleRate();
        // The cycle's start on the monotonic clock is taken as one block span before now.
        cycle.startNs = MonotonicNs() - BlockSpanNs(cycle.frames, cycle.sampleRate);
        procedure->Process(cycle, buffers, 2);
        // The events belong to this cycle, so the pointer is dropped before the callback reports
        // itself done.
        m_midiBuffer = nullptr;
        m_inProcess.store(false, std::memory_order_release);
        return 0;
    }

    // Only passes the new size on as a notice; BufferFrames asks JACK itself, so nothing is
    // stored. Returning 0 tells JACK that the change was accepted.
    static int BufferSizeThunk(jack_nframes_t frames, void* self)
    {
        static_cast<JackClient*>(self)->m_notices->Post(DeviceNotice::BufferSize, frames);
        return 0;
    }

    static int SampleRateThunk(jack_nframes_t rate, void* self)
    {
        auto* me = static_cast<JackClient*>(self);
        // The next Process call times its cycle with the stored rate, without waiting for the
        // notice to be handled.
        me->m_rate.store(rate, std::memory_order_relaxed);
        me->m_notices->Post(DeviceNotice::SampleRate, rate);
        return 0;
    }

    static int XrunThunk(void* self)
    {
        // A bare count that guards no other data, so relaxed order is enough.
        static_cast<JackClient*>(self)->m_xruns.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    static void PortThunk(jack_port_id_t id, int registered, void* self)
    {
        auto* me = static_cast<JackClient*>(self);
        jack_port_t* port = jack_port_by_id(me->m_client, id);
        // The id may already name nothing. This client's own ports are no news to anyone here and
        // are passed over.
        if (!port || jack_port_is_mine(me->m_client, port))
            return;
        me->m_notices->Post(registered ? DeviceNotice::PortRegistered : DeviceNotice::PortUnregistered, 0,
            jack_port_name(port));
    }

    static void ShutdownThunk(jack_status_t, const char* reason, void* self)
    {
        // Marks the client dead and posts the reason, nothing more: the client must not be closed
        // from inside its own callback. A null or empty reason gets a fixed text.
        auto* me = static_cast<JackClient*>(self);
        me->m_shutDown.store(true, std::memory_order_release);
        me->m_notices->Post(DeviceNotice::Shutdown, 0, reason && *reason ? reason : "the JACK server went away");
    }

    // Owned: the constructor takes it over and the destructor closes it.
    jack_client_t* m_client;
    // Borrowed from the DeviceContext; it has to outlive the client.
    NoticeQueue* m_notices;
    jack_port_t* m_out[2] = {};
    jack_port_t* m_midi = nullptr;
    std::atomic<IOProcedure*> m_procedure {nullptr};
    // True while Process may be using the procedure it loaded.
    std::atomic<bool> m_inProcess {false};
    std::atomic<bool> m_midiOpen {false};
    std::atomic<bool> m_shutDown {false};
    std::atomic<jack_nframes_t> m_rate {0};
    std::atomic<uint64_t> m_xruns {0};
    // The cycle's MIDI, valid only inside the process callback.
    void* m_midiBuffer = nullptr;
    uint32_t m_midiCount = 0;
    uint32_t m_midiIndex = 0;
};

// Open only remembers the target and the procedure, Start hands the procedure to the client and
// connects the ports, and Close undoes both. The client itself keeps running throughout, so
// opening again costs no new connection to the server.
class JackAudioOutput : public AudioOutput {
public:
    JackAudioOutput(std::shared_ptr<JackClient> client, bool connect)
        : m_client(std::move(client))
        , m_connect(connect)
    {
    }
    ~JackAudioOutput() override { Close(); }

    const char* System() const override { return "JACK"; }

    std::vector<std::string> ListDevices() override
    {
        if (!m_client->Alive())
            return {};
        // Seen from JACK a playback device is a port that takes input, hence the input flag for an
        // output's targets.
        return PortNames(m_client->Client(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    }

    int Open(const std::string& name, IOProcedure& procedure) override
    {
        Close();
        if (!m_client->Alive()) {
            m_error = "the JACK server went away";
            return device_status::kSystemFailed;
        }
        // The name is not checked here: ConnectOutputs looks for it at Start and reports an
        // unknown one by notice. The procedure is kept by address and must live until Close.
        m_target = name;
        m_procedure = &procedure;
        return device_status::kOk;
    }

    int Start() override
    {
        if (!m_procedure)
            return device_status::kSystemFailed;
        m_client->SetProcedure(m_procedure);
        m_open = true;
        // A named target is connected whatever the option says; an empty one only when the options
        // asked for connecting. A failed connection does not fail Start, since the ports can still
        // be connected from outside.
        if (!m_target.empty() || m_connect)
            ConnectOutputs();
        return device_status::kOk;
    }

    void Close() override
    {
        // The procedure, not m_open, marks something to undo, so an output opened but never
        // started is closed too and a second Close does nothing.
        if (!m_procedure)
            return;
        // The callback lets go of the procedure first, so the owner may take it down once Close is
        // done.
        m_client->SetProcedure(nullptr);
        if (m_client->Alive() && m_open) {
            // Breaks every connection of the port, including ones other programs made.
            jack_port_disconnect(m_client->Client(), m_client->Output(0));
            jack_port_disconnect(m_client->Client(), m_client->Output(1));
        }
        m_procedure = nullptr;
        m_open = false;
    }

    bool IsOpen() const override { return m_open && m_client->Alive(); }
    double SampleRate() const override { return m_client->SampleRate(); }
    int BufferFrames() const override { return m_client->BufferFrames(); }
    uint64_t Xruns() const override { return m_client->Xruns(); }

private:
    // To the first two physical playback ports, or to the ports AudioOut names: a client
    // (its first two inputs) or one port (it and the next input of its client).
    void ConnectOutputs()
    {
        jack_client_t* client = m_client->Client();
        // The physical flag is asked for only without a target, so a named target may also be
        // another program's input.
        const auto ports = PortNames(client, JACK_DEFAULT_AUDIO_TYPE,
            JackPortIsInput | (m_target.empty() ? JackPortIsPhysical : 0));
        size_t first = 0;
        if (!m_target.empty()) {
            // Matches a full port name or a client name; for a client the first of its listed
            // ports wins. No match gives the list's size, which the test below shares with an
            // empty list.
            first = std::find_if(ports.begin(), ports.end(),
                        [&](const std::string& p) { return p == m_target || ClientOf(p) == m_target; })
                - ports.begin();
        }
        if (first >= ports.size()) {
            const std::string text = m_target.empty()
                ? std::string("no physical JACK playback port to connect out_1 and out_2 to")
                : "AudioOut \"" + m_target + "\" names no JACK input port; out_1 and out_2 stay unconnected";
            m_client->Notices()->Post(DeviceNotice::Error, 0, text.c_str());
            return;
        }
        // With "system:playback_2" as the target and another client's port after it there is no
        // pair, and both outputs go to playback_2, where JACK mixes them.
        const bool pair = first + 1 < ports.size() && ClientOf(ports[first + 1]) == ClientOf(ports[first]);
        const std::string* to[2] = {&ports[first], pair ? &ports[first + 1] : &ports[first]};
        for (int i = 0; i < 2; ++i) {
            const int rc = jack_connect(client, jack_port_name(m_client->Output(i)), to[i]->c_str());
            // EEXIST means that the connection is there already, which is as good as made. After a
            // real failure the loop still tries the other output.
            if (rc != 0 && rc != EEXIST) {
                const std::string text = "JACK did not connect " + std::string(jack_port_name(m_client->Output(i)))
                    + " to " + *to[i];
                m_client->Notices()->Post(DeviceNotice::Error, rc, text.c_str());
            }
        }
    }

    std::shared_ptr<JackClient> m_client;
    bool m_connect;
    std::string m_target;
    IOProcedure* m_procedure = nullptr;
    bool m_open = false;
};

// Being open and being connected are separate states: Open without a source still leaves the input
// open, so that OnNotice can connect a port that appears later. Drain runs on the process thread,
// the rest on the control side.
class JackMidiInput : public MidiInput {
public:
    explicit JackMidiInput(std::shared_ptr<JackClient> client)
        : m_client(std::move(client))
    {
    }
    ~JackMidiInput() override { Close(); }

    const char* System() const override { return "JACK"; }

    std::vector<std::string> ListSources() override
    {
        if (!m_client->Alive())
            return {};
        return PortNames(m_client->Client(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    }

    int Open(const std::string& name) override
    {
        Close();
        if (!m_client->Alive()) {
            m_error = "the JACK server went away";
            return device_status::kSystemFailed;
        }
        m_open = true;
        m_chosen = name;
        // The parser is the process thread's: it forgets the old running status there.
        m_resetParser.store(true, std::memory_order_release);
        // Opened after the reset flag is raised: a callback that sees MIDI open also sees the
        // flag, and parses no new byte under the old running status.
        m_client->SetMidiOpen(true);
        if (m_chosen.empty()) {
            // The source picked is kept by name, so that OnNotice can tell when this very port is
            // lost or comes back.
            const auto physical = PortNames(m_client->Client(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | JackPortIsPhysical);
            if (!physical.empty())
                m_chosen = physical.front();
        }
        if (!m_chosen.empty() && jack_port_by_name(m_client->Client(), m_chosen.c_str()) && Connect())
            return device_status::kOk;
        m_error = m_chosen.empty() ? "no JACK MIDI source" : "the JACK MIDI port \"" + m_chosen + "\" is not there";
        return device_status::kNoSource;
    }

    void Close() override
    {
        if (!m_open)
            return;
        // The callback stops taking events before the port is disconnected. m_chosen stays, so
        // ChosenSource still answers after the close.
        m_client->SetMidiOpen(false);
        if (m_client->Alive())
            jack_port_disconnect(m_client->Client(), m_client->Midi());
        m_open = false;
        m_connected = false;
    }

    bool IsConnected() const override { return m_connected; }
    std::string ChosenSource() const override { return m_chosen; }

    void Drain(const DeviceCycle&, const BlockClock& piece, MidiSink& sink) override
    {
        // The plain load keeps the costlier exchange out of the pieces that have no request
        // waiting, which is nearly all of them.
        if (m_resetParser.load(std::memory_order_acquire) && m_resetParser.exchange(false, std::memory_order_acq_rel))
            m_parser.Reset();
        m_client->ForEachMidiEvent(piece.first + piece.frames, [&](const jack_midi_event_t& event) {
            // Frames count from the start of the cycle, the sink wants them from the start of the
            // piece: frame 300 in a piece that begins at 256 gives 44. An event left from before
            // the piece plays at 0.
            const int offset = std::max(0, static_cast<int>(event.time) - piece.first);
            m_parser.ParsePacket(event.buffer, event.size, [&](const MidiMessage& m) { sink.OnMidi(m, offset); });
        });
    }

    // A port of the chosen name (or, with none chosen, a physical MIDI source) that
    // appears while nothing is connected is connected; losing the connected one is told.
    void OnNotice(const DeviceNotice& notice) override
    {
        if (!m_open || !m_client->Alive())
            return;
        const std::string port = notice.text;
        if (notice.kind == DeviceNotice::PortRegistered && !m_connected) {
            // Without a chosen name the first physical source to appear is taken and becomes the
            // choice, so after a loss only a port of that same name is connected again.
            const bool wanted = m_chosen.empty() ? IsPhysicalMidiSource(port) : port == m_chosen;
            if (wanted) {
                m_chosen = port;
                Connect();
            }
        } else if (notice.kind == DeviceNotice::PortUnregistered && m_connected && port == m_chosen) {
            m_connected = false;
            m_client->Notices()->Post(DeviceNotice::MidiSourceLost, 0, port.c_str());
        }
    }

private:
    bool IsPhysicalMidiSource(const std::string& port) const
    {
        jack_port_t* p = jack_port_by_name(m_client->Client(), port.c_str());
        if (!p)
            return false;
        const int flags = jack_port_flags(p);
        const char* type = jack_port_type(p);
        return (flags & JackPortIsPhysical) && (flags & JackPortIsOutput) && type
            && std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) == 0;
    }

    // Connects m_chosen, the sending side, to midi_in; JACK takes the source first. An existing
    // connection counts as success.
    bool Connect()
    {
        const int rc = jack_connect(m_client->Client(), m_chosen.c_str(), jack_port_name(m_client->Midi()));
        m_connected = rc == 0 || rc == EEXIST;
        if (m_connected)
            m_client->Notices()->Post(DeviceNotice::MidiSourceConnected, 0, m_chosen.c_str());
        else
            m_error = "JACK did not connect \"" + m_chosen + "\" to midi_in";
        return m_connected;
    }

    std::shared_ptr<JackClient> m_client;
    MidiByteParser m_parser; // the process thread's
    // Carries the reset from the control thread to the process thread, which alone touches the
    // parser.
    std::atomic<bool> m_resetParser {false};
    std::string m_chosen;
    bool m_open = false;
    bool m_connected = false;
};

} // namespace

DeviceSet MakeJackDevices(const DeviceOptions& options, const DeviceContext& context)
{
    jack_set_error_function(&JackError);
    jack_set_info_function(&JackInfo);
    jack_status_t status {};
    // JackNoStartServer keeps libjack from launching a server, so probing for JACK has no side
    // effect.
    jack_client_t* raw = jack_client_open("Kavelin", JackNoStartServer, &status);
    if (!raw)
        return {};
    // From here the shared_ptr owns the raw client, and the early return below closes it.
    auto client = std::make_shared<JackClient>(raw, context.notices);
    // Installed after the open, so a missing server stays quiet, but before Start, so errors in
    // registering ports are reported.
    gJackNotices.store(context.notices, std::memory_order_release);
    std::string error;
    if (!client->Start(error)) {
        if (context.notices)
            context.notices->Post(DeviceNotice::Error, 0, error.c_str());
        return {};
    }
    DeviceSet set;
    set.output = std::make_unique<JackAudioOutput>(client, options.connectOutputs);
    set.input = std::make_unique<JackMidiInput>(client);
    return set;
}

} // namespace Zorvanta::platform
