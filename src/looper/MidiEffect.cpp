/*
 * Reads an effect's state from raw bytes through a stream, turning a stream exception into false.
 */
#include "looper/MidiEffect.h"

#include "base/StreamBuffer.h"

namespace Zorvanta {

bool MidiEffect::LoadFrom(const void* data, unsigned long size)
{
    StreamBuffer buffer(data, size);
    MemoryStream in(buffer);
    try {
        return LoadFrom(in);
    } catch (const StreamBufferException&) {
        return false;
    }
}

} // namespace Zorvanta
