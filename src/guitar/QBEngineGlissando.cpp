// Glissandi: a key's sounding notes moved to a new pitch. The old notes end and the same
// notes start again at the shifted pitch, marked for the sampler as a slide by a control
// change (80 for a slide, 82 for a legato move), at a velocity that falls as the slide
// goes on and the longer the note has sounded. A key that plays its own notes (a solo
// key) moves them here; a key that plays through the chord's string voices moves those.
//
// Three things start one: the held-key articulations and triggered glissandi, set up here
// and stepped by the timer; the wheel glissando the modulation wheel or volume pedal
// asks for (mWheelGliss, mWheelGlissTarget), applied at each timer step; and the solo
// keys' jumps and trills, which call doSoloGlissando directly.
//
// State kept here, in the key records: the glissando's current offset (pedalTrans), its
// last direction (glissPos), the velocity offset it has built up (glissVelo), the time of
// its last step (glissTime) and the run mark (glissOn); and the key-glissando records.
// Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"

#include <algorithm>
#include <cstdlib>

using namespace guitar::config;

namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kControl = 0xB0;
constexpr int kSlideMarker = 80;
constexpr int kLegatoMarker = 82;

bool IsKey(int key)
{
    return key >= 0 && key < kKeys;
}

int Sign(int v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The share (percent) of the velocity drop a note that sounded age ms takes: all of it
// in the first 200 ms, falling to `last` percent at two seconds.
int AgeScale(int64_t age, int last)
{
    last = std::clamp(last, 1, 100);
    if (age <= 200)
        return 100;
    if (age >= 2001)
        return last;
    return last + static_cast<int>((2000 - age) * (100 - last) / 1800);
}

} // namespace

// --- Key glissandi: set-up and steps -----------------------------------------------------------

void CQBEngine::enqueueKeyGliss(int key, int position, int delay)
{
    if (!IsKey(key) || !gHost)
        return;
    TLRemove(gKeyGliss, key);
    gKeyGliss[key].position = position;
    TLInsert(gKeyGliss, key, tremolo_time(gHost->GetMsec(), delay));
}

void CQBEngine::setupKeyGliss(int key, int kind, int up, int down, int a, int b)
{
    if (!IsKey(key) || kind < 1 || kind > 5)
        return;
    KeysT& r = gKeys[key];
    KeyGlissT& g = gKeyGliss[key];
    // A slide by no semitones is no slide.
    if ((kind == 1 && up < 1) || (kind == 2 && down < 1))
        return;
    if (!KnobOn(220) && (kind == 1 || kind == 2))
        r.velocity = static_cast<int16_t>(std::clamp<long>(r.velocity - Knob(168), 1, 127));
    TLRemove(gKeyGliss, key);
    g.noiseVelocity = 0;
    g.counter = 0;
    g.active = 0;
    switch (kind) {
    case 1: // slide up into the note, from up semitones below
        g.velocityOffset = static_cast<int32_t>(Knob(178));
        g.velocityStep = static_cast<int32_t>(Knob(180) / up);
        g.steps = up;
        g.stepTime = static_cast<int32_t>(Knob(174) / up);
        g.direction = 1;
        g.target = 0;
        r.nextPedalTrans = static_cast<int16_t>(-up);
        r.holdArt = 0;
        enqueueKeyGliss(key, 1 - up, a);
        break;
    case 2: // slide down out of the note
        g.velocityOffset = static_cast<int32_t>(Knob(179));
        g.velocityStep = static_cast<int32_t>(Knob(181) / down);
        g.steps = down;
        g.stepTime = static_cast<int32_t>(Knob(175) / down);
        g.direction = -1;
        g.target = -down;
        r.nextPedalTrans = 0;
        r.holdArt = 0;
        enqueueKeyGliss(key, -1, b);
        break;
    case 3: // a hammer-on into the chord from a semitone below
        g.velocityOffset = a >= 1 ? -7 : 0;
        g.velocityStep = 0;
        g.steps = 1;
        g.stepTime = static_cast<int32_t>(Knob(184) + countStrumTime());
        g.direction = 1;
        g.target = 0;
        r.nextPedalTrans = -1;
        r.holdArt = static_cast<int16_t>(Knob(182));
        enqueueKeyGliss(key, 0, a);
        break;
    case 4: // a pull-off a semitone down
        g.velocityOffset = static_cast<int32_t>(Knob(230));
        g.velocityStep = 0;
        g.steps = 1;
        g.stepTime = 0;
        g.direction = -1;
        g.target = -1;
        r.nextPedalTrans = 0;
        r.holdArt = -1;
        enqueueKeyGliss(key, -1, 0);
        break;
    default: // 5: the chord starts a semitone low and stays (a held articulation)
        r.nextPedalTrans = -1;
        r.holdArt = static_cast<int16_t>(Knob(182));
        break;
    }
}

void CQBEngine::setupKeyGlissTrig(int key, int direction, int velocity, int steps, int totalTime)
{
    if (!IsKey(key) || !gHost || steps < 1)
        return;
    KeysT& r = gKeys[key];
    KeyGlissT& g = gKeyGliss[key];
    g.direction = direction == 1 ? 1 : -1;
    g.steps = steps;
    g.target = r.nextPedalTrans + g.direction * steps;
    g.velocityOffset = 0;
    if (velocity > 0 && r.playedLen > 0) {
        g.velocityOffset = static_cast<int32_t>(r.notes[0].velocity - velocity + Knob(179));
        r.velocity = static_cast<int16_t>(velocity);
    }
    g.velocityStep = static_cast<int32_t>(Knob(181) / steps);
    g.noiseVelocity = 0;
    g.counter = 0;
    g.active = 1;
    g.stepTime = std::max(totalTime, 0) / steps;
    g.position = r.nextPedalTrans + g.direction;
    TLRemove(gKeyGliss, key);
    TLInsert(gKeyGliss, key, tremolo_time(gHost->GetMsec(), 0));
}

void CQBEngine::doKeyGlissando(int key, int offset)
{
    if (!IsKey(key))
        return;
    movePosOnGliss(key, offset);
    KeysT& r = gKeys[key];
    const KeyGlissT& g = gKeyGliss[key];
    if (r.soloOn == 1) {
        doSoloGlissandoInt(key, g.position, kSlideMarker, g.velocityOffset, g.velocityStep, true);
        return;
    }
    bool moved = false;
    for (int v = 0; v < kStringVoices; ++v)
        if (gPlVoices[v].ownerKey == key)
            moved = doVoiceGlissando(v, offset, kSlideMarker, g.velocityOffset, g.velocityStep, true, false)
                || moved;
    // One run per step: the next step weighs its velocity afresh.
    if (moved)
        r.glissOn = 0;
}

// --- Moving a key's notes ------------------------------------------------------------------------

void CQBEngine::doSoloGlissando(int key, int offset, int cc, int velStart, int velStep, bool force)
{
    if (!IsKey(key))
        return;
    movePosOnGliss(key, offset);
    const KeysT& r = gKeys[key];
    if (r.soloOn == 1) {
        doSoloGlissandoInt(key, offset, cc, velStart, velStep, force);
    } else if (r.soloOn == 2) {
        for (int v = 0; v < kStringVoices; ++v)
            if (gPlVoices[v].ownerKey == key)
                doVoiceGlissando(v, offset, cc, velStart, velStep, force, true);
    }
}

bool CQBEngine::doSoloGlissandoInt(int key, int target, int cc, int velStart, int velStep, bool force)
{
    if (!IsKey(key) || !gHost)
        return false;
    KeysT& r = gKeys[key];
    if (r.playedLen <= 0 || r.soloOn != 1)
        return false;
    const bool sounding = r.down && !TLInList(gKeys, key);
    if (!sounding && !force && !(Knob(299) == 0 && r.releaseHeld))
        return false;
    const int64_t now = gHost->GetMsec();
    const int f = 10000 / AgeScale(now - r.onTime, static_cast<int>(Knob(631)));

    // The velocity falls with every step, most when the slide turns.
    const int dir = Sign(target - r.pedalTrans);
    int offset = r.glissVelo;
    if (dir != 0) {
        if (dir != r.glissPos) {
            r.glissPos = static_cast<int16_t>(dir);
            offset -= velStart * f / 100;
        } else {
            offset -= dir < 0 ? velStep : velStep / 4;
        }
    }
    r.glissVelo = static_cast<int16_t>(std::clamp(offset, -127, 127));

    const unsigned long stamp = gHost->GetHMidiOut();
    const int layout = getSoloMultiZone();
    send3ParT par;
    prepareSend3Par(par, -1);
    for (int i = 0; i < r.playedLen && i < kChordLen; ++i) {
        KeyNoteT& n = r.notes[i];
        send3Trans(kNoteOff | (n.channel & 0x0F), n.sentPitch, 1, 0, -1, 1, &par, n.onTime);
        n.display.kind = 0;
        onStringEvent(n.display);
        // A key joined to a lower one by a hammer-on sounds at the key it was joined to.
        int trans = target;
        if (r.linkKey == 0)
            trans += r.noteTrans;
        else if (r.linkKey < 0)
            trans -= r.keyNumber + r.linkKey;
        const int string = KnobOn(266) ? r.channel : r.forcedString;
        if (layout != 0)
            trans += countMultiZoneTransEx(string, layout, n.pitch, trans, -1, &n.display);
        if (!KnobOn(318) && Knob(1337) > 0) {
            const long fixed = Knob(12);
            n.channel = static_cast<int16_t>(std::max<long>((fixed != 0 ? fixed : Knob(1337)) - 1, 0) & 0x0F);
        }
        n.onTime = stamp;
        send3Trans(kNoteOn | n.channel, n.pitch, std::clamp(n.velocity + r.glissVelo, 1, 127), trans, -1, 1,
            &par, stamp, n.sentPitch);
        sendPersonalBend(key, i, false);
        n.display.kind = 1;
        onStringEvent(n.display);
        r.glissTime = now;
        if (cc >= 0) {
            MXMidiPkt marker(static_cast<uint8_t>(kControl | n.channel), static_cast<uint8_t>(cc),
                static_cast<uint8_t>(std::clamp<int>(n.sentPitch, 0, 255)));
            writePacket_(marker, stamp);
        }
    }
    // The key that carries the portamento source bends for both; this one lets its bend go.
    if (mPortamentoKey >= 0 && mPortamentoKey != key)
        dounbend(key);
    r.pedalTrans = static_cast<int16_t>(target);
    return true;
}

bool CQBEngine::doVoiceGlissando(int v, int pos, int cc, int stepFactor, int dv, bool evenIfUp, bool last)
{
    if (v < 0 || v >= kChordLen || !gHost)
        return false;
    PlVoicesT& V = gPlVoices[v];
    const int k = V.ownerKey;
    if (!IsKey(k) || !TLSentOn(gPlVoices, v))
        return false;
    KeysT& K = gKeys[k];
    bool move = K.down || evenIfUp;
    if (move && !K.glissOn) {
        // The first voice of a run weighs the key's velocity; the others follow it.
        K.glissOn = 1;
        const int d = Sign(pos - K.pedalTrans);
        const int ramp = K.holdArt != 0 ? 20 : static_cast<int>(Knob(631));
        const int f = AgeScale(gHost->GetMsec() - K.pressTime, ramp);
        int o = K.glissVelo;
        if (d != 0 && d != K.glissPos) {
            K.glissPos = static_cast<int16_t>(d);
            o += -stepFactor * (10000 / f) / 100;
        } else if (d == 1) {
            o += -dv / 4;
        } else if (d == -1) {
            o -= dv;
        }
        K.glissVelo = static_cast<int16_t>(std::clamp(o, -127, 127));
    }
    if (move && K.holdArt != 0) {
        // A held articulation goes to the chord's own pitch, as a legato move.
        if (gHammerOnChord.pitch[v] < 0) {
            move = false;
        } else {
            pos = K.holdArt < 0 ? -1 : 0;
            cc = kLegatoMarker;
        }
    }
    if (move) {
        const unsigned long stamp = gHost->GetHMidiOut();
        send3ParT par;
        prepareSend3Par(par, v);
        send3Trans(kNoteOff | (V.status & 0x0F), V.sentPitch, 1, 0, v, 0, &par, V.onTime);
        V.display.kind = 0;
        onStringEvent(V.display);
        int t = pos;
        if (K.linkKey < 0)
            t += -K.keyNumber - K.linkKey;
        const int layout = getMultiZone();
        if (layout != 0)
            t += countMultiZoneTransEx(V.position, layout, V.pitch, t, v, &V.display);
        int channel = V.status & 0x0F;
        if (K.holdArt == 0) {
            // The replay channel of the repeats, where one is set.
            const bool strumKey = !(gKnobs && gKnobs->isStrings(k)) && !isSoloKey(k) && !isGuitaristSolo();
            long replay = 0;
            if ((strumKey || !KnobOn(318)) && Knob(1337) > 0)
                replay = Knob(1337);
            else if (Knob(706) > 0)
                replay = Knob(706);
            const long fixed = Knob(12) - 1;
            const int c = static_cast<int>(fixed >= 0 ? fixed : replay > 0 ? replay - 1 : channel) & 0x0F;
            if (c != channel) {
                for (int i = 0; i < K.playedLen && i < kChordLen; ++i)
                    if (K.notes[i].pitch == V.pitch && K.notes[i].channel == channel)
                        K.notes[i].channel = static_cast<int16_t>(c);
                channel = c;
            }
        }
        V.status = static_cast<int16_t>(kNoteOn | channel);
        V.onTime = stamp;
        int16_t sent = -1;
        send3Trans(kNoteOn | channel, V.pitch, std::clamp(V.velocity + K.glissVelo, 1, 127), t, v, 0, &par,
            stamp, sent);
        V.sentPitch = sent;
        V.display.kind = 1;
        onStringEvent(V.display);
        K.glissTime = gHost->GetMsec();
        if (cc >= 0) {
            MXMidiPkt marker(static_cast<uint8_t>(kControl | channel), static_cast<uint8_t>(cc),
                static_cast<uint8_t>(std::clamp<int>(sent, 0, 255)));
            writePacket_(marker, stamp);
        }
    }
    if (last)
        K.glissOn = 0;
    K.pedalTrans = static_cast<int16_t>(pos);
    return move;
}

// --- The wheel glissando ---------------------------------------------------------------------------

void CQBEngine::doGlissando()
{
    if (mWheelGlissTarget == 0)
        return;
    const int target = mWheelGlissTarget;
    mWheelGlissTarget = 0;
    if (mWheelGliss == mWheelGlissApplied)
        return;
    mWheelGlissApplied = mWheelGliss;
    const int amount = mWheelGliss;
    const int velStart = static_cast<int>(Knob(1378));
    const int velStep = static_cast<int>(Knob(1379));
    // Either hand (target 1): the solo notes while they sound, else the chord.
    const bool right = target == -2
        || (target == 1
            && (isGuitaristSolo() || mSoloKeys != 0 || (gCC.gChordLen == 0 && mStringVoices == 0)));
    if (right) {
        bool moved = false;
        for (int key = kKeys - 1; key >= 0; --key) {
            const KeysT& r = gKeys[key];
            const bool sounding = (r.down && !TLInList(gKeys, key)) || (r.releaseHeld && Knob(299) == 0);
            if (!moved && sounding && r.playedLen > 0 && r.soloOn)
                moved = movePosOnGliss(key, amount);
            doSoloGlissandoInt(key, amount, kSlideMarker, velStart, velStep, false);
        }
    } else {
        for (int v = 0; v < kStringVoices; ++v)
            doVoiceGlissando(v, amount, kSlideMarker, velStart, velStep, false, true);
    }
    OnStroke("Slide %s (%d st)", amount < 0 ? "Down" : "Up", std::abs(amount));
}
