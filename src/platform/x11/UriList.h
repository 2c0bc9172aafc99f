#pragma once
// The "text/uri-list" of drags: read into local file paths (drops), written from them
// (drags out).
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

// "file://" (an empty host: local to every reader) and the path with every byte outside
// the unreserved characters and '/' percent-encoded (RFC 8089 over RFC 3986).
std::string FileUriFromPath(const std::string& path);
// The list of those URIs, each line ended by CR LF.
std::string UriListFromPaths(const std::vector<std::string>& paths);

} // namespace zorvanta::x11
