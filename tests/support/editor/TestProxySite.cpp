/*
 * Passes engine callbacks to the UI thread and fires them there through the proxies. Each On
 * method counts the call and queues the Fire method of the same event with InvokeTask; the Fire
 * method adds a line to fired and then triggers the proxy. Since counting happens on arrival and
 * recording when the task runs, calls can be ahead of fired.
 */
#include "editor/TestProxySite.h"

namespace kvtest {

TestProxySite::TestProxySite() = default;

// Runs Disconnect again even after Destroy, so Disconnect has to bear being called twice.
TestProxySite::~TestProxySite() { Disconnect(); }

void TestProxySite::Connect(IQel* engine, IGuitar* guitar_, ISampler* sampler_)
{
    qel.Init(engine);
    guitar.Init(guitar_);
    sampler.Init(sampler_);
    // Comes last, so the controller is given a sampler proxy that is already bound.
    controller.setup(&sampler);
}

void TestProxySite::Disconnect()
{
    // The controller lets go of the sampler proxy before that proxy is unbound.
    controller.setup(nullptr);
    if (qel.Engine())
        qel.Init(nullptr);
    guitar.Init(nullptr);
    sampler.Init(nullptr);
}

void TestProxySite::Destroy()
{
    Disconnect();
    Pane::Destroy();
}

void TestProxySite::AddBinder(Zorvanta::IQelParameterController* binder)
{
    // Null is ignored. A binder added twice is kept twice and hears each matching change twice.
    if (binder)
        mBinders.emplace_back(binder);
}

void TestProxySite::OnInstrumentChanged()
{
    ++calls;
    InvokeTask(this, &TestProxySite::FireInstrument);
}

void TestProxySite::OnQelParameterChanged(EQelPars id)
{
    ++calls;
    InvokeTask(this, &TestProxySite::FireQelParameter, id);
}

void TestProxySite::OnQelAllParametersChanged()
{
    ++calls;
    InvokeTask(this, &TestProxySite::FireQelAll);
}

void TestProxySite::OnSamplerParameterChanged(int id)
{
    ++calls;
    InvokeTask(this, &TestProxySite::FireSamplerParameter, id);
}

void TestProxySite::OnSamplerAllParametersChanged()
{
    ++calls;
    InvokeTask(this, &TestProxySite::FireSamplerAll);
}

void TestProxySite::OnStroke(const char* name)
{
    ++calls;
    // The engine's text lives only for this call.
    InvokeTask(this, &TestProxySite::FireStroke, Zorvanta::String(name ? name : ""));
}

void TestProxySite::FireQelParameter(EQelPars id)
{
    // Recorded before the event fires, so whatever a listener sets off at once is listed after its
    // cause.
    fired.push_back("par " + std::to_string(int(id)));
    qel.FireParameterChanged(id);
    // Loops over a copy, so a binder may call AddBinder from its callback without upsetting the
    // loop; the newcomer hears from the next event on.
    for (const auto& binder : std::vector<Zorvanta::Ref<Zorvanta::IQelParameterController>>(mBinders)) {
        if (binder->ParameterId == id)
            binder->OnQelParameter(id, qel.GetPar(id));
    }
    // Done last, so listeners and binders hear of this parameter before notices are suspended or
    // resumed.
    if (id == kSuspendFx) {
        if (qel.GetPar(id) != 0)
            qel.SuspendFxNotifications();
        else
            qel.ResumeFxNotifications();
    }
}

void TestProxySite::FireQelAll()
{
    fired.push_back("all");
    qel.FireAllParametersChanged();
}

void TestProxySite::FireInstrument()
{
    fired.push_back("instrument");
    guitar.FireInstrumentChanged();
}

void TestProxySite::FireSamplerParameter(int id)
{
    fired.push_back("sampler " + std::to_string(id));
    sampler.FireParameterChanged(id);
}

void TestProxySite::FireSamplerAll()
{
    fired.push_back("sampler all");
    sampler.FireAllParametersChanged();
}

// Takes the name by value, so the text stays valid for the record and the proxy call.
void TestProxySite::FireStroke(Zorvanta::String name)
{
    fired.push_back(std::string("stroke ") + name.c_str());
    qel.onStrokeName(name.c_str());
}

} // namespace kvtest
