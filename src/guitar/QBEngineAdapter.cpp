// What the guitar engine adapter asks of one performance engine: which string it plays,
// stopping it completely, the pedal bit of a controller slot, the wah-wah controller,
// the effect transposition in the solo modes and the Joystick mode's play-mode switch.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

namespace {

bool IsSoloTypeMode(int mode)
{
    return mode == kModeSolo || mode == kModeInterval || mode == kModeVantorixSolo || mode == kModeMidiGuitar;
}

} // namespace

void CQBEngine::FullStop()
{
    allKeysUp(true);
    resetVudoDed();
    Stop();
    OnTimer();
}

bool CQBEngine::readSustPedalIdx(short value, int idx)
{
    // Pedal sources are bit flags: slot indexes 15 apart share a bit, but none shares the
    // sustain pedal's.
    return readSustPedal(value, keySwitchPedalBit(idx));
}

bool CQBEngine::IsWahWahCtrl(int controller) const
{
    return gKnobs && isWahWah() && controller == gKnobs->Get(gk::kWahController);
}

int CQBEngine::GetTranspose() const
{
    return IsSoloTypeMode(PlayMode()) ? getFXTranspose() : 0;
}

bool CQBEngine::IsSoloOutOfRange(int key) const
{
    if (!IsSoloTypeMode(PlayMode()))
        return false;
    const int pitch = key + getFXTranspose();
    return pitch > getHighestPitch() || pitch < getLowestPitch();
}

void CQBEngine::setJoystickMode(int mode)
{
    const long joystick = Knob(gk::kJoystickMode);
    if (mode != 0) {
        // The play mode to come back to is kept only at the first entry.
        if (joystick == 0) {
            SetKnobIfChanged(gk::kStoredPlayMode, PlayMode());
            if (gHost)
                gHost->OnEngineNotify(0, mode == 1 ? kModeVantorixSolo : kModeVantorix);
        }
    } else if (joystick != 0 && gHost) {
        gHost->OnEngineNotify(0, static_cast<int>(Knob(gk::kStoredPlayMode)));
    }
    SetKnobIfChanged(gk::kJoystickMode, mode);
}
