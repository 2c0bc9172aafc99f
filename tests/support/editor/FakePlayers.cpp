/*
 * Backs the player, control and MIDI part doubles with real CLooper behaviour plus logs a test can
 * take. A pattern goes in as bytes through LoadTrack; requests are logged first, then passed to
 * CLooper or stored in the atomics. The Take methods swap a log out under its lock, so each
 * request is handed over once. FakeMidiPart ties the doubles together by name in one table.
 */
#include "editor/FakePlayers.h"

#include "editor/PatternFiles.h"

#include "base/StreamBuffer.h"


using namespace Zorvanta;

namespace kvtest {

// --- FakePatternPlayer ------------------------------------------------------------------

FakePatternPlayer::FakePatternPlayer(const char* kind) : mKind(kind ? kind : "") {}

FakePatternPlayer::~FakePatternPlayer() = default;

void FakePatternPlayer::LoadBars(int bars, const char* style, const char* pattern)
{
    LoadSmf(PatternOfBars(bars), style, pattern);
}

void FakePatternPlayer::LoadSmf(const std::string& smf, const char* style, const char* pattern)
{
    // The buffer is built on smf's own bytes, so smf has to live until LoadTrack is done.
    StreamBuffer buffer(smf.data(), smf.size());
    MemoryStream in(buffer);
    LoadTrack(in, pattern);
    SetCurrentStyle(style);
    SetPatternName(pattern);
}

std::vector<std::string> FakePatternPlayer::TakeChanges()
{
    std::lock_guard<std::mutex> hold(mLogLock);
    std::vector<std::string> out;
    out.swap(mChanges);
    return out;
}

int FakePatternPlayer::ListenerCount() const
{
    return static_cast<int>(mListeners.size());
}

long FakePatternPlayer::GetLastTick(CMidiTrack* track)
{
    // The set length answers only for a null track after SetLoopLength; a given track is always
    // measured by CLooper.
    return track || mOwnLength.load() ? CLooper::GetLastTick(track) : mLoopLength.load();
}

void FakePatternPlayer::ChangePattern(const char* style, const char* pattern)
{
    {
        // The inner block frees the lock before CLooper runs, so a listener told from there could
        // call TakeChanges without a deadlock.
        std::lock_guard<std::mutex> hold(mLogLock);
        mChanges.push_back(std::string(style ? style : "") + "|" + (pattern ? pattern : ""));
    }
    CLooper::ChangePattern(style, pattern);
}

String FakePatternPlayer::processEventsToTempFile()
{
    ++mTempRequests;
    if (mTempAnswer)
        return String(mTempAnswer->c_str());
    return CLooper::processEventsToTempFile();
}

// --- FakeMidiContext2 -------------------------------------------------------------------

void FakeMidiContext2::record(std::string call)
{
    std::lock_guard<std::mutex> hold(mLogLock);
    mCalls.push_back(std::move(call));
}

bool FakeMidiContext2::SetLocation(long tick)
{
    record("SetLocation " + std::to_string(tick));
    location.store(tick);
    position.store(tick);
    return true;
}

void FakeMidiContext2::SetState(PlayState state)
{
    record("SetState " + std::to_string(static_cast<int>(state)));
    playing.store(state == kPlay);
    // With location 960 and position 1920, kStopAndKeep moves location to 1920, while
    // kStopAndReturn moves position back to 960.
    if (state == kStopAndKeep)
        location.store(position.load());
    else if (state == kStopAndReturn)
        position.store(location.load());
}

void FakeMidiContext2::PlayPreview()
{
    record("PlayPreview");
    previewing.store(true);
}

void FakeMidiContext2::StopPreview()
{
    record("StopPreview");
    previewing.store(false);
}

std::vector<std::string> FakeMidiContext2::TakeCalls()
{
    std::lock_guard<std::mutex> hold(mLogLock);
    std::vector<std::string> out;
    out.swap(mCalls);
    return out;
}

// --- FakeMidiPart -----------------------------------------------------------------------

FakeMidiPart::FakeMidiPart()
{
    // The table holds void*, so each pointer is cast first to the type its reader will cast back
    // to; a base may lie at another address than the whole object.
    Set("Zorvanta::MidiContext2", static_cast<MidiContext2*>(&context));
    Set("CLooper", static_cast<CLooper*>(&looper));
    Set("PreviewLooper", static_cast<CLooper*>(&preview));
}

void FakeMidiPart::Join(FakeEngineHost& host)
{
    host.Set("Zorvanta::MidiEffect", static_cast<MidiEffect*>(this));
}

void* FakeMidiPart::get_interface(const char* name)
{
    // Looking up null would build a std::string from a null pointer, which is undefined.
    if (!name)
        return nullptr;
    auto it = mTable.find(name);
    return it == mTable.end() ? nullptr : it->second;
}

} // namespace kvtest
