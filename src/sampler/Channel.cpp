/*
 * Plays one sampler channel and looks after the bank and program it plays from. LayoutNote picks
 * the sample for a note and StartOscillator turns it into a group: layers chained by nextLayer,
 * with the groups themselves chained by next from mHead to mTail. Controllers and stops walk that
 * list and queue work on the oscillators, and Mix runs them, drops those that have ended, and
 * sends the equalised result to a bus. A program change has two halves: Prepare or PrepareFlat
 * opens and loads into a Prepared without altering the channel, then TakePrepared or TakeFlat
 * swaps it in. The list, the storage and the matching mBank, mProgram, mRate and mFile are shared
 * by nearly all of this and have to change together.
 */
#include "sampler/Channel.h"

#include "base/Assert.h"
#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "sampler/BankCatalog.h"
#include "sampler/Globals.h"
#include "sampler/Mixer.h"
#include "sampler/Oscillator.h"
#include "sampler/SamplerEngine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>

namespace Zorvanta {

namespace {

// Relaxed order makes each load or store whole but orders nothing around it. Use it for values
// that stand alone, never to announce that other data is ready.
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::uint32_t kZVDF = ChunkId("ZVDF");
constexpr std::uint32_t kInstalledTag = ChunkId("WVEU");

// Old play layouts 3 and 4 are the twelve-string layouts 8 and 10.
int ConvertedLayout(int layout)
{
    return layout == 3 ? 8 : (layout == 4 ? 10 : layout);
}

} // namespace

Channel::Channel(int index, SamplerEngine& engine, FifoList<BankItem>& banks)
    : mArt(index, engine.Globals())
    , mEngine(engine)
    , mGlobals(engine.Globals())
    , mMixer(engine.Globals().mixer)
    , mBanks(banks)
{
    mArt.controls.Rest();
    mLayout.SetLayout(0);
    // Four neighbouring channels start on one input channel: index 0 to 3 gives 1, index 4 to 7
    // gives 2.
    mArt.chanPars.SetPar(kChInChnl, index / 4 + 1);
    for (int k = 0; k < kChannelOptions; ++k)
        mArt.chanOpts.SetPar(k, 0);
    ApplySampleRate();
    mArt.Opt2Art();
    // Each channel's own generator position, so that channels do not repeat each other.
    std::srand(static_cast<unsigned>(index) * 2654435761u + 1u);
    mLayout.ResetTimes();
}

Channel::~Channel()
{
    // Sounding oscillators are cut off and handed back before the channel lets go of the storage
    // they play from.
    Reset();
    ReleaseStorage();
}

// Keeps pointers, not values, so a gain changed later is heard at the next Mix and the atomics
// must outlive their use here. The array has one slot more than kMaxClassGains, and unused slots
// are null: a count of 2 fills slots 0 and 1 and clears the rest. A count of zero or less never
// reads gains. A null among the pointers ends the list for Mix.
void Channel::SetClassGains(const std::atomic<double>* const* gains, int count) noexcept
{
    const int n = std::clamp(count, 0, kMaxClassGains);
    for (int i = 0; i <= kMaxClassGains; ++i)
        mClassGains[i] = i < n ? gains[i] : nullptr;
}

// --- Storage ------------------------------------------------------------------------

void Channel::ReleaseStorage() noexcept
{
    // The reference goes to the engine instead of being dropped on the spot, because the last
    // release of a storage may have to wait. With no storage held this does nothing, so it can be
    // called twice.
    if (mStorage)
        mEngine.DeferRelease(mStorage);
    mStorage = nullptr;
}

void Channel::KeepStorage(ISamplerStorage* storage) noexcept
{
    // Takes over the caller's reference and adds none of its own. A caller that wants to keep its
    // reference, or passes the storage already held, must call AddRef first. Null leaves the
    // channel without a storage.
    ReleaseStorage();
    mStorage = storage;
}

// --- Notes --------------------------------------------------------------------------

int Channel::LayoutNote(ExtNote& note) noexcept
{
    // Collects the channel, global and random state that the layout needs into one context, so
    // that the choice of sample rests on a single reading of each value.
    const GlobalWorkingValues& w = mGlobals.Work();
    SGlobals& random = mEngine.Random();
    LayoutContext ctx;
    ctx.channelShift = mArt.Shift();
    ctx.human = mArt.Option(kOptHuman);
    ctx.globalShift = w.globalShift.load(kRelaxed);
    ctx.transpose = mArt.controls.transpose.load(kRelaxed);
    ctx.now = mGlobals.EngineSeconds();
    ctx.humanBreak = w.humaniseBreak.load(kRelaxed);
    ctx.humanRepeat = mGlobals.smplPars.GetState(kRowHumanRpt);
    ctx.alternateRange = mGlobals.smplPars.GetPar(kRowAltSmple);
    ctx.randomWords = random.words;
    // The layout works on a plain copy of the random index, which is written back afterwards. The
    // mask keeps the slot within 0 to 15 whatever channel the note carries.
    std::atomic<std::uint8_t>& shared = random.index[note.channel & 15];
    std::uint8_t index = shared.load(kRelaxed);
    ctx.randomIndex = &index;
    const int sample = mLayout.LayoutNote(note, ctx);
    shared.store(index, kRelaxed);
    return sample;
}

int Channel::StopFrame(int frame) const noexcept
{
    // Moves a frame to where this channel's delays put it. A negative frame counts as 0 and the
    // rest is rounded down to a multiple of 4. The global delay counts only with kOptDelay, the
    // glissando delay regardless. With frame 10, no channel delay, a global delay of 200, no
    // glissando and 50 percent, the result is 8 + 200 * 50 / 100 = 108.
    const GlobalWorkingValues& w = mGlobals.Work();
    const int global = mArt.Option(kOptDelay) ? w.globalDelay.load(kRelaxed) : 0;
    return (std::max(frame, 0) & ~3) + mArt.Delay()
        + (global + w.glissandoDelay.load(kRelaxed)) * w.quadDelayPercent.load(kRelaxed) / 100;
}

// Adds a finished chain of layers at the end of the list. It overwrites head->next, so a caller
// walking a list must have read that link beforehand, as Mix does. mHead and mTail are either both
// null or both set.
void Channel::AppendGroup(Oscillator* head) noexcept
{
    head->next = nullptr;
    if (mTail)
        mTail->next = head;
    else
        mHead = head;
    mTail = head;
    mGlobals.soundingChannels |= SoundingBit();
}

// Returns how many layers began to sound. Zero covers a channel without storage, a key outside the
// playable range, a note the storage has no answer for, and layers that all failed to start.
int Channel::StartOscillator(const ExtNote& note) noexcept
{
    if (!mStorage)
        return 0;
    // 255 marks a key that does not play; a bank whose top region keeps the default
    // high key would otherwise answer it, pitched far up.
    if (note.sampleKey < 0 || note.sampleKey >= config::kSilentKey)
        return 0;
    // The storage is asked by velocity class, not by the raw velocity of the note.
    const int velocityClass = mGlobals.GetLayeredVelocity(note.velocity);
    PlayMe* play
        = mStorage->QueryNote(static_cast<unsigned>(note.sampleKey), static_cast<unsigned>(velocityClass));
    if (!play)
        return 0;

    if (mArt.controls.sustain.load(kRelaxed) != 0) {
        // A repeated key under the pedal ends its earlier note: keys as received on both
        // sides, so a key table or shift cannot make it miss.
        const int frame = StopFrame(note.frame);
        for (Oscillator* g = mHead; g; g = g->next) {
            if (g->Key() == note.key) {
                // The walk goes on with whatever Stop returns, so one call on the first layer is
                // enough to start it and a null ends it.
                for (Oscillator* o = g; o; o = o->Stop(frame)) { }
            }
        }
    }

    // The new layers are chained on the side and join the list only through AppendGroup, after the
    // pedal pass above. That pass therefore cannot stop the note being started.
    Oscillator* first = nullptr;
    Oscillator* last = nullptr;
    int started = 0;
    // At most four layers sound for one note: a play entry with 6 layers starts the first 4.
    const int layers = static_cast<int>(std::min<std::uint32_t>(play->numLayers, 4));
    for (int i = 0; i < layers; ++i) {
        Oscillator* osc = mEngine.TakeOscillator();
        // When no oscillator is left, the layers already started still sound as a smaller group. A
        // layer whose Play fails is merely passed over, and its oscillator goes back at once.
        if (!osc)
            break;
        if (!osc->Play(i, play, &note, &mArt)) {
            mEngine.GiveBackOscillator(osc);
            continue;
        }
        osc->nextLayer = nullptr;
        if (last)
            last->nextLayer = osc;
        else
            first = osc;
        last = osc;
        ++started;
    }
    if (first)
        AppendGroup(first);
    // Gives up the reference that came with the query's answer, whether or not a layer started. It
    // must stay behind the loop, since Play reads from the entry, and an early return put in
    // between would leak it.
    if (play->holder)
        play->holder->Release();
    return started;
}

// Stops each group on this key, not just the first, so notes stacked on one key end together.
void Channel::StopOscillator(const KeyAt& key) noexcept
{
    const int frame = StopFrame(key.frame);
    for (Oscillator* g = mHead; g; g = g->next) {
        if (g->Key() != key.key)
            continue;
        for (Oscillator* o = g; o; o = o->StopIfPlaying(frame)) { }
    }
}

// Stops all groups whatever their key. The frame is held to 0 up to kMaxBlockFrames while still a
// long, so a huge value cannot change when it is narrowed to int.
void Channel::StopOscillator(long frame) noexcept
{
    const int at = StopFrame(static_cast<int>(std::clamp<long>(frame, 0, config::kMaxBlockFrames)));
    for (Oscillator* g = mHead; g; g = g->next)
        for (Oscillator* o = g; o; o = o->Stop(at)) { }
}

// Makes at most one clone for each group and returns how many started. It does nothing unless
// kOptRepmp is on.
int Channel::CloneOscillators(int value, int frame) noexcept
{
    if (!mArt.Option(kOptRepmp))
        return 0;
    const int crossfade = mGlobals.Samples(mCloneDelay);
    int started = 0;
    for (Oscillator* g = mHead; g; g = g->next) {
        // The last layer stands for its group: only that one is tested for being held and only
        // that one is cloned. Running out of oscillators ends the pass but keeps the clones
        // already made.
        Oscillator* last = g;
        while (last->nextLayer)
            last = last->nextLayer;
        if (!last->IsHeld())
            continue;
        Oscillator* clone = mEngine.TakeOscillator();
        if (!clone)
            break;
        if (clone->PlayClone(last, crossfade, value, frame))
            ++started;
        else
            mEngine.GiveBackOscillator(clone);
    }
    return started;
}

// --- Controllers --------------------------------------------------------------------

void Channel::Forward(ControlItem item) noexcept
{
    // Puts the channel's delays on the event and queues it on all layers of all groups. Pass the
    // frame as received: a frame that had already been through StopFrame would get the delays
    // twice.
    item.frame = StopFrame(item.frame);
    for (Oscillator* g = mHead; g; g = g->next)
        for (Oscillator* o = g; o; o = o->nextLayer)
            o->QueueEvent(item);
}

// Returns 0 when an option of the channel turns the message away, and 1 otherwise, even for
// messages that have no effect here.
int Channel::SendController(const ControlItem& in) noexcept
{
    ChannelControls& c = mArt.controls;
    const GlobalWorkingValues& w = mGlobals.Work();
    ControlItem item = in;
    // The channel number in the low half is dropped, so the cases below see the kind of message
    // only.
    item.status = static_cast<std::uint8_t>(in.status & 0xF0);
    switch (item.status) {
    case 0xD0:
        // Channel pressure writes the same value as controller 1, so whichever arrives last
        // decides the modulation.
        c.modulation.store(item.data1 & 0x7F, kRelaxed);
        Forward(item);
        return 1;
    case 0xE0: {
        // Joins two 7-bit halves and centres them on zero: 64 and 0 give 0, 0 and 0 give -8192,
        // 127 and 127 give 8191.
        const int value = (item.data2 & 0x7F) * 128 + (item.data1 & 0x7F) - 8192;
        // The top bit of data1 is no part of the bend value, being masked off above. It tells a
        // string bend from a pitch bend.
        if (item.data1 & 0x80) {
            c.rawStringBend.store(value, kRelaxed);
            // The raw value is kept even when the option is off. Only the scaled value, which the
            // oscillators receive, is left as it was.
            if (!mArt.Option(kOptSBend))
                return 0;
            c.scaledStringBend.store(value * w.stringBendRange.load(kRelaxed) / 128, kRelaxed);
        } else {
            c.rawPitchBend.store(value, kRelaxed);
            if (!mArt.Option(kOptPBend))
                return 0;
            // The range multiplies before the division, so small bends are not lost early: 4096
            // with a range of 2 gives 64.
            c.scaledPitchBend.store(value * w.pitchBendRange.load(kRelaxed) / 128, kRelaxed);
        }
        // Both bends travel in each event, so an oscillator gets the whole bend state whichever of
        // the two moved.
        item.value1 = c.scaledStringBend.load(kRelaxed);
        item.value2 = c.scaledPitchBend.load(kRelaxed);
        Forward(item);
        return 1;
    }
    case 0xB0:
        break;
    default:
        return 1;
    }
    const int v = item.data2 & 0x7F;
    switch (item.data1) {
    case 1:
        c.modulation.store(v, kRelaxed);
        Forward(item);
        return 1;
    case 11:
        c.expression.store(v, kRelaxed);
        Forward(item);
        return 1;
    // Only kept here. Controller 38 completes the message, so the parameter number in 98 and 99
    // and this upper half must arrive before it.
    case 6:
        c.dataMsb.store(v, kRelaxed);
        return 1;
    case 98:
        c.nrpnLsb.store(v, kRelaxed);
        return 1;
    case 99:
        c.nrpnMsb.store(v, kRelaxed);
        return 1;
    case 64:
        // Any value above zero counts as pedal down, not only 64 and over. StartOscillator reads
        // this flag when a key repeats.
        c.sustain.store(v != 0 ? 1 : 0, kRelaxed);
        return 1;
    case 7:
        if (!mArt.Option(kOptMidVol))
            return 0;
        mArt.SetPar(kChVolume, v);
        return 1;
    case 10:
        if (!mArt.Option(kOptMidPan))
            return 0;
        mArt.SetPar(kChPan, v);
        return 1;
    case 38: {
        c.dataLsb.store(v, kRelaxed);
        // Joins the stored upper half with this one: 64 and 0 give 8192.
        const int d = c.dataMsb.load(kRelaxed) * 128 + v;
        // The lower half of the parameter number serves as the key whose notes are meant, and the
        // upper half picks what is done to them.
        const int key = c.nrpnLsb.load(kRelaxed);
        const int msb = c.nrpnMsb.load(kRelaxed);
        if (msb == 0) {
            ControlItem offset = item;
            offset.status = Oscillator::kPitchOffsetEvent;
            offset.data1 = static_cast<std::uint8_t>(key);
            // Centres the offset on zero: 8192 * 12 - 98304 = 0. The ends are -98304 for 0 and
            // 98292 for 16383.
            offset.value2 = d * 12 - 98304;
            // These events are queued directly, not through Forward, because they concern held
            // groups on one key. The channel's delays have to be added here for that reason.
            offset.frame = StopFrame(item.frame);
            for (Oscillator* g = mHead; g; g = g->next) {
                if (!g->IsHeld() || g->Key() != key)
                    continue;
                for (Oscillator* o = g; o; o = o->nextLayer)
                    o->QueueEvent(offset);
            }
        } else if (msb == 6) {
            ControlItem stamped = item;
            stamped.frame = StopFrame(item.frame);
            for (Oscillator* g = mHead; g; g = g->next) {
                if (!g->IsHeld() || g->Key() != key)
                    continue;
                // The event goes to the layers from the one that SetPersonalOffset returns onward,
                // and to none when it returns null.
                for (Oscillator* o = g->SetPersonalOffset(d); o; o = o->nextLayer)
                    o->QueueEvent(stamped);
            }
        }
        return 1;
    }
    default:
        return 1;
    }
}

// Puts one controller back to its resting value. Reset messages for volume and pan obey the same
// options as the messages that set them.
void Channel::ResetController(const ControlItem& in) noexcept
{
    ChannelControls& c = mArt.controls;
    ControlItem item = in;
    // The oscillators' own event number is compared before masking, so that it reaches its case
    // below unchanged.
    item.status = in.status == Oscillator::kPitchOffsetEvent ? in.status
                                                             : static_cast<std::uint8_t>(in.status & 0xF0);
    switch (item.status) {
    case Oscillator::kPitchOffsetEvent:
        item.value2 = 0;
        // A reset of the pitch offset goes to all groups, whereas setting one reaches only the
        // held groups on its key.
        Forward(item);
        return;
    case 0xD0:
        c.modulation.store(0, kRelaxed);
        item.data1 = 0;
        Forward(item);
        return;
    case 0xE0:
        // Only the bend named by the top bit is cleared. The other one is sent along with its
        // present value.
        if (item.data1 & 0x80) {
            c.rawStringBend.store(0, kRelaxed);
            c.scaledStringBend.store(0, kRelaxed);
        } else {
            c.rawPitchBend.store(0, kRelaxed);
            c.scaledPitchBend.store(0, kRelaxed);
        }
        item.value1 = c.scaledStringBend.load(kRelaxed);
        item.value2 = c.scaledPitchBend.load(kRelaxed);
        Forward(item);
        return;
    case 0xB0:
        break;
    default:
        return;
    }
    switch (item.data1) {
    case 1:
        c.modulation.store(0, kRelaxed);
        item.data2 = 0;
        Forward(item);
        break;
    case 7:
        if (mArt.Option(kOptMidVol))
            mArt.SetPar(kChVolume, 100);
        break;
    case 10:
        if (mArt.Option(kOptMidPan))
            mArt.SetPar(kChPan, 64);
        break;
    case 11:
        c.expression.store(127, kRelaxed);
        break;
    case 64:
        c.sustain.store(0, kRelaxed);
        break;
    default:
        break;
    }
}

void Channel::SetTranspose(int semitones) noexcept
{
    // Read by LayoutNote for the notes that follow. Nothing is queued for groups that already
    // sound.
    mArt.controls.transpose.store(semitones, kRelaxed);
}

// Reads bytes 1 and 2 of the message, so at least three bytes must be there. A null message is
// ignored.
void Channel::SetNoteAttr(const char* message) noexcept
{
    if (!message)
        return;
    // Going through unsigned char keeps a byte above 127 from turning into a negative controller
    // number.
    const int controller = static_cast<unsigned char>(message[1]);
    const int value = static_cast<unsigned char>(message[2]) & 0x7F;
    if (controller == 85) {
        // Here the value is a shift of the whole channel and not a key: 64 means none, and the
        // range runs from -64 to 63.
        mArt.SetPar(kChShifting, value - 64);
        return;
    }
    // The attribute numbers are treated as one unbroken range. A new attribute placed outside it
    // would be dropped here.
    if (controller < Oscillator::kAttrGlissando || controller > Oscillator::kAttrBendUnlock)
        return;
    for (Oscillator* g = mHead; g; g = g->next) {
        if (!g->IsHeld() || g->Key() != value)
            continue;
        // Only the first held group on the key takes the attribute. Later groups on the same key
        // are left alone.
        for (Oscillator* o = g; o; o = o->SetNoteAttr(controller)) { }
        return;
    }
}

// --- Mixing -------------------------------------------------------------------------

void Channel::ApplyEqualisers() noexcept
{
    // Runs for each mixed block, so it compares the six rows with those last applied and works out
    // the filters anew only after a change. The order of the rows matters: the bypass tests below
    // take entry 0 as the low gain and entry 3 as the high gain.
    const ChannelParameters& p = mArt.chanPars;
    const std::int32_t rows[6] = {p.GetPar(kChLowGain), p.GetPar(kChLowFreq), p.GetPar(kChLowQual),
        p.GetPar(kChHiGain), p.GetPar(kChHiFreq), p.GetPar(kChHiQual)};
    if (std::equal(rows, rows + 6, mEqRows))
        return;
    std::copy(rows, rows + 6, mEqRows);
    constexpr int kAll = EqFilter::kParFrequency | EqFilter::kParQuality | EqFilter::kParGain;
    const EQFPARAM low = mArt.LowEq();
    const EQFPARAM high = mArt.HighEq();
    mLowEq.SetParams(&low, kAll);
    mHighEq.SetParams(&high, kAll);
    // A shelf at 0 dB changes nothing: skip its filter.
    mLowEq.ByPass(rows[0] == 0);
    mHighEq.ByPass(rows[3] == 0);
}

// Without a group it returns before touching the mixer or the random indexes, so a silent channel
// costs almost nothing.
void Channel::Mix() noexcept
{
    if (!mHead)
        return;
    SGlobals& random = mEngine.Random();
    // Keeping 31 bits gives a number that is never negative. It is only tested for being
    // different, so a wrap of the clock does no harm.
    const auto clock = static_cast<std::int32_t>(mGlobals.SampleClock() & 0x7FFFFFFF);
    // Only the first channel of the first engine to reach a block moves the indexes.
    // Loads and stores, not locked increments: a step lost between two engines only
    // changes which random word comes next.
    if (random.lastClock.load(kRelaxed) != clock && random.lastClock.exchange(clock, kRelaxed) != clock) {
        // The index is one byte wide, so it goes from 255 back to 0 by itself.
        for (auto& i : random.index)
            i.store(static_cast<std::uint8_t>(i.load(kRelaxed) + 1), kRelaxed);
    }
    mMixer.WipeChannelBufferIfUsed();

    Oscillator* group = mHead;
    // The list is taken off whole and rebuilt from what goes on sounding, in the same order. Ended
    // layers need no unlinking that way.
    mHead = mTail = nullptr;
    mGlobals.soundingChannels &= ~SoundingBit(); // set again by the groups that go on
    int ended = 0;
    while (group) {
        // Read before AppendGroup, which clears this link. The same care applies to nextLayer
        // below, which must be read before an oscillator is given back or linked anew.
        Oscillator* nextGroup = group->next;
        Oscillator* head = nullptr;
        Oscillator* last = nullptr;
        for (Oscillator* o = group; o;) {
            Oscillator* behind = o->nextLayer;
            // A group survives as long as one of its layers runs. If the first layer ends, the
            // next running one becomes the head of the group.
            if (o->Run()) {
                o->nextLayer = nullptr;
                if (last)
                    last->nextLayer = o;
                else
                    head = o;
                last = o;
            } else {
                mEngine.GiveBackOscillator(o);
                ++ended;
            }
            o = behind;
        }
        if (head)
            AppendGroup(head);
        group = nextGroup;
    }
    // The engine's count is lowered once for the whole block. Oscillators that failed to start are
    // given back without this step.
    if (ended)
        mEngine.RemoveActive(ended);

    // This part runs even if the last group has just ended, so that what was mixed for this block
    // still reaches the bus.
    const int frames = mMixer.BlockFrames();
    ApplyEqualisers();
    float* buffer = mMixer.ChannelBuffer();
    mLowEq.Flown(buffer, frames);
    mHighEq.Flown(buffer, frames);

    // The offset is added before the scaling and a sum below zero becomes silence. If Volume()
    // gives 100, with an offset of -20 and expression 64, the gain is 80 * 64 / 127, about 40.3,
    // before the class gains.
    double gain = mArt.Volume() + mGlobals.Work().volumeOffset.load(kRelaxed);
    gain = gain < 0.0 ? 0.0 : gain * mArt.controls.expression.load(kRelaxed) / 127.0;
    for (int i = 0; i < kMaxClassGains && mClassGains[i]; ++i)
        gain *= mClassGains[i]->load(kRelaxed);
    const int bus = mArt.DestinationBus();
    // Bus, pan and gain are handed over just before the mix that uses them, so this order has to
    // stay.
    mMixer.InitMixChan2Global(bus, mArt.chanPars.GetPar(kChPan), gain);
    mMixer.MixChan2Global(bus, frames, true);
}

int Channel::SoundingOscillators() const noexcept
{
    // Counts layers, where Groups counts chains: two groups of 3 and 1 layers give 4 here and 2
    // there.
    int n = 0;
    for (const Oscillator* g = mHead; g; g = g->next)
        for (const Oscillator* o = g; o; o = o->nextLayer)
            ++n;
    return n;
}

int Channel::Groups() const noexcept
{
    int n = 0;
    for (const Oscillator* g = mHead; g; g = g->next)
        ++n;
    return n;
}

// --- Parameters and life cycle ------------------------------------------------------

void Channel::SetParameter(int index, int value) noexcept
{
    // A row that does not exist is ignored. A change of the input channel also asks the engine for
    // a refresh.
    if (!mArt.chanPars.IsRow(index))
        return;
    mArt.SetPar(index, value);
    if (index == kChInChnl)
        mEngine.RequestRefresh();
}

void Channel::SetOption(int index, bool on) noexcept
{
    mArt.SetOption(index, on ? 1 : 0);
}

tagSamplerParamInfo Channel::GetParInfo(int index) const noexcept
{
    if (!mArt.chanPars.IsRow(index))
        return tagSamplerParamInfo {};
    return mArt.chanPars.InfoForKind(index);
}

// Must run again whenever the sample rate changes, since both filters are set up for one rate.
void Channel::ApplySampleRate() noexcept
{
    const int rate = static_cast<int>(mGlobals.SampleRate());
    mLowEq.Init(rate, 2, EqFilter::kLowShelf);
    mHighEq.Init(rate, 2, EqFilter::kHighShelf);
    // Spoils the remembered rows, so that ApplyEqualisers does not take the unchanged parameters
    // as a reason to return early and leave the new filters without settings.
    std::fill(mEqRows, mEqRows + 6, -1);
    ApplyEqualisers();
    mArt.Par2Art();
    mEngine.RequestRefresh();
}

// Ends all notes at once instead of at a frame. Bank, program and storage stay in place.
void Channel::Reset() noexcept
{
    mLayout.ResetTimes();
    int stopped = 0;
    for (Oscillator* g = mHead; g;) {
        Oscillator* nextGroup = g->next;
        for (Oscillator* o = g; o;) {
            Oscillator* behind = o->nextLayer;
            // The caller holds the structure lock: a last reference on the note's storage
            // is let go of after it, since destroying a storage may wait on its bank.
            mEngine.DeferRelease(o->CutOff());
            mEngine.GiveBackOscillator(o);
            ++stopped;
            o = behind;
        }
        g = nextGroup;
    }
    mHead = mTail = nullptr;
    mGlobals.soundingChannels &= ~SoundingBit();
    if (stopped)
        mEngine.RemoveActive(stopped);
    mArt.controls.Rest();
}

void Channel::SetLayout(int layout) noexcept
{
    mLayout.SetLayout(layout);
}

void Channel::SetLayoutPos(int position) noexcept
{
    mLayout.SetLayoutPos(position);
}

// --- Banks and programs -------------------------------------------------------------

Channel::FileStamp Channel::FileStamp::Of(const String& path)
{
    // An empty path or a file that cannot be examined gives a default stamp. Prepare asks Known()
    // first, so two such stamps do not pass for the same file.
    FileStamp stamp;
    struct stat st;
    if (path.IsEmpty() || ::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Joins seconds and nanoseconds into one number: 2 s and 5 ns give 2000000005. The widening
    // comes before the multiplication, so the product is worked out in 64 bits.
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

const BankItem* Channel::FindBank(const BankItem& bank) const
{
    // The result points into the shared list and is good only while that entry stays there. The
    // first equal entry wins.
    for (auto it = mBanks.First(); it; ++it)
        if (*it == bank)
            return it.Item();
    return nullptr;
}

// Asking for the bank already in use succeeds at once and keeps its program. If any step fails,
// the old storage, bank and program stay as they were, because nothing is replaced until the new
// storage is open.
int Channel::SelectBank(const BankItem& bank)
{
    if (mStorage && mBank == bank)
        return 1;
    const BankItem* entry = FindBank(bank);
    ISamplerStorageFactory* factory = mEngine.StorageFactory();
    if (!entry || !factory)
        return 0;
    ISamplerStorage* storage = factory->QuerySamplerStorage(&mEngine);
    if (!storage)
        return 0;
    if (!storage->OpenDataBase(entry->path, kInstalledTag, nullptr)) {
        mEngine.DeferRelease(storage);
        return 0;
    }
    KeepStorage(storage);
    // The catalogue's entry is kept rather than the argument, which may have been built with an
    // empty path, name or id just for searching.
    mBank = *entry;
    mProgram = -1;
    // A blank stamp keeps Prepare from reusing this storage as a known, unchanged file.
    mFile = FileStamp();
    return 1;
}

int Channel::LoadProgram(int program, int resample)
{
    if (!mStorage)
        return 0;
    if (program == -1) {
        if (mProgram == -1)
            return 1;
        // A storage serves one program load: a fresh one stands for "no program".
        const BankItem bank = mBank;
        // The bank is cleared first, or SelectBank would find it already selected and return
        // without opening a fresh storage. The copy above is needed because this wipes the
        // original.
        mBank.Init();
        SelectBank(bank);
        return 1;
    }
    // Without resampling the rate is passed on as 0, and that 0 is remembered as the rate of the
    // program.
    const unsigned rate = resample ? static_cast<unsigned>(mEngine.GetSampleRate()) : 0u;
    if (!mStorage->LoadProgram(mBank.number, program, rate))
        return 0;
    mRate = rate;
    // Cleared before the program's data is read, so that a program without data does not inherit
    // the detune of the one before.
    mArt.controls.programDetune.store(0, kRelaxed);
    IData* data = nullptr;
    if (mStorage->GetItemData(mStorage->GetItemID(kEnumPrograms), &data))
        GetProgData(data);
    else if (data)
        data->Release();
    mProgram = program;
    return 1;
}

Channel::Prepared::~Prepared()
{
    Clear();
}

void Channel::Prepared::Clear() noexcept
{
    // Releases directly, not through the engine. TakePrepared and TakeFlat empty mStorage first,
    // so after them nothing is left to release here.
    if (mStorage)
        mStorage->Release();
    mStorage = nullptr;
    // Marks the whole object as unusable. The wanted bank and program may keep old values, because
    // Matches looks at the result first.
    mResult = Result::kNone;
    mFlat = false;
    mHasData = false;
    mDetune = 0;
    mKind = 0;
    mRate = 0;
    mFile = FileStamp();
}

void Channel::Prepared::ReadProgram()
{
    IData* data = nullptr;
    if (mStorage->GetItemData(mStorage->GetItemID(kEnumPrograms), &data)) {
        if (data) {
            // Tells a program without data from one whose values happen to be zero. Only with data
            // does taking the program touch the layout kind.
            mHasData = true;
            ReadProgData(data, mDetune, mKind);
        }
    } else if (data) {
        data->Release();
    }
}

// Compares what was asked for, not what was found. A failed attempt therefore matches too, and the
// load takes over its failure instead of trying the same files again.
bool Channel::Prepared::Matches(const BankItem& wanted, int program, int resample, bool flat) const
{
    return mResult != Result::kNone && mFlat == flat && mProgram == program && mResample == resample
        && mWanted.number == wanted.number && mWanted.path.Compare(wanted.path) == 0
        && mWanted.bankName.Compare(wanted.bankName) == 0;
}

// Leaves its outcome in out: no such bank, no storage that opens, no such program, or ready. After
// a failure an opened storage may still sit in out and goes when out is taken or cleared.
void Channel::Prepare(const BankItem& bank, int program, int resample, Prepared& out) const
{
    out.Clear();
    out.mWanted = bank;
    out.mProgram = program;
    out.mResample = resample;
    const BankItem* entry = FindBank(bank);
    if (!entry) {
        out.mResult = Prepared::Result::kNoBank;
        return;
    }
    const unsigned rate = resample ? static_cast<unsigned>(mEngine.GetSampleRate()) : 0u;
    out.mRate = rate;
    // Taken before the file is opened: a file put in its place meanwhile is not reused.
    out.mFile = FileStamp::Of(entry->path);
    // The program in use already, of the same file, asked at the same rate: its storage
    // serves again, so choosing the same sound again neither reopens its bank nor loads
    // it anew.
    if (mStorage && program >= 0 && mProgram == program && mRate == rate && mBank.SameInEveryField(*entry)
        && out.mFile.Known() && out.mFile == mFile) {
        // This extra reference belongs to out. When it is taken, KeepStorage gives up the
        // channel's older reference to the same storage, so the count comes out even.
        mStorage->AddRef();
        out.mStorage = mStorage;
        out.mBank = *entry;
        out.ReadProgram();
        out.mResult = Prepared::Result::kReady;
        return;
    }
    ISamplerStorageFactory* factory = mEngine.StorageFactory();
    out.mStorage = factory ? factory->QuerySamplerStorage(&mEngine) : nullptr;
    if (!out.mStorage || !out.mStorage->OpenDataBase(entry->path, kInstalledTag, nullptr)) {
        out.mResult = Prepared::Result::kNoStorage;
        return;
    }
    if (!out.mStorage->LoadProgram(entry->number, program, rate)) {
        out.mResult = Prepared::Result::kNoProgram;
        return;
    }
    out.mBank = *entry;
    out.ReadProgram();
    out.mResult = Prepared::Result::kReady;
}

// Returns 1 when the program was taken and 0 when not. The result is cleared along the way, so a
// second take of the same object cannot count as ready.
int Channel::TakePrepared(Prepared& prepared)
{
    using Result = Prepared::Result;
    // A storage that is not kept goes after the structure lock, as every other one.
    ISamplerStorage* storage = prepared.mStorage;
    // The reference moves out of the object, whose destructor would otherwise release it as well.
    prepared.mStorage = nullptr;
    const Result result = prepared.mResult;
    prepared.mResult = Result::kNone;
    if (result == Result::kReady) {
        mBank = prepared.mBank;
        mArt.controls.programDetune.store(0, kRelaxed);
        KeepStorage(storage);
        if (prepared.mHasData)
            ApplyProgData(prepared.mDetune, prepared.mKind);
        mProgram = prepared.mProgram;
        mRate = prepared.mRate;
        mFile = prepared.mFile;
        return 1;
    }
    mEngine.DeferRelease(storage);
    // A program that cannot be loaded leaves the old storage, bank and program together.
    if (result != Result::kNoProgram) {
        // The other failures leave the channel without a storage while mBank keeps its value. That
        // is why SelectBank tests mStorage along with the bank.
        mProgram = -1;
        ReleaseStorage();
    }
    return 0;
}

// Both halves in one call, for when nothing has been prepared beforehand.
int Channel::SelectPreset(const BankItem& bank, int program, int resample)
{
    Prepared prepared;
    Prepare(bank, program, resample, prepared);
    return TakePrepared(prepared);
}

// Takes over the reference to data and releases it on the way out. Items that are missing leave
// their values at 0.
void Channel::ReadProgData(IData* data, std::int32_t& detune, std::int32_t& kind)
{
    detune = 0;
    kind = 0;
    if (!data)
        return;
    {
        // The inner block ends the reader's life before the data under it is released.
        InputChunkData reader(data);
        if (reader.GetStatus() == ChunkData::kOk && reader.SetListIds(1, &kZVDF)
            && reader.FindOpenList(ChunkId("LPRD"), true) && reader.FindOpenList(ChunkId("PRDT"), true)) {
            reader.FindGetItem(ChunkId("PIDT"), detune);
            reader.FindGetItem(ChunkId("PILO"), kind);
        }
    }
    data->Release();
    // The detune is limited here, but kind is passed on as read and limited only by ApplyProgData.
    detune = kTuneCentsRange.Hold(detune);
}

void Channel::ApplyProgData(std::int32_t detune, std::int32_t kind) noexcept
{
    mArt.controls.programDetune.store(detune, kRelaxed);
    mLayout.SetLayoutKind(std::clamp(kind, 0, 4));
    // Sets the present layout once more, after the kind, so that it is applied with the new kind.
    mLayout.SetLayout(mLayout.Layout());
}

void Channel::GetProgData(IData* data)
{
    if (!data)
        return;
    std::int32_t detune = 0;
    std::int32_t kind = 0;
    ReadProgData(data, detune, kind);
    ApplyProgData(detune, kind);
}

// Returns the current program number in each case, -1 for none. The list is only added to, never
// emptied.
int Channel::GetProgramInfo(FifoList<ProgItem>* out)
{
    if (!out || !mStorage)
        return mProgram;
    IData* items = nullptr;
    mStorage->EnumItems(kEnumPrograms, mBank.id, &items);
    if (!items)
        return mProgram;
    std::vector<CatalogEntry> entries;
    ReadItemList(items, entries);
    items->Release();
    for (const CatalogEntry& e : entries) {
        auto it = out->First();
        // Finds the place behind all entries with the same or a lower number, so equal numbers
        // keep their order: 3 goes between 1 and 5. This relies on the list being in order
        // already.
        while (it && it->number <= e.number)
            ++it;
        out->Insert(it, new ProgItem(e.name, e.number, e.id, e.flag));
    }
    return mProgram;
}

// --- Kept set-ups -------------------------------------------------------------------

Channel::Setup::~Setup()
{
    // A set-up owns a reference of its own, so its storage lives on even after the channel has
    // moved to another bank.
    if (mStorage)
        mStorage->Release();
}

void Channel::KeepSetup(Setup& out) const
{
    out.mOptions.Keep(mArt.chanOpts);
    out.mPars.Keep(mArt.chanPars);
    out.mName = mArt.chanPars.name;
    out.mFlags = mArt.chanPars.flags.load(kRelaxed);
    out.mLayout = mLayout;
    out.mCloneDelay = mCloneDelay;
    out.mDetune = mArt.controls.programDetune.load(kRelaxed);
    out.mBank = mBank;
    out.mProgram = mProgram;
    out.mRate = mRate;
    out.mFile = mFile;
    // The new reference is taken before the older one is given up, so keeping the same storage
    // again cannot bring its count to zero in between.
    if (mStorage)
        mStorage->AddRef();
    // A set-up kept again lets its older storage go as every other one.
    mEngine.DeferRelease(out.mStorage);
    out.mStorage = mStorage;
}

// Returns whether anything differed from the kept state. Notes that sound are ended in either
// case.
bool Channel::RestoreSetup(const Setup& setup)
{
    Reset();
    bool changed = setup.mOptions.Restore(mArt.chanOpts);
    // Restore stands to the left of the || on purpose: with changed in front, a true value would
    // skip the call and leave the parameters unrestored. The next line follows the same rule.
    changed = setup.mPars.Restore(mArt.chanPars) || changed;
    changed = mArt.chanPars.flags.exchange(setup.mFlags, kRelaxed) != setup.mFlags || changed;
    if (mArt.chanPars.name != setup.mName) {
        mArt.chanPars.name = setup.mName;
        changed = true;
    }
    if (changed) {
        mArt.Opt2Art();
        // Besides the filters this brings the derived parameter values up to date and asks for a
        // refresh.
        ApplySampleRate();
    }
    // Compared before the assignments below, which would make both sides equal.
    bool moved = mStorage != setup.mStorage || mProgram != setup.mProgram || !mBank.SameInEveryField(setup.mBank);
    moved = moved || mLayout.Layout() != setup.mLayout.Layout() || mLayout.LayoutKind() != setup.mLayout.LayoutKind()
        || mCloneDelay != setup.mCloneDelay || mArt.controls.programDetune.load(kRelaxed) != setup.mDetune;
    if (mStorage != setup.mStorage) {
        // The set-up keeps its own reference, so it can be restored more than once.
        if (setup.mStorage)
            setup.mStorage->AddRef();
        KeepStorage(setup.mStorage);
    }
    if (!mBank.SameInEveryField(setup.mBank))
        mBank = setup.mBank;
    mProgram = setup.mProgram;
    mRate = setup.mRate;
    mFile = setup.mFile;
    mLayout = setup.mLayout;
    // The copied layout brings the times it held when it was kept, and those mean nothing for the
    // notes to come.
    mLayout.ResetTimes();
    mCloneDelay = setup.mCloneDelay;
    // Must stay behind Reset, which puts the controls to rest.
    mArt.controls.programDetune.store(setup.mDetune, kRelaxed);
    return changed || moved;
}

// --- Stored forms -------------------------------------------------------------------

bool Channel::Save(OutputChunkData& out)
{
    if (!out.CreateList(ChunkId("chn ")))
        return false;
    mArt.chanOpts.Save(out);
    mArt.chanPars.Save(out);
    if (out.CreateList(ChunkId("chpg"))) {
        out.PutItem(ChunkId("bnum"), static_cast<std::uint32_t>(mBank.number));
        // A program of -1 is written as 0xFFFFFFFF and becomes -1 again when read into a signed
        // number.
        out.PutItem(ChunkId("pnum"), static_cast<std::uint32_t>(mProgram));
        out.PutItem(ChunkId("play"), static_cast<std::uint32_t>(mLayout.Layout()));
        out.Close();
    }
    out.Close();
    return true;
}

void Channel::PrepareLoad(InputChunkData& in, const BankItem& bank, int kind, Prepared& out) const
{
    out.Clear();
    // The same steps as Load, reading of the parameters only the input channel.
    if (!in.FindOpenList(ChunkId("chn "), false))
        return;
    // The present input channel is the fallback when the parameter list is missing.
    int inputChannel = mArt.chanPars.GetPar(kChInChnl);
    if (in.FindOpenList(FourCC(ChannelParameters::sListId), true)) {
        inputChannel = mArt.chanPars.PeekPar(in, kind, kChInChnl);
        in.Close();
    }
    if (!in.FindOpenList(ChunkId("chpg"), true)) {
        in.Close();
        return;
    }
    String name;
    std::int32_t number = 0;
    std::int32_t program = 0;
    in.FindGetItem(ChunkId("snam"), name);
    in.FindGetItem(ChunkId("bnum"), number);
    in.FindGetItem(ChunkId("pnum"), program);
    in.Close();
    in.Close();
    // With input channel 0 nothing is prepared and out keeps its empty result, just as Load then
    // selects no bank.
    if (inputChannel != 0)
        Prepare(BankItem(bank.path, name, number, "", 0xFFFFFFFFu, 0), program,
            mGlobals.smplPars.GetPar(kRowPreRsmpl), out);
}

// Returns 0 if either list is missing and 1 once both were read, even when the bank or program
// could not be found.
int Channel::Load(InputChunkData& in, const BankItem& bank, int kind, Prepared* prepared)
{
    if (!in.FindOpenList(ChunkId("chn "), false))
        return 0;
    mArt.chanOpts.Load(in, kind);
    mArt.Opt2Art();
    mArt.chanPars.Load(in, kind);
    mArt.Par2Art();
    mEngine.RequestRefresh();
    if (!in.FindOpenList(ChunkId("chpg"), true)) {
        in.Close();
        return 0;
    }
    String name;
    std::int32_t number = 0;
    std::int32_t program = 0;
    std::int32_t play = 0;
    in.FindGetItem(ChunkId("snam"), name);
    in.FindGetItem(ChunkId("bnum"), number);
    in.FindGetItem(ChunkId("pnum"), program);
    in.FindGetItem(ChunkId("play"), play);
    in.Close();
    in.Close();
    mLayout.SetLayout(ConvertedLayout(play));
    bool selected = false;
    if (mArt.chanPars.GetPar(kChInChnl) != 0) {
        const BankItem wanted(bank.path, name, number, "", 0xFFFFFFFFu, 0);
        const int resample = mGlobals.smplPars.GetPar(kRowPreRsmpl);
        // The prepared result is used only if it answers exactly this request. Otherwise the bank
        // is opened and the program loaded on the spot.
        selected = (prepared && prepared->Matches(wanted, program, resample, false)
                           ? TakePrepared(*prepared)
                           : SelectPreset(wanted, program, resample))
            != 0;
    }
    // Stricter than TakePrepared, which keeps the old program when only the program fails: after a
    // load the channel must not go on with a sound that belongs to its former state.
    if (!selected) {
        mProgram = -1;
        ReleaseStorage();
    }
    return 1;
}

int Channel::Skip(InputChunkData& in)
{
    if (!in.FindOpenList(ChunkId("chn "), false))
        return 0;
    in.Close();
    return 1;
}

// Builds the key by which PrepareFlat and Load recognise the same request. Without a bank the text
// may be a name or a path, so it stands in both fields. Such a key serves for comparing, not for
// finding a bank.
BankItem Channel::FlatKey(const BankItem* bank, const String& text, int number)
{
    return bank ? BankItem(bank->path, bank->bankName, number, "", 0xFFFFFFFFu, 0)
                : BankItem(text, text, number, "", 0xFFFFFFFFu, 0);
}

void Channel::PrepareFlat(
    const BankItem* bank, const String& text, int number, int program, int resample, Prepared& out) const
{
    out.Clear();
    out.mFlat = true;
    out.mWanted = FlatKey(bank, text, number);
    out.mProgram = program;
    out.mResample = resample;
    BankItem candidates[2];
    int count = 1;
    if (bank) {
        candidates[0] = BankItem(bank->path, bank->bankName, number, "", 0xFFFFFFFFu, 0);
    } else {
        // The text is tried as a bank name first and as a path second, the same order that Load
        // uses.
        candidates[0] = BankItem("", text, number, "", 0xFFFFFFFFu, 0);
        candidates[1] = BankItem(text, "", number, "", 0xFFFFFFFFu, 0);
        count = 2;
    }
    ISamplerStorageFactory* factory = mEngine.StorageFactory();
    for (int i = 0; i < count; ++i) {
        // The bank in use already: its storage serves the program, which Load asks for.
        if (mStorage && mBank == candidates[i]) {
            // Clearing leaves nothing to match, so Load goes through SelectBank, which returns at
            // once for the bank in use, and then through LoadProgram.
            out.Clear();
            return;
        }
        const BankItem* entry = FindBank(candidates[i]);
        if (!entry || !factory)
            continue;
        ISamplerStorage* storage = factory->QuerySamplerStorage(&mEngine);
        if (!storage)
            continue;
        if (!storage->OpenDataBase(entry->path, kInstalledTag, nullptr)) {
            storage->Release();
            continue;
        }
        out.mStorage = storage;
        out.mBank = *entry;
        // An opened bank already counts as ready, because program -1 asks for the bank alone.
        out.mResult = Prepared::Result::kReady;
        if (program == -1)
            return;
        const unsigned rate = resample ? static_cast<unsigned>(mEngine.GetSampleRate()) : 0u;
        out.mRate = rate;
        if (!storage->LoadProgram(entry->number, program, rate)) {
            out.mResult = Prepared::Result::kNoProgram;
            return;
        }
        out.ReadProgram();
        return;
    }
    // Reached only when no candidate was both listed and opened.
    out.mResult = Prepared::Result::kNoBank;
}

void Channel::TakeFlat(Prepared& prepared)
{
    using Result = Prepared::Result;
    ISamplerStorage* storage = prepared.mStorage;
    prepared.mStorage = nullptr;
    const Result result = prepared.mResult;
    prepared.mResult = Result::kNone;
    // No bank to select: the channel stays as it was.
    if (result != Result::kReady && result != Result::kNoProgram) {
        mEngine.DeferRelease(storage);
        return;
    }
    // The bank is selected even when its program cannot be loaded.
    KeepStorage(storage);
    // As in SelectBank, the stamp is left blank, so a later Prepare opens the file again instead
    // of reusing this storage.
    mFile = FileStamp();
    mBank = prepared.mBank;
    // Stands for no program until the prepared one is known to have loaded.
    mProgram = -1;
    if (result == Result::kReady && prepared.mProgram != -1) {
        mArt.controls.programDetune.store(0, kRelaxed);
        if (prepared.mHasData)
            ApplyProgData(prepared.mDetune, prepared.mKind);
        mProgram = prepared.mProgram;
        mRate = prepared.mRate;
    }
}

// Returns false only for a damaged chunk. One that merely fails to open gives true with nothing
// prepared.
bool Channel::PrepareLoad(InputRandomAccessStream& in, const BankItem* bank, int kind, Prepared& out) const
{
    out.Clear();
    // The same reads as Load, into copies.
    InputChunk chunk(in, "Chan");
    size_t size = 0;
    if (!chunk.OpenChunk(size)) {
        if (!chunk.IsDamaged())
            chunk.CloseChunk(false);
        return !chunk.IsDamaged();
    }
    ChannelOptions options;
    options.Load(in, kind);
    ChannelParameters pars;
    pars.Load(in, kind);
    // The stream has no names to search by, so values that are not needed must still be read to
    // reach those that follow. The order has to stay the same as in Load.
    in.ReadInt32();
    const String text = in.ReadString();
    in.ReadString();
    in.ReadInt32();
    const std::int32_t number = in.ReadInt32();
    const std::int32_t program = in.ReadInt32();
    in.ReadInt32();
    chunk.CloseChunk(true);
    PrepareFlat(bank, text, number, program, mGlobals.smplPars.GetPar(kRowPreRsmpl), out);
    return true;
}

int Channel::Load(InputRandomAccessStream& in, const BankItem* bank, int kind, Prepared* prepared)
{
    InputChunk chunk(in, "Chan");
    size_t size = 0;
    // Remembered before the chunk is opened, so that a read that fails halfway can put the stream
    // back to this place.
    const size_t start = in.Tell();
    try {
        if (!chunk.OpenChunk(size)) {
            if (!chunk.IsDamaged())
                chunk.CloseChunk(false);
            // A damaged chunk counts as a failure. One that just does not open leaves the channel
            // as it is and counts as success.
            return chunk.IsDamaged() ? 0 : 1;
        }
        mArt.chanOpts.Load(in, kind);
        mArt.Opt2Art();
        mArt.chanPars.Load(in, kind);
        mArt.Par2Art();
        mEngine.RequestRefresh();
        const std::int32_t mute = in.ReadInt32();
        // A zero here does not clear the flag. Adding the bit with fetch_or leaves the other flags
        // untouched.
        if (mute != 0)
            mArt.chanPars.flags.fetch_or(kChannelMuted, kRelaxed);
        const String text = in.ReadString();
        in.ReadString();
        in.ReadInt32();
        const std::int32_t number = in.ReadInt32();
        const std::int32_t program = in.ReadInt32();
        const int resample = mGlobals.smplPars.GetPar(kRowPreRsmpl);
        if (prepared && prepared->Matches(FlatKey(bank, text, number), program, resample, true)) {
            TakeFlat(*prepared);
        } else {
            bool selected = false;
            if (bank) {
                selected = SelectBank(BankItem(bank->path, bank->bankName, number, "", 0xFFFFFFFFu, 0)) != 0;
            } else {
                // The second attempt, with the text as a path, is made only if the first fails.
                selected = SelectBank(BankItem("", text, number, "", 0xFFFFFFFFu, 0)) != 0
                    || SelectBank(BankItem(text, "", number, "", 0xFFFFFFFFu, 0)) != 0;
            }
            // The bank stays selected even if its program does not load, which is also how
            // TakeFlat behaves.
            if (selected)
                LoadProgram(program, resample);
        }
        // The layout follows the program number in the stream. Neither branch above reads from the
        // stream, so the position is right whichever one ran.
        mLayout.SetLayout(ConvertedLayout(in.ReadInt32()));
        chunk.CloseChunk(true);
        return 1;
    } catch (const StreamBufferException&) {
        in.Seek(start, 0);
        return 0;
    }
}

int Channel::Skip(InputRandomAccessStream& in)
{
    // Opens and closes the next chunk without reading its fields or changing the channel. Unlike
    // Load, it names no chunk type.
    InputChunk chunk(in);
    size_t size = 0;
    chunk.OpenChunk(size, nullptr);
    chunk.CloseChunk(true);
    return 1;
}

} // namespace Zorvanta
