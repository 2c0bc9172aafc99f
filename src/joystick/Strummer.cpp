// The strummer as an object: construction, its parameters and strum modes, the four
// timers and the continuous time (which count frames at the rate in force), the six
// indicator lights, the strum-event listeners, and the owner side of the stroke player.
#include "joystick/Strummer.h"

#include "chords/Kord.h"
#include "joystick/RoleLock.h"

#include <algorithm>

namespace Zuruvove {

using Zorvanta::MemberDelegate;

namespace {

// The knob numbers run against the pitch: the lowest string has the higher knob number. Both knobs
// are sent together when the strum mode is set, and one at a time when a string parameter of the
// mode in force changes.
constexpr int kLowestStringKnob = 124;
constexpr int kHighestStringKnob = 122;

// The strum mode and column of gModePat that hold a parameter id; false for none.
bool FindModePar(ParId id, int& mode, int& column)
{
    // A plain search, mode by mode, in which the first match wins. On a miss mode and column keep
    // what the caller put there, so they mean something only after true.
    for (int m = 0; m < config::kStrumModes; ++m) {
        for (int c = 0; c < kModePatColumns; ++c) {
            if (gModePat[m][c] == id) {
                mode = m;
                column = c;
                return true;
            }
        }
    }
    return false;
}

// The order in which a parameter set is taken over: the strum modes and their controls
// before the play mode, which sends the chord with them in place.
constexpr ParId kLoadOrder[] = {6, 14, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
    29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 69, 79, 80, 1, 50, 51, 52, 53, 54, 55, 7, 49, 48, 57};

} // namespace

// ---- lights

_FX_LEDs_Helper_t::_FX_LEDs_Helper_t()
{
    // One delegate serves all six timers. Each timer reports the number it was built with, 0 to 5,
    // which is also the index of its light, so those numbers must follow the order of Light.
    mExpiry = MemberDelegate(this, &_FX_LEDs_Helper_t::onTimer);
    for (SandGlass& t : mTimers)
        t.expired.Add(mExpiry.get());
}

void _FX_LEDs_Helper_t::reset(int sampleRate)
{
    // A negative rate counts as 0. At 44100 the period is 44100 * 500 / 1000 = 22050 frames.
    const int64_t rate = sampleRate > 0 ? sampleRate : 0;
    for (SandGlass& t : mTimers)
        t.SetPeriod(static_cast<uint32_t>(rate * kMilliseconds / 1000));
    // The periods are set first; then every light goes out, so no flash runs on across a change of
    // period.
    reset();
}

void _FX_LEDs_Helper_t::reset()
{
    for (int i = 0; i < kLights; ++i) {
        // Only lit lights have their parameter written, so resetting a dark panel writes no
        // parameters. The light without a parameter has just its timer and state byte to clear.
        mTimers[i].Stop();
        // A light lit when the reset comes would otherwise stay lit on the panel.
        if (mState[i] && kParIds[i] >= 0 && mParameters)
            mParameters->SetPar(kParIds[i], 0);
        mState[i] = 0;
    }
}

void _FX_LEDs_Helper_t::Flash(int light, bool on)
{
    if (light < 0 || light >= kLights)
        return;
    if (kParIds[light] >= 0 && mParameters)
        mParameters->SetPar(kParIds[light], on ? 1 : 0);
    mState[light] = on ? 1 : 0;
    // Parameter, state byte and timer change together here. Code that switches a light elsewhere
    // must keep all three in step, as reset() does.
    if (on)
        mTimers[light].Start();
    else
        mTimers[light].Stop();
}

void _FX_LEDs_Helper_t::FlashEngaged()
{
    // The marks stay set after the flash; they go only with clearMarkers, so a second call would
    // flash the same lights again.
    for (int i = 0; i < kLights; ++i) {
        if (marked(i))
            Flash(i, true);
    }
}

void _FX_LEDs_Helper_t::Sand(uint32_t frames)
{
    for (SandGlass& t : mTimers)
        t.Sand(frames);
}

void _FX_LEDs_Helper_t::onTimer(unsigned int light)
{
    // Switching off also stops the timer that has just run out, which makes each flash a single
    // one.
    Flash(static_cast<int>(light), false);
}

// ---- construction

Strummer::Strummer()
    : mScreamer(*this)
{
    mTimerExpiry = MemberDelegate(this, &Strummer::onTimer);
    for (SandGlass* t : {&mAltBassTimer, &mFretUpTimer, &mNoRegardTimer, &mHoldDelayTimer})
        t->expired.Add(mTimerExpiry.get());
    _initInternals();
    _setTimers(mSampleRate);
    mLights.reset(mSampleRate);
}

Strummer::~Strummer() = default;

void Strummer::_initInternals()
{
    // Written directly and not through _setStrumMode, so no string knobs are sent; the stroke
    // player has no synth during construction.
    mP.strumMode = nsJT::gmSM_Struming;
    mP.initPickingModeDescriptions();
    mKick = false;
    mChorderMode = nsJT::cmChordTab;
    mChordPosition = 1;
    mTransposition = 0;
    mTabRoot4 = -1;
    mP.flags = sflag::kInitial;
    mChoiceFrets = mLatestFretReason = mHeldFrets = 0;
    mLatestFretReasons = 0;
    mLatestCommand = -1;
    mTabButton = -1;
    mSounded = false;
    mToDo.reset();
    mP.velo.reset();
    mChordRefresh = false;
}

void Strummer::Init(IPickerLord* lord, Parameters* parameters, IGuitarSynth* synth)
{
    // The order matters: _loadParams reads the parameters, sends string knobs and may send a
    // chord, so the base, the synth and the lights must be in place before it.
    Picker::Init(lord, parameters, synth);
    mScreamer.setSynth(synth);
    mLights.setParameters(parameters);
    _loadParams();
}

void Strummer::SetSong(ITransport* transport, IScore* score)
{
    Picker::SetSong(transport, score);
    _setTimers(mSampleRate);
    mLights.reset(mSampleRate);
}

void Strummer::OnSampleRate(int rate)
{
    // The base goes first because the next two lines use mSampleRate, not the argument.
    Picker::OnSampleRate(rate);
    _setTimers(mSampleRate);
    mLights.reset(mSampleRate);
}

std::unique_ptr<IStrummer> MakeStrummer()
{
    return std::make_unique<Strummer>();
}

// ---- parameters

int Strummer::par(ParId id) const
{
    // Without parameters everything reads as 0, so _isStrummerOn is false then and the stroke
    // player stays silent.
    return mParameters ? mParameters->GetPar(id) : 0;
}

void Strummer::setPar(ParId id, int value)
{
    if (mParameters)
        mParameters->SetPar(id, value);
}

bool Strummer::_isStrummerOn() const
{
    return par(par::kOn) != 0 && !par::IsSoloMode(par(par::kPlayMode));
}

bool Strummer::isVeloPlusOnWhammyOn() const
{
    return _isStrummerOn() && mP._wmWamyMode() == 104;
}

int Strummer::_getChorderEasyModePicking() const
{
    for (int m = nsJT::gmSM_Pattern0; m <= nsJT::gmSM_Pattern2; ++m) {
        if (mP.modes[m].flag(APickingModeDescr_t::kEasyFlag))
            return m;
    }
    return nsJT::gmSM_Pattern0;
}

void Strummer::_loadParams()
{
    // Each value is handled as if it had just changed, even when it equals the one in force, so
    // the side effects of OnParChanged run for the whole set.
    for (ParId id : kLoadOrder)
        OnParChanged(id, par(id));
}

void Strummer::OnParChanged(ParId id, int value)
{
    Picker::OnParChanged(id, value);
    // The base has seen the change by now; the strummer itself takes nothing from 81 up. The
    // parameters of the lights, 84 to 89, are in that range, so a light written by Flash has no
    // effect here.
    if (id >= spar::kFirstIgnored)
        return;
    int mode = 0;
    int column = 0;
    switch (id) {
    case par::kPlayMode:
        switch (value) {
        case 1:
            mChorderMode = nsJT::cmEasy;
            mP.easy.reset();
            mPressed = mSounding;
            break;
        case 2:
            mChorderMode = nsJT::cmChordTab;
            break;
        case 3:
            mChorderMode = nsJT::cmStrict;
            break;
        case 4:
            mChorderMode = nsJT::cmSong;
            break;
        case 5:
            mChorderMode = nsJT::cmSolo;
            break;
        case 6:
            mChorderMode = nsJT::cmSolo2;
            break;
        // A value outside 1 to 6 keeps the chorder mode, but the chord and layer steps after the
        // switch still run.
        default:
            break;
        }
        // The stroke player sends nothing for root or type -1, so an entirely empty chord becomes
        // root 0, type 0. The bass stays -1, which means none.
        if (mSounding.root == -1 && mSounding.type == -1 && mSounding.bass == -1) {
            mSounding.root = 0;
            mSounding.type = 0;
        }
        if (par(par::kOn) && !par::IsSoloMode(value))
            setChord(mSounding, chordArgument(mSounding));
        mScreamer.resetStringLayers();
        return;
    case par::kStrumMode:
        _setStrumMode(value);
        return;
    case spar::kSustain:
        setFlag(sflag::kSustain, value != 0);
        return;
    case spar::kSlider:
        setFlag(sflag::kSlider, value != 0);
        return;
    case spar::kBassOnDown:
        setFlag(sflag::kBassOnDown, value != 0);
        setFlag(sflag::kFirstBass, true);
        return;
    case par::kTransposition:
        mTransposition = std::clamp(value, -11, 11);
        // Only stored: unlike a change of chord position, this sends no chord.
        return;
    case par::kChordPosition:
        // Values outside 1 to 4 go to the nearer end: 0 becomes 1 and 7 becomes 4. The Easy data
        // is brought to the same position before the chord is sent.
        mChordPosition = std::clamp(value, 1, 4);
        setFlag(sflag::kAltBassRunning, false);
        setFlag(sflag::kResend24, true);
        setFlag(sflag::kFirstBass, true);
        mP.easy.position = mChordPosition;
        mP.easy.layer = 3;
        if (par(par::kOn))
            setChord(mSounding, chordArgument(mSounding));
        return;
    case spar::kKick:
        mKick = value != 0;
        mLights.Flash(_FX_LEDs_Helper_t::kKick, false);
        return;
    case spar::kEasyFrets:
        // The sense is inverted: 0 lets the frets select positions. Any other value puts the Easy
        // position back to the chord position, so none chosen earlier by the frets lingers.
        mEasyFretsSelectPositions = value == 0;
        if (value != 0) {
            mP.easy.position = mChordPosition;
            mP.easy.layer = 3;
        }
        return;
    case spar::kEasyPicking:
        // 0 gives mode 2 and 1 gives mode 1; other values change nothing.
        if (value == 0) {
            mEasyPickingMode = 2;
            mP.easy.layer = 3;
        } else if (value == 1) {
            mEasyPickingMode = 1;
        }
        return;
    default:
        break;
    }
    // What is left belongs to one strum mode. The column found in gModePat tells which of its
    // settings the value is, and an id in no column ends here.
    if (!FindModePar(id, mode, column))
        return;
    APickingModeDescr_t& d = mP.modes[mode];
    switch (column) {
    case kBackButton:
    case kBackButtonHold:
    case kDirPad:
    case kWhammyPar:
        _setStrumModeParams_Controllers(mode, column, value);
        break;
    case kLowString:
    case kHighString:
        _setStrumModeParams_Strings(mode, column == kHighString, value);
        break;
    case kThirdParam:
        d.setFlag(APickingModeDescr_t::kThirdParamFlag, value != 0);
        // The setting is stored for whichever mode it belongs to, but applied at once only if that
        // mode is in force. Otherwise it waits until _setStrumMode selects the mode.
        if (mode == mP.strumMode)
            _setStrumMode(mode);
        break;
    case kPatIndex:
        d.setPatternIndex(value);
        // Going through _setStrumMode copies the new pattern, and also clears the low-strings and
        // bass-played flags and makes the next bass the first.
        if (mode == mP.strumMode)
            _setStrumMode(mode);
        break;
    case kPatFlag:
        d.setFlag(APickingModeDescr_t::kEasyFlag, value != 0);
        break;
    default:
        break;
    }
}

void Strummer::_setStrumModeParams_Controllers(int mode, int column, int value)
{
    APickingModeDescr_t& d = mP.modes[mode];
    int light = _FX_LEDs_Helper_t::kBackButton;
    switch (column) {
    case kBackButton:
        d.backButtonMode = _enumTranslate(_ttBackButton, 15, value);
        break;
    case kBackButtonHold:
        // Stored as it comes, while the other three controls are translated through their tables.
        d.backButtonHoldMode = value;
        light = _FX_LEDs_Helper_t::kBackButtonHold;
        break;
    case kDirPad:
        d.dirPadMode = _enumTranslate(_ttDirPad, 6, value);
        light = _FX_LEDs_Helper_t::kDirPad;
        break;
    default:
        d.whammyMode = _enumTranslate(_ttWhammy, 12, value);
        light = _FX_LEDs_Helper_t::kWhammyBar;
        break;
    }
    mLights.Flash(light, false);
}

void Strummer::_setStrumModeParams_Strings(int mode, bool highest, int value)
{
    APickingModeDescr_t& d = mP.modes[mode];
    (highest ? d.highString : d.lowString) = value;
    if (mode == mP.strumMode)
        mScreamer.engineSetPar(highest ? kHighestStringKnob : kLowestStringKnob, value);
}

void Strummer::applyStringRange()
{
    // Modes after gmSM_BassStrum always get the range 1 to 6; their stored lowest and highest
    // strings are not used here.
    const bool strums = mP.strumMode <= nsJT::gmSM_BassStrum;
    mScreamer.engineSetPar(kLowestStringKnob, strums ? mP.current().lowString : 1);
    mScreamer.engineSetPar(kHighestStringKnob, strums ? mP.current().highString : 6);
}

void Strummer::_setStrumMode(int mode)
{
    // The strum-mode parameter allows one value more than there are modes: such a value
    // leaves the mode as it is.
    if (mode < 0 || mode >= config::kStrumModes)
        return;
    // Must come before copyPattern and applyStringRange, which both work on the current mode.
    mP.strumMode = mode;
    if (mode >= nsJT::gmSM_Pattern0)
        copyPattern();
    setFlag(sflag::kThirdParam, mP.modes[mode].flag(APickingModeDescr_t::kThirdParamFlag));
    setFlag(sflag::kLowStrings, false);
    setFlag(sflag::kBassPlayed, false);
    setFlag(sflag::kFirstBass, true);
    applyStringRange();
}

void Strummer::copyPattern()
{
    // Cleared first, so only another busy answer asks for a further try. A request left over from
    // a picking mode also ends here once a strum mode is in force.
    mPatternPending = false;
    if (!mParameters || mP.strumMode < nsJT::gmSM_Pattern0)
        return;
    const int index = mP.current().patternIndex();
    // A pattern outside the library keeps the one played so far.
    switch (mParameters->patterns().tryGetExisting(static_cast<size_t>(index), mP.pattern)) {
    case PatLib::TryGetResult::kBusy:
        mPatternPending = true;
        break;
    case PatLib::TryGetResult::kCopied:
    case PatLib::TryGetResult::kOutside:
        break;
    }
}

// ---- timers and time

void Strummer::_setTimers(int rate)
{
    const uint32_t sr = rate > 0 ? static_cast<uint32_t>(rate) : 0;
    // At 48000 the four periods are 2400 frames (50 ms), 48000 (1 s), 96000 (2 s) and 3360 (70
    // ms).
    mFretUpTimer.SetPeriod(sr / 20);
    mNoRegardTimer.SetPeriod(sr);
    mAltBassTimer.SetPeriod(2 * sr);
    // Multiplying before dividing keeps the fraction: 44100 * 70 / 1000 is 3087, while dividing
    // first would give 3080. The 64-bit product cannot overflow.
    mHoldDelayTimer.SetPeriod(static_cast<uint32_t>(static_cast<uint64_t>(sr) * 70 / 1000));
}

void Strummer::onTimer(unsigned int id)
{
    switch (id) {
    case kFretUpTimer:
    case kNoRegardTimer: {
        SandGlass& t = id == kFretUpTimer ? mFretUpTimer : mNoRegardTimer;
        // Stopped before the whammy check, so the timer runs once even when no chord is chosen.
        t.Stop();
        // While the whammy plays harmonics the frets play strings, not chords.
        if (mP._wmWamyMode() == 5 && mWhammy > 5)
            break;
        // The fret-up timer passes the top bit alone as the mode word; the no-regard timer adds
        // the buttons held.
        _getChord(held(), nullptr, kModeTopBit | (id == kNoRegardTimer ? held() : 0));
        break;
    }
    case kAltBassTimer:
        mAltBassTimer.Stop();
        setFlag(sflag::kAltBassRunning, true);
        setFlag(sflag::kFirstBass, true);
        break;
    case kHoldDelayTimer:
        mHoldDelayTimer.Stop();
        break;
    default:
        break;
    }
}

void Strummer::Render(int frames)
{
    // Tried before the frame check, so even an empty slice gives a pending pattern another chance.
    if (mPatternPending)
        copyPattern();
    if (frames <= 0)
        return;
    const uint32_t n = static_cast<uint32_t>(frames);
    // The timers run before the clock moves on, so whatever an expiry does sees the time at the
    // start of this slice.
    mAltBassTimer.Sand(n);
    mFretUpTimer.Sand(n);
    mNoRegardTimer.Sand(n);
    mHoldDelayTimer.Sand(n);
    mLights.Sand(n);
    if (mSampleRate > 0) {
        // The remainder is carried over so that short slices lose no time. With 512 frames at
        // 44100, the first slice gives 512000 / 44100 = 11 ms and leaves 26900; the next gives
        // 538900 / 44100 = 12 ms and leaves 9700.
        mMillisecondFrames += static_cast<int64_t>(frames) * 1000;
        mMilliseconds += mMillisecondFrames / mSampleRate;
        mMillisecondFrames %= mSampleRate;
    }
}

// ---- events

void Strummer::OnEvent(const Event& event)
{
    // The base comes first because _todoList works on the controller state with this event already
    // folded in.
    Picker::OnEvent(event);
    _addCommand(mToDo, nsJT::cmdResetToDo, 0);
    _todoList(mToDo);
    _processToDoList(mToDo);
}

void Strummer::AllNotesOff()
{
    // This clears the strummer's own memory of lights, frets and direction; the method itself
    // sends nothing to the stroke player.
    mLights.reset();
    mChoiceFrets = 0;
    mHeldFrets = 0;
    resetDirectionMemory();
    mChordRefresh = true;
    setFlag(sflag::kAllReleased, true);
}

void Strummer::AddStrumEventListener(StrumListener* listener)
{
    Zorvanta::CriticalSectionLock lock(mListenerLock);
    mStrumEvent.Add(listener);
}

void Strummer::RemoveStrumEventListener(StrumListener* listener)
{
    // Events are raised under this same lock, so once this returns the listener is no longer being
    // called and its owner may destroy it.
    Zorvanta::CriticalSectionLock lock(mListenerLock);
    mStrumEvent.Remove(listener);
}

void Strummer::fire(const StrumEvent& event)
{
    RoleLock lock(mListenerLock);
    if (lock.held())
        mStrumEvent(event);
}

void Strummer::fireChord()
{
    fire({1, static_cast<int32_t>(mSounding.getPacked()), static_cast<int32_t>(mLatestFretReason),
        static_cast<int32_t>(mSounding.outside)});
}

// ---- the stroke player's owner

void Strummer::currentChord(int& root, int& type, int& bass) const
{
    root = mSounding.root;
    type = mSounding.type;
    bass = mSounding.bass;
}

int Strummer::veloOnButton(int velocity)
{
    // The buttons shape the velocity only in Easy mode with the frets not selecting positions;
    // otherwise the velocity passes unchanged.
    if (mChorderMode == nsJT::cmEasy && !mEasyFretsSelectPositions)
        return mP.velo.velocity(velocity);
    return velocity;
}

// ---- transport

void Strummer::transportCommand(int command)
{
    // The number is cast unchecked, so callers must pass a value of enCommands. Without a
    // transport the command is dropped.
    if (mTransport)
        mTransport->doCommand(static_cast<ITransport::enCommands>(command));
}

bool Strummer::transportPlaying() const
{
    return mTransport && mTransport->isPlaying();
}

int64_t Strummer::samplePosition() const
{
    // 0 stands both for no transport and for position 0, so a caller cannot tell them apart from
    // the result.
    return mTransport ? static_cast<int64_t>(mTransport->GetSamplePos()) : 0;
}

} // namespace Zuruvove
