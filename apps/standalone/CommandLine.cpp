/*
 * Turns the argument words into a CommandLine, or into one line of error text, and supplies the
 * usage text. The words are taken left to right in a single pass, and rules about combinations are
 * checked afterwards, so the order of options does not matter. On false the line may be partly
 * filled; only a true result makes it usable.
 */
#include "CommandLine.h"

namespace standalone {

namespace {

bool IsOption(const std::string& word)
{
    // A lone "-" and an empty word are not options, so either can stand as the word after an
    // option.
    return word.size() > 1 && word[0] == '-';
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error)
{
    line = CommandLine();
    error.clear();
    bool out = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A following word that looks like an option is not taken as a value: "--out --stats"
        // fails with "--out needs a path".
        const bool hasValue = i + 1 < args.size() && !IsOption(args[i + 1]);
        if (a == "--engine" || a == "--out") {
            if (!hasValue || args[i + 1].empty()) {
                error = a + " needs a path";
                return false;
            }
            (a == "--engine" ? line.engine : line.renderWav) = args[++i];
            out = out || a == "--out";
        } else if (a == "--render") {
            line.render = true;
            // The MIDI file is optional: without one the built-in phrase plays.
            if (hasValue) {
                if (args[i + 1].empty()) {
                    error = "--render names an empty path";
                    return false;
                }
                // Advancing i consumes the file name, which would otherwise be refused as an
                // unexpected argument. In "--render --out x.wav" nothing is consumed and
                // renderMidi stays empty.
                line.renderMidi = args[++i];
            }
        } else if (a == "--no-restore") {
            line.noRestore = true;
        } else if (a == "--connect") {
            line.connect = true;
        } else if (a == "--stats") {
            line.stats = true;
        } else if (a == "--list-devices") {
            line.listDevices = true;
        } else if (a == "--verbose") {
            line.verbose = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so "--help --bogus" is still an error.
            line.help = true;
        } else {
            error = IsOption(a) ? "unknown option " + a : "unexpected argument \"" + a + "\"";
            return false;
        }
    }
    // Unequal means one was given without the other; the message depends on which of the two is
    // present.
    if (line.render != out) {
        error = line.render ? "--render needs --out OUT.wav" : "--out goes with --render";
        return false;
    }
    if (line.render && line.listDevices) {
        error = "--render and --list-devices do not go together";
        return false;
    }
    return true;
}

std::string UsageText(const std::string& program)
{
    return "usage: " + program + " [--engine PATH] [--no-restore] [--connect] [--stats] [--verbose]\n"
        + "       " + program + " --render [IN.mid] --out OUT.wav [--engine PATH] [--no-restore] [--stats] [--verbose]\n"
        + "       " + program + " --list-devices [--verbose]\n"
        + "  --engine PATH   the engine bundle to try first\n"
          "  --no-restore    start without the saved engine state (the tempo is still restored)\n"
          "  --connect       connect the JACK outputs to the first two playback ports\n"
          "  --stats         print the audio callback's times at quit\n"
          "  --render        play IN.mid (or the built-in phrase) offline into OUT.wav\n"
          "  --list-devices  print the audio outputs and MIDI sources by the names\n"
          "                  the preferences \"AudioOut\" and \"MidiIn\" take\n"
          "  --verbose       print the engine's and the sound system's traces on standard\n"
          "                  error (as KAVELIN_TRACE=1 does)\n";
}

} // namespace standalone
