#pragma once
// Why the Joystick mode's virtual MIDI port is not there: the sequencer is not loaded,
// the user may not open it, or it opens but no client of this process lists the port.
//
// The probe opens a short-lived client of its own (non-blocking, "default" sequencer),
// walks every client and its ports and closes again. It loads no module and starts no
// program.
//
// Thread roles: [control] or [ui]; never the audio thread (it opens a device).
#include <string>

namespace Zorvanta::platform {

enum class MidiPortState {
    SequencerMissing, // no /dev/snd/seq, or the sequencer device is not there (ENOENT, ENODEV)
    SequencerDenied, // the device exists but may not be opened (EACCES, EPERM)
    PortMissing, // the sequencer opens, but no client of this process has the port
    PortPresent,
};

const char* MidiPortStateName(MidiPortState state);

class MidiPortProbe {
public:
    virtual ~MidiPortProbe() = default;
    virtual MidiPortState Probe() = 0;
};

// The ALSA sequencer itself.
class SequencerPortProbe : public MidiPortProbe {
public:
    // The port looked for, and the device whose absence means no sequencer.
    explicit SequencerPortProbe(std::string portName = "Kavelin Joystick", std::string device = "/dev/snd/seq");
    MidiPortState Probe() override;

    // The state an snd_seq_open error number (positive) stands for.
    static MidiPortState FromOpenError(int error);

private:
    std::string mPortName;
    std::string mDevice;
};

} // namespace Zorvanta::platform
