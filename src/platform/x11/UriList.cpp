/*
 * Turns a drag's URI list into local paths and paths back into such a list. Reading splits the
 * list into lines, passes each one to the single-URI reader and keeps the paths it accepts, so one
 * bad line costs only itself. Writing escapes byte by byte and joins the lines. No state is kept
 * between calls.
 */
#include "platform/x11/UriList.h"

#include <strings.h>

namespace zorvanta::x11 {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Refuses rather than repairs: after false, out may hold the part decoded so far, so callers must
// look at the result first.
bool PercentDecode(const std::string& in, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\0')
            return false; // a raw zero byte would cut the name short when handed on
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        // Two digits must follow the percent sign: "%4" has size 2, so 0 + 2 >= 2 refuses it,
        // while "%41" gives 4 * 16 + 1 = 65, an 'A'.
        if (i + 2 >= in.size())
            return false;
        const int hi = HexValue(in[i + 1]);
        const int lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0')
            return false;
        out.push_back(c);
        i += 2;
    }
    return true;
}

} // namespace

bool LocalPathFromUri(const std::string& uri, const std::string& hostName, std::string& path)
{
    // The shortest URI that can pass is "file:/", six characters.
    if (uri.size() < 6 || strncasecmp(uri.c_str(), "file:", 5) != 0)
        return false;
    std::string rest = uri.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        // For "//localhost/tmp/a" the slash is at 11, so the host is the 9 characters from 2 and
        // the rest becomes "/tmp/a".
        const std::size_t slash = rest.find('/', 2);
        if (slash == std::string::npos)
            return false;
        const std::string host = rest.substr(2, slash - 2);
        const bool local = host.empty() || strcasecmp(host.c_str(), "localhost") == 0
            || (!hostName.empty() && strcasecmp(host.c_str(), hostName.c_str()) == 0);
        if (!local)
            return false;
        rest = rest.substr(slash);
    }
    // A query or fragment is not part of a file's name.
    const std::size_t cut = rest.find_first_of("?#");
    // Cutting comes before decoding, so an escaped "%23" still ends up as a '#' in the name.
    if (cut != std::string::npos)
        rest.resize(cut);
    if (!PercentDecode(rest, path) || path.empty() || path[0] != '/')
        return false;
    return true;
}

std::vector<std::string> LocalPathsFromUriList(const std::string& list, const std::string& hostName)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string path;
        if (LocalPathFromUri(line, hostName, path))
            paths.push_back(path);
    }
    return paths;
}

std::string FileUriFromPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char c : path) {
        // Through unsigned char a byte such as 0xC3 gives the indexes 12 and 3, "%C3"; a signed
        // char could be negative there.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
            || u == '.' || u == '_' || u == '~' || u == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[u >> 4];
            uri += kHex[u & 0xF];
        }
    }
    return uri;
}

std::string UriListFromPaths(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths)
        list += FileUriFromPath(path) + "\r\n";
    return list;
}

} // namespace zorvanta::x11
