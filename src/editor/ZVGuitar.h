#pragma once
// ZVGuitar: the editor's proxy of the sampler's instrument list (IGuitar). Like ZVQel it
// forwards while bound, answers fixed values while unbound (no instruments, an empty
// description, nothing to locate), keeps its own instrument-changed listeners across
// rebinding, and hands the engine's instrument-changed callback to its site, which fires
// the proxy's event on the thread it chooses (FireInstrumentChanged).
//
// Thread roles: the listener call [any], one site call; everything else [ui].
#include "base/Delegate.h"
#include "editor/ZVProxySite.h"
#include "sampler/IGuitar.h"
#include "ui/ViewDelegates.h"

namespace Zorvanta {

class ZVGuitar : public IGuitar, public Inner_delegate<Delegate> {
public:
    // Unbound; site must outlive the proxy.
    explicit ZVGuitar(ZVProxySite* site);
    ~ZVGuitar() override;
    ZVGuitar(const ZVGuitar&) = delete;
    ZVGuitar& operator=(const ZVGuitar&) = delete;

    // Moves the proxy's engine listener from the bound guitar to guitar (null unbinds).
    // Nobody else is told.
    void Init(IGuitar* guitar);
    IGuitar* Guitar() const { return mGuitar; }

    int GetNumInstruments() override;
    // Unbound: status 0 and an empty text.
    void GetInstrumentInfo(int index, SInstrumentInfo& info) override;
    int GetCurrentInstrument() override;
    int SetCurrentInstrument(int index) override;
    // The proxy's own list, bound or not.
    void AddCurInstrChangedDelegate(Delegate* d) override { mInstrumentChanged.Add(d); }
    void RemoveCurInstrChangedDelegate(Delegate* d) override { mInstrumentChanged.Remove(d); }
    void EnumInstruments() override;
    void ForceEnumInstruments() override;
    void SetUIDelegate(UIDelegate* delegate) override;
    bool CanLocateBanks() const override;

    // [ui] Fires the proxy's instrument-changed event; the site calls it.
    void FireInstrumentChanged() { mInstrumentChanged(); }

    // [any] The engine's call: the site's OnInstrumentChanged.
    void operator()() override { mSite->OnInstrumentChanged(); }

private:
    Event mInstrumentChanged;
    IGuitar* mGuitar = nullptr;
    ZVProxySite* const mSite;
};

} // namespace Zorvanta
