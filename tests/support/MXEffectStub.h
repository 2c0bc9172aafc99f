#pragma once
// An effect object that does nothing: every pure operation of MXEffect answered with its
// neutral value. Tests derive from it and override what they watch.
// Header-only, so test programs that do not use it need not link the base library.
#include "base/MXEffect.h"

namespace kvtest {

class MXEffectStub : public MXEffect {
public:
    void OnKnobChanged(long) override { }
    void OnKnobChanging(long) override { }
    void OnPresetChanged(long) override { }
    void DeInit() override { }
    void SendII(const unsigned long&) const override { }
    void SendII(const unsigned long&, long) override { }
    bool isBuffered() const override { return false; }
    void midiOutShortMsg(const MXMidiPkt&) override { }
    long GetRealTime() const override { return 0; }
    long GetTPQ() const override { return 960; }
    void SetCurrTick(long) override { }
    bool StopStart() const override { return false; }
    bool PutToRTBuf(const MXMidiPkt&, int) override { return true; }
    void OnEngineNotify(int, int) override { }
};

} // namespace kvtest
