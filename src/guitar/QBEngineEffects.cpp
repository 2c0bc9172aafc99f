// Effects and controller-effect slots of a performance engine, with the sustain pedal,
// the bender and the wah-wah they drive. The effect and slot records are switched here
// on the audio thread, and by knob reactions under the engine lock.
#include "guitar/QBEngine.h"

bool CQBEngine::isFxActive(int fx) const
{
    return fx >= 0 && fx < guitar::config::kEffects && mFx[fx].source != 0;
}

bool CQBEngine::isSlotOn(int slot) const
{
    return slot >= 0 && slot < guitar::config::kCtrlSlots && mSlots[slot].onTime >= 0;
}

int CQBEngine::getFXTranspose() const
{
    // Effects 40 and 41 transpose by their octaves and semitones while they are on.
    int trans = 0;
    for (int fx : {40, 41})
        if (isFxActive(fx))
            trans += 12 * mFx[fx].par[0] + mFx[fx].par[1];
    return trans;
}

bool CQBEngine::doCtrlFX(int, int)
{
    // Not built yet: controller slots switch nothing.
    return false;
}

void CQBEngine::doCtrlFX_(int, int, int)
{
    // Not built yet: no velocity slot starts an effect.
}

// Not built yet: the pedals, bender, modulation, aftertouch and effect keys take their
// messages and change nothing.
void CQBEngine::readBender(int, int)
{
}

void CQBEngine::readModul(int, int, bool)
{
}

void CQBEngine::readAtch(const MXMidiPkt&)
{
}

bool CQBEngine::readVolumePedal(const MXMidiPkt&)
{
    return false;
}

bool CQBEngine::adjustOptVoicesSust2()
{
    return false;
}

void CQBEngine::readEffect(int, int)
{
}

void CQBEngine::sendPersonalBend(int, int, bool)
{
}

bool CQBEngine::readSustPedal(short, int)
{
    // Not built yet: the pedal holds nothing.
    return false;
}

void CQBEngine::sustPedalBlink()
{
    // Not built yet: the pedal holds nothing.
}

void CQBEngine::DisableBendModul(int)
{
    // Not built yet: no key bends.
}

bool CQBEngine::humanize_resonance(int&, int, int, long)
{
    // Not built yet: no sympathetic resonance.
    return false;
}

// Not built yet: no switch holds an effect, the sustain rules hold nothing back, strums
// engage no automatic pedal, no key bends, presses add no humanised offset, and a
// requested reset changes nothing beyond being carried out.
bool CQBEngine::isSwitchHeld(int) const
{
    return false;
}

bool CQBEngine::testSustain(int)
{
    return false;
}

void CQBEngine::initAutoPedal(int)
{
}

void CQBEngine::stopBendOnKey(int)
{
}

void CQBEngine::stepBendOnKey()
{
}

void CQBEngine::sendAddOffset(bool)
{
}

void CQBEngine::doReset()
{
}
