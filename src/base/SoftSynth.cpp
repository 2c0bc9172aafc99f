/*
 * Supplies the default bodies of the soft-synth interface, so an implementer without parameters,
 * drawing or extensions can leave those operations alone. The two setters merely store their
 * value, and the three text getters share one helper.
 */
#include "base/SoftSynth.h"

namespace {

// A size of 1 is enough, since just the terminator is written; a null text or a size of 0 leaves
// memory untouched.
void WriteEmpty(char* text, int size)
{
    if (text != nullptr && size > 0)
        text[0] = '\0';
}

} // namespace

void IZorvantaSoftSynth::SetSampleRate(float rate)
{
    mSampleRate = rate;
}

void IZorvantaSoftSynth::SetBlockSize(int frames)
{
    mBlockSize = frames;
}

void IZorvantaSoftSynth::__deprecated__ZeroBuffers()
{
}

void IZorvantaSoftSynth::DrawEditor(ERect*)
{
}

int IZorvantaSoftSynth::MouseEditor(int, int)
{
    return 0;
}

const char* IZorvantaSoftSynth::CompanyName()
{
    return "Zorvanta";
}

int IZorvantaSoftSynth::GetParamNum()
{
    return 0;
}

float IZorvantaSoftSynth::GetParam(int)
{
    return 0.0f;
}

void IZorvantaSoftSynth::SetParam(int, float)
{
}

void IZorvantaSoftSynth::GetParamLabel(int, char* text, int size)
{
    WriteEmpty(text, size);
}

void IZorvantaSoftSynth::GetParamDisplay(int, char* text, int size)
{
    WriteEmpty(text, size);
}

void IZorvantaSoftSynth::GetParamName(int, char* text, int size)
{
    WriteEmpty(text, size);
}

void* IZorvantaSoftSynth::QueryExtendedInterface(IZVSSExID)
{
    return nullptr;
}

void IZorvantaSoftSynth::SetCurrentProcessLevel(ZVSS_CPL)
{
}
