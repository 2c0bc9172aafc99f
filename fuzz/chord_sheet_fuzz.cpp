// A chord sheet as dropped text ("data://"), or, when the first byte is odd, as a file.
// Every chord mark must point into the chord list and every recorded line end must be one.
#include "FuzzKit.h"

#include "editor/TextSong.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader reader(data, size);
    const bool asFile = reader.Byte() & 1;
    const std::string_view sheet = reader.Rest();
    std::string uri;
    if (asFile)
        uri = "file://" + kvfuzz::WriteScratch("sheet.txt", sheet.data(), sheet.size());
    else
        uri = "data://" + std::string(sheet);

    TextSong::RawSong song;
    if (!song.load(uri))
        return 0;
    const std::u16string& text = song.text();
    const size_t chords = song.chords().size();
    if (chords > TextSong::RawSong::kMaxChords)
        __builtin_trap();
    size_t marks = 0;
    size_t lineEnds = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == TextSong::RawSong::kChordMark) {
            if (i + 1 >= text.size() || text[i + 1] != ++marks)
                __builtin_trap();
            ++i;
        } else if (text[i] == TextSong::RawSong::kLineEnd) {
            if (lineEnds >= song.lineEnds().size() || song.lineEnds()[lineEnds] != i)
                __builtin_trap();
            ++lineEnds;
        }
    }
    if (marks != chords || lineEnds != song.lineEnds().size())
        __builtin_trap();
    // What the favourites do with the sheet's chords.
    for (const auto& chord : song.chordsUnique()) {
        const AChord_t name = AChord_Kord::toAChord_t(AChord_Kord::toKord(chord));
        name.say(true);
        name.sayPos();
    }
    song.clear();
    return 0;
}
