/*
 * Keeps what both performers share: the controller state, the randomizer settings mirrored from
 * the parameters, and the path from tilt to velocity. That path is tilt2velo, which passes
 * veloOnTilt's result through veloHumanize to Randomizer_ApplyParameters. Without a parameter set
 * the tilt zone is 0 and the position shortcut does nothing, so Init comes first. SetSong moves
 * one reused listener from transport to transport, and the destructor takes it off the last one.
 */
#include "joystick/Picker.h"

#include "chords/Kord.h"

namespace Zuruvove {

namespace {

int Clamp127(int v)
{
    return v < 1 ? 1 : (v > 127 ? 127 : v);
}

bool IsQuietStroke(int stroke)
{
    return stroke == 21 || stroke == 22 || stroke == 26 || stroke == 27 || stroke == 31;
}

} // namespace

// The state must not be 0, or the shifts would keep it at 0 for good; Seed turns a seed of 0 into
// 1 for that reason.
int32_t PickerRandom::Next()
{
    // xorshift64*: a full-period generator; the top 31 bits are rand()'s range.
    mState ^= mState >> 12;
    mState ^= mState << 25;
    mState ^= mState >> 27;
    return static_cast<int32_t>((mState * 2685821657736338717ull) >> 33);
}

int Randomizer_ApplyParameters(const RandomizerParameters& p, int v, PickerRandom& random)
{
    int w = v + p.offset;
    if (p.on && p.strength >= 1) {
        // h is the middle of the draw's range: draws below it pull towards minusRange, draws above
        // it towards plusRange. With plusRange 10 and strength 100, a draw of 1.5 h gives 0.5 h *
        // 10 / h = 5.
        constexpr int64_t h = int64_t(1) << 30;
        const int64_t r = random.Next();
        int64_t d = 0;
        if (r < h)
            d = (h - r) * p.minusRange;
        else if (r > h)
            d = (r - h) * p.plusRange;
        // Below 100 percent the deviation is scaled down, so at strength 50 a deviation of 10
        // becomes 5; a draw that is an exact multiple of unit keeps its full deviation.
        const int64_t unit = static_cast<int64_t>(p.strength) * h / 100;
        if (p.strength <= 99 && unit != 0 && r % unit != 0)
            d = d * p.strength / 100;
        w += static_cast<int>(d / h);
    }
    if (w == v)
        return w;
    return Clamp127(w);
}

Picker::~Picker()
{
    // The listener calls back into this object, so the transport must let go of it before the
    // object dies.
    if (mTransport && mTransportListener)
        mTransport->RemoveTrasportEventListener(mTransportListener.get());
}

void Picker::Init(IPickerLord* lord, Parameters* parameters, IGuitarSynth* synth)
{
    mLord = lord;
    mSynth = synth;
    if (parameters == mParameters)
        return;
    mParameters = parameters;
    // The qualified call bypasses an override of _loadParams, but the OnParChanged calls inside it
    // still reach the derived class.
    if (mParameters)
        Picker::_loadParams();
}

void Picker::SetSong(ITransport* transport, IScore* score)
{
    if (mTransport && mTransportListener && mTransport != transport)
        mTransport->RemoveTrasportEventListener(mTransportListener.get());
    mTransport = transport;
    mScore = score;
    if (!transport)
        return;
    if (!mTransportListener)
        mTransportListener = Zorvanta::MemberDelegate(this, &Picker::OnTransportEventThunk);
    // Removing first keeps a repeated SetSong with the same transport from subscribing the
    // listener twice.
    transport->RemoveTrasportEventListener(mTransportListener.get());
    transport->AddTrasportEventListener(mTransportListener.get());
}

void Picker::OnEvent(const Event& event)
{
    // Updated ahead of the early returns, so the held buttons and the whammy stay right even
    // without parameters.
    mState.update(event);
    if (event.kind() == Event::kWhammy)
        mWhammy = event.signedByte();
    if (!mParameters)
        return;
    const int mode = mParameters->GetPar(par::kPlayMode);
    if (mode == 2)
        return;
    // Start with two neighbouring frets held picks a position.
    static constexpr uint32_t kStart = reason::kStart;
    int position = 0;
    // The whole button word must match, so a further held button cancels the shortcut. Start with
    // buttons 2 and 4 picks position 2.
    switch (mState.native.buttons) {
    case kStart | 1 | 2:
        position = 1;
        break;
    case kStart | 2 | 4:
        position = 2;
        break;
    case kStart | 4 | 8:
        position = 3;
        break;
    case kStart | 8 | 16:
        position = 4;
        break;
    default:
        return;
    }
    mParameters->SetPar(par::IsSoloMode(mode) ? par::kSoloPosition : par::kChordPosition, position);
}

void Picker::OnParChanged(ParId id, int value)
{
    switch (id) {
    case par::kRandomOn:
        mRandomizer.on = value != 0;
        break;
    case par::kRandomOffset:
        mRandomizer.offset = value;
        break;
    case par::kRandomMinus:
        mRandomizer.minusRange = value;
        break;
    case par::kRandomPlus:
        mRandomizer.plusRange = value;
        break;
    case par::kRandomStrength:
        mRandomizer.strength = value;
        break;
    default:
        break;
    }
}

void Picker::_loadParams()
{
    if (!mParameters)
        return;
    for (ParId id : _LoadParamsOnInit)
        OnParChanged(id, mParameters->GetPar(id));
}

int Picker::veloOnTilt(int stroke, int tilt) const
{
    const int code = stroke & 0xFFFF;
    // Tilt 64 is neutral and 127 gives x = 1. An ordinary stroke then reaches 60 + 68 = 128,
    // clamped to 127, while tilt 1 gives 60 - 20 = 40, or 30 for a quiet stroke.
    const double x = (tilt - 64) / 63.0;
    const bool quiet = IsQuietStroke(code);
    const double base = quiet ? 40 : 60;
    const double down = quiet ? 10 : 20;
    const double up = quiet ? 88 : 68;
    int v = static_cast<int>(x < 0 ? base + down * x : (x > 0 ? base + up * x : base));
    if (code == 5 || code == 6 || code == 32)
        v += 10;
    else if (code == 28 || code == 29)
        v -= 5;
    if (veloPlusOnWhammyNeeded() && mParameters)
        v += mParameters->GetPar(par::kWhammyVelocity);
    return Clamp127(v);
}

int Picker::veloHumanize(int velocity)
{
    return Randomizer_ApplyParameters(mRandomizer, velocity, mRandom);
}

int Picker::tilt2velo(int tilt, int stroke)
{
    return veloHumanize(veloOnTilt(stroke, tilt));
}

int Picker::tilt2zone(int tilt) const
{
    if (!mParameters)
        return 0;
    // The order of the tests matters and expects ascending thresholds: what is left for the last
    // one lies between the first and the third, and splits into 0 above the second and -1 up to
    // it.
    if (tilt >= mParameters->GetPar(par::kTilt4))
        return 2;
    if (tilt >= mParameters->GetPar(par::kTilt3))
        return 1;
    if (tilt <= mParameters->GetPar(par::kTilt1))
        return -2;
    if (tilt > mParameters->GetPar(par::kTilt2))
        return 0;
    return -1;
}

int Picker::_processNoFirstPositionChords(const Kord& chord) const
{
    return chord.isRegularKord() ? chord.position() : 1;
}

} // namespace Zuruvove
