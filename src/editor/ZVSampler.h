#pragma once
// ZVSampler: the editor's proxy of the sampler's parameters (ISampler). It forwards while
// bound, reads every parameter as 0 while unbound, keeps its own listener lists across
// rebinding, and hands the engine's callbacks to its site, which fires the proxy's events
// on the thread it chooses (FireParameterChanged, FireAllParametersChanged).
//
// Three parameters look different to the editor:
//   * 5 and 6, the lower and upper velocity thresholds, stay ordered: raising 5 above 6
//     first raises 6 to it, lowering 6 below 5 first lowers 5 to it;
//   * 13, the sample offset, is shown as 100 minus the sampler's value, its reported
//     default too (minimum and maximum are passed on as they are: the range is 0..100).
//
// Thread roles: the two listener calls [any], one site call each; everything else [ui].
#include "base/Delegate.h"
#include "editor/ZVProxySite.h"
#include "sampler/ISampler.h"
#include "ui/ViewDelegates.h"

namespace Zorvanta {

class ZVSampler : public ISampler, public Inner_delegate<Delegate1<int>>, public Inner_delegate<Delegate> {
public:
    static constexpr int kVelocityLow = 5;
    static constexpr int kVelocityHigh = 6;
    static constexpr int kSampleOffset = 13;
    static constexpr int kSampleOffsetSpan = 100;

    // Unbound; site must outlive the proxy.
    explicit ZVSampler(ZVProxySite* site);
    ~ZVSampler() override;
    ZVSampler(const ZVSampler&) = delete;
    ZVSampler& operator=(const ZVSampler&) = delete;

    // Moves the proxy's two engine listeners from the bound sampler to sampler (null
    // unbinds). Nobody else is told.
    void Init(ISampler* sampler);
    ISampler* Sampler() const { return mSampler; }

    void SetParCapture(int par, bool capture) override;
    void SetPar(int par, int value) override;
    int GetPar(int par) override;
    bool GetParInfo(int par, tagSamplerParamInfo* info, unsigned long size) const override;
    bool IsCheckBox(int par) const override;
    // The proxy's own lists, bound or not.
    void AddParChangedDelegate(Delegate1<int>* d) override { mParChanged.Add(d); }
    void RemoveParChangedDelegate(Delegate1<int>* d) override { mParChanged.Remove(d); }
    void AddAllParsChangedDelegate(Delegate* d) override { mAllParsChanged.Add(d); }
    void RemoveAllParsChangedDelegate(Delegate* d) override { mAllParsChanged.Remove(d); }
    void SetState(int par, bool on) override;
    bool GetState(int par) override;
    void Reset() override;

    // [ui] Fire the proxy's events; the site calls them.
    void FireParameterChanged(int id) { mParChanged(id); }
    void FireAllParametersChanged() { mAllParsChanged(); }

    // [any] The engine's calls: the site's OnSamplerParameterChanged and
    // OnSamplerAllParametersChanged.
    void operator()(int id) override { mSite->OnSamplerParameterChanged(id); }
    void operator()() override { mSite->OnSamplerAllParametersChanged(); }

private:
    using ParListener = Inner_delegate<Delegate1<int>>;
    using AllParsListener = Inner_delegate<Delegate>;

    Event1<int> mParChanged;
    Event mAllParsChanged;
    ISampler* mSampler = nullptr;
    ZVProxySite* const mSite;
};

} // namespace Zorvanta
