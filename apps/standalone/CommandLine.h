#pragma once
// The command line of the program kavelin:
//
//   kavelin [--engine PATH] [--no-restore] [--connect] [--stats] [--verbose]
//   kavelin --render [IN.mid] --out OUT.wav [--engine PATH] [--no-restore] [--stats] [--verbose]
//   kavelin --list-devices [--verbose]
//
// --engine names the engine bundle to try before the usual places; --no-restore starts
// without the saved engine state (the saved tempo still counts); --connect joins the JACK
// outputs to the first two playback ports; --stats prints the audio callback's times at
// quit. --render plays a Standard MIDI File (without one, the built-in phrase) through the
// engine offline, as fast as it renders, into the WAV file --out names. --list-devices
// prints the audio outputs and MIDI sources by the names the preferences "AudioOut" and
// "MidiIn" take. --verbose prints the engine's and the sound system's traces on standard
// error, as KAVELIN_TRACE=1 does.
//
// Thread roles: [any]; pure.
#include <string>
#include <vector>

namespace standalone {

struct CommandLine {
    std::string engine;
    bool noRestore = false;
    bool connect = false;
    bool stats = false;
    bool render = false;
    std::string renderMidi; // empty with --render: the built-in phrase
    std::string renderWav;
    bool listDevices = false;
    bool verbose = false;
    bool help = false;
};

// Reads args (the program's name excluded). False, with why in error, for an unknown
// option, a missing or empty value, --out without --render or the other way round, and
// --render with --list-devices.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

// The usage text, for --help and after an error.
std::string UsageText(const std::string& program);

} // namespace standalone
