/*
 * Loads and stores whole files and the length-prefixed names inside them. File contents pass as
 * one byte string, which the header's Parse and Serialize can join to the stream functions. Both
 * name functions share kMaxNameLength, so a name that WriteName had to cut is still accepted by
 * ReadName.
 */
#include "chords/ChordFiles.h"

#include "base/File.h"
#include "base/Stream.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <cstring>

namespace chordfiles {

ReadResult ReadWholeFile(const char* path, std::string& bytes, size_t maxSize)
{
    bytes.clear();
    if (!path || !*path)
        return ReadResult::NotOpened;
    Zorvanta::File file(path, Zorvanta::File::kAccessRead, Zorvanta::File::kOpenExisting);
    if (!file.isOK())
        return ReadResult::NotOpened;
    // Read in blocks rather than trusting the length: the file may change under us, and
    // a special file may report no length at all.
    char block[16384];
    for (;;) {
        const size_t n = file.read(block, sizeof block);
        if (n == 0)
            break;
        // Checked before the append, so bytes never grows past maxSize and exactly maxSize still
        // passes: with a cap of 20000, a block of 16384 and one of 3616 are accepted, one byte
        // more empties the result.
        if (bytes.size() + n > maxSize) {
            bytes.clear();
            return ReadResult::TooLarge;
        }
        bytes.append(block, n);
    }
    return ReadResult::Ok;
}

bool WriteFileAtomically(const char* path, const std::string& bytes)
{
    if (!path || !*path)
        return false;
    Zorvanta::platform::EntryStatus status;
    // Must come before Lock, which creates a missing file and would make existed true.
    const bool existed = Zorvanta::platform::GetEntryStatus(path, &status) == 0;
    if (existed && status.folder)
        return false;
    Zorvanta::platform::LockedFile file;
    if (!file.Lock(path))
        return false;
    if (file.Replace(bytes))
        return true;
    // Locking created an empty file where there was none; do not leave it as if it held
    // something.
    if (!existed)
        std::remove(path);
    return false;
}

bool ReadName(Zorvanta::InputStream& in, Zorvanta::String& name)
{
    int32_t length = 0;
    if (!in.Read(length))
        return false;
    if (length < 0 || length > kMaxNameLength) {
        in.RejectLength();
        return false;
    }
    // Checks the length against the data before a buffer of that size is made. The text goes into
    // a local, so name keeps its old value on every failure.
    if (!in.CheckLength(static_cast<size_t>(length)))
        return false;
    Zorvanta::String text;
    if (length > 0) {
        char* p = text.GetBufferSetLength(length);
        if (in.Read(p, static_cast<size_t>(length)) != static_cast<size_t>(length))
            return false;
        text.ReleaseBuffer(-1);
    }
    name = text;
    return true;
}

bool WriteName(Zorvanta::OutputStream& out, const Zorvanta::String& name)
{
    const int32_t length = name.GetLength() < kMaxNameLength ? name.GetLength() : kMaxNameLength;
    return out.WriteInt32(length)
        && out.Write(name.c_str(), static_cast<size_t>(length)) == static_cast<size_t>(length);
}

Zorvanta::String NameFromPath(const char* path)
{
    if (!path)
        return {};
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    // Searching from name ignores dots in folders: "a.b/song" gives "song", "x/my.map.txt" gives
    // "my.map".
    const char* dot = std::strrchr(name, '.');
    const size_t n = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    return Zorvanta::String(name, static_cast<int>(n));
}

} // namespace chordfiles
