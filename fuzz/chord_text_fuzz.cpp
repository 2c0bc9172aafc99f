// Chord sheets as text: read line by line (from a buffer and from a stream, which must
// give the same lines), each line and each word recognised as a chord and as a chord
// name, and every recognised name said, transposed and said again.
#include "FuzzKit.h"

#include "base/StreamBuffer.h"
#include "chords/ChordName.h"
#include "chords/ChordRec.h"
#include "chords/Stringer.h"

#include <cstdlib>
#include <vector>

using Zorvanta::String;

namespace {

void Recognise(const String& text)
{
    AChordRec rec(text.c_str());
    rec.root();
    AChord_t chord(text);
    if (!chord.isValid())
        return;
    chord.say(false);
    chord.say(true);
    chord.sayOriginal();
    chord.sayNB();
    chord.sayPos();
    chord.Transpose(5);
    chord.EnhChangeRoot();
    chord.EnhChangeBass();
    chord.say(false);
    AChord_t again(chord.say(false));
    again.say(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<String> lines;
    AStringer buffer(text, size);
    for (String line; buffer.getNext(line) && lines.size() < 256;)
        lines.push_back(line);

    Zorvanta::StreamBuffer bytes(data, size);
    Zorvanta::MemoryStream stream(bytes);
    AStreamStringer streamed(&stream);
    size_t n = 0;
    for (String line; n < lines.size() && streamed.getNext(line); ++n)
        if (line != lines[n])
            std::abort(); // both readers split lines alike
    if (n != lines.size())
        std::abort();

    for (const String& line : lines) {
        Recognise(line);
        std::string_view rest = line.View();
        while (!rest.empty()) {
            const size_t start = rest.find_first_not_of(" \t");
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
            Recognise(String(rest.data(), static_cast<int>(end)));
            rest.remove_prefix(end);
        }
    }
    return 0;
}
