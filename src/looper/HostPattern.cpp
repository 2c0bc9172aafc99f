// The pattern choice of the host extension, and the temporary Standard MIDI File that the
// editor drags out of the looper panel.
//
// The extension's texts come from another application: a style path must stay inside
// the library folder (every component a plain name), and a "file://" path is read only
// when it names a regular file (a device or a pipe would block the reader). Dragged files
// go into a folder of this process's own, made once with mkdtemp under the user's runtime
// folder (else the temporary folder) and readable by the user only; each file is created
// exclusively and never through a link.

#include "looper/CLooper.h"

#include "base/DirectoryTrees.h"
#include "base/Path.h"
#include "base/StreamBuffer.h"
#include "looper/PatternNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

using namespace Zorvanta;

namespace looper {

String PrivateTempFolder()
{
    static std::mutex made;
    static String folder;
    std::lock_guard<std::mutex> hold(made);
    if (!folder.IsEmpty())
        return folder;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* base = std::getenv(variable);
        if (!base || !*base)
            continue;
        std::string pattern = std::string(base) + "/kavelin-patterns-XXXXXX";
        if (mkdtemp(pattern.data())) {
            folder = pattern.c_str();
            return folder;
        }
    }
    std::string pattern = "/tmp/kavelin-patterns-XXXXXX";
    if (mkdtemp(pattern.data()))
        folder = pattern.c_str();
    return folder;
}

// True when every "\\"- or "/"-separated component is a plain name.
bool IsConfinedLibraryPath(const String& text)
{
    int start = 0;
    const int n = text.GetLength();
    for (int i = 0; i <= n; ++i) {
        if (i == n || text[i] == '\\' || text[i] == '/') {
            if (!DirectoryTrees::Node::IsValidName(text.Mid(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

} // namespace looper

namespace {

constexpr char kFileScheme[] = "file://";
constexpr int kFileSchemeLength = 7;

// Reads a Standard MIDI File; a missing file, one that is not regular, or data that is
// no Standard MIDI File gives an empty track.
CMidiTrack ReadPatternFile(const String& path)
{
    CMidiTrack track;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return track;
    DirectoryTrees::FileInStream in(path.c_str());
    if (in.IsOpen())
        track.Load(in, nullptr, nullptr);
    return track;
}

} // namespace

bool CLooper::SetCurrentPattern(IZVSSExDurnhelm::Pattern* p)
{
    if (!p)
        return false;
    const String text(p->text, static_cast<int>(strnlen(p->text, sizeof p->text)));
    if (text.Left(kFileSchemeLength) == kFileScheme) {
        set_track(ReadPatternFile(text.Mid(kFileSchemeLength)));
        SetPatternName(text);
        SetCurrentStyle("");
        broadcast(&Listener::loaded);
        return true;
    }
    if (!looper::IsConfinedLibraryPath(text))
        return false;
    String path = GetPatternsDir();
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
    path = looper::AppendSuffixIfNot(path + text, ".mid");
    path.Replace('\\', '/');
    set_track(ReadPatternFile(path));
    const int slash = text.ReverseFind('\\');
    if (slash >= 0) {
        SetPatternName(text.Mid(slash + 1));
        SetCurrentStyle(text.Left(slash));
    } else {
        SetPatternName(text);
    }
    broadcast(&Listener::loaded);
    return true;
}

bool CLooper::GetCurrentPattern(IZVSSExDurnhelm::Pattern* p)
{
    if (!p)
        return false;
    p->numerator = mDisplay.mNumerator;
    p->denominator = mDisplay.mDenominator;
    p->bars = static_cast<int>(mDisplay.numberOfBars());
    String text = mStyle;
    if (!text.IsEmpty())
        text += '\\';
    text += mPattern;
    // Always terminated; a text that does not fit is cut and reported.
    const size_t room = sizeof p->text - 1;
    const size_t n = std::min(static_cast<size_t>(text.GetLength()), room);
    std::memcpy(p->text, text.c_str(), n);
    p->text[n] = '\0';
    return !mPattern.IsEmpty() && static_cast<size_t>(text.GetLength()) <= room;
}

String CLooper::processEventsToTempFile()
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    if (!SaveTrack(out, mDragRepeat * GetMeasures(nullptr)))
        return String();
    const String folder = looper::PrivateTempFolder();
    if (folder.IsEmpty())
        return String();
    String name = NamePartOfPath(getPattern());
    name = name.IsEmpty() || !DirectoryTrees::Node::IsValidName(name) ? String("unknown.mid")
                                                                      : looper::AppendSuffixIfNot(name, ".mid");
    const String path = folder + "/" + name;
    // The folder is ours alone, so an earlier file of that name is an earlier drag.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return String();
    const auto* bytes = static_cast<const char*>(buffer.GetBuffer());
    size_t left = buffer.GetSize();
    bool ok = true;
    while (left > 0 && ok) {
        const ssize_t n = write(fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            bytes += n;
            left -= static_cast<size_t>(n);
        }
    }
    ok = (close(fd) == 0) && ok;
    if (!ok) {
        unlink(path.c_str());
        return String();
    }
    return path;
}
