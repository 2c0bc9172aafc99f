#pragma once
// ZVProxySite: the owner of the editor's engine proxies (ZVQel, ZVGuitar, ZVSampler). The
// proxies hand every engine callback to their site, which decides on which thread the
// proxies' own events fire: the editor shell moves them to the UI thread, a panel that
// hands its notices over itself fires them at once.
//
// Thread roles: every operation is called on the engine's thread [any], the audio thread
// included, as one virtual call from the proxy; an override must not block, and off the
// UI thread it touches no pane.
#include "guitar/PlaybackEvent.h"
#include "plugin/IQel.h"

namespace Zorvanta {

class ZVProxySite {
public:
    virtual ~ZVProxySite() = default;

    // The guitar's current instrument changed.
    virtual void OnInstrumentChanged() {}
    // One editor parameter changed.
    virtual void OnQelParameterChanged(EQelPars) {}
    // Every editor parameter may have changed; also at every binding of the proxy.
    virtual void OnQelAllParametersChanged() {}
    virtual void OnSamplerParameterChanged(int) {}
    virtual void OnSamplerAllParametersChanged() {}
    // Not called by the proxies; kept for owners that forward effect notices themselves.
    virtual void OnFx(IQel::FxListenerArgs) {}
    // Not called by the proxies; kept for owners that forward playback events themselves.
    virtual void OnAudition(const SPlaybackEvent&) {}
    // A stroke name; the text lives only for the call.
    virtual void OnStroke(const char*) {}
};

} // namespace Zorvanta
