#pragma once
// Zuruvove::Picker: the base of the Joystick mode's two performers, the strummer (chords,
// strums, picking patterns) and the soloist (melody and solo lines). It holds what each
// gets from the front object - the controller state, the mode parameters, the guitar
// engine, the transport and the song - and the velocity rules that turn the guitar's tilt
// into loudness and humanise it.
//
// Threads: everything here runs on the audio thread [audio], inside the front object's
// rendering of queued controller events, except Init and SetSong [control]. Parameter
// changes reach OnParChanged on the audio thread too: the front object hands over the
// changes other threads make (Zuruvove.h), so a performer does not listen to the
// parameter set itself. Nothing here allocates, waits or throws.
#include "joystick/Event.h"
#include "joystick/ITransport.h"
#include "joystick/JoyState.h"
#include "joystick/Parameters.h"

#include <cstdint>

class IGuitarSynth;
class Kord;

namespace Zuruvove {

// What a performer may ask of the front object.
class IPickerLord {
public:
    // [audio] Echo tilt to the virtual MIDI port as controller 93 (or stop).
    virtual void EnableTiltEvents(bool on) = 0;

protected:
    ~IPickerLord() = default;
};

// The randomizer's settings, mirroring parameters 43 (offset), 44 (minus range, 0 or
// negative), 45 (plus range), 46 (strength in percent) and 42 (on).
struct RandomizerParameters {
    int offset = 0;
    int minusRange = 0;
    int plusRange = 0;
    int strength = 0;
    bool on = false;
};

// A small generator with rand()'s range (0 to 2^31 - 1), one per performer: glibc's rand
// takes a lock. Seedable so tests are deterministic.
class PickerRandom {
public:
    explicit PickerRandom(uint32_t seed = 1) { Seed(seed); }
    void Seed(uint32_t seed) { mState = seed ? seed : 1; }
    int32_t Next();

private:
    uint64_t mState;
};

// Humanises a velocity: the offset always applies; with the randomizer on and a strength
// of at least 1 a deviation drawn from r (0 to 2^31 - 1) is added. A result equal to v is
// returned as it is, any other is clamped to 1..127.
// The draw is taken from random only when the randomizer is on.
int Randomizer_ApplyParameters(const RandomizerParameters& p, int velocity, PickerRandom& random);

class Picker {
public:
    Picker() { mState.reset(); }
    Picker(const Picker&) = delete;
    Picker& operator=(const Picker&) = delete;

    // [control] Stores lord, parameters and synth; with a parameter set other than the
    // one held, takes the randomizer's settings from it (_loadParams).
    virtual void Init(IPickerLord* lord, Parameters* parameters, IGuitarSynth* synth);
    // [control] Stores both; with a transport, (re)subscribes OnTransportEvent to it.
    virtual void SetSong(ITransport* transport, IScore* score);
    virtual void SetChord(const Kord& chord) = 0;
    virtual void UpdateChord() = 0;
    virtual void AuditChord() = 0;
    // Renders the next slice of the block.
    virtual void Render(int frames) = 0;
    // Updates the controller state, the whammy and the position shortcut.
    virtual void OnEvent(const Event& event);
    virtual void OnSongChanged() = 0;
    // Nothing at this level.
    virtual void AllNotesOff() { }
    virtual bool isVeloPlusOnWhammyOn() const = 0;
    // 42 to 46 set the randomizer; others are ignored here.
    virtual void OnParChanged(ParId id, int value);
    virtual void OnTransportEvent(ITransport::TransportE event) = 0;
    // Calls OnParChanged for each id of _LoadParamsOnInit with its current value.
    virtual void _loadParams();
    // The sample rate in force, from the front object (which hears it from the plug-in);
    // 0 when there is none. Times counted in frames follow it from here on.
    virtual void OnSampleRate(int rate) { mSampleRate = rate < 0 ? 0 : rate; }
    int sampleRate() const { return mSampleRate; }

    // Velocity from tilt for a stroke, before humanising, clamped to 1..127.
    int veloOnTilt(int stroke, int tilt) const;
    // Humanised velocity from tilt; a humanised velocity.
    int tilt2velo(int tilt, int stroke);
    int veloHumanize(int velocity);
    // -2 to 2 by the tilt thresholds, parameters 61 to 64.
    int tilt2zone(int tilt) const;
    // The performer adds parameter 78 for a pressed whammy.
    bool veloPlusOnWhammyNeeded() const { return isVeloPlusOnWhammyOn() && mWhammy > 63; }
    // The chord's position as the Kord reports it (a regular chord), else 1.
    int _processNoFirstPositionChords(const Kord& chord) const;

    const AJoyState& state() const { return mState; }
    int whammy() const { return mWhammy; }
    const RandomizerParameters& randomizer() const { return mRandomizer; }
    PickerRandom& random() { return mRandom; }
    IGuitarSynth* synth() const { return mSynth; }
    Parameters* parameters() const { return mParameters; }
    IPickerLord* lord() const { return mLord; }

    static constexpr ParId _LoadParamsOnInit[] = {42, 43, 44, 45, 46};

protected:
    ~Picker();

    IPickerLord* mLord = nullptr;
    IGuitarSynth* mSynth = nullptr;
    Parameters* mParameters = nullptr;
    ITransport* mTransport = nullptr;
    IScore* mScore = nullptr;
    RandomizerParameters mRandomizer;
    int mWhammy = 0;
    // The engine's rate until the plug-in sets another.
    int mSampleRate = 44100;
    AJoyState mState;
    PickerRandom mRandom;

private:
    void OnTransportEventThunk(ITransport::TransportE event) { OnTransportEvent(event); }
    Zorvanta::Ref<ITransport::Listener> mTransportListener;
};

} // namespace Zuruvove
