// The pattern player's patterns folder, style and pattern names, and the rendering of its
// loop as a Standard MIDI File.

#include "looper/CLooper.h"

#include "base/Module.h"
#include "looper/PatternNames.h"
#include "looper/ProcessContext.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

using namespace Zorvanta;

namespace looper {

String AppendSuffixIfNot(const String& text, const char* suffix)
{
    const int n = static_cast<int>(std::strlen(suffix));
    // The length is checked first so that Right(n) is not asked for more characters than text
    // holds; "Groove.MID" with ".mid" comes back unchanged.
    if (text.GetLength() >= n && text.Right(n).CompareNoCase(suffix) == 0)
        return text;
    return text + suffix;
}

String TrimSuffixIfAny(const String& text, const char* suffix)
{
    const int n = static_cast<int>(std::strlen(suffix));
    if (text.GetLength() >= n && text.Right(n).CompareNoCase(suffix) == 0)
        return text.Left(text.GetLength() - n);
    return text;
}

String DefaultPatternsFolder()
{
    auto exists = [](const String& path) {
        // stat succeeds for a plain file as well as a folder, so this tests only that the name is
        // there.
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    };
    const String module = Module::GetFolderPath();
    if (!module.IsEmpty()) {
        const String beside = module + "Loops";
        if (exists(beside))
            return beside;
        // Three levels above the folder that holds the bundle.
        String up = module;
        // With a trailing slash the first turn removes just that slash: "/a/b/c/d/" becomes
        // "/a/b/c/d", "/a/b/c", then "/a/b", and the cut below keeps the last slash, giving "/a/".
        for (int i = 0; i < 3; ++i) {
            const int slash = up.ReverseFind('/');
            if (slash >= 0)
                up = up.Left(slash);
        }
        const int slash = up.ReverseFind('/');
        if (slash >= 0)
            up = up.Left(slash + 1);
        const String above = up + "Loops";
        if (exists(above))
            return above;
    }
    const String own = Module::GetPathSubfolder(Module::kAllUsersData, Module::GetAppSubfolderAnyVersion()) + "Loops";
    if (exists(own))
        return own;
    return Module::GetPathSubfolder(Module::kAllUsersData, "Zorvanta/Durnhelm/") + "Loops";
}

} // namespace looper

void CLooper::SetPatDirToDefault()
{
    mPatternsDir = looper::DefaultPatternsFolder();
}

bool CLooper::InitWithPath(const char* path)
{
    // A null path keeps the folder already set, whereas SetPatternsDir turns null into an empty
    // one and also calls SaveDirAsDefault.
    if (path)
        mPatternsDir = path;
    return true;
}

void CLooper::SetPatternsDir(const char* path)
{
    mPatternsDir = path ? path : "";
    SaveDirAsDefault();
}

String CLooper::GetPatternsDir()
{
    if (mPatternsDir.IsEmpty())
        return String();
    // The folder "." stands for the default one; the first call replaces it in mPatternsDir, so
    // later calls return the found path without looking at the disk again.
    if (mPatternsDir == ".")
        SetPatDirToDefault();
    return mPatternsDir;
}

void CLooper::SetStyleName(const char* style)
{
    mDisplay.SetSecondName(style);
    mStyle = style ? style : "";
}

void CLooper::SetCurrentStyle(const char* style)
{
    // Changes only the style used in titles; SetStyleName also passes it to mDisplay.
    mStyle = style ? style : "";
}

void CLooper::SetPatternName(const char* pattern)
{
    if (!pattern)
        return;
    mDisplay.SetName(pattern);
    mPattern = pattern;
}

String CLooper::PatternName() const
{
    const char* name = mDisplay.Name();
    return name ? String(name) : String();
}

String CLooper::getStyledPatternTitle() const
{
    // Style "Rock\Slow" and pattern "Fill.mid" give "Rock/Slow/Fill"; an empty style adds no
    // slash.
    String title = mStyle;
    title.Replace('\\', '/');
    if (!title.IsEmpty() && title[title.GetLength() - 1] != '/')
        title += '/';
    String pattern = mPattern;
    pattern.Replace('\\', '/');
    return looper::TrimSuffixIfAny(title + pattern, ".mid");
}

bool CLooper::save_track(OutputStream& out)
{
    return mDisplay.Save(out) == 0;
}

bool CLooper::save_track(OutputStream& out, int bars, IMfxMeterMap* meters, IMfxTempoMap* tempos, IMfxKeySigMap* keys)
{
    CMidiTrack pattern;
    {
        // Only the copy is made under the lock, so the slower rendering and writing do not hold up
        // other users of mPlay.
        CriticalSectionLock hold(mLock);
        pattern = mPlay;
    }
    pattern.SetName(mDisplay.Name());
    pattern.SetSecondName(mDisplay.SecondName());

    OfflineProcessContext offline(static_cast<int>(pattern.mTPQ));
    offline.SetMeter(pattern.mNumerator, pattern.mDenominator);
    if (bars <= 0)
        bars = static_cast<int>(pattern.numberOfBars());
    const long length = pattern.barLength() * bars;

    CriticalSection own; // the pattern copy is private to this rendering
    Looper engine(pattern, own, offline, &mParams);
    engine.TempoType(mTempoType);
    engine.process(0, length - 1, offline, 0);

    CMidiTrack& collected = offline.track();
    for (MfxEvent& e : collected.mEvents) {
        // Notes are cut to end inside the rendered range: with length 1920, a note at 1900 lasting
        // 100 gets 1920 - 1900 - 1 = 19. The max keeps a note at or past the end from wrapping to
        // a huge unsigned duration.
        if (e.mKind == MfxEvent::Note && length - e.mTime - 1 < long(e.mDuration))
            e.mDuration = static_cast<uint32_t>(std::max(length - e.mTime - 1, 0L));
    }
    collected.SetName(pattern.Name());
    collected.SetSecondName(pattern.SecondName());
    return collected.Save(out, meters, tempos, keys) == 0;
}
