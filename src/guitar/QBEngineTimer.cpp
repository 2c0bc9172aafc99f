// The timer step of a performance engine: everything due later (key presses and
// releases, voice note-ons and note-offs, echoes, glissando steps, tremolo and trill
// repeats, the pending single note, the fret noise) is done here in time order against
// the host's millisecond clock, then the release sweep, the wheel glissando, the notes
// posted to be played later and the fretboard events.
//
// State kept here: the set-up flags, the automatic sustain, the knob counter last seen
// and what its services sent last (violining, pick position, bass-8), the volume-pedal
// glissando range, the fretboard ring. Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include <algorithm>

using namespace guitar::config;

namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kAutoSustainSource = 0x40000;
// More passes than distinct due times in one step: past it, what is left is done at the
// current time in one last pass.
constexpr int kMaxPasses = 1024;

} // namespace

int64_t CQBEngine::tremolo_time(int64_t time, int interval)
{
    if (KnobOn(1251) && KnobOn(1284))
        humanize_jitter(interval, Knob(1286), Knob(1285), 1287);
    else
        showValue(1287, 0);
    return time + interval;
}

int CQBEngine::humanized_velo(int velocity)
{
    if (KnobOn(1251) && KnobOn(1258)) {
        humanize_velo(velocity, Knob(1261), Knob(1260), Knob(1259), 1262);
        return std::clamp(velocity, 1, 127);
    }
    showValue(1262, 0);
    return velocity;
}

void CQBEngine::postFretboardEvent(int status, int string, int fret)
{
    FretboardRingT& ring = mFretboardRing;
    if (ring.count >= static_cast<int>(std::size(ring.pkt)))
        return; // full: the event is dropped
    const int write = (ring.read + ring.count) % static_cast<int>(std::size(ring.pkt));
    ring.pkt[write]
        = MXMidiPkt(static_cast<uint8_t>(status), static_cast<uint8_t>(string), static_cast<uint8_t>(fret));
    ++ring.count;
}

// --- One step ----------------------------------------------------------------------------------------

inline int CQBEngine::autoSustainWanted() const
{
    return KnobOn(688) ? 1 : Knob(gk::kPatternMode) != 0 && KnobOn(689) ? 1 : 0;
}

// True when a step would do nothing but clear the per-step marks: each part of a busy
// step below asks for its work by one of these conditions, and none of them holds. Most
// steps of a performance are such steps: the timer runs every few milliseconds.
inline bool CQBEngine::isQuietStep(int64_t now) const
{
    // What ends a quiet run most often first: a knob change, then work falling due.
    const int64_t changes = gKnobs->GetSettingsChangeCount();
    if (changes != mTimerKnobCounter || changes != mKnobCounterSeen || mChordCounter != 0 || nextDueTime() <= now)
        return false;
    if (!mSetupSent || mSetupRequested || mPresetChangePending || mChartPushPending || mSustainerRatePending
        || gResetRequests != 0 || mMelodySetupPending != 0 || mBendOnKey.active)
        return false;
    if (autoSustainWanted() != mAutoSustain || !gRTRing.Empty())
        return false;
    if (!gPlEchoVoices.empty() && gPlEchoVoices[gPlEchoVoices.head].listTime <= now)
        return false;
    if ((!mSustainDown || mSweepRequested) && mReleasedVoices > 0)
        return false;
    return mWheelGlissTarget == 0 && mFretboardRing.count == 0;
}

void CQBEngine::OnTimer()
{
    mQuietUntil = INT64_MIN;
    if (mDisabled || !gHost || !gKnobs)
        return;
    const int64_t now = gHost->GetMsec();
    if (isQuietStep(now)) {
        mPedalBlink = false;
        mSweepRequested = false;
        int64_t due = nextDueTime();
        if (!gPlEchoVoices.empty())
            due = std::min(due, gPlEchoVoices[gPlEchoVoices.head].listTime);
        mQuietUntil = due;
        mQuietKnobs = gKnobs->GetSettingsChangeCount();
        return;
    }
    busyStep();
}

void CQBEngine::busyStep()
{
    const StringVoicesBatch batch(*this);
    // 2
    if (!mSetupSent || mSetupRequested) {
        serveMIDISetup();
        mSetupSent = true;
        mSetupRequested = false;
    }
    // Most steps have nothing to serve: the calls below are made only when there is.
    if (mPresetChangePending || mChartPushPending || mSustainerRatePending)
        serveKnobOutput();
    if (mChordCounter != 0 || gKnobs->GetSettingsChangeCount() != mKnobCounterSeen)
        setFlags();
    if (gResetRequests != 0) {
        doReset();
        gResetRequests = 0;
    }
    // 3: the automatic sustain.
    const int a = autoSustainWanted();
    if (a != mAutoSustain) {
        mAutoSustain = a;
        readSustPedal(a ? 127 : 0, kAutoSustainSource);
    }
    // 4: the services of changed knobs.
    const int64_t changes = gKnobs->GetSettingsChangeCount();
    if (changes != mTimerKnobCounter) {
        mTimerKnobCounter = changes;
        // The counters the engine publishes move at nearly every key event. The services
        // that compare other knobs with what they last served would find nothing to do
        // then, and wait for a change of those; the violin and wah states also follow
        // the effects and the sustain, so they are looked at again at every change.
        const int64_t ownChanges = gKnobs->GetOwnSettingsChangeCount();
        const bool knobs = ownChanges != mTimerOwnKnobCounter;
        mTimerOwnKnobCounter = ownChanges;
        if (knobs) {
            serveLeftStrokeKeyChange();
            const long synthMode = Knob(700);
            if (synthMode != mSynthSetup.mode || (synthMode == 1 && Knob(701) != mSynthSetup.song)
                || ((synthMode == 2 || synthMode == 3)
                    && (Knob(703) != mSynthSetup.program || Knob(702) != mSynthSetup.bank)))
                sendSynthSetup();
            serveMIDISetup();
            const bool chart = Knob(99) == 0;
            if (chart != mChartMode) {
                mChartMode = chart;
                resetVudoDed();
            }
        }
        if (mMainEngine && KnobOn(320)) {
            const int q = gHost->isAnyFxActive(28) ? 1 : 0;
            const int tv = fxParameter(28, 0);
            if (q != mViolining || tv != mViolinTime) {
                const unsigned long stamp = gHost->GetHMidiOut();
                for (int ch = 0; ch < 16; ++ch) {
                    if (!KnobOn(282 + ch))
                        continue;
                    if (q != mViolining)
                        out(controllerPacket(ch, 88, q), stamp);
                    if (q != 0)
                        out(controllerPacket(ch, 89, (tv * 127 - 38100) / 1700), stamp);
                }
                if (q != 0)
                    OnStroke("Violining (%d ms)", tv);
                mViolining = q;
                mViolinTime = tv;
            }
            sendWahWah(false);
            const int pick[2] = {static_cast<int>(Knob(303)), KnobOn(1838) ? 1 : 0};
            if (pick[0] != mPickPositionSeen[0] || pick[1] != mPickPositionSeen[1]) {
                mPickPositionSeen[0] = pick[0];
                mPickPositionSeen[1] = pick[1];
                doSendPickPosition(0);
            }
            const int bass8 = KnobOn(248) ? 1 : 0;
            if (bass8 != mBass8Seen) {
                mBass8Seen = bass8;
                doSendBass8Mode();
            }
        }
    }
    if (mMelodySetupPending != 0)
        sendPendingMelodySetup();
    // 5
    if (mBendOnKey.active)
        stepBendOnKey();
    // The notes posted to be played later, read now in the order they came.
    drainDeferredNotes([this](const MXMidiPkt& pkt) {
        MXMidiPkt copy = pkt;
        readHook(copy);
    });

    // 6: what is due, in time order; keys the sustain rules hold back wait for the next
    // pass at the current time, so a long gap is never walked a millisecond at a time.
    const int64_t now = gHost->GetMsec();
    for (int pass = 0;; ++pass) {
        const int64_t next = nextDueTime();
        // Each walk starts at its list's head; a step with nothing due calls none.
        auto dueBy = [](const auto& list, int64_t when) {
            return !list.empty() && list[list.head].listTime <= when;
        };
        if (next > now && !dueBy(gPlEchoVoices, now))
            break; // nothing is due (the echoes are the one list nextDueTime leaves out)
        const int64_t t = pass >= kMaxPasses ? now : std::min(now, next);
        auto due = [&](const auto& list) { return dueBy(list, t); };
        if (due(gKeys))
            processPresses(t, now);
        if (due(gKeys))
            processReleases(t, now);
        if (due(gPlVoices) || due(gPlEchoVoices))
            processVoices(t);
        if (due(gKeyGliss))
            processGlissandi(t);
        if (due(gTremolo))
            processTremolo(t);
        if (mPendingNote.set && mPendingNote.time <= t) {
            mPendingNote.set = false;
            send3(kNoteOff | mPendingNote.channel, mPendingNote.pitch, 1, mPendingNote.stamp);
        }
        if (mFretNoise.pending && mFretNoise.offTime <= t)
            endFretNoise();
        if (t >= now)
            break;
    }
    mPedalBlink = false;

    // 7: the release sweep.
    if ((!mSustainDown || mSweepRequested) && mReleasedVoices > 0) {
        for (int v = 0; v < kChordLen && mReleasedVoices > 0; ++v) {
            PlVoicesT& pv = gPlVoices[v];
            if (!pv.releaseFlag)
                continue;
            endVoice(v, 1);
            pv.releaseFlag = 0;
            --mReleasedVoices;
        }
    }
    mSweepRequested = false;
    // 8
    if (mWheelGlissTarget != 0)
        doGlissando();
    // 9: the fretboard's own notes.
    FretboardRingT& ring = mFretboardRing;
    while (ring.count > 0) {
        const MXMidiPkt pkt = ring.pkt[ring.read];
        ring.read = (ring.read + 1) % static_cast<int>(std::size(ring.pkt));
        --ring.count;
        int fret = pkt.mData2;
        const int pitch = Fret2PitchX(pkt.mData1, fret);
        out(MXMidiPkt(pkt.mStatus, static_cast<uint8_t>(std::clamp(pitch, 0, 255)), 110),
            gHost->GetHMidiOut());
        SPlaybackEvent ev;
        ev.kind = (pkt.mStatus & 0xF0) == kNoteOn ? 1 : 0;
        ev.key = pkt.mData1;
        ev.fret = static_cast<uint8_t>(fret);
        ev.velocity = 110;
        if (gPlaybackListener)
            gPlaybackListener->OnEvent(ev);
    }
}

// Keeps a key the sustain rules hold back for the pass at the current time (or the next
// step when that pass is the current one), in its place in the list.
void CQBEngine::holdBack(int key, int64_t t, int64_t now)
{
    TLRemove(gKeys, key);
    TLInsert(gKeys, key, t < now ? now : now + 1);
}

void CQBEngine::processPresses(int64_t t, int64_t now)
{
    for (int k = gKeys.head; k != -1 && gKeys[k].listTime <= t;) {
        KeysT& r = gKeys[k];
        if (!r.down) {
            k = r.next;
            continue;
        }
        if (testSustain(k)) {
            const int next = r.next;
            holdBack(k, t, now);
            k = next;
            continue;
        }
        volumePedalRange();
        TLRemove(gKeys, k);
        r.glissPos = -1;
        r.glissVelo = 0;
        r.glissOn = 0;

        // A held-key articulation: a slide up (1) or down (2) into the note.
        int a = static_cast<int>(Knob(169));
        if ((a == 1 && r.velocity < Knob(170)) || (a == 2 && r.velocity < Knob(171)))
            a = 0;
        int up = 0, down = 0, upTime = 0, downTime = 0;
        if (KnobOn(322)) {
            const int st = static_cast<int>(Knob(323));
            if (st >= 1) {
                a = 1;
                up = st;
                upTime = static_cast<int>(Knob(324));
            } else if (st < 0) {
                a = 2;
                down = -st;
                downTime = static_cast<int>(Knob(324));
            }
        } else if (a != 0) {
            up = static_cast<int>(Knob(172));
            down = static_cast<int>(Knob(173));
            upTime = static_cast<int>(Knob(176));
            downTime = static_cast<int>(Knob(177));
        } else if (mSlideFx[0].on) {
            a = 1;
            up = mSlideFx[0].semitones;
            upTime = mSlideFx[0].time;
        } else if (mSlideFx[1].on) {
            a = 2;
            down = mSlideFx[1].semitones;
            downTime = mSlideFx[1].time;
        } else if (PlayMode() == kModeVantorixSolo && mJsGliss > 0) {
            a = 1;
            if (KnobOn(320)) {
                up = down = mSlideFx[1].semitones;
                upTime = downTime = mSlideFx[1].time;
            } else {
                up = static_cast<int>(Knob(172));
                down = static_cast<int>(Knob(173));
                upTime = static_cast<int>(Knob(176));
                downTime = static_cast<int>(Knob(177));
            }
            --mJsGliss;
        }
        const bool smartVelocity = isSmartStrumKey(k) && mSmartStrumPending
            && ((KnobOn(668) && r.velocity >= Knob(669)) || (KnobOn(220) && r.velocity <= Knob(221)));
        const int mode = PlayMode();
        const bool skip = a == 0 || (KnobOn(242) && isGuitaristSolo() && !KnobOn(244) && k <= Knob(243))
            || smartVelocity
            || (isSmartStrumKey(k) && (mode == kModeBassNChord || mode == kModeBassNPick)
                && (KnobOn(668) || KnobOn(220)))
            || isMutedStroke(k) || isHarmonicsActive();
        if (!skip) {
            setupKeyGliss(k, a, up, down, upTime, downTime);
        } else {
            r.holdArt = 0;
            r.nextPedalTrans = static_cast<int16_t>(mWheelGlissApplied);
        }

        // The chord keys pressed since the last chord.
        int newKeys = 0;
        for (int i = 0; i < gCC.gChordLen; ++i)
            newKeys += gCC.gChord[i].active && gCC.gChord[i].newKey == 1 ? 1 : 0;
        gCC.mNewKeys = static_cast<int16_t>(newKeys);

        if (r.down == 2) {
            r.down = 0;
            r.retrigger = 0;
            doKey(k);
            r.down = 1;
        }
        doKey(k);
        if (!skip)
            OnStroke("Slide %s (%d st)", a == 1 ? "Up" : "Down", a == 1 ? up : down);
        if (r.delayedOff) {
            if (mLegatoKey == k)
                mLegatoKey = -1;
            r.delayedOff = 0;
            r.down = 0;
            r.retrigger = 0;
            r.pressCount = 0;
            r.releaseHeld = 1;
            TLRemove(gKeys, k);
            TLInsert(gKeys, k, t + 1);
        }
        k = gKeys.head; // what the key did may have moved others
    }
}

void CQBEngine::processReleases(int64_t t, int64_t now)
{
    for (int k = gKeys.head; k != -1 && gKeys[k].listTime <= t;) {
        KeysT& r = gKeys[k];
        if (r.down) {
            k = r.next;
            continue;
        }
        const bool slowStroke = r.slowStroke && PlayMode() != kModeChords && !isStrokeOnSelect()
            && mStrumStarted && k >= 24 && !CGuitarKnobs::isSpecialKey(k);
        if ((!testSustain(k) || (r.autoPedal && r.autoPedalSent)) && !slowStroke) {
            TLRemove(gKeys, k);
            r.glissPos = -1;
            r.glissVelo = 0;
            r.glissOn = 0;
            doKey(k);
            k = gKeys.head;
            continue;
        }
        const int next = r.next;
        holdBack(k, t, now);
        k = next;
    }
}

void CQBEngine::processVoices(int64_t t)
{
    // Note-ons, then note-offs, then the echoes.
    for (int v = gPlVoices.head; v != -1 && gPlVoices[v].listTime <= t;) {
        const int next = gPlVoices[v].next;
        if (gPlVoices[v].state == TL_ON_PENDING) {
            TLRemoveInsert(gPlVoices, v);
            sendVoice(kNoteOn, v, gPlVoices[v].velocity);
        }
        v = next;
    }
    for (int v = gPlVoices.head; v != -1 && gPlVoices[v].listTime <= t;) {
        const int next = gPlVoices[v].next;
        PlVoicesT& pv = gPlVoices[v];
        if (pv.state == TL_OFF_PENDING) {
            TLRemove(gPlVoices, v);
            pv.state = TL_IDLE;
            const int owner = pv.ownerKey;
            if (owner >= 0 && owner < kKeys) {
                KeysT& o = gKeys[owner];
                for (int j = 0; j < o.playedLen && j < kChordLen; ++j) {
                    if (o.notes[j].pitch != pv.pitch || o.notes[j].voice != v)
                        continue;
                    o.notes[j] = o.notes[o.playedLen - 1];
                    o.notes[o.playedLen - 1] = KeyNoteT {};
                    --o.playedLen;
                    if (o.voicedLen > 0 && v < kStringVoices)
                        --o.voicedLen;
                    break;
                }
            }
            changeStringVoices(-1);
            sendVoice(kNoteOff, v, 1);
            if (chordVoiceSlot(pv.chordVoice) == v)
                setChordVoiceSlot(pv.chordVoice, -1);
            pv.pitch = -1;
            pv.ownerKey = -1;
        }
        v = next;
    }
    for (int v = gPlEchoVoices.head; v != -1 && gPlEchoVoices[v].listTime <= t;) {
        const int next = gPlEchoVoices[v].next;
        PlEchoVoicesT& e = gPlEchoVoices[v];
        if (e.state == TL_ON_PENDING) {
            TLRemoveInsert(gPlEchoVoices, v);
            sendEchoVoice(kNoteOn, v, e.velocity);
        } else if (e.state == TL_OFF_PENDING) {
            TLRemove(gPlEchoVoices, v);
            e.state = TL_IDLE;
            sendEchoVoice(kNoteOff, v, 1);
        }
        v = next;
    }
}

void CQBEngine::processGlissandi(int64_t t)
{
    while (!gKeyGliss.empty() && gKeyGliss[gKeyGliss.head].listTime <= t) {
        const int k = gKeyGliss.head;
        KeyGlissT& g = gKeyGliss[k];
        TLRemove(gKeyGliss, k);
        doKeyGlissando(k, g.position);
        if (g.noiseVelocity != 0) {
            if (KnobOn(620) && !isFxPrepared(39))
                FretNoiseOn(g.noiseVelocity);
            g.noiseVelocity = 0;
        }
        const KeysT& r = gKeys[k];
        if (g.position == g.target) {
            if (g.direction < 0 && !isGlissJump() && r.holdArt == 0
                && ((r.down && (!TLInList(gKeys, k) || r.releaseHeld)) || (!r.down && r.releaseHeld)))
                doKeyGlissAutoOff(k);
        } else {
            enqueueKeyGliss(k, g.position + g.direction, g.stepTime);
        }
    }
}

void CQBEngine::processTremolo(int64_t t)
{
    while (!gTremolo.empty() && gTremolo[gTremolo.head].listTime <= t) {
        const int k = gTremolo.head;
        TremoloT& tr = gTremolo[k];
        TLRemove(gTremolo, k);
        KeysT& r = gKeys[k];
        r.bendHold = -1;
        int v = tr.velocity - random_value(static_cast<int>(Knob(274)));
        if (Knob(637) == 4)
            v += mPressure / 128;
        if (tr.repeats % 2 != 0)
            v = humanized_velo(v);
        else if (KnobOn(1251) && KnobOn(1263))
            humanize_velodown(v, Knob(1265), Knob(1264), 1266);
        int step = tr.step;
        if (tr.phase) {
            tr.phase = 0;
            step = 0;
        } else if (tr.step != 0) {
            tr.phase = 1;
        }
        if (step != 0) {
            r.glissVelo = static_cast<int16_t>(
                std::clamp(v - (r.playedLen > 0 ? r.notes[0].velocity : 0), -127, 127));
            doSoloGlissando(k, step, 82, 0, 0, true);
            OnStroke("Trill (%d st)", step);
        } else {
            const int16_t down = r.down;
            const int16_t releaseHeld = r.releaseHeld;
            const bool listed = TLInList(gKeys, k);
            const int64_t listTime = r.listTime;
            r.down = 1;
            r.releaseHeld = 0;
            r.retrigger = 1;
            TLRemove(gKeys, k);
            r.velocity = static_cast<int16_t>(std::clamp(v, 1, 127));
            doKey(k);
            r.retrigger = 0;
            r.down = down;
            r.releaseHeld = releaseHeld;
            if (listed)
                TLInsert(gKeys, k, listTime);
            OnStroke("Tremolo");
        }
        // Until the key is released (-2), or as many times as set.
        if (tr.repeats > 0)
            --tr.repeats;
        if (tr.repeats != 0)
            TLInsert(gTremolo, k, tremolo_time(tr.listTime, tr.interval));
    }
}

void CQBEngine::volumePedalRange()
{
    if (Knob(197) != 3 || mSoloKeys != 0 || mStringVoices != 0)
        return;
    const int n = static_cast<int>(Knob(mVolumePedal < 127 ? 678 : 679));
    if (n == mVolumeRange)
        return;
    mVolumeRange = n;
    const int d = n != 0 ? std::max(0, 127 / n - 20) : 0;
    mWheelGliss = mWheelGlissApplied = (mVolumePedal - d - 127) * n / 127;
}
