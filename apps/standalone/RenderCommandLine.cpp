/*
 * Overwrites the defaults the caller put into a RenderCommandLine with the values found in the
 * arguments, and builds the usage line for that caller to print.
 */
#include "RenderCommandLine.h"

namespace standalone {

bool ParseRenderCommandLine(const std::vector<std::string>& args, RenderCommandLine& line, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* target = a == "--out" ? &line.out
            : a == "--midi"                ? &line.midi
            : a == "--banks"               ? &line.banks
            : a == "--engine"              ? &line.engine
                                           : nullptr;
        if (!target) {
            error = "unknown argument \"" + a + "\"";
            return false;
        }
        // The value isn't checked against the option names: "--out --midi" sets out to "--midi".
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = a + " needs a value";
            return false;
        }
        *target = args[++i];
    }
    // This completes the caller's default too. An empty folder stays empty, since "/" would name
    // the root.
    if (!line.banks.empty() && line.banks.back() != '/')
        line.banks += '/';
    return true;
}

std::string RenderUsageText(const std::string& program)
{
    return "usage: " + program + " [--out FILE.wav] [--midi FILE.mid] [--banks FOLDER] [--engine FILE.so]\n";
}

} // namespace standalone
