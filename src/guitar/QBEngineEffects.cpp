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

void CQBEngine::doCtrlFX(int, int)
{
    // Not built yet: controller slots switch nothing.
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

bool CQBEngine::isWahWah() const
{
    return false;
}
