#pragma once
// How the editor writes a pitch class as a note name, the one rule every pane that names
// notes follows (chord editor, chord fingering lists, chord cells, chord wheel), and the
// note presenter hook of the chord editor.
//
// A pitch class p (0 = C ... 11 = B) sits on a 14-step grid g = p for p <= 4, else p + 1,
// so that the seven naturals fall on even steps. The letter is "CDEFGAB"[(g + f) / 2]
// with f = 1 for flats, and an odd g adds "#" (sharps) or "b" (flats): pitch class 1 is
// "C#" or "Db", 11 is "B" either way.
//
// Pitch classes outside 0 to 11 (chords read from stored tabs and banks) have no name:
// they are never used as an index.
//
// Thread roles: pure functions and a value class, [any].

#include "base/String.h"

#include <string>

namespace Zorvanta {

// A pitch class spelt as a letter index (0 = C ... 6 = B) and an accidental (-1 flat, 0
// natural, +1 sharp). Letter -1 for no note.
struct NoteSpelling {
    int letter = -1;
    int accidental = 0;
};

inline constexpr const char kNoteLetters[] = "CDEFGAB";

// Whether p names a note.
constexpr bool IsPitchClass(int p)
{
    return p >= 0 && p <= 11;
}
// The grid step of a pitch class (0 to 12, never 5 or 13); -1 outside 0 to 11.
int NoteGridStep(int pitchClass);
// The spelling of a pitch class with sharps (flats 0) or flats (any other value).
NoteSpelling SpellNote(int pitchClass, int flats);
// The letter and accidental as text ("C#", "Db", "B"); empty outside 0 to 11.
String notename(int pitchClass, int flats);
// "/" and the note name; "/" alone for no bass (a negative pitch class).
String bassname(int pitchClass, int flats);
// The same texts as wide strings, except that no bass gives "/bass".
std::wstring notenamew(int pitchClass, int flats);
std::wstring bassnamew(int pitchClass, int flats);
// The accidental alone: "#", "b" or "".
const char* AccidentalText(int accidental);
// The reverse: the pitch class of a letter index (0 to 6) with an accidental (-1, 0,
// +1), (2L - (L >= 3) + a + 12) mod 12; -1 for a letter outside 0 to 6.
int PitchClassOf(int letter, int accidental);

// What the chord editor keeps for its owner to present notes with; nothing in the editor
// consults it yet.
class NotePresenter {
public:
    struct Note {
        int octave = 0;
        int pitchClass = 0;
        int letter = 0;
        int accidental = 0;
    };

    virtual ~NotePresenter() = default;

    // Octave floor(key / 12), pitch class key mod 12, the letter of the note-name rule
    // with this presenter's flats choice and the accidental that reaches the pitch class
    // from that letter.
    Note noteForKey(int key) const;
    // 12 x octave + pitch class.
    int keyForNote(const Note& note) const { return 12 * note.octave + note.pitchClass; }

    int flats = 0; // 0 sharps, 1 flats
};

} // namespace Zorvanta
