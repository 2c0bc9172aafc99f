// One audio block: the run opened, the parts that come before the sampler, then the
// sampler rendered into the host's outputs as the layout routes them.
#include "plugin/QelSoftSynth.h"

#include <algorithm>

namespace Zorvanta {

namespace {

// A stereo output of one instrument channel gets that channel at this level on both sides.
constexpr double kMonoToStereo = 0.707;

template<class Sample> void Silence(Sample* out, int frames)
{
    std::fill(out, out + frames, Sample(0));
}

} // namespace

void QelSoftSynth::before_process(int frames)
{
    if (mAfterProcess && mContext) {
        mContext->BeginRun();
        mAfterProcess = false;
    }
    mParts.midi->Process(frames);
    FlushDisplayEvents();
}

void QelSoftSynth::process_event(const char* message, long)
{
    if (mAfterProcess && mContext) {
        mContext->BeginRun();
        mAfterProcess = false;
    }
    mEngine.OnInput(MXMidiPkt(static_cast<uint8_t>(message[0]), static_cast<uint8_t>(message[1]),
                        static_cast<uint8_t>(message[2]), static_cast<uint8_t>(message[3])),
        false);
}

void QelSoftSynth::ProcessEvent(const char* message, int deltaFrames)
{
    // Until the MIDI part schedules host events, each goes to the event handler at once.
    if (message)
        process_event(message, deltaFrames);
}

template<class Sample> void QelSoftSynth::Render(Sample** outputs, int frames, bool replacing)
{
    auto render = [this, replacing](Sample** buffers, int n) {
        if constexpr (std::is_same_v<Sample, double>) {
            (void)replacing; // double blocks always replace
            mSynth->Process64BitReplacing(buffers, n);
        } else if (replacing) {
            mSynth->ProcessReplacing(buffers, n);
        } else {
            mSynth->Process(buffers, n);
        }
    };
    if (mNumOutputs == 1 && mChannelsPerOutput == 2) {
        render(outputs, frames);
        return;
    }
    std::vector<Sample>& mono = [this]() -> std::vector<Sample>& {
        if constexpr (std::is_same_v<Sample, double>)
            return mMonoBuffer64;
        else
            return mMonoBuffer;
    }();
    const int block = std::max(1, static_cast<int>(mono.size()));
    const int channels = std::min({InstrumentChannels(), mNumOutputs, 4});
    const bool stereo = mChannelsPerOutput == 2;
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        // Outputs without an instrument channel render into the work buffer.
        Sample* buffers[4] = {mono.data(), mono.data(), mono.data(), mono.data()};
        for (int i = 0; i < channels; ++i)
            buffers[i] = outputs[i * mChannelsPerOutput] + done;
        if (!replacing)
            Silence(mono.data(), n); // adding into it must not build up
        render(buffers, n);
        if (stereo) {
            for (int i = 0; i < channels; ++i) {
                Sample* left = outputs[2 * i] + done;
                Sample* right = outputs[2 * i + 1] + done;
                for (int f = 0; f < n; ++f)
                    left[f] = right[f] = static_cast<Sample>(kMonoToStereo * left[f]);
            }
        }
        if (replacing) {
            for (int i = channels; i < mNumOutputs; ++i) {
                for (int c = 0; c < mChannelsPerOutput; ++c)
                    Silence(outputs[i * mChannelsPerOutput + c] + done, n);
            }
        }
    }
}

template<class Sample> void QelSoftSynth::ProcessBlock(Sample** outputs, int frames, bool replacing)
{
    mParts.joystick->Render(frames);
    before_process(frames);
    if (mSynth && frames > 0)
        Render(outputs, frames, replacing);
    mAfterProcess = true;
}

void QelSoftSynth::ProcessReplacing(float** outputs, int frames)
{
    ProcessBlock(outputs, frames, true);
}

void QelSoftSynth::Process(float** outputs, int frames)
{
    ProcessBlock(outputs, frames, false);
}

void QelSoftSynth::Process64BitReplacing(double** outputs, int frames)
{
    ProcessBlock(outputs, frames, true);
}

} // namespace Zorvanta
