#pragma once
// Shared by the looper's fuzz targets and seed writers: an effect's state block as bytes,
// and a queue that only counts what an effect plays.
#include "base/StreamBuffer.h"
#include "looper/MidiEffect.h"

#include <string>

namespace kvfuzz {

template <class Effect>
std::string SavedState(Effect& effect)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    effect.SaveTo(out);
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

class CountingQueue : public Zorvanta::MidiQueue {
public:
    void InsertEvent(const Zorvanta::MidiEvent&) override { ++count; }
    int size() override { return 0; }
    Zorvanta::MidiEvent at(int) override { return {}; }
    void clear() override {}
    void removeEventAt(int) override {}
    long count = 0;
};

} // namespace kvfuzz
