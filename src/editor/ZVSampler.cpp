/*
 * Stands between the editor's controls and a sampler that may come and go: calls pass through
 * while one is bound and are dropped or answered with 0 or false while none is. On the way it
 * converts the sample offset in both directions and keeps the two velocity thresholds in order.
 * Listener registration moves with the binding.
 */
#include "editor/ZVSampler.h"

#include "base/Assert.h"

namespace Zorvanta {

ZVSampler::ZVSampler(ZVProxySite* site) : mSite(site) { ZV_ASSERT(site); }

ZVSampler::~ZVSampler() { Init(nullptr); }

void ZVSampler::Init(ISampler* sampler)
{
    // The old sampler must drop both delegates before the pointer changes, or it would keep
    // calling a proxy that has left it. Each cast picks the delegate base, so removal passes the
    // same pointer that registration did.
    if (mSampler) {
        mSampler->RemoveParChangedDelegate(static_cast<ParListener*>(this));
        mSampler->RemoveAllParsChangedDelegate(static_cast<AllParsListener*>(this));
    }
    mSampler = sampler;
    if (mSampler) {
        mSampler->AddParChangedDelegate(static_cast<ParListener*>(this));
        mSampler->AddAllParsChangedDelegate(static_cast<AllParsListener*>(this));
    }
}

void ZVSampler::SetParCapture(int par, bool capture)
{
    if (mSampler)
        mSampler->SetParCapture(par, capture);
}

void ZVSampler::SetPar(int par, int value)
{
    if (!mSampler)
        return;
    switch (par) {
    case kSampleOffset:
        // A shown 30 is stored as 70, and GetPar turns 70 back into 30. Nothing is clamped here.
        mSampler->SetPar(par, kSampleOffsetSpan - value);
        return;
    case kVelocityLow:
        // The partner moves first, so the sampler never holds a lower threshold above the upper
        // one. With 40 and 60 stored, setting the lower to 80 writes 80 to the upper, then 80 to
        // the lower.
        if (value > mSampler->GetPar(kVelocityHigh))
            mSampler->SetPar(kVelocityHigh, value);
        break;
    case kVelocityHigh:
        if (value < mSampler->GetPar(kVelocityLow))
            mSampler->SetPar(kVelocityLow, value);
        break;
    default:
        break;
    }
    mSampler->SetPar(par, value);
}

int ZVSampler::GetPar(int par)
{
    if (!mSampler)
        return 0;
    const int value = mSampler->GetPar(par);
    return par == kSampleOffset ? kSampleOffsetSpan - value : value;
}

bool ZVSampler::GetParInfo(int par, tagSamplerParamInfo* info, unsigned long size) const
{
    if (!mSampler || !mSampler->GetParInfo(par, info, size))
        return false;
    // The default is converted only after the sampler has filled info; on failure the method has
    // already returned.
    if (par == kSampleOffset)
        info->defValue = static_cast<int16_t>(kSampleOffsetSpan - info->defValue);
    return true;
}

bool ZVSampler::IsCheckBox(int par) const { return mSampler && mSampler->IsCheckBox(par); }

void ZVSampler::SetState(int par, bool on)
{
    if (mSampler)
        mSampler->SetState(par, on);
}

bool ZVSampler::GetState(int par) { return mSampler && mSampler->GetState(par); }

void ZVSampler::Reset()
{
    if (mSampler)
        mSampler->Reset();
}

} // namespace Zorvanta
