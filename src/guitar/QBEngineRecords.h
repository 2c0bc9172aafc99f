#pragma once
// The fixed records of one performance engine: a record per key (the notes it sounds,
// its press state, its glissando and bend state), per played voice (seven string voices
// and twenty percussion voices), per echo voice, and the per-key glissando and tremolo
// records. Each array is also a list sorted by due time (TimedList.h): keys whose press or
// release the timer must process, voices whose note-on or note-off is scheduled.
//
// Who changes what: the key dispatch and the input pipeline press and release keys; note
// start and key release fill and empty the note entries; the voice queue and the output
// fill the voices and echoes; the timer walks every list. All on the audio thread, under
// the engine lock (GuitarEngine.h).
#include "guitar/Config.h"
#include "guitar/PlaybackEvent.h"
#include "guitar/TimedList.h"

#include <cstdint>

// One note a key sounded; empty while its pitch is -1.
struct KeyNoteT {
    int16_t pitch = -1; // requested
    int16_t sentPitch = -1; // sent after every transposition
    uint64_t onTime = 0; // output stamp at the start
    int16_t channel = -1;
    int16_t velocity = 0;
    int16_t voice = -1; // played voice carrying the note; -1 sent directly
    int16_t fromKey = -1; // key a strum took the note over from
    SPlaybackEvent display; // its kind is cleared when the note ends
};

struct KeysT {
    // What the timer and the scans over every key read, first: one cache line a key.
    int16_t down = 0; // 0 released, 1 pressed, 2 pressed again before processed
    int16_t retrigger = 0;
    int16_t releaseHeld = 0; // release held back by the sustain rules
    int8_t handover = 0;
    int8_t reentered = 0;
    int32_t next = -1;
    int32_t prev = -1;
    int64_t listTime = -1;
    int16_t playedLen = 0; // note entries in use (at most kChordLen - 1)
    int16_t voicedLen = 0; // entries carried by a string voice
    int16_t velocity = 0; // working velocity
    int16_t rawVelocity = 0; // as received
    int16_t inputString = 0; // string hint that came with the key
    int16_t soloOn = 0;
    int16_t slowStroke = 0;
    int16_t harmonicNote = 0;
    int16_t layer1Sent = 0; // a note went out on the optional-bass layer
    int16_t stringTop = 0;
    int16_t layer2Sent = 0; // a note went out on the solo layer
    int16_t isPickChord = 0;
    int16_t pressCount = 0; // presses not yet released
    int16_t autoPedal = 0;
    int16_t autoPedalSent = 0;
    int16_t delayedOff = 0;
    int16_t linkKey = 0; // hammer-on or slide partner: the new key here, the old one negated there
    int16_t keyNumber = -1;
    int16_t legatoCount = 0;
    int16_t jumpMask = 0;
    int16_t jumpFlag = 0;
    int16_t noteTrans = 0; // extra transposition set from outside; cleared at each press
    int16_t bendBase = 0;
    int16_t holdArt = 0;
    int32_t stringPos = 0;
    int8_t tookLink = 0;
    int8_t bendDisabled = 0;
    int8_t repeat = 0;
    int16_t veloFx1 = kNoFx; // effect started through the high-velocity slot
    int16_t veloFx2 = kNoFx; // and through the low-velocity slot
    int64_t pressTime = -1;
    int64_t glissTime = -1;
    int16_t glissPos = -1;
    int16_t glissVelo = 0;
    int16_t glissOn = 0;
    int16_t pedalTrans = 0;
    int16_t nextPedalTrans = 0;
    int16_t bendHold = 0;
    int16_t bendOffset = 0;
    // What the stroke-key reading keeps: the channel the key came on, presses counted
    // down (a key struck again while held counts twice), whether it was counted down,
    // released early, the pedal bits it holds, the string it was forced to, whether a
    // tremolo or trill was set up for it, whether a release made its last press, and
    // when its press was scheduled. Presses counted down are pressCount.
    int16_t channel = 0;
    int8_t onFlag = 0;
    int8_t releasedEarly = 0;
    int8_t tremoloFlag = 0;
    int8_t repeatMade = 0;
    int16_t pedalMask = 0;
    int32_t forcedString = 0;
    int64_t onTime = -1;

    // The notes the key sounds, last: the bulk of the record.
    KeyNoteT notes[guitar::config::kChordLen];

    static constexpr int16_t kNoFx = -999;
};

// Five values handed with a voice to the output shaping.
struct send3ParT {
    int16_t isOptBass = 0;
    int16_t optBass = -1;
    int16_t key = 0;
    int16_t soloOut = 0;
    int16_t keyVelocity = 127;
};

struct PlVoicesT {
    int16_t pitch = -1;
    int16_t status = -1; // channel, with 0x90 or 0x80 once sent
    uint64_t onTime = 0; // output stamp when queued
    int16_t velocity = 0;
    int16_t sentPitch = -1;
    int16_t chordVoice = -1;
    int16_t position = 0; // string position or fret hint
    int16_t optBass = 0; // 0 none, 1 optional bass, 2 upper optional bass
    int16_t openFlag = 0;
    int8_t legatoStart = 0;
    int32_t next = -1;
    int32_t prev = -1;
    int64_t listTime = -1;
    int64_t duration = -1; // note-on to automatic note-off; -1 none
    int32_t state = TL_IDLE;
    SPlaybackEvent display;
    int16_t noteIndex = -1;
    int16_t slot = 0;
    int16_t ownerKey = -1; // -1 free
    int16_t keyVelocity = 0;
    int16_t releaseFlag = 0;
    int16_t lowFlag = 0;
    int16_t oneVoice = 0;
    int16_t prevPitch = -1; // the earlier note a retriggered voice still has to end
    int16_t prevStatus = -1;
    uint64_t prevStamp = 0;
    send3ParT sendPar;
};

struct PlEchoVoicesT {
    int16_t pitch = -1;
    int16_t status = -1;
    uint64_t stamp = 0;
    int16_t velocity = 0;
    // The note-on actually sent, so that its note-off reaches that note and channel.
    int16_t sentPitch = -1;
    int16_t sentStatus = -1;
    uint64_t sentStamp = 0;
    int32_t next = -1;
    int32_t prev = -1;
    int64_t listTime = -1;
    int64_t duration = -1;
    int32_t state = TL_IDLE;
};

// Per-key glissando steps and tremolo repeats; the glissando and tremolo code adds its
// payload fields here.
struct KeyGlissT {
    int32_t position = 0; // the current step
    int32_t target = 0;
    int32_t direction = 1; // +1 or -1
    int32_t stepTime = 0; // ms
    int32_t noiseVelocity = 0; // a fret noise with the step; 0 none
    int32_t counter = 0;
    int32_t velocityOffset = 0;
    int32_t velocityStep = 0;
    int8_t active = 0; // a triggered glissando
    int32_t next = -1;
    int32_t prev = -1;
    int64_t listTime = -1;
    int32_t steps = 1; // never 0: the step count a glissando divides by
};

// A key's tremolo or trill: the velocity of its repeats, the time between them, the
// trill step (0 a tremolo), which note of the trill is next, and the repeats left (-2
// until the key is released).
struct TremoloT {
    int16_t velocity = 0;
    int32_t interval = 0;
    int32_t step = 0;
    int32_t phase = 0;
    int32_t repeats = 0;
    int32_t next = -1;
    int32_t prev = -1;
    int64_t listTime = -1;
};

using KeysArrT = TimedList<KeysT, guitar::config::kKeys>;
using PlVoicesArrT = TimedList<PlVoicesT, guitar::config::kChordLen>;
using PlEchoVoicesArrT = TimedList<PlEchoVoicesT, guitar::config::kChordLen>;
using KeyGlissArrT = TimedList<KeyGlissT, guitar::config::kKeys>;
using TremoloArrT = TimedList<TremoloT, guitar::config::kKeys>;

// The open-string resonance of one string.
struct StringResT {
    int32_t pressCount = 0;
    int8_t shownFret = static_cast<int8_t>(246); // none
    int8_t channel = 0;
    int8_t string = 0;
    int32_t playedPitch = 0;
    int16_t resonanceNote = 0;
    bool sounding = false;
};
