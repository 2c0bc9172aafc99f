/*
 * Relays instrument-list calls to the bound guitar and answers for it while there is none. Init
 * moves the one engine listener between guitars, and the destructor uses it to unbind.
 */
#include "editor/ZVGuitar.h"

#include "base/Assert.h"

#include <cstring>

namespace Zorvanta {

ZVGuitar::ZVGuitar(ZVProxySite* site) : mSite(site) { ZV_ASSERT(site); }

ZVGuitar::~ZVGuitar() { Init(nullptr); }

void ZVGuitar::Init(IGuitar* guitar)
{
    if (mGuitar)
        mGuitar->RemoveCurInstrChangedDelegate(this);
    mGuitar = guitar;
    if (mGuitar)
        mGuitar->AddCurInstrChangedDelegate(this);
}

int ZVGuitar::GetNumInstruments() { return mGuitar ? mGuitar->GetNumInstruments() : 0; }

void ZVGuitar::GetInstrumentInfo(int index, SInstrumentInfo& info)
{
    if (mGuitar) {
        mGuitar->GetInstrumentInfo(index, info);
        return;
    }
    // Only the status and the first character of the name are written; the rest of info stays as
    // the caller left it.
    info.status = 0;
    info.name[0] = '\0';
}

int ZVGuitar::GetCurrentInstrument() { return mGuitar ? mGuitar->GetCurrentInstrument() : 0; }
int ZVGuitar::SetCurrentInstrument(int index) { return mGuitar ? mGuitar->SetCurrentInstrument(index) : 0; }

void ZVGuitar::EnumInstruments()
{
    if (mGuitar)
        mGuitar->EnumInstruments();
}

void ZVGuitar::ForceEnumInstruments()
{
    if (mGuitar)
        mGuitar->ForceEnumInstruments();
}

void ZVGuitar::SetUIDelegate(UIDelegate* delegate)
{
    // Not remembered: a delegate set while unbound is dropped, and Init does not pass one on.
    if (mGuitar)
        mGuitar->SetUIDelegate(delegate);
}

bool ZVGuitar::CanLocateBanks() const { return mGuitar && mGuitar->CanLocateBanks(); }

} // namespace Zorvanta
