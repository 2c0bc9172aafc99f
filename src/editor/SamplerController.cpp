/*
 * Passes parameter reads and writes from controls to the bound sampler, and the sampler's change
 * notices back to panels and delegates. A notice enters through one of the two call operators,
 * which walk copies of the shared lists because a callee may change them. The sampler pointer may
 * be null at any time, so the methods that use it test it first.
 */
#include "editor/SamplerController.h"

#include "sampler/Parameters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Zorvanta {

// Takes both listeners off the sampler, which must therefore still exist if it is bound here.
SamplerController::~SamplerController() { setup(nullptr); }

void SamplerController::setup(ISampler* sampler)
{
    if (mSampler) {
        // The class has two delegate bases, and the cast picks the one meant; adding and removing
        // must name the same base for the sampler to find it.
        mSampler->RemoveParChangedDelegate(static_cast<ParListener*>(this));
        mSampler->RemoveAllParsChangedDelegate(static_cast<AllParsListener*>(this));
    }
    mSampler = sampler;
    if (mSampler) {
        mSampler->AddParChangedDelegate(static_cast<ParListener*>(this));
        mSampler->AddAllParsChangedDelegate(static_cast<AllParsListener*>(this));
    }
}

long SamplerController::GetParameter(int id) { return mSampler ? static_cast<long>(mSampler->GetPar(id)) : 0; }

void SamplerController::SetParameter(int id, long value)
{
    if (mSampler)
        mSampler->SetPar(id, static_cast<int>(value));
}

void SamplerController::GetParameterInfo(int id, ParameterInfoType* info)
{
    if (!info)
        return;
    tagSamplerParamInfo record {};
    if (!mSampler || !mSampler->GetParInfo(id, &record, sizeof record)) {
        *info = ParameterInfoType {};
        return;
    }
    // The fourth value is the record's first two flag bytes read as one 16-bit field.
    int16_t flags = 0;
    // Copies two bytes starting at scale, since the record has no 16-bit field there; on a
    // little-endian machine the bytes 1, 0 give 1.
    std::memcpy(&flags, &record.scale, sizeof flags);
    info->kind = 2;
    info->minimum = record.minimum;
    info->maximum = record.maximum;
    info->defaultValue = record.defValue;
    info->extra = flags;
}

bool SamplerController::GetState(int id) { return mSampler && mSampler->GetState(id); }

void SamplerController::SetState(int id, bool on)
{
    if (mSampler)
        mSampler->SetState(id, on);
}

void SamplerController::SetParameterBegin(int id)
{
    if (mSampler)
        mSampler->SetParCapture(id, true);
}

void SamplerController::SetParameterEnd(int id)
{
    if (mSampler)
        mSampler->SetParCapture(id, false);
}

void SamplerController::OnParamAdd(int id, Delegate* d)
{
    if (d)
        mListeners.emplace(id, Ref<Delegate>(d));
}

void SamplerController::OnParamRemove(int id, Delegate* d)
{
    if (!d)
        return;
    // The map may hold the last reference to d, which is still compared after its entry is erased.
    Ref<Delegate> hold(d);
    std::vector<Ref<Delegate>> dropped; // released once the map is consistent
    auto [first, last] = mListeners.equal_range(id);
    for (auto it = first; it != last;) {
        if (it->second.get() == d || it->second->equals_to(*d)) {
            dropped.push_back(std::move(it->second));
            it = mListeners.erase(it);
        } else {
            ++it;
        }
    }
}

void SamplerController::AddSink(SamplerUI* ui)
{
    if (!ui)
        return;
    // The sink joins the list last, so a notice raised during its first update does not reach it a
    // second time.
    ui->Setup(this);
    ui->UpdateAllParameters();
    mSinks.push_back(ui);
}

void SamplerController::RemoveSink(SamplerUI* ui)
{
    auto it = std::find(mSinks.begin(), mSinks.end(), ui);
    if (it == mSinks.end())
        return;
    // Erased before the unbinding call, so Attached no longer counts this entry if that call leads
    // back here.
    mSinks.erase(it);
    ui->Setup(nullptr);
}

bool SamplerController::Attached(SamplerUI* ui) const
{
    return std::find(mSinks.begin(), mSinks.end(), ui) != mSinks.end();
}

void SamplerController::operator()()
{
    // A sink or delegate may detach others while it runs: walk copies, skipping the
    // sinks detached meanwhile.
    const std::vector<SamplerUI*> sinks = mSinks;
    for (SamplerUI* ui : sinks) {
        if (Attached(ui))
            ui->UpdateAllParameters();
    }
    // These references keep the delegates alive through the walk. Unlike a detached sink, a
    // delegate removed meanwhile is still called in this round.
    std::vector<Ref<Delegate>> listeners;
    listeners.reserve(mListeners.size());
    for (auto& [id, d] : mListeners)
        listeners.push_back(d);
    for (const Ref<Delegate>& d : listeners)
        (*d)();
}

void SamplerController::operator()(int id)
{
    const std::vector<SamplerUI*> sinks = mSinks;
    for (SamplerUI* ui : sinks) {
        if (Attached(ui))
            ui->UpdateParameter(id);
    }
    std::vector<Ref<Delegate>> listeners;
    auto [first, last] = mListeners.equal_range(id);
    for (auto it = first; it != last; ++it)
        listeners.push_back(it->second);
    for (const Ref<Delegate>& d : listeners)
        (*d)();
}

} // namespace Zorvanta
