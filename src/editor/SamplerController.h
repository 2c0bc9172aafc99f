#pragma once
// SamplerController: the control site through which the sampler panels' controls read
// and write sampler parameters. It listens to one ISampler (in the editor, the shell's
// ZVSampler, whose events the shell fires on the UI thread) and fans every notice out to
// the attached panels (SamplerUI sinks, in the order attached) and then to the
// per-parameter delegates given to OnParamAdd (ascending by id, in the order added).
//
// Sinks are not owned: a panel is removed with RemoveSink before it goes. The controller
// binds a sink with Setup(this) when it is attached and Setup(nullptr) when it is removed;
// its own destruction tells the sinks nothing.
//
// Thread roles: UI thread only, the two listener calls included.
#include "base/Delegate.h"
#include "sampler/ISampler.h"
#include "ui/ControlSite.h"
#include "ui/SamplerUI.h"
#include "ui/ViewDelegates.h"

#include <map>
#include <vector>

namespace Zorvanta {

class SamplerController : public ControlSite, public Inner_delegate<Delegate>, public Inner_delegate<Delegate1<int>> {
public:
    SamplerController() = default;
    ~SamplerController() override;
    SamplerController(const SamplerController&) = delete;
    SamplerController& operator=(const SamplerController&) = delete;

    // Moves the controller's two listeners from the bound sampler to sampler (null
    // unbinds).
    void setup(ISampler* sampler);
    ISampler* Sampler() const { return mSampler; }

    // --- ControlSite; without a sampler: 0, false, nothing ------------------------
    long GetParameter(int id) override;
    void SetParameter(int id, long value) override;
    // Kind 2 with the sampler's minimum, maximum, default and flag bytes, or all zeros.
    // A null info is ignored.
    void GetParameterInfo(int id, ParameterInfoType* info) override;
    bool GetState(int id) override;
    void SetState(int id, bool on) override;
    void SetParameterBegin(int id) override;
    void SetParameterEnd(int id) override;
    // The same pair may be added more than once.
    void OnParamAdd(int id, Delegate* d) override;
    // Removes every entry of id whose delegate is d or equals it.
    void OnParamRemove(int id, Delegate* d) override;

    // --- Sinks -----------------------------------------------------------------------
    // Binds ui to the controller, updates it at once, then keeps it; a sink added twice
    // is updated twice and needs two removals. Null is ignored.
    void AddSink(SamplerUI* ui);
    // Unbinds and drops the first entry of ui; nothing when it is not attached.
    void RemoveSink(SamplerUI* ui);
    int SinkCount() const { return static_cast<int>(mSinks.size()); }

    // --- The sampler's notices ----------------------------------------------------------
    // Every sink's UpdateAllParameters, then every parameter delegate.
    void operator()() override;
    // Every sink's UpdateParameter(id), then the delegates of id.
    void operator()(int id) override;

private:
    using AllParsListener = Inner_delegate<Delegate>;
    using ParListener = Inner_delegate<Delegate1<int>>;

    bool Attached(SamplerUI* ui) const;

    ISampler* mSampler = nullptr;
    std::vector<SamplerUI*> mSinks;
    std::multimap<int, Ref<Delegate>> mListeners;
};

} // namespace Zorvanta
