#pragma once
// The played chord and its spelled notes. CNote is a letter with an accidental, written
// from a pitch with sharps by default or on the side of a wanted letter; COctaveNote adds
// the octave (pitch 60 is C of octave 5). CChord is the chord the engine is about to play
// or has just recognised: root, bass and melody as spelled notes, its chord type or (for a
// chord given by its notes) a name, its voice pitches, and the working state of the chord
// constructor that voiced it.
//
// Thread roles: values used by one thread at a time [any]. Nothing here allocates except
// naming a chord (its name is a String), which only chords made off the audio thread do.
#include "guitar/ChordConstructor.h"

#include "base/String.h"

#include <cstdint>

enum DNote : int32_t { kNoteC = 0, kNoteD, kNoteE, kNoteF, kNoteG, kNoteA, kNoteB, kNoNote = 7 };
enum NoteSign : int32_t { kSignFlat = -1, kSignNatural = 0, kSignSharp = 1 };

class CNote {
public:
    void SetNote(DNote note, NoteSign sign)
    {
        mNote = note;
        mSign = sign;
    }
    DNote Note() const { return mNote; }
    NoteSign Sign() const { return mSign; }
    bool HasNote() const { return mNote != kNoNote; }

    // Pitch class 0..11; 0 for no note.
    short GetPitch() const;
    // Letter and accidental of the pitch's class, sharps for black keys; a negative pitch
    // that is no whole number of octaves gives no note.
    void SetPitch(short pitch);
    // C# <-> Db and the like, keeping the pitch (E# is F, Cb is B); naturals unchanged.
    void Enharmonic();
    // Letter's pitch class plus accidental, not reduced (Cb -1, B# 12); 0 for no note.
    short GetPitchEx() const;
    // Moves by shift semitones, written with sharps, or with flats when moving down.
    void Transpose(short shift);
    bool operator==(const CNote& other) const { return mNote == other.mNote && mSign == other.mSign; }
    bool operator!=(const CNote& other) const { return !(*this == other); }

protected:
    // The flat of the next letter for a sharp result (writing a downward move).
    void SharpToFlat();

    NoteSign mSign = kSignNatural;
    DNote mNote = kNoNote;
};

class COctaveNote : public CNote {
public:
    // MIDI pitch; -1 for no note.
    short GetPitch() const;
    // Octave = pitch / 12 (toward zero); the rest as CNote::SetPitch.
    void SetPitch(short pitch);
    // The pitch written with letter L: L natural, flat or sharp when one accidental
    // reaches it, else the default spelling on L's side.
    void SetPitch(short pitch, DNote letter);
    // As CNote::Enharmonic, the octave following the letter (B#4 becomes C5).
    void Enharmonic();
    // Staff position in diatonic steps, 0 for E of octave 5; -2 for no note.
    short GetPosition() const;
    // Moves by shift semitones (not below pitch 0), with flats when moving down.
    void Transpose(short shift);
    short Octave() const { return mOctave; }
    void SetOctave(short octave) { mOctave = octave; }
    // No note at all: letter 7, natural, the given octave.
    void Clear(short octave)
    {
        SetNote(kNoNote, kSignNatural);
        mOctave = octave;
    }
    // Two notes without a letter are equal; otherwise letter, accidental and octave.
    bool operator==(const COctaveNote& other) const;
    bool operator!=(const COctaveNote& other) const { return !(*this == other); }

private:
    short mOctave = 0;
};

// The voice pitches of a chord.
struct ChordNotes {
    static constexpr int kMaxVoices = 7;
    int16_t count = 0;
    int16_t pitch[kMaxVoices] = {};

    // 0 without voices.
    short GetHighestVoice() const;
    // 127 without voices.
    short GetLowestVoice() const;
    // Up to kMaxVoices of the pitches (the highest first as voices are kept).
    void Set(const VoiceT* voices, int n);
};

class CChord {
public:
    CChord();
    // Every field, the constructor's state included (without its knob set and engine).
    CChord(const CChord& other);
    CChord& operator=(const CChord& other);

    // No chord: no root, no bass, no melody note, typed, type 0, no voices, no name. The
    // constructor state is not touched.
    void Init();

    // A typed chord equals a typed chord of the same type and notes; a chord given by its
    // notes one with the same root, bass and voices.
    bool operator==(const CChord& other) const;
    bool operator!=(const CChord& other) const { return !(*this == other); }

    void Enharmonic();
    // The melody note's staff position; 0 without a root or for type 67.
    short GetMelPosition() const;
    // "C".."B" for a letter, "NC" for no note. [any]
    static const char* txtNoteChord(CNote note);
    // "/" and the bass letter, or empty without a separate bass. [control]
    Zorvanta::String BassChord() const;
    // The name of a chord given by its notes, else its type record's name. [any]
    const char* ReferChord() const;
    // The first type whose three codes are these; type 0 when none.
    void SetTypeChord(short code1, short code2, short code3);
    // Moves the chord by n semitones, keeping the melody note (and a noted chord's root
    // and voices) within 0..127.
    void Transpose(short n);

    bool HasRoot() const { return root.HasNote(); }
    bool HasBass() const { return bass.HasNote(); }

    COctaveNote root;
    COctaveNote bass; // no letter when the chord has no separate bass
    COctaveNote melody;
    bool notesGiven = false; // a fret chord or a chord taken from notes, named instead of typed
    uint16_t type = 0;
    Zorvanta::String name;
    ChordNotes notes;
    CChordConstructor cc;
};
