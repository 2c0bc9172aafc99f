/*
 * Resolves the links in a path with realpath and returns the result as a file spec or in a
 * caller's buffer, with failures turned into status codes.
 */
#include "base/AliasResolution.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Zorvanta {

namespace {

int StatusOf(int error) { return error == ENOENT || error == ENOTDIR ? kFsNotFound : kFsIoError; }

// The path with every link resolved, or the status; errno stays the call's.
int Resolve(const char* path, std::string& resolved)
{
    if (!path)
        return kFsParameterError;
    // Given a null buffer, realpath allocates the result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path, nullptr), &std::free);
    if (!real)
        return StatusOf(errno);
    resolved = real.get();
    return kFsNoError;
}

} // namespace

int FullPathMakeFSSpec(const char* path, FSSpec* spec)
{
    std::string resolved;
    const int status = Resolve(path, resolved);
    if (status != kFsNoError)
        return status;
    if (spec)
        spec->path = std::move(resolved);
    return kFsNoError;
}

int FullPathResolveAlias(const char* path, unsigned char& flag, unsigned long& size, char* out)
{
    flag = 0;
    std::string resolved;
    const int status = Resolve(path, resolved);
    if (status != kFsNoError)
        return status;
    // Counts the terminating zero: a 10-character path needs 11 bytes, so a size of 10 is raised
    // to 11 and nothing is copied. On success size is left unchanged.
    const unsigned long needed = resolved.size() + 1;
    if (needed > size) {
        size = needed;
        return kFsBufferTooSmall;
    }
    if (out)
        std::memcpy(out, resolved.c_str(), needed);
    return kFsNoError;
}

} // namespace Zorvanta
