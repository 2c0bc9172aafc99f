// Spelled notes and the played chord.
#include "guitar/Chord.h"

#include "guitar/ChordTypes.h"

namespace {

// The eighth slot only keeps index kNoNote inside the table; the methods below test for no note
// before reading it.
constexpr int16_t sNote2Pitch[8] = {0, 2, 4, 5, 7, 9, 11, -1};
constexpr int32_t sPitch2Note[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr int32_t sPitch2Sign[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};

// The letter beside another, with the octave step a wrap from B to C (or back) makes.
DNote NextLetter(DNote n)
{
    return static_cast<DNote>((n + 1) % 7);
}
DNote PrevLetter(DNote n)
{
    // Adding 6 steps back one letter without a negative operand: C gives (0 + 6) % 7 = 6, which is
    // B.
    return static_cast<DNote>((n + 6) % 7);
}

} // namespace

// --- CNote -------------------------------------------------------------------------------------

short CNote::GetPitch() const
{
    if (mNote == kNoNote)
        return 0;
    // The added 12 keeps Cb from going negative: (0 - 1 + 12) % 12 = 11, while B# wraps to 0.
    return static_cast<short>((sNote2Pitch[mNote] + mSign + 12) % 12);
}

void CNote::SetPitch(short pitch)
{
    // The remainder keeps the sign of the pitch: -12 leaves 0 and is written C, but -1 leaves -1
    // and clears the letter, with the accidental left as it was.
    const int r = pitch % 12;
    if (r < 0) {
        mNote = kNoNote;
        return;
    }
    mNote = static_cast<DNote>(sPitch2Note[r]);
    mSign = static_cast<NoteSign>(sPitch2Sign[r]);
}

void CNote::Enharmonic()
{
    if (mNote == kNoNote || mSign == kSignNatural)
        return;
    const int pc = GetPitch();
    const DNote to = mSign == kSignSharp ? NextLetter(mNote) : PrevLetter(mNote);
    // The accidental that keeps the pitch on the other letter (E# is F, Cb is B).
    int sign = (pc - sNote2Pitch[to] + 12) % 12;
    // Folds the distance to the nearer side: C# to D gives (1 - 2 + 12) % 12 = 11, which becomes
    // -1, a flat.
    if (sign > 6)
        sign -= 12;
    mNote = to;
    mSign = static_cast<NoteSign>(sign);
}

short CNote::GetPitchEx() const
{
    if (mNote == kNoNote)
        return 0;
    return static_cast<short>(sNote2Pitch[mNote] + mSign);
}

// Keeps the pitch only for sharps on black keys, the only sharps SetPitch writes; E# would become
// Fb, a semitone lower. Call it just after SetPitch.
void CNote::SharpToFlat()
{
    if (mNote != kNoNote && mSign == kSignSharp) {
        mNote = NextLetter(mNote);
        mSign = kSignFlat;
    }
}

void CNote::Transpose(short shift)
{
    if (mNote == kNoNote)
        return;
    // Reduced first, so a move of more than an octave down keeps the note.
    SetPitch(static_cast<short>(((GetPitch() + shift) % 12 + 12) % 12));
    if (shift < 0)
        SharpToFlat();
}

// --- COctaveNote -----------------------------------------------------------------------------------

short COctaveNote::GetPitch() const
{
    if (mNote == kNoNote)
        return -1;
    // The octave belongs to the letter, so Cb of octave 5 is 59 and B# of octave 4 is 60.
    return static_cast<short>(sNote2Pitch[mNote] + mSign + 12 * mOctave);
}

void COctaveNote::SetPitch(short pitch)
{
    mOctave = static_cast<short>(pitch / 12);
    CNote::SetPitch(pitch);
}

void COctaveNote::SetPitch(short pitch, DNote letter)
{
    if (letter < kNoteC || letter > kNoteB) {
        SetPitch(pitch);
        return;
    }
    // Semitones from the wanted letter up to the pitch, folded into -5..6. Pitch 61 against D
    // gives 71 % 12 = 11, then -1: D flat.
    auto d = static_cast<int16_t>((pitch - sNote2Pitch[letter] + 12) % 12);
    if (d >= 7)
        d = static_cast<int16_t>(d - 12);
    if (d >= -1 && d <= 1) {
        // Spelling the natural first takes the octave from the letter, not from the sounding
        // pitch: 60 as B has d = 1, so 59 is written as B of octave 4 and then sharpened.
        SetPitch(static_cast<short>(pitch - d));
        mSign = static_cast<NoteSign>(d);
        return;
    }
    SetPitch(pitch);
    if (mNote == kNoNote)
        return;
    // The letter is out of reach of one accidental, so only the side counts: 61 against E has d =
    // -3, and C# is rewritten as Db.
    if (d < 0 && mSign == kSignSharp) {
        SharpToFlat();
    } else if (d > 0 && mSign == kSignFlat) {
        mNote = PrevLetter(mNote);
        mSign = kSignSharp;
    }
}

void COctaveNote::Enharmonic()
{
    const short pitch = GetPitch();
    CNote::Enharmonic();
    // The base call changes only letter and accidental, so a wrap between B and C shows up as a
    // whole octave: Cb5 is 59, B5 would be 71, and -12 / 12 lowers the octave to 4.
    if (mNote != kNoNote)
        mOctave = static_cast<short>(mOctave + (pitch - GetPitch()) / 12);
}

short COctaveNote::GetPosition() const
{
    if (mNote == kNoNote)
        return -2;
    // The accidental does not count, so F and F# of octave 5 both give 3 + 35 - 37 = 1.
    return static_cast<short>(mNote + 7 * mOctave - 37);
}

void COctaveNote::Transpose(short shift)
{
    if (mNote == kNoNote)
        return;
    int p = GetPitch() + shift;
    if (p < 0)
        p = 0;
    SetPitch(static_cast<short>(p));
    if (shift < 0)
        SharpToFlat();
}

bool COctaveNote::operator==(const COctaveNote& other) const
{
    // Octaves are ignored here because empty notes may carry different ones, such as the -127 and
    // 5 that CChord::Init leaves.
    if (mNote == kNoNote && other.mNote == kNoNote)
        return true;
    return mNote == other.mNote && mSign == other.mSign && mOctave == other.mOctave;
}

// --- ChordNotes ------------------------------------------------------------------------------------

short ChordNotes::GetHighestVoice() const
{
    short high = 0;
    // The first voice always replaces the starting value, which is therefore returned only when
    // there are no voices.
    for (int i = 0; i < count; ++i)
        if (i == 0 || pitch[i] > high)
            high = pitch[i];
    return high;
}

short ChordNotes::GetLowestVoice() const
{
    short low = 127;
    for (int i = 0; i < count; ++i)
        if (i == 0 || pitch[i] < low)
            low = pitch[i];
    return low;
}

void ChordNotes::Set(const VoiceT* voices, int n)
{
    count = static_cast<int16_t>(n < kMaxVoices ? n : kMaxVoices);
    for (int i = 0; i < count; ++i)
        pitch[i] = voices[i].pitch;
}

// --- CChord ----------------------------------------------------------------------------------------

CChord::CChord()
{
    // Init leaves cc alone, so its starting state has to be set up here.
    cc.mHighestKey = -1;
    cc.setKnobs(nullptr);
    cc.setEngine(nullptr);
    cc.Init(true);
    Init();
}

CChord::CChord(const CChord& other)
    : root(other.root)
    , bass(other.bass)
    , melody(other.melody)
    , notesGiven(other.notesGiven)
    , type(other.type)
    , name(other.name)
    , notes(other.notes)
    , cc(other.cc)
{
}

// Fields are listed by hand here and in the copy constructor; a new one must be added to both.
CChord& CChord::operator=(const CChord& other)
{
    if (this != &other) {
        root = other.root;
        bass = other.bass;
        melody = other.melody;
        notesGiven = other.notesGiven;
        type = other.type;
        name = other.name;
        notes = other.notes;
        cc = other.cc;
    }
    return *this;
}

void CChord::Init()
{
    root.Clear(-127);
    bass.Clear(-127);
    melody.Clear(5);
    notesGiven = false;
    type = 0;
    notes.count = 0;
    if (!name.IsEmpty())
        name.Empty();
}

bool CChord::operator==(const CChord& other) const
{
    if (notesGiven != other.notesGiven)
        return false;
    if (!notesGiven)
        return type == other.type && root == other.root && bass == other.bass && melody == other.melody;
    // Melody, type and name are not compared for a chord given by its notes, and spelling counts:
    // a C# root differs from Db.
    if (root != other.root || bass != other.bass || notes.count != other.notes.count)
        return false;
    for (int i = 0; i < notes.count; ++i)
        if (notes.pitch[i] != other.notes.pitch[i])
            return false;
    return true;
}

void CChord::Enharmonic()
{
    root.Enharmonic();
    bass.Enharmonic();
    // A typed chord's melody keeps its spelling; the voices are plain pitches and need no change.
    if (notesGiven)
        melody.Enharmonic();
}

short CChord::GetMelPosition() const
{
    if (!root.HasNote() || type == 67)
        return 0;
    return melody.GetPosition();
}

const char* CChord::txtNoteChord(CNote note)
{
    static constexpr const char* kLetters[8] = {"C", "D", "E", "F", "G", "A", "B", "NC"};
    const int n = note.Note();
    return n >= 0 && n <= 7 ? kLetters[n] : "";
}

Zorvanta::String CChord::BassChord() const
{
    // Pitches are compared with their octave, so C# and Db at one height count as the same note,
    // but a bass an octave below the root is still written.
    if (!bass.HasNote() || bass.GetPitch() == root.GetPitch())
        return Zorvanta::String();
    return Zorvanta::String("/") + txtNoteChord(bass);
}

const char* CChord::ReferChord() const
{
    // The pointer is into this chord's own name, so don't keep it past a change to that name.
    if (notesGiven)
        return name.c_str();
    const ChordTypeT* rec = ChordTypeRecord(type);
    return rec ? rec->name : "";
}

void CChord::SetTypeChord(short code1, short code2, short code3)
{
    type = 0;
    for (int t = 0; t < kChordTableLen && gChordTable[t].name[0] != 0; ++t) {
        const ChordTypeT& r = gChordTable[t];
        // The cast compares code3 as an unsigned 16-bit value, so -1 is matched as 65535.
        if (r.typeCode1 == code1 && r.typeCode2 == code2 && r.typeCode3 == static_cast<uint16_t>(code3)) {
            type = static_cast<uint16_t>(t);
            return;
        }
    }
}

void CChord::Transpose(short n)
{
    int s = n;
    // Cuts the shift so that this pitch stays in 0..127: pitch 120 moved by 12 would reach 132, so
    // s becomes 7. Later limits work on the shift already cut.
    auto limit = [&s](int pitch) {
        if (pitch + s >= 128)
            s = 127 - pitch;
        else if (pitch + s < 0)
            s = -pitch;
    };
    // A chord without a melody note yet moves freely; its voicing is limited when made.
    const int mel = melody.GetPitch();
    if (melody.HasNote())
        limit(mel);
    if (notesGiven) {
        limit(root.GetPitch());
        // Keeps the melody at least the chord's span above 0, leaving room for the voices beneath
        // it. With voices 40 to 64, melody 64 and s = -50, 14 is less than 24, so s becomes -40
        // and the lowest voice lands on 0.
        const int span = notes.GetHighestVoice() - notes.GetLowestVoice();
        if (melody.HasNote() && mel + s < span)
            s = span - mel;
    }
    const auto shift = static_cast<short>(s);
    root.Transpose(shift);
    // The bass takes no part in the limits above; its own Transpose stops it at pitch 0, so a low
    // bass may move less than the melody.
    bass.Transpose(shift);
    melody.Transpose(shift);
    if (notesGiven)
        for (int i = 0; i < notes.count; ++i)
            notes.pitch[i] = static_cast<int16_t>(notes.pitch[i] + shift);
}
