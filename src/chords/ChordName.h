#pragma once
// Chord names as a musician reads them: AChord_t holds root, chord type, optional bass,
// how root and bass are written, an optional neck position and the display text built
// from them ("F#m7/C#", "Bb7(#9)", "N.C."). It is made from numbers or from chord text
// (through AChordRec), and can be transposed and switched between sharps and flats.
//
// Also the two constant tables of chord-type texts: the 32 suffixes that chord names
// understand and print (_KnownChords) and the display suffix of each of the 71 chord-type
// indexes (viewChordTable). Both are built at compile time.
//
// Thread roles: the tables are constant [any]. An AChord_t is a value used by one thread
// at a time [control]; it allocates, so it is not for the audio thread.

#include <cstdint>

#include "base/String.h"

// One known chord suffix. Searched front to back; the first record of a type wins.
struct AKnownChord {
    int32_t type;
    char suffix[36];
    int32_t len; // kept as recorded; not used for matching
};

inline constexpr int kKnownChordCount = 32;
// Number of chord-type indexes (0 to 70).
inline constexpr int kChordTypeCount = 71;

extern "C" const AKnownChord _KnownChords[kKnownChordCount];

// The display suffix of chord type i, 0 to 70; an empty text for any other i. [any]
const char* viewChordTable(int i);

namespace nsChords {
// One of the minor chord types 36, 37, 39, 41, 42, 44, 46. [any]
bool isMinor(int type);
// Neither minor nor diminished (65) nor augmented (66). [any]
bool isMajor(int type);
} // namespace nsChords

// Escapes "\", "{" and "}" with a backslash, and undoes it.
Zorvanta::String _q(Zorvanta::String s);
Zorvanta::String _uq(Zorvanta::String s);

class AChord_t {
public:
    // How root or bass is written: plain (or not said), with a sharp, with a flat.
    enum enChordMod { kNatural = 0, kSharp = 1, kFlat = 2 };

    // Root -2: "no chord" (N.C.).
    static constexpr int kNoChord = -2;

    AChord_t();
    // Copies every field, the display text included.
    AChord_t(const AChord_t& other);
    AChord_t(int root, int type, int bass, enChordMod rootMod, enChordMod bassMod);
    AChord_t(int root, int type, int bass, enChordMod mod);
    // Parses chord text; see the source for the rules. "N.C.", "n.c." and "NC" give no
    // chord; text that is no chord keeps root, type and bass -1 and prints as written.
    explicit AChord_t(const Zorvanta::String& text);
    virtual ~AChord_t();

    // Copies the fields and rebuilds the display text from them, so a name that prints
    // as typed ("Cdim") keeps printing that way.
    AChord_t& operator=(const AChord_t& other);

    int root() const { return m_root; }
    int type() const { return m_type; }
    int bass() const { return m_bass; }
    enChordMod rootMod() const { return m_rootMod; }
    enChordMod bassMod() const { return m_bassMod; }
    int position() const { return m_position; }
    // The neck position sayPos shows; the text is not rebuilt.
    void setPosition(int position) { m_position = position; }
    int transposition() const { return m_transposition; }
    int rootLength() const { return m_rootLen; }
    int typeLength() const { return m_typeLen; }
    const Zorvanta::String& text() const { return m_text; }
    const Zorvanta::String& typeText() const { return m_typeText; }

    // No chord, or a root 0 to 12 of a known type.
    bool isValid() const;
    // The full chord text; compact leaves out '(' ',' and ')'.
    Zorvanta::String say(bool compact) const;
    Zorvanta::String sayRoot() const;
    Zorvanta::String sayType() const;
    Zorvanta::String sayBass() const;
    // Root, the type as it was written, bass; decorations removed.
    Zorvanta::String sayOriginal() const;
    // The compact text without the bass.
    Zorvanta::String sayNB() const;
    // " I" to " IV" for positions 1 to 4, else empty.
    Zorvanta::String sayPos() const;
    bool isEnhChangeRootAvail() const;
    bool isEnhChangeBassAvail() const;

    // Moves root and bass by n semitones (n taken modulo 12 with its sign) and returns the
    // transposition so far, -11 to 11.
    int Transpose(int n);
    // Switches a black-key root (bass) between sharp and flat; the text is not rebuilt.
    void EnhChangeRoot();
    void EnhChangeBass();

    // Helpers that read no field.
    static Zorvanta::String _RemoveDecorations(const char* s);
    static int _findNote(char c);
    static int _findRoot(const char* s, enChordMod& mod);
    static int _getRootLen(int root);
    // The type whose known suffix the text is (ignoring case and decorations, cut at
    // '/'); 0 for text that starts with nothing, a blank or '/'. Stores the match length
    // in the type-length field (-1 when not found).
    int _findType(const char* s);

private:
    bool HasKnownRoot() const;

    Zorvanta::String m_text;
    Zorvanta::String m_typeText;
    int m_root = -1;
    int m_type = -1;
    int m_bass = -1;
    int m_transposition = 0;
    int m_typeLen = 0;
    int m_rootLen = 0;
    enChordMod m_rootMod = kNatural;
    enChordMod m_bassMod = kNatural;
    int m_position = 0;
};
