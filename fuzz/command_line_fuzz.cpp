// The program's command line: arguments (split at NUL bytes) read into its settings. What
// reads is consistent: a render names its WAV file, and nothing else names one.
#include "FuzzKit.h"

#include "CommandLine.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> args = kvfuzz::SplitAtNul(data, size);
    standalone::CommandLine line;
    std::string error;
    if (!standalone::ParseCommandLine(args, line, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (!error.empty() || line.render == line.renderWav.empty() || (line.render && line.listDevices)
        || (!line.render && !line.renderMidi.empty()))
        std::abort();
    return 0;
}
