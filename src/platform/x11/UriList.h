#pragma once
// Reading the "text/uri-list" of a drop into local file paths.
//
// Only local files are taken: "file:" URIs with no host, "localhost" or this machine's
// name. Percent escapes are decoded; a URI with a bad escape, a decoded zero byte or a
// path that is not absolute is dropped, as is every other scheme. Lines starting with
// '#' are comments; lines may end in CR LF or LF.
//
// Pure functions, any thread.

#include <string>
#include <vector>

namespace zorvanta::x11 {

// The local paths of list, in order; hostName is this machine's name (may be empty).
std::vector<std::string> LocalPathsFromUriList(const std::string& list, const std::string& hostName);

// The path of one "file:" URI, or false.
bool LocalPathFromUri(const std::string& uri, const std::string& hostName, std::string& path);

} // namespace zorvanta::x11
