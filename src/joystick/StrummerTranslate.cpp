// The middle step of the strummer's event handling: one controller event, already folded
// into the controller state, becomes commands on the to-do list. It decides what the fret
// buttons, strum bar, back button, start button, whammy bar, direction pad and touch
// strip do under the play mode, the strum mode and the four controller modes each strum
// mode gives them (back button, back-button hold, direction pad, whammy).
//
// State it keeps between events: the direction memory (the latest direction and the one
// before), the accent (set only by the event of a back-button press), the flags of the
// flag word, the Easy positions and layers, and the picking pattern's position.
#include "joystick/Strummer.h"

#include "joystick/TextHelpers.h"

#include <algorithm>

namespace Zuruvove {

using namespace nsJoyTranslator;
using Light = _FX_LEDs_Helper_t;

namespace {

// The index of the lowest set bit of a non-zero mask.
int LowestBit(uint32_t mask)
{
    // Zero gives 0, the same answer as bit 0, which is why the mask must be non-zero. A mask of 8
    // is shifted three times and gives 3.
    int i = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++i;
    }
    return i;
}

} // namespace

// ---- predicates

bool Strummer::padEngaged() const
{
    // The comparison is exact, so an angle in between, such as 4500, counts neither here nor in
    // strumBarHeld().
    return mState.native.angle == 9000 || mState.native.angle == 27000;
}

bool Strummer::strumBarHeld() const
{
    return mState.native.angle == 0 || mState.native.angle == 18000;
}

bool Strummer::sensorTouched() const
{
    // Looks at the zones that caused this event, not at those still touched, so it is true for the
    // touching event only.
    return AJoyState::mapSensorsMask2Bits(reasons()) & 0x1F;
}

bool Strummer::backJustPressedAndHeld() const
{
    // A press has the back button both as a reason and as held, a release only as a reason. Later
    // events that arrive while it stays down have it only as held, so neither this nor
    // backJustReleased() is true for them.
    return (reasons() & reason::kBack) && (held() & reason::kBack);
}

bool Strummer::backJustReleased() const
{
    return (reasons() & reason::kBack) && !(held() & reason::kBack);
}

bool Strummer::_isFlageoletByWhammy()
{
    const int m = mP._wmWamyMode();
    if ((m == 5 || m == 103) && mWhammy > 5) {
        mLights.mark(Light::kWhammyBar);
        return true;
    }
    return false;
}

bool Strummer::_isFlageoletByBackHold()
{
    const int m = mP._bbmBackButtonHoldMode();
    // The accent test leaves out the event of the press when that press makes a stroke of its own.
    // The hold takes effect from the next event on.
    if ((m == 1 || m == 2) && (held() & reason::kBack) && !accentEngaged()) {
        mLights.mark(Light::kBackButtonHold);
        return true;
    }
    return false;
}

bool Strummer::_isFlageoletByDirPad()
{
    const int m = mP._dpmDirpadMode();
    if (padEngaged() && (m == 1 || m == 3)) {
        mLights.mark(Light::kDirPad);
        return true;
    }
    return false;
}

bool Strummer::_isFlageoletByStrumBarHold()
{
    const int p = par(spar::kStrumBarHold);
    // _todoList starts the delay timer at an up or down stroke and stops it at the centre. While
    // it runs, a deflected bar is still an ordinary stroke and not a hold.
    if ((p == 1 || p == 2) && strumBarHeld() && !accentEngaged() && !mHoldDelayTimer.running()) {
        mLights.mark(Light::kStrumBarHold);
        return true;
    }
    return false;
}

bool Strummer::_isFlageoletNeededByControllers()
{
    // Every predicate runs, so that each marks its light.
    const bool whammy = _isFlageoletByWhammy();
    const bool hold = _isFlageoletByBackHold();
    const bool pad = _isFlageoletByDirPad();
    const bool bar = _isFlageoletByStrumBarHold();
    bool strings = false;
    // Direction pad mode 100 is not among the modes _isFlageoletByDirPad accepts, so it is added
    // here. _stringsFromFrets later gives it its own row of strings.
    if (padEngaged() && mP._dpmDirpadMode() == 100) {
        mLights.mark(Light::kDirPad);
        strings = true;
    }
    return whammy || hold || pad || bar || strings;
}

bool Strummer::_isFlageoletNeeded(bool withFrets)
{
    if (!_isFlageoletNeededByControllers())
        return false;
    // The controllers alone are not enough: there must also be something to sound, either a
    // touched zone with the slider flag set or, if the caller allows it, a fret press.
    return (sensorTouched() && flag(sflag::kSlider)) || (withFrets && mFretPress);
}

bool Strummer::_isSlowStrumNeeded()
{
    const bool back = (held() & reason::kBack) != 0;
    // The first match returns, so at most one light is marked here, unlike in the harmonics check.
    // Hold mode 4 asks for no accent and button mode 1 for an accent, so the first serves the
    // strokes after the press and the second the press itself.
    if (mP._bbmBackButtonHoldMode() == 4 && back && !accentEngaged()) {
        mLights.mark(Light::kBackButtonHold);
        return true;
    }
    if (mP._bbmBackButtonMode() == 1 && back && accentEngaged()) {
        mLights.mark(Light::kBackButton);
        return true;
    }
    if (mP._wmWamyMode() == 0 && mWhammy >= 6) {
        mLights.mark(Light::kWhammyBar);
        return true;
    }
    if (mP._dpmDirpadMode() == 0 && padEngaged()) {
        mLights.mark(Light::kDirPad);
        return true;
    }
    return false;
}

bool Strummer::_isLowStringsNeeded()
{
    const bool back = (held() & reason::kBack) != 0;
    // Button mode 3 holds for as long as the button is down, accent or not. Hold mode 5 below
    // leaves out an accented press.
    if (mP._bbmBackButtonMode() == 3 && back) {
        mLights.mark(Light::kBackButton);
        return true;
    }
    if (mP._wmWamyMode() == 4 && mWhammy >= 6) {
        mLights.mark(Light::kWhammyBar);
        return true;
    }
    if (mP._bbmBackButtonHoldMode() == 5 && back && !accentEngaged()) {
        mLights.mark(Light::kBackButtonHold);
        return true;
    }
    return false;
}

bool Strummer::_doesBackButtonMakeFX()
{
    const int m = mP._bbmBackButtonMode();
    // A true result raises the accent in _todoList, and the accent turns the press into a
    // downstroke. The kick modes 4 and 107 are left out because each strum mode handles them
    // itself.
    if ((m == 1 || m == 3 || m == 11 || m == 100 || m == 101) && backJustPressedAndHeld()) {
        mLights.mark(Light::kBackButton);
        return true;
    }
    return false;
}

bool Strummer::_doesBackButtonMakeFX_Slide()
{
    const int m = mP._bbmBackButtonMode();
    return (m == 100 || m == 101) && backJustPressedAndHeld();
}

bool Strummer::_isKick() const
{
    const int m = mP._bbmBackButtonMode();
    return (m == 4 || m == 107) && backJustPressedAndHeld();
}

int Strummer::_getWheelValue(int w) const
{
    int v = 0;
    // Mode 1 gives a 7-bit controller value, the others a 14-bit pitch bend around the centre
    // 8192. In mode 2 a whammy of 64 gives 8192 + 64 * 4096 / 127 = 10256, and 127 gives 12288. In
    // mode 101 a whammy of 127 gives 16384, one too many for 14 bits, hence the clamp to 16383.
    switch (mP._wmWamyMode()) {
    case 1:
        return std::clamp(w, 0, 127);
    case 2:
        v = 8192 + w * 4096 / 127;
        break;
    case 3:
        v = 8192 - w * 4096 / 127;
        break;
    case 101:
        v = 8192 + w * 8192 / 127;
        break;
    case 102:
        v = 8192 - w * 8192 / 127;
        break;
    default:
        return 0;
    }
    return std::clamp(v, 0, 16383);
}

// ---- pre-translation

bool Strummer::_preTranslate(ToDoList& list)
{
    // A true result means the event is finished: _todoList then skips the chord, the release stop
    // and the strum modes. Commands already put on the list stay there.
    const uint32_t r = reasons();
    const uint32_t h = held();
    const uint32_t frets = heldFrets();

    // The pattern is stepped only while nothing at all is held, so a pad used together with frets
    // keeps its other meanings.
    if ((r & (reason::kLeft | reason::kRight)) && h == 0 && mP._dpmDirpadMode() == 2)
        _addCommand(list, cmdPatternStep, (r & reason::kLeft) ? -1 : 1);

    if (backJustPressedAndHeld() && frets == 0 && mKick) {
        _addCommand(list, cmdPlayStroke, 33);
        mLights.Flash(Light::kKick, true);
        return true;
    }

    if (r & reason::kWhammy) {
        const int m = mP._wmWamyMode();
        if (m == 2 || m == 3 || m == 101 || m == 102) {
            const int v = _getWheelValue(mWhammy);
            // A pitch bend message on the second MIDI channel, low seven bits first. The centre
            // 8192 goes out as 0 and 64, the value 12288 as 0 and 96.
            mScreamer.sendMidiEvent(0xE1, v & 0x7F, (v >> 7) & 0x7F);
            if (v != 8192)
                mLights.Flash(Light::kWhammyBar, true);
        } else if (m == 1) {
            const int v = _getWheelValue(mWhammy);
            // Controller 1, the modulation wheel, on the same channel. Its rest value is 0 rather
            // than 8192, hence the different test for the light.
            mScreamer.sendMidiEvent(0xB1, 1, v);
            if (v != 0)
                mLights.Flash(Light::kWhammyBar, true);
        }
    }

    const bool start = (r & reason::kStart) && (h & reason::kStart);
    // The transport start takes the whole event, so neither the fret shortcuts below nor a stroke
    // follow from it.
    if (start && strumBarHeld()) {
        transportCommand(mState.native.angle == 0 ? ITransport::kStartWithUp : ITransport::kStartWithDown);
        return true;
    }
    if (start) {
        // Start with a single fret selects the strum mode by the index of that fret: mask 4
        // selects 2.
        if (_bitCount(frets) == 1)
            _addCommand(list, cmdSelectStrumMode, LowestBit(frets));
        for (int p = 0; p < 4; ++p) {
            if (frets == twoButtonsSets[p])
                _addCommand(list, cmdPositionShortcut, p + 1);
        }
        // Four neighbouring frets out of five: 15 is bits 0 to 3, 30 is bits 1 to 4. They pass the
        // values 0 and 1 respectively.
        if (frets == 15)
            _addCommand(list, cmdThirdParam, 0);
        else if (frets == 30)
            _addCommand(list, cmdThirdParam, 1);
    }

    // Two presses of start alone, the second while the timer still runs, toggle the transport. The
    // first press only starts the timer, and any other held button rules the event out.
    if (mChorderMode != cmChordTab && (r & reason::kStart) && h == reason::kStart) {
        SandGlass& t = mP.easy.startButtonTimer;
        if (t.running()) {
            // Stopped before the toggle, so that a third quick press begins a new pair instead of
            // toggling again.
            t.Stop();
            transportCommand(ITransport::kToggleStart);
        } else {
            t.Start();
        }
    }

    if (mChorderMode != cmEasy) {
        mHeldFrets = frets;
        return false;
    }
    // Two cases bypass the choice of layers and the early return below: a back-button press, and
    // picking mode 2 while the transport stands still. Both go on to the rest of _todoList, where
    // the strict chord may be taken.
    const bool skip = backJustPressedAndHeld() || (mEasyPickingMode == 2 && !transportPlaying());
    if (!skip) {
        const bool harmonics = _isFlageoletNeededByControllers();
        if (!harmonics && !(padEngaged() && mP._dpmDirpadMode() == 100) && mEasyFretsSelectPositions)
            _processEasyLayers(mP.strumMode == gmSM_Struming);
        // While the transport plays in the Easy mode, the frets only choose position and layer.
        // The event ends here without strings or strokes.
        if (transportPlaying()) {
            mHeldFrets = frets;
            return true;
        }
    }
    // When the frets do not select positions in picking mode 2, the position follows the chord's.
    // The comparison keeps positionChanged for real changes.
    if (mEasyPickingMode == 2 && !mEasyFretsSelectPositions && mP.easy.position.Get() != mChordPosition) {
        mP.easy.position = mChordPosition;
        mP.easy.positionChanged = true;
    }
    mHeldFrets = frets;
    return false;
}

// ---- Easy positions and layers

void Strummer::_applyEasyModePosition(int position)
{
    // Compared before the assignment; afterwards the two would be equal and no change would be
    // noticed.
    if (position != mP.easy.position.Get())
        mP.easy.positionChanged = true;
    mP.easy.position = position;
}

void Strummer::_applyEasyModeLayer(int layer, bool always)
{
    // Going through -1 makes the next assignment a change of value even when the layer stays the
    // same. Fret presses ask for this, releases do not.
    if (always)
        mP.easy.layer = -1;
    mP.easy.layer = layer;
}

void Strummer::_processEasyLayers(bool strumming)
{
    if (!mFretPress && !mFretRelease)
        return;
    const uint32_t frets = heldFrets();
    // The fret that caused the event as a mask, or 0 for a release, where only the frets still
    // held can decide.
    const uint32_t pressed = mFretPress ? (1u << mState.lastEvent.buttonIndex()) : 0;
    // Bits 1 and 2 share position 1; bits 4, 8 and 16 give positions 2, 3 and 4.
    auto positionOf = [](uint32_t bit) { return (bit & 3) ? 1 : (bit == 4 ? 2 : (bit == 8 ? 3 : 4)); };

    // Outside strumming only the position matters. A press decides it by itself; after a release
    // the highest fret still held does. With 2 and 4 left, bit 4 gives position 2. With none left
    // the position stays as it was.
    if (!strumming) {
        uint32_t bit = pressed;
        for (uint32_t b = 16; !bit && b != 0; b >>= 1) {
            if (frets & b)
                bit = b;
        }
        if (bit)
            _applyEasyModePosition(positionOf(bit));
        return;
    }

    // Exactly one of the pairs, with no other fret held, always means the full layer of its
    // position, whether a press or a release led to it.
    for (int p = 0; p < 4; ++p) {
        if (frets == twoButtonsSets[p]) {
            _applyEasyModePosition(p + 1);
            _applyEasyModeLayer(3, false);
            return;
        }
    }
    const int otherLayer = mP.strumMode == gmSM_Struming ? 1 : 3;
    // Yellow, blue or orange: their position, the full layer when both frets of the
    // position's pair are held.
    auto upper = [&](uint32_t bit, bool always) {
        const int position = positionOf(bit);
        const uint32_t pair = twoButtonsSets[position - 1];
        _applyEasyModePosition(position);
        _applyEasyModeLayer((frets & pair) == pair ? 3 : otherLayer, always);
    };
    // After a release the remaining frets decide, the two lowest before the upper ones. With only
    // 2 left the result is position 1, layer 1; with only 1 left it is position 1, layer 2.
    if (mFretRelease) {
        if (frets & 3) {
            _applyEasyModePosition(1);
            _applyEasyModeLayer((frets & 3) == 3 ? 3 : ((frets & 1) ? 2 : 1), false);
            return;
        }
        for (uint32_t b = 4; b <= 16; b <<= 1) {
            if (frets & b) {
                upper(b, false);
                return;
            }
        }
        return;
    }
    if (pressed & 3) {
        _applyEasyModePosition(1);
        // Both low frets give layer 3, fret 1 alone gives 2 and fret 2 alone gives 1. The same
        // table serves the release above.
        int layer = (frets & 3) == 3 ? 3 : (pressed == 1 ? 2 : 1);
        if (mP.strumMode != gmSM_Struming)
            layer = 3;
        _applyEasyModeLayer(layer, true);
        return;
    }
    upper(pressed, true);
}

// ---- release stop

void Strummer::_releaseStop(ToDoList& list)
{
    const int last = mLatestCommand;
    // Only certain latest commands leave something to be stopped. A whammy movement never stops
    // the sound, since it is meant to act on notes that ring.
    const bool sounding = (last >= 2 && last <= 9) || (last >= 15 && last <= 19) || (last >= 27 && last <= 31);
    const uint32_t r = reasons();
    if (!sounding || (r & reason::kWhammy))
        return;
    const uint32_t h = held();
    bool stop = false;
    if (mFretRelease) {
        // A fret release stops the sound when nothing but the back button is still held, and not
        // if this event released that button, sustain is on or a controller asks for harmonics.
        stop = (h & ~reason::kBack) == 0 && !backJustReleased() && !flag(sflag::kSustain)
            && !_isFlageoletNeededByControllers();
    } else if (r & reason::kCentre) {
        // The strum bar coming back to the centre stops the sound only if nothing is held and the
        // frets had already gone, or the back button goes in the same event.
        stop = h == 0 && (flag(sflag::kAllReleased) || backJustReleased());
    } else if (h == 0 && backJustReleased()) {
        stop = true;
    } else if (!padEngaged()) {
        // All other events are judged by the direction before the latest one. Without a strum
        // direction there, the old sound stops whatever is held; with one, nothing may be held,
        // and the strum bar hold setting decides which of the last two conditions applies.
        const uint32_t prev = mDirection.GetPrev();
        const bool barHold = par(spar::kStrumBarHold) != 0;
        stop = !(prev & (reason::kUp | reason::kDown | reason::kCentre))
            || (prev == reason::kCentre && barHold && h == 0)
            || ((!barHold || prev != reason::kCentre) && h == 0 && !flag(sflag::kPadNotStrings));
    }
    if (!stop)
        return;
    // The flags below describe the sound that ends here. Clearing the bass flag lets the next bass
    // stroke in _bassAndStrum play the bass again.
    _addCommand(list, cmdStopAll);
    setFlag(sflag::kAllReleased, false);
    setFlag(sflag::kPadNotStrings, false);
    setFlag(sflag::kBassPlayed, false);
}

void Strummer::_afterFretRelease()
{
    const uint32_t h = held();
    // Released frets do not count as all released while a controller still asks for harmonics,
    // because the fret presses then only pick strings of a chord that goes on.
    setFlag(sflag::kAllReleased, heldFrets() == 0 && !_isFlageoletNeededByControllers());
    // In the Easy mode the release itself chose the position.
    if (mChorderMode != cmEasy)
        mP.easy.position = mEffectivePosition;
    if (flag(sflag::kAllReleased)) {
        setFlag(sflag::kFirstAfterChange, true);
        mLatestFretReason = 0;
    }
    // Together with kResend22 this makes _processPOVup_down send an unchanged chord once more.
    if (h != 0 || flag(sflag::kSustain))
        setFlag(sflag::kHeldAtRelease, true);
    // Under sustain, the next fret press finds this flag in _todoList and puts a stop on the list
    // first.
    if (h == reason::kBack)
        setFlag(sflag::kOnlyBackHeld, true);
}

// ---- strings from frets and the touch strip

void Strummer::_stringsFromFrets(ToDoList& list)
{
    // Zones count from 1 here, so that 0 can mean none. If several zones are touched in one event,
    // the lowest one wins.
    int zone = 0;
    if (flag(sflag::kSlider)) {
        for (int z = 0; z < 5 && !zone; ++z) {
            if (reasons() & reason::Zone(z))
                zone = z + 1;
        }
    }
    const bool harmonics = _isFlageoletNeeded(true);
    const bool padStrings = padEngaged() && mP._dpmDirpadMode() == 100;
    // Without a touch, the pressed fret stands in for the zone: button index 0 becomes zone 1.
    if (!zone && mFretPress && (harmonics || padStrings))
        zone = mState.lastEvent.buttonIndex() + 1;
    if (!zone)
        return;
    if (harmonics) {
        // Back-button hold mode 2, whammy mode 103 and pad mode 3 select row 2, ahead of the pad's
        // row 1. Anything else uses row 0.
        const bool harmonicsRow = (mP._bbmBackButtonHoldMode() == 2 && _isFlageoletByBackHold())
            || (mP._wmWamyMode() == 103 && _isFlageoletByWhammy())
            || (mP._dpmDirpadMode() == 3 && _isFlageoletByDirPad());
        const int* row = b2s[harmonicsRow ? 2 : (padStrings ? 1 : 0)];
        // The first entry of a row is itself a command, while the other four are arguments of
        // cmdPlayStroke. The top bit is added in both cases.
        if (zone == 1)
            _addCommand(list, row[0], kArgTopBit);
        else
            _addCommand(list, cmdPlayStroke, row[zone - 1] | kArgTopBit);
    } else {
        // With nothing held, no fret press has made the chord valid. Without this,
        // _processPOVup_down could not put it in place of the sounding one.
        if (mChorderMode != cmChordTab && held() == 0)
            mPressed.valid = true;
        // Zone 1 plays the bass, zones 2 to 5 play strokes 4, 3, 2 and 1.
        if (zone == 1)
            _addCommand(list, cmdBass);
        else
            _addCommand(list, cmdPlayStroke, 6 - zone);
        // Two writes, so that the memory reads centre and then down, as after a real downstroke.
        // _releaseStop looks at the earlier entry and would otherwise find no strum direction
        // there.
        mDirection = reason::kCentre;
        mDirection = reason::kDown;
    }
    _processPOVup_down(list, kNoDirection);
}

// ---- the chord for a stroke

void Strummer::_processPOVup_down(ToDoList& list, int direction)
{
    // Delivers the chord that was held back below while harmonics were needed, as soon as no
    // controller asks for them.
    if (mChordRefresh && !_isFlageoletNeededByControllers()) {
        _addCommand(list, cmdSetChord, chordArgument(mSounding));
        mChordRefresh = false;
    }
    // Forgetting the sounding chord makes the comparison below find a difference, so that the
    // edited chord is sent even under its old name.
    if (par(spar::kUserChordEditing) && flag(sflag::kAllReleased))
        mSounding = AGTChord();
    if (par(spar::kTabEditing))
        setPar(spar::kTabButton, static_cast<int>(mHeldFrets));

    const bool sameName = mPressed.root == mSounding.root && mPressed.type == mSounding.type
        && mPressed.bass == mSounding.bass;
    const bool differs = !mSounding.valid || !sameName || mPressed.position != mSounding.position;
    // Outside the tab mode, the strict logic can ask for the next chord even though the pressed
    // one equals the sounding one.
    const bool strictNext = mChorderMode != cmChordTab
        && mP.strict.canPlayNext(mChorderMode, samplePosition(), true, heldFrets() != 0);
    bool replace = mPressed.valid && mPressed.root != AChord_t::kNoChord && (differs || strictNext);
    // Outside the tab mode the chord comes from outside: only a new name is sent again.
    if (mChorderMode != cmChordTab && sameName && mSounding.valid)
        replace = false;
    if (replace) {
        mSounding = mPressed;
        // During harmonics the new chord is only remembered. mChordRefresh sends it at a later
        // call, once the controllers are at rest.
        if (_isFlageoletNeeded(true))
            mChordRefresh = true;
        else
            _addCommand(list, cmdSetChord, chordArgument(mSounding));
        // A new chord starts its bass afresh: the main bass comes first, and the bass counts as
        // not yet played.
        setFlag(sflag::kFirstBass, true);
        setFlag(sflag::kHeldAtRelease, false);
        setFlag(sflag::kResend22, false);
        setFlag(sflag::kBassPlayed, false);
        setFlag(sflag::kResend24, false);
    } else {
        if ((flag(sflag::kHeldAtRelease) && flag(sflag::kResend22)) || flag(sflag::kResend24)) {
            _addCommand(list, cmdSetChord, chordArgument(mSounding));
            setFlag(sflag::kHeldAtRelease, false);
            setFlag(sflag::kResend22, false);
            setFlag(sflag::kResend24, false);
        }
        // Sent again at the next fret press, even if it is the same chord.
        if (flag(sflag::kAllReleased))
            mSounding.valid = false;
    }
    // Reached by every call, so listeners hear of the stroke even when no chord command was added.
    fire({2, direction, -1, 0});
}

// ---- the strum modes

void Strummer::_kick(ToDoList& list)
{
    // Bass and strum, and picking: a bass note (alternating) instead of a strum.
    _processPOVup_down(list, kNoDirection);
    // Modes 4 and 107 do not raise the accent in _todoList, so it is raised here. The event then
    // ends with down in the direction memory, after the reset below.
    setFlag(sflag::kAccent, true);
    mP.pattern.rewind();
    _performAlternateBass(list);
    if (mP._bbmBackButtonMode() == 107)
        _addCommand(list, cmdPlayStroke, 1);
    setFlag(sflag::kBassPlayed, true);
    resetDirectionMemory();
}

void Strummer::_strumming(ToDoList& list, int direction)
{
    const bool frets = heldFrets() != 0;
    const bool sustain = flag(sflag::kSustain);
    // Tested before the direction, because a back-button press in the kick modes brings no
    // direction of its own and would be dropped by the return below.
    if (_isKick()) {
        _processPOVup_down(list, kNoDirection);
        // With no fret and no sustain there is no chord to take a bass from, so the kick becomes a
        // muted downstroke.
        if (!sustain && !frets) {
            _addCommand(list, cmdMutedStrumDown);
        } else {
            setFlag(sflag::kAccent, true);
            _addCommand(list, cmdBass);
            if (mP._bbmBackButtonMode() == 107)
                _addCommand(list, cmdPlayStroke, 1);
        }
        mP.pattern.rewind();
        return;
    }
    if (direction == kNoDirection)
        return;
    const bool low = _isLowStringsNeeded();
    _processPOVup_down(list, direction);
    // Added to a down command to get its up counterpart. This relies on each up command following
    // its down command directly in the numbering.
    const int up = direction == kUp ? 1 : 0;
    const bool accent = accentEngaged();
    // The ordinary stroke over held frets. The slow strum goes before the low strings when both
    // are asked for.
    if (frets && !accent) {
        if (_isSlowStrumNeeded())
            _addCommand(list, cmdSlowStrumDown + up);
        else if (low)
            _addCommand(list, cmdLowStrumDown + up);
        else
            _addCommand(list, cmdStrumDown + up);
        return;
    }
    if (sustain) {
        _addCommand(list, (low ? cmdLowStrumDown : cmdStrumDown) + up);
        return;
    }
    if (low) {
        // Held frets mean an accented stroke here, since unaccented ones have returned above.
        if (frets)
            _addCommand(list, cmdLowFretStrumDown + up);
        else
            _addCommand(list, cmdLowMutedStrumDown + up, 0);
        return;
    }
    if (accent) {
        // An accent always comes with the direction down, so up is 0 in these cases. The back
        // button's mode alone decides the kind of stroke.
        switch (mP._bbmBackButtonMode()) {
        case 11:
            _addCommand(list, frets ? cmdStrumDown : cmdMutedStrumDown);
            break;
        case 100:
        case 101:
            _addCommand(list, cmdStrumDown + up);
            break;
        case 1:
            _addCommand(list, cmdSlowStrumDown + up);
            break;
        default:
            resetDirectionMemory();
            break;
        }
        return;
    }
    _addCommand(list, cmdMutedStrumDown + up);
}

void Strummer::_slowStrum(ToDoList& list, int up, int64_t argument)
{
    // Marks the bass of the chord played: the next strokes strum.
    _addCommand(list, cmdSlowStrumDown + up, argument);
    setFlag(sflag::kBassPlayed, true);
    // With both flags cleared, the next alternating bass under kThirdParam is cmdAltBass, as if
    // the main bass had just been played.
    setFlag(sflag::kAltBassRunning, false);
    setFlag(sflag::kFirstBass, false);
}

void Strummer::_bassAndStrum(ToDoList& list, int direction)
{
    if (_isKick()) {
        _kick(list);
        mLights.Flash(Light::kBackButton, true);
        return;
    }
    if (direction == kNoDirection)
        return;
    // Cleared before the chord is handled, so that _processPOVup_down does not treat the stroke as
    // one after a full release and drop the sounding chord.
    setFlag(sflag::kAllReleased, false);
    const bool low = _isLowStringsNeeded();
    _processPOVup_down(list, direction);
    const bool frets = heldFrets() != 0;
    const bool sustain = flag(sflag::kSustain);
    const int64_t argument = frets || sustain ? 1 : 0;
    const int up = direction == kUp ? 1 : 0;
    if (_isSlowStrumNeeded()) {
        _slowStrum(list, up, argument);
        return;
    }
    if (low) {
        _addCommand(list, cmdLowStrumDown + up, argument);
        setFlag(sflag::kBassPlayed, true);
        return;
    }
    // True for a downstroke if the flag is set and for an upstroke if it is clear, so one flag
    // swaps the roles of both directions.
    const bool bassStroke = (direction == kDown) == flag(sflag::kBassOnDown);
    const int strum = cmdStrumDown + up;
    const int muted = cmdMutedStrumDown + up;
    // Sustain without frets alternates for as long as it lasts: each bass stroke plays a bass and
    // the other direction strums, whatever kBassPlayed says.
    if (sustain && !frets) {
        if (bassStroke)
            _performAlternateBass(list);
        else
            _addCommand(list, strum, argument);
        return;
    }
    // The first bass stroke of a chord plays the bass and sets the flag. From then on both
    // directions strum, until a new chord or a stop clears it.
    if (!flag(sflag::kBassPlayed)) {
        if (!frets && !sustain) {
            _addCommand(list, muted, argument);
        } else if (!bassStroke) {
            _addCommand(list, strum, argument);
        } else {
            _performAlternateBass(list);
            setFlag(sflag::kBassPlayed, true);
        }
        return;
    }
    _addCommand(list, frets || sustain ? strum : muted, argument);
}

void Strummer::_picking(ToDoList& list, int direction)
{
    if (_isKick()) {
        mLights.mark(Light::kBackButton);
        _kick(list);
        return;
    }
    // No return here: the slide's press is accented and goes on as a downstroke, with the pattern
    // back at its start.
    if (_doesBackButtonMakeFX_Slide()) {
        _processPOVup_down(list, kNoDirection);
        mP.pattern.rewind();
        resetDirectionMemory();
    }
    const bool frets = heldFrets() != 0;
    const bool sustain = flag(sflag::kSustain);
    // Lifting all frets is only noted. The stop follows with the next fret event that finds a fret
    // held, and only while pad and strum bar are at rest, so that picked notes ring on between
    // chords.
    if (mFretPress || mFretRelease) {
        if (!frets) {
            setFlag(sflag::kPickingReleased, true);
        } else if (flag(sflag::kPickingReleased) && !padEngaged() && !strumBarHeld()) {
            _addCommand(list, cmdStopAll, sustain ? 1 : 0);
            setFlag(sflag::kPickingReleased, false);
        }
    }
    if (direction == kNoDirection)
        return;
    const int64_t argument = frets || sustain ? 1 : 0;
    const int up = direction == kUp ? 1 : 0;
    const bool low = _isLowStringsNeeded();
    _processPOVup_down(list, kNoDirection);
    if (_isSlowStrumNeeded()) {
        _slowStrum(list, up, argument);
        resetDirectionMemory();
        return;
    }
    if (low) {
        _addCommand(list, cmdLowStrumDown + up, argument);
        resetDirectionMemory();
        return;
    }
    const bool bassStroke = (direction == kDown) == flag(sflag::kBassOnDown);
    // Each bass stroke restarts the pattern, so the strokes in the other direction always begin at
    // its first step.
    if (bassStroke) {
        if (flag(sflag::kThirdParam) && argument)
            _performAlternateBass(list);
        else
            _addCommand(list, argument ? cmdBass : cmdMutedStrumDown);
        mP.pattern.rewind();
        return;
    }
    if (!argument) {
        _addCommand(list, cmdMutedStrumDown + up);
        return;
    }
    _playPatternStep(list);
}

void Strummer::_playPatternStep(ToDoList& list)
{
    const uint32_t step = mP.pattern.current();
    for (int b = 0; b < 4; ++b) {
        // A step packs up to four strokes, one per byte, lowest first: 0x0302 plays 2, then 3, and
        // ends. A zero byte ends the step only if the byte above it is zero too.
        const uint32_t from = step >> (8 * b);
        if ((from & 0xFFFF) == 0)
            break;
        _addCommand(list, cmdPlayStroke, static_cast<int64_t>(from & 0xFF));
    }
    mP.pattern.next();
}

void Strummer::_performAlternateBass(ToDoList& list)
{
    if (!flag(sflag::kThirdParam)) {
        _addCommand(list, cmdBass);
        return;
    }
    // While kAltBassRunning is set, the turn goes back to the main bass each time. Otherwise the
    // two basses take turns.
    if (flag(sflag::kAltBassRunning))
        setFlag(sflag::kFirstBass, true);
    const bool first = flag(sflag::kFirstBass);
    _addCommand(list, first ? cmdBass : cmdAltBass);
    setFlag(sflag::kFirstBass, !first);
}

// ---- one event

void Strummer::_todoList(ToDoList& list)
{
    // The predicates mark lights while the event is worked on, so the marks of the previous event
    // have to go first.
    mLights.clearMarkers();
    const Event& e = mState.lastEvent;
    mFretPress = e.isFretButton() && e.pressed();
    mFretRelease = e.isFretButton() && !e.pressed();
    if (e.kind() == Event::kTilt)
        return;
    const uint32_t r = reasons();

    mP.velo.update(mState);
    if (mFretPress || mFretRelease)
        mLatestFretReasons = r & reason::kFrets;
    if (sensorTouched() && flag(sflag::kSlider))
        mP.pattern.rewind();

    // Written before _releaseStop runs, which needs this event's direction as the latest and the
    // one before it as the previous.
    if (r & kDirectionReasons)
        mDirection = r & kDirectionReasons;
    if (r & (reason::kUp | reason::kDown))
        mHoldDelayTimer.Start();
    else if (r & reason::kCentre)
        mHoldDelayTimer.Stop();

    if (_preTranslate(list))
        return;

    if (mFretPress || mFretRelease || sensorTouched()) {
        fire({3, (mFretPress || sensorTouched()) ? 1 : 0, static_cast<int32_t>(heldFrets()),
            static_cast<int32_t>(AJoyState::mapSensorsMask2Bits(r))});
    }

    // The accent lasts for a single event: it is cleared here and raised again only by a press
    // that earns it.
    setFlag(sflag::kAccent, false);
    if (_doesBackButtonMakeFX())
        setFlag(sflag::kAccent, true);
    // A running slide is ended before the next one starts. Any other event that gets this far ends
    // it as well.
    if (_doesBackButtonMakeFX_Slide() && heldFrets() != 0) {
        mScreamer.playSlide(false);
        mScreamer.playSlide(true, mP._bbmBackButtonMode() == 100 ? 1 : 2, -1);
        mSlideOn = true;
        setFlag(sflag::kAccent, true);
    } else if (mSlideOn) {
        mScreamer.playSlide(false);
        mSlideOn = false;
    }
    int direction = kNoDirection;
    if ((r & reason::kDown) || accentEngaged())
        direction = kDown;
    else if (r & reason::kUp)
        direction = kUp;

    if (mFretPress) {
        _getChord(held(), nullptr, r);
        mNoRegardTimer.Start();
        // The first press after a full release gets its bass again, even if the chord is the same.
        if (flag(sflag::kAllReleased))
            setFlag(sflag::kBassPlayed, false);
        if (flag(sflag::kSustain) && flag(sflag::kOnlyBackHeld)) {
            _addCommand(list, cmdStopAll);
            setFlag(sflag::kOnlyBackHeld, false);
        }
    } else if (mFretRelease) {
        mFretUpTimer.Start();
    }

    // The stop has to come before the strings and strokes of the same event, or it would end what
    // they start. _afterFretRelease follows it because the stop clears kAllReleased, which that
    // method then sets.
    _releaseStop(list);
    if (mFretRelease)
        _afterFretRelease();
    _stringsFromFrets(list);

    if (mChorderMode == cmEasy && !transportPlaying()) {
        const bool take = (backJustPressedAndHeld() && mEasyPickingMode == 1)
            || (_bitCount(heldFrets()) >= 2 && direction == kDown && mEasyPickingMode == 2);
        // With the transport at rest the player moves through the song by hand: with the back
        // button in picking mode 1, with a downstroke over at least two frets in mode 2. Without
        // frets the strum modes would find nothing held, so the chord is strummed here and the
        // event ends.
        if (take) {
            takeStrictChord();
            if (heldFrets() == 0) {
                _addCommand(list, cmdSlowStrumDown);
                return;
            }
        }
    }

    switch (mP.strumMode) {
    case gmSM_Struming:
        _strumming(list, direction);
        break;
    case gmSM_BassStrum:
        _bassAndStrum(list, direction);
        break;
    default:
        _picking(list, direction);
        break;
    }

    if (flag(sflag::kStartAltBassTimer)) {
        mAltBassTimer.Start();
        setFlag(sflag::kStartAltBassTimer, false);
    }
    // An accent was played as a downstroke, so the memory has to show one, although the strum bar
    // may not have moved.
    if (accentEngaged())
        mDirection = reason::kDown;
    else if (r & kDirectionReasons)
        mDirection = r & kDirectionReasons;
}

} // namespace Zuruvove
