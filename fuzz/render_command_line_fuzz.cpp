// kavelin-render's command line: arguments (split at NUL bytes) read into its options.
// What reads is consistent: every option has a value, the bank folder ends in "/", and
// the options written out again read the same.
#include "FuzzKit.h"

#include "RenderCommandLine.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> args = kvfuzz::SplitAtNul(data, size);
    standalone::RenderCommandLine line;
    line.banks = "banks/";
    line.engine = "KavelinEngine.so";
    std::string error;
    if (!standalone::ParseRenderCommandLine(args, line, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (!error.empty() || line.out.empty() || line.banks.empty() || line.banks.back() != '/' || line.engine.empty())
        std::abort();
    std::vector<std::string> again = {"--out", line.out, "--banks", line.banks, "--engine", line.engine};
    if (!line.midi.empty()) {
        again.push_back("--midi");
        again.push_back(line.midi);
    }
    standalone::RenderCommandLine back;
    if (!standalone::ParseRenderCommandLine(again, back, error) || back.out != line.out || back.midi != line.midi
        || back.banks != line.banks || back.engine != line.engine)
        std::abort();
    return 0;
}
