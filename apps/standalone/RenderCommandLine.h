#pragma once
// The command line of the program kavelin-render:
//
//   kavelin-render [--out FILE.wav] [--midi FILE.mid] [--banks FOLDER] [--engine FILE.so]
//
// Each option takes the next argument as its value; the last one given counts. The bank
// folder ends in "/" once read.
//
// Thread roles: [any]; pure.
#include <string>
#include <vector>

namespace standalone {

struct RenderCommandLine {
    std::string out = "kavelin-demo.wav";
    std::string midi; // empty: the built-in phrase
    std::string banks; // the caller's default when not given
    std::string engine; // the caller's default when not given
};

// Reads args (the program's name excluded) into line, whose fields hold the defaults.
// False, with why in error, for an unknown argument and an option without a value or
// with an empty one; line may then be partly read.
bool ParseRenderCommandLine(const std::vector<std::string>& args, RenderCommandLine& line, std::string& error);

// The usage line.
std::string RenderUsageText(const std::string& program);

} // namespace standalone
