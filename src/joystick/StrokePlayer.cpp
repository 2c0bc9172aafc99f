/*
 * Turns stroke codes into the synth's special keys and plays them as short messages, along with
 * string layers, chords, slides and the hold pedal. A picking pattern stroke first sets the layers
 * and, in easy mode, resends a changed chord; it then works out a velocity and hands over to
 * _PlayStroke. mPlaying marks strokes whose note has not been released and mLayers the layer keys
 * that are down, so both must change together with the messages sent.
 */
#include "joystick/StrokePlayer.h"

#include "chords/Kord.h"
#include "guitar/IGuitarSynth.h"
#include "joystick/Picker.h"

namespace nsJoyTranslator {

// Uses the low 16 bits only. The first three ranges run downward: 1 to 6 give 141 to 136, 7 to 12
// give 168 to 163, and 13 to 18 give 176 to 171. A code not listed gives 128.
int GuitarStrokeToSpecialKey(int stroke)
{
    const int code = stroke & 0xFFFF;
    if (code >= 1 && code <= 6)
        return 142 - code;
    if (code >= 7 && code <= 12)
        return 175 - code;
    if (code >= 13 && code <= 18)
        return 189 - code;
    switch (code) {
    case 19:
        return 151;
    case 20:
        return 155;
    case 21:
        return 158;
    case 22:
        return 159;
    case 23:
        return 152;
    case 24:
    case 26:
        return 183;
    case 25:
    case 27:
        return 184;
    case 28:
        return 156;
    case 29:
        return 157;
    case 31:
        return 161;
    case 33:
        return 182;
    default:
        return 128;
    }
}

} // namespace nsJoyTranslator

namespace Zuruvove {

namespace {

// b0 is the lowest byte. Whole bytes are kept because special keys go beyond 127: Pack(0x90, 137,
// 100) gives 0x648990.
constexpr uint32_t Pack(int b0, int b1, int b2, int b3 = 0)
{
    return (static_cast<uint32_t>(b0) & 0xFF) | (static_cast<uint32_t>(b1) & 0xFF) << 8
        | (static_cast<uint32_t>(b2) & 0xFF) << 16 | (static_cast<uint32_t>(b3) & 0xFF) << 24;
}

// The floor is 1 because in MIDI a note-on with velocity 0 means note-off.
int Clamp127(int v)
{
    return v < 1 ? 1 : (v > 127 ? 127 : v);
}

bool IsQuietStroke(int code)
{
    return code == 21 || code == 22 || code == 26 || code == 27 || code == 31;
}

bool IsHarmonicsStroke(int code)
{
    return code >= 7 && code <= 18;
}

constexpr int kSlideOn = 322;
constexpr int kSlideFrom = 323;
constexpr int kSlideTo = 324;
constexpr int kLayerStopKey = 179;
constexpr int kSoloStroke = 33;
constexpr int kDebouncedStroke = 29;
constexpr int64_t kDebounceMs = 99;

} // namespace

void AScreamer::sendMidiShortMessage(uint32_t packet)
{
    if (!active() || packet == 0 || !mSynth)
        return;
    mSynth->OnMidiEvent(packet);
}

void AScreamer::sendMidiEvent(int b0, int b1, int b2, int b3)
{
    sendMidiShortMessage(Pack(b0, b1, b2, b3));
}

void AScreamer::OnMidiEvent(int b0, int b1, int b2, int b3)
{
    if (mSynth)
        sendMidiEvent(b0, b1, b2, b3);
}

void AScreamer::engineSetPar(int knob, int value)
{
    if (active() && mSynth)
        mSynth->SetPar(knob, value);
}

void AScreamer::SetChord(int root, int type, int bass, int position)
{
    if (!active() || !mSynth || root == -1 || type == -1 || !mOwner.chordsAllowed())
        return;
    mSynth->SetChord(Kord(root, type, bass, position, 0, 0));
}

void AScreamer::playSlide(bool on, int from, int to)
{
    if (!active() || !mSynth)
        return;
    engineSetPar(kSlideOn, on ? 1 : 0);
    if (!on)
        return;
    // An end given as -1 stays as it is, by writing the engine's current value back.
    engineSetPar(kSlideFrom, from == -1 ? mSynth->GetPar(kSlideFrom) : from);
    engineSetPar(kSlideTo, to == -1 ? mSynth->GetPar(kSlideTo) : to);
}

void AScreamer::setStringLayer(int layer, bool on)
{
    if (!active())
        return;
    int key = 0;
    switch (layer) {
    case kLayer1:
        key = kLayerKeys[0];
        break;
    case kLayer2:
        key = kLayerKeys[1];
        break;
    case kLayer4:
        key = kLayerKeys[2];
        break;
    default:
        return;
    }
    // A layer already in the wanted state sends nothing, so a resend has to switch it off first.
    if (((mLayers & layer) != 0) == on)
        return;
    mLayers = on ? (mLayers | layer) : (mLayers & ~layer);
    sendMidiEvent(on ? 0x90 : 0x80, key, 1);
}

void AScreamer::setStringLayers(int mask)
{
    if (!active())
        return;
    setStringLayer(kLayer1, (mask & 1) != 0);
    setStringLayer(kLayer2, (mask & 2) != 0);
    setStringLayer(kLayer4, (mask & 4) != 0);
}

// Passing through 0 gets the layer keys pressed again even if all three were already on.
void AScreamer::resetStringLayers()
{
    setStringLayers(0);
    setStringLayers(7);
}

void AScreamer::StopStroke(int stroke)
{
    const int code = stroke & 0xFF;
    if (!active() || !mPlaying[code])
        return;
    sendMidiEvent(0x80, nsJoyTranslator::GuitarStrokeToSpecialKey(code), 1);
    mPlaying[code] = 0;
}

void AScreamer::setHoldPedal(bool on)
{
    sendMidiEvent(0xB0, kHoldPedal, on ? 127 : 0);
}

// Does nothing unless all is true. The layers are saved, released and pressed again, so mLayers
// ends as it began.
void AScreamer::_StopPlayingStrokes(bool all)
{
    if (!all || !mSynth)
        return;
    setHoldPedal(false);
    for (int code = 0; code < 256; ++code)
        StopStroke(code);
    const int layers = mLayers;
    setStringLayers(0);
    setStringLayers(layers);
    playSlide(false);
}

void AScreamer::_PlayStroke(int stroke, int velocity)
{
    if (!active() || !mSynth)
        return;
    const int code = stroke & 0xFFFF;
    if (code == kDebouncedStroke) {
        const int64_t now = mOwner.continuousTimeMs();
        // Only accepted strokes move mLast29: of strokes at 0, 60 and 120 ms the second is
        // dropped, and the third plays because it is 120 ms after the first.
        if (mHad29 && now - mLast29 <= kDebounceMs)
            return;
        mHad29 = true;
        mLast29 = now;
    }
    // This entry is indexed by the key itself, so the note-off is sent directly; StopStroke would
    // translate 179 as a stroke code and get 128.
    if (mPlaying[kLayerStopKey]) {
        sendMidiEvent(0x80, kLayerStopKey, 1);
        mPlaying[kLayerStopKey] = 0;
    }
    const int slot = code & 0xFF;
    const int key = nsJoyTranslator::GuitarStrokeToSpecialKey(code);
    // The same stroke is released before it is struck again; other strokes still playing are left
    // alone.
    if (mPlaying[slot]) {
        sendMidiEvent(0x80, key, 1);
        mPlaying[slot] = 0;
    }
    velocity = Clamp127(velocity);
    if (code == 0)
        return;
    if (code == kSoloStroke) {
        // The solo path: a note-off, then a note-on of the key.
        sendMidiEvent(0x20, key, velocity);
        sendMidiEvent(0x30, key, velocity);
    } else {
        sendMidiEvent(0x90, key, velocity);
    }
    mPlaying[slot] = 1;
    setHoldPedal(true);
}

int AScreamer::_PlayPickingPatternStrokes(int stroke, bool velocityFromTilt, int layer)
{
    const int code = stroke & 0xFFFF;
    const bool single = (static_cast<uint32_t>(stroke) & kSingleLayerFlag) != 0;
    const bool easy = mOwner.chorderMode() == nsJT::cmEasy;
    Picker& picker = mOwner.picker();

    if (!easy) {
        setStringLayers(layer);
    } else {
        ChorderMode_Easy_Data_t& e = mOwner.easyData();
        // A layer change makes the chord be sent again only when the new layer is 3.
        const bool layerChanged = e.layer.Get() == 3 && e.layer.hasChanged();
        if (e.positionChanged || e.position.hasChanged() || layerChanged) {
            int root = -1, type = -1, bass = -1;
            mOwner.currentChord(root, type, bass);
            const Kord chord(root, type, bass, e.position.Get(), 0, 0);
            mEffectivePosition = picker._processNoFirstPositionChords(chord);
            SetChord(root, type, bass, mEffectivePosition);
        }
        // Acknowledged: previous and current agree again.
        if (e.position.hasChanged())
            e.position = e.position.Get();
        if (e.layer.hasChanged())
            e.layer = e.layer.Get();
        if (single) {
            e.savedLayerMask = mLayers;
            // A single-layer stroke sounds on layer 1 alone, except 24 and 25, which leave the
            // layers as they are.
            if (code != 24 && code != 25)
                setStringLayers(1);
        } else {
            const int l = e.layer.Get();
            setStringLayers(l == 1 ? 6 : (l == 2 ? 1 : 7));
        }
    }

    int velocity = 60;
    if (velocityFromTilt) {
        const int t = picker.veloOnTilt(stroke, picker.state().native.tilt);
        const bool accented = mOwner.accentEngaged() && !IsQuietStroke(code);
        const int h = picker.veloHumanize(t) + (single ? 10 : 0);
        // An ordinary stroke takes the humanized value. The first after a chord change, or an
        // accented one, takes the larger of the two: t 90 and h 84 give 90, and an accent adding
        // 20 makes 110.
        if (!mOwner.firstStrokeAfterChordChange() && !accented) {
            velocity = h;
        } else {
            velocity = t > h ? t : h;
            if (velocity > 127)
                velocity = 127;
            if (accented && !picker.veloPlusOnWhammyNeeded() && picker.parameters())
                velocity += picker.parameters()->GetPar(par::kWhammyVelocity);
            velocity = Clamp127(velocity);
        }
        mOwner.clearFirstStrokeAfterChordChange();
    }
    if (!IsHarmonicsStroke(code))
        velocity = mOwner.veloOnButton(velocity);
    _PlayStroke(code, velocity);
    mOwner.easyData().positionChanged = false;
    // Gives the velocity within 1 to 127, or 1 for code 0, even if _PlayStroke dropped the stroke
    // as a repeat.
    return code == 0 ? 1 : Clamp127(velocity);
}

} // namespace Zuruvove
