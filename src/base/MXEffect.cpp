/*
 * Supplies the default behaviour that derived effects, engines and contexts fall back on: stored
 * pointers, a few flags and otherwise empty or constant answers. MXEffect remembers where its last
 * run started, to notice that time has jumped back. MXApp registers itself in theApp when
 * constructed.
 */
#include "base/MXEffect.h"

// ---- Effect

void MXEffect::RunEvents(long from, long to, MXContext* /*context*/)
{
    // A range ending at or before the last start means time went back: after a run from 480, the
    // range 0 to 240 calls Loop(0). Loop clears the start, so the new one is stored afterwards.
    if (mLastRunStart >= to)
        Loop(from);
    mLastRunStart = from;
}

bool MXEffect::Load(Zorvanta::InputStream& /*in*/)
{
    return true;
}

bool MXEffect::Save(Zorvanta::OutputStream& /*out*/, bool /*flag*/)
{
    return true;
}

void MXEffect::Start(long /*time*/)
{
    mPlaying = true;
    mLastRunStart = kNoRun;
}

void MXEffect::Stop()
{
    mPlaying = false;
    mLastRunStart = kNoRun;
}

void MXEffect::Loop(long /*time*/)
{
    mLastRunStart = kNoRun;
}

bool MXEffect::isDirty()
{
    return false;
}

bool MXEffect::IsPlaying() const
{
    return mPlaying;
}

// ---- Engine

void MXEngine::Init(MXContext* context, MXEffect* effect)
{
    mContext = context;
    mEffect = effect;
}

void MXEngine::DeInit()
{
}

// ---- Context

void MXContext::Init(MXEffect* effect, MXEngine* engine)
{
    mEffect = effect;
    mEngine = engine;
    mCurrMsec = 0;
    mCurrTick = 0;
}

void MXContext::DeInit()
{
}
void MXContext::BeginTimer()
{
}
void MXContext::EndTimer()
{
}
long MXContext::MsecsToTicks(long msecs, void* /*cookie*/) const
{
    return MsecsToTicks(msecs);
}
long MXContext::TicksToMsecs(long ticks, void* /*cookie*/) const
{
    return TicksToMsecs(ticks);
}
void* MXContext::AcquireTimeCookie() const
{
    return nullptr;
}
void MXContext::ReleaseTimeCookie(void* /*cookie*/) const
{
}
bool MXContext::IsTrackEmpty() const
{
    return false;
}
void MXContext::SetMain(bool main)
{
    mMain = main ? 1 : 0;
}
void MXContext::SetRealTime(bool realTime)
{
    mRealTime = realTime ? 1 : 0;
}
bool MXContext::IsThereSemiEvent(long /*time*/) const
{
    return false;
}

// ---- Application

MXApp* MXApp::theApp = nullptr;

MXApp::MXApp()
{
    theApp = this;
}

MXApp::~MXApp()
{
    // An object that a later one has replaced must not clear the newer pointer.
    if (theApp == this)
        theApp = nullptr;
}
