/*
 * Turns a pitch class into a letter and accidental, then into text, and goes back from a letter to
 * its pitch class. NoteGridStep makes the range check; its -1 travels on as an empty spelling and
 * an empty name, so kNoteLetters is not indexed out of range.
 */
#include "editor/NoteNames.h"

namespace Zorvanta {

int NoteGridStep(int pitchClass)
{
    if (!IsPitchClass(pitchClass))
        return -1;
    return pitchClass >= 5 ? pitchClass + 1 : pitchClass;
}

NoteSpelling SpellNote(int pitchClass, int flats)
{
    const int g = NoteGridStep(pitchClass);
    if (g < 0)
        return {};
    // Any non-zero flats must count as 1 because f enters the sum: pitch class 10 has g = 11,
    // which gives letter 5 (A) with a sharp or (11 + 1) / 2 = 6 (B) with a flat.
    const int f = flats ? 1 : 0;
    NoteSpelling s;
    s.letter = (g + f) / 2;
    if (g % 2)
        s.accidental = f ? -1 : 1;
    return s;
}

const char* AccidentalText(int accidental)
{
    if (accidental > 0)
        return "#";
    if (accidental < 0)
        return "b";
    return "";
}

String notename(int pitchClass, int flats)
{
    const NoteSpelling s = SpellNote(pitchClass, flats);
    if (s.letter < 0)
        return String();
    String name;
    name += kNoteLetters[s.letter];
    name += AccidentalText(s.accidental);
    return name;
}

String bassname(int pitchClass, int flats)
{
    String name("/");
    name += notename(pitchClass, flats);
    return name;
}

namespace {

std::wstring Widened(const String& text)
{
    // Note names are ASCII.
    const char* s = text.c_str();
    return std::wstring(s, s + text.GetLength());
}

} // namespace

std::wstring notenamew(int pitchClass, int flats) { return Widened(notename(pitchClass, flats)); }

std::wstring bassnamew(int pitchClass, int flats)
{
    if (pitchClass < 0)
        return L"/bass";
    return Widened(bassname(pitchClass, flats));
}

int PitchClassOf(int letter, int accidental)
{
    if (letter < 0 || letter > 6)
        return -1;
    return (2 * letter - (letter >= 3 ? 1 : 0) + accidental + 12) % 12;
}

NotePresenter::Note NotePresenter::noteForKey(int key) const
{
    Note n;
    // A C++ remainder keeps the sign of key, hence the second step: key -1 gives -1, then 11, and
    // the octave is exactly (-1 - 11) / 12 = -1.
    n.pitchClass = ((key % 12) + 12) % 12;
    n.octave = (key - n.pitchClass) / 12;
    n.letter = SpellNote(n.pitchClass, flats).letter;
    n.accidental = n.pitchClass - PitchClassOf(n.letter, 0);
    return n;
}

} // namespace Zorvanta
