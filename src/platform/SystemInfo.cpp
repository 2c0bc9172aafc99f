/*
 * Gathers facts about the running system: the kernel from uname, the program's path from /proc,
 * and the distribution's name from an os-release file. The os-release text is split into lines,
 * each checked for a usable key and its value unquoted by ParseValue, and the resulting map is
 * what DistributionName picks from. Failures show as false or an empty string, and no state is
 * kept between calls.
 */
#include "platform/SystemInfo.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace Zorvanta::platform {

bool GetKernelInfo(KernelInfo& info)
{
    struct utsname u;
    if (::uname(&u) != 0)
        return false;
    info.name = u.sysname;
    info.release = u.release;
    return true;
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and does not report a cut, so a result that fills the buffer
    // counts as truncated and is refused.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

namespace {

bool IsKeyChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// One value: plain, or in single or double quotes; a backslash escapes the next
// character outside single quotes. False for an unterminated quote.
bool ParseValue(const std::string& text, std::string& value)
{
    value.clear();
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                value += c;
        } else if (c == '\\' && i + 1 < text.size()) {
            // Takes the next character as it is, even a quote or a space. A backslash that ends
            // the text has nothing to escape and is kept.
            value += text[++i];
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                value += c;
        } else if (c == '"' || c == '\'') {
            // Quotes may open in mid-value and are dropped: a"b c"d gives ab cd.
            quote = c;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            break; // an unquoted space ends the value
        } else {
            value += c;
        }
    }
    return quote == 0;
}

} // namespace

std::map<std::string, std::string> ParseOsRelease(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // A line without "=" or with nothing before it is skipped.
        const size_t eq = line.find('=', start);
        if (eq == std::string::npos || eq == start)
            continue;
        const std::string key = line.substr(start, eq - start);
        bool ok = true;
        for (char c : key)
            ok = ok && IsKeyChar(c);
        // A bad key or an unterminated quote drops this line only; when a key is repeated, its
        // last valid line wins.
        std::string value;
        if (ok && ParseValue(line.substr(eq + 1), value))
            fields[key] = value;
    }
    return fields;
}

std::string DistributionName(const char* path)
{
    std::ifstream in(path);
    if (!in)
        return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    auto fields = ParseOsRelease(text.str());
    // Indexing adds an empty entry for an absent key, so absent and empty fields are treated
    // alike.
    if (!fields["PRETTY_NAME"].empty())
        return fields["PRETTY_NAME"];
    std::string name = fields["NAME"];
    const std::string& version = fields["VERSION"];
    // NAME=Foo and VERSION=2 give "Foo 2"; a version alone stands without the space.
    if (!version.empty())
        name += name.empty() ? version : " " + version;
    return name;
}

std::string DistributionName()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        // The first file that opens decides, even if it yields no name.
        std::ifstream probe(path);
        if (probe)
            return DistributionName(path);
    }
    return std::string();
}

} // namespace Zorvanta::platform
