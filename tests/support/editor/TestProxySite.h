#pragma once
// The editor shell's side of the proxies, for the editor tests: a pane (create it under a
// TestRootPane) that owns a ZVQel, a ZVGuitar, a ZVSampler and a SamplerController, is
// the site of the three proxies, and does with their callbacks what the shell does:
//
//   * parameter, all-parameters, instrument, sampler and stroke callbacks move to the UI
//     thread with InvokeTask (at once on the UI thread, otherwise at the root's next
//     tick), the stroke name copied first, and there fire the proxy's event;
//   * after an editor parameter's event, the binders added with AddBinder that serve it
//     hear OnQelParameter; editor parameter 101 suspends the proxy's effect notices while
//     it is not 0;
//   * the controller listens to the ZVSampler.
//
// Destroy (and the destructor) disconnect first, so the proxies never call into a site
// that is being taken down. `fired` lists what fired on the UI thread, in order ("par 3",
// "all", "instrument", "sampler 5", "sampler all", "stroke Am"); `calls` counts the site
// calls on any thread.
//
// Thread roles: the ZVProxySite operations [any]; everything else [ui].
#include "base/String.h"
#include "editor/ParameterBinders.h"
#include "editor/SamplerController.h"
#include "editor/ZVGuitar.h"
#include "editor/ZVProxySite.h"
#include "editor/ZVQel.h"
#include "editor/ZVSampler.h"
#include "ui/Pane.h"

#include <atomic>
#include <string>
#include <vector>

namespace kvtest {

class TestProxySite : public Zorvanta::Pane, public Zorvanta::ZVProxySite {
public:
    static constexpr EQelPars kSuspendFx = static_cast<EQelPars>(101);

    TestProxySite();
    ~TestProxySite() override;

    // Binds the proxies (null leaves one unbound) and the controller to the ZVSampler.
    void Connect(IQel* engine, IGuitar* guitar, ISampler* sampler);
    // Unbinds everything.
    void Disconnect();
    void Destroy() override;

    void AddBinder(Zorvanta::IQelParameterController* binder);

    // ZVProxySite.
    void OnInstrumentChanged() override;
    void OnQelParameterChanged(EQelPars id) override;
    void OnQelAllParametersChanged() override;
    void OnSamplerParameterChanged(int id) override;
    void OnSamplerAllParametersChanged() override;
    void OnStroke(const char* name) override;

    Zorvanta::ZVQel qel {this};
    Zorvanta::ZVGuitar guitar {this};
    Zorvanta::ZVSampler sampler {this};
    Zorvanta::SamplerController controller;
    std::vector<std::string> fired;
    std::atomic<int> calls {0};

private:
    void FireQelParameter(EQelPars id);
    void FireQelAll();
    void FireInstrument();
    void FireSamplerParameter(int id);
    void FireSamplerAll();
    void FireStroke(Zorvanta::String name);

    std::vector<Zorvanta::Ref<Zorvanta::IQelParameterController>> mBinders;
};

} // namespace kvtest
