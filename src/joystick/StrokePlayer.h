#pragma once
// Zuruvove::AScreamer: the strummer's stroke player. It turns stroke codes into notes on
// the guitar engine's special keys (a note on one of the keys 128 to 255 plays a stroke),
// switches the string layers (keys 179, 180 and 181), works the hold pedal (controller 64
// on channel 1) and slides (guitar knobs 322 to 324), and runs the stroke pipeline that
// every stroke command of the strummer ends in: Easy-mode chord and layers, velocity from
// tilt with humanising and accents, then the stroke.
//
// Stroke codes and their keys (every other code plays key 128): 1 to 6 -> 141 to 136;
// 7 to 12 -> 168 to 163; 13 to 18 -> 176 to 171; 19 to 23 -> 151, 155, 158, 159, 152;
// 24 and 26 -> 183; 25 and 27 -> 184; 28, 29 -> 156, 157; 31 -> 161; 33 -> 182. A code
// may carry the flag 0x80000 above its 16 bits: one layer and 10 more velocity.
//
// Threads: [audio], inside the strummer's rendering. Nothing here allocates, waits or
// throws: the playing flags are a fixed array.
#include "joystick/StrummerParams.h"

#include <cstdint>

class IGuitarSynth;

namespace nsJoyTranslator {
// The special key of a stroke code (its low 16 bits).
int GuitarStrokeToSpecialKey(int stroke);
} // namespace nsJoyTranslator

namespace Zuruvove {

class Picker;

// What the stroke player needs of the strummer that owns it.
class IScreamerOwner {
public:
    // Whether the strummer plays; while it does not, the stroke player sends nothing.
    virtual bool isStrummerOn() const = 0;
    // nsJoyTranslator::enChorderMode; 2 is the Easy mode.
    virtual int chorderMode() const = 0;
    // The Easy-mode position and layer values, the position-changed mark and the saved
    // layer mask.
    virtual ChorderMode_Easy_Data_t& easyData() = 0;
    // The current chord's root, type and bass (-1 for none).
    virtual void currentChord(int& root, int& type, int& bass) const = 0;
    // The strummer flags: chords may be sent; an accent is engaged; the next stroke is
    // the first after a chord change (cleared by the pipeline).
    virtual bool chordsAllowed() const = 0;
    virtual bool accentEngaged() const = 0;
    virtual bool firstStrokeAfterChordChange() const = 0;
    virtual void clearFirstStrokeAfterChordChange() = 0;
    // The strummer's continuous time in milliseconds.
    virtual int64_t continuousTimeMs() const = 0;
    // The Easy velocity buttons' say on a velocity.
    virtual int veloOnButton(int velocity) = 0;
    // The performer itself: controller state, velocity rules, parameters.
    virtual Picker& picker() = 0;

protected:
    ~IScreamerOwner() = default;
};

class AScreamer {
public:
    enum enStringLayer : int { kLayer1 = 1, kLayer2 = 2, kLayer4 = 4 };
    static constexpr uint32_t kSingleLayerFlag = 0x80000;
    static constexpr int kLayerKeys[3] = {179, 180, 181};
    static constexpr int kHoldPedal = 64;

    explicit AScreamer(IScreamerOwner& owner)
        : mOwner(owner)
    {
    }
    AScreamer(const AScreamer&) = delete;
    AScreamer& operator=(const AScreamer&) = delete;

    void setSynth(IGuitarSynth* synth) { mSynth = synth; }
    IGuitarSynth* synth() const { return mSynth; }

    // A non-zero packet to the engine: byte 0 the status, 1 the key or controller, 2 the
    // value.
    void sendMidiShortMessage(uint32_t packet);
    void sendMidiEvent(int b0, int b1, int b2, int b3 = 0);
    // The same, only while a synth is set.
    void OnMidiEvent(int b0, int b1, int b2, int b3 = 0);
    void engineSetPar(int knob, int value);
    // Nothing without a synth, for root or type -1, or while chords may not be sent.
    void SetChord(int root, int type, int bass, int position);
    // Knob 322 to on; when on, 323 and 324 to from and to (-1 keeps the knob's value).
    void playSlide(bool on, int from = -1, int to = -1);

    // Layer 1, 2 or 4 on or off: a note-on or note-off of its key, only when it changes.
    void setStringLayer(int layer, bool on);
    void setStringLayers(int mask);
    // Every layer off, then on again.
    void resetStringLayers();
    int getStringLayers() const { return mLayers; }

    // A note-off for a sounding stroke.
    void StopStroke(int stroke);
    // With all: the hold pedal up, every stroke off, the layers switched off and back,
    // the slide off.
    void _StopPlayingStrokes(bool all);
    void setHoldPedal(bool on);

    // One stroke at a velocity: what sounds on key 179 or of this stroke stops first; then
    // its note, then the hold pedal down. A stroke 29 less than 100 ms after the last one
    // is dropped.
    void _PlayStroke(int stroke, int velocity);
    // The stroke pipeline; returns the velocity played (1 for code 0, which plays nothing).
    int _PlayPickingPatternStrokes(int stroke, bool velocityFromTilt, int layer);

    bool isPlaying(int stroke) const { return mPlaying[stroke & 0xFF] != 0; }
    // The position the last Easy-mode chord was sent with.
    int effectivePosition() const { return mEffectivePosition; }

private:
    bool active() const { return mOwner.isStrummerOn(); }

    IScreamerOwner& mOwner;
    IGuitarSynth* mSynth = nullptr;
    uint8_t mPlaying[256] = {};
    int mLayers = 0;
    bool mHad29 = false;
    int64_t mLast29 = 0;
    int mEffectivePosition = 1;
};

} // namespace Zuruvove
