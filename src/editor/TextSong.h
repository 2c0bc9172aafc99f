#pragma once
// Chord sheets as musicians keep them: plain text in which a line of chord names stands
// over the lyric line it belongs to, or in which chords are written inline as "[Am]".
// RawSong reads one from a file or from dropped text and makes one song text in which
// each chord is a private-use mark pointing into a chord list; the favourite-chords list
// takes the sheet's distinct chords from it (AChord_Kord turns them into chord values).
//
// Song text, UTF-16 code units:
//   U+E001 n   a chord, n (one unit, 1 to kMaxChords) its number in the chord list;
//   U+E000     the end of every line.
// The sheet's own U+E000 and U+E001 read as U+FFFD, so only the reader makes marks.
//
// Sheets are foreign text: at most kMaxSheetBytes, UTF-8 only (a dropped text may use the
// Windows apostrophe 0x92 where it is not part of a UTF-8 character), at most kMaxChords
// chords (later ones stay in the text as written, in brackets).
//
// Thread roles: [UI] (any one thread at a time; it allocates).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chords/ChordName.h"
#include "chords/Kord.h"

namespace TextSong {

namespace Tools {

// UTF-8 to UTF-16 and back; bytes or units that are not a character become U+FFFD, so
// neither throws.
std::u16string utf8to16(const std::string& text);
std::string utf16to8(const std::u16string& text);

class Tokenizer {
public:
    struct typeToken {
        std::u16string text;
        size_t start = 0; // index of the token's first unit in the tokenised text
    };
    // The pieces between delimiter units, empty ones dropped. With keepDot, a piece that
    // a "." ends keeps that ".".
    static std::vector<typeToken> tokenize(const std::u16string& text, const std::u16string& delimiters,
        bool keepDot);
};

} // namespace Tools

class RawSong {
public:
    // As the chord-text recogniser reports it; -1 for "none" in the first four fields,
    // accidental codes 0 none, 1 plain or sharp, 2 flat.
    struct Chord {
        int32_t root = -1;
        int32_t type = -1;
        int32_t bass = -1;
        int32_t position = -1;
        int32_t rootAccidental = 0;
        int32_t bassAccidental = 0;

        // How a chord is written does not make it another chord.
        bool operator==(const Chord& o) const
        {
            return root == o.root && type == o.type && bass == o.bass && position == o.position;
        }
        bool operator!=(const Chord& o) const { return !(*this == o); }
    };

    enum State : int { kEmpty = 0, kLoading = 2, kParsing = 3, kLinesRead = 4, kReady = 5, kFailed = 6 };

    static constexpr char16_t kLineEnd = 0xE000;
    static constexpr char16_t kChordMark = 0xE001;
    static constexpr size_t kMaxChords = 4096;
    static constexpr size_t kMaxSheetBytes = size_t(1) << 20;
    static constexpr int kTabWidth = 8;

    // Space, tab, ",", "." and the no-break space: what separates chord names on a line.
    static const std::u16string _wsChordDelimiters;

    // "file://" and a path, or "data://" and the sheet's UTF-8 text; the prefix in any case.
    // True when the song is ready. Files keep their blank lines, texts drop them.
    bool load(const std::string& uri);
    // The chord list without repeats, first occurrences in order.
    std::vector<Chord> chordsUnique() const;
    // Empties a ready song; the state becomes kEmpty either way.
    void clear();

    const std::u16string& text() const { return m_text; }
    const std::vector<Chord>& chords() const { return m_chords; }
    const std::vector<uint32_t>& lineEnds() const { return m_lineEnds; }
    int state() const { return m_state; }

    // Each tab becomes blanks up to the next multiple of width, counted from the start.
    static std::u16string _replaceTabs(const std::u16string& text, int width);
    // More than (tokens / 3) * 2 of the line's tokens name a chord with root and type.
    static bool _isChordLine(const std::u16string& line);
    // The lyric with each chord of the chord line in brackets before the lyric unit that
    // stood under the chord's first unit; chords past the lyric's end follow it.
    static std::u16string _combineWithNext(const std::u16string& chordLine, const std::u16string& lyricLine);

private:
    bool readFile(const std::string& path, std::vector<std::u16string>& lines) const;
    bool readText(std::string text, std::vector<std::u16string>& lines) const;
    bool _parse(std::vector<std::u16string>& lines);
    void _parseInlineChords(const std::u16string& line);

    std::u16string m_text;
    std::vector<Chord> m_chords;
    std::vector<uint32_t> m_lineEnds;
    int m_state = kEmpty;
};

} // namespace TextSong

// Between the sheet's chords, chord values and chord names, which write accidentals
// differently: sheets and names 0 none, 1 sharp, anything else flat; Kord 0, +1, -1.
class AChord_Kord {
public:
    static int toKord_ChordSignConv(int code);
    static AChord_t::enChordMod toAChord_ChordSignConv(int sign);

    // A regular chord of the chord's root, type, bass and position.
    static Kord toKord(const TextSong::RawSong::Chord& chord);
    // The name of a regular chord, with its position; an empty name for any other kind.
    static AChord_t toAChord_t(const Kord& kord);
};
