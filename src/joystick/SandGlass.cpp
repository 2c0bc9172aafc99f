/*
 * Counts rendered frames towards the period; the count is cleared before the expiry event, so
 * frames beyond it are dropped.
 */
#include "joystick/SandGlass.h"

namespace Zuruvove {

void SandGlass::Start()
{
    mPeriodCopy = mPeriod;
    mElapsed = 0;
    mRunning = true;
}

void SandGlass::Stop()
{
    mPeriodCopy = mPeriod;
    mElapsed = 0;
    mRunning = false;
}

void SandGlass::Sand(uint32_t frames)
{
    if (!mRunning || mPeriod == 0)
        return;
    mElapsed += frames;
    if (mElapsed >= mPeriod) {
        mElapsed = 0;
        expired(mId);
    }
}

} // namespace Zuruvove
