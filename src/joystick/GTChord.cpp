/*
 * Holds the arithmetic of the chord value: converting from and to AChord_t, packing into 32 bits
 * and transposing. The stored root and bass already include the transposition, so toAChord and
 * getPacked first take it out, and Unpack puts it back through Transpose. Negative notes are
 * markers rather than pitches.
 */
#include "joystick/GTChord.h"

namespace Zuruvove {

bool IsKnownChordType(int type)
{
    for (const AKnownChord& known : _KnownChords) {
        if (known.type == type)
            return true;
    }
    return false;
}

AGTChord& AGTChord::operator=(const AChord_t& name)
{
    root = name.root();
    type = name.type();
    bass = name.bass();
    rootMod = name.rootMod();
    bassMod = name.bassMod();
    transposition = name.transposition();
    valid = name.isValid();
    extraButtons = 0;
    outside = 0;
    position = name.position() > 0 ? name.position() : 1;
    return *this;
}

AChord_t AGTChord::toAChord() const
{
    // Built untransposed, then transposed, so the name says what was given.
    auto untransposed = [this](int note) {
        // The second modulo keeps the result in 0 to 11: note 2 with transposition 5 gives -3,
        // then 9. Negative markers pass unchanged.
        return note >= 0 ? ((note - transposition) % 12 + 12) % 12 : note;
    };
    AChord_t name(untransposed(root), type, untransposed(bass), rootMod, bassMod);
    if (transposition != 0)
        name.Transpose(transposition);
    return name;
}

// Leaves outside and extraButtons as they were; valid comes last because isValidName reads the new
// root and type.
void AGTChord::setChord(int r, int t, int b, int p)
{
    root = r;
    type = t;
    bass = b;
    rootMod = bassMod = AChord_t::kNatural;
    transposition = 0;
    position = p;
    valid = isValidName();
}

bool AGTChord::isValidName() const
{
    return root == AChord_t::kNoChord || (root >= 0 && root <= 12 && IsKnownChordType(type));
}

bool AGTChord::operator==(const AGTChord& o) const
{
    // transposition and extraButtons take no part, so chords that reach the same notes by
    // different transpositions can be equal.
    return root == o.root && type == o.type && bass == o.bass && rootMod == o.rootMod && bassMod == o.bassMod
        && valid == o.valid && outside == o.outside && (position & 0xFF) == (o.position & 0xFF);
}

namespace {
// Keeps the low eight bits: -1 becomes 0xFF, which the int8_t casts in Unpack turn back into -1.
uint32_t ByteOf(int v) { return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(v))); }
int Untransposed(int note, int t) { return note >= 0 ? ((note - t) % 12 + 12) % 12 : note; }
} // namespace

uint32_t AGTChord::getPacked() const
{
    // Brought into 0 to 11 to fit four bits; -3 is stored as 9.
    const int t = ((transposition % 12) + 12) % 12;
    uint32_t top = static_cast<uint32_t>(t);
    if (rootMod == AChord_t::kSharp)
        top |= 0x20;
    if (bass >= 0 && bassMod == AChord_t::kSharp)
        top |= 0x10;
    return ByteOf(Untransposed(root, t)) | ByteOf(type) << 8 | ByteOf(Untransposed(bass, t)) << 16 | top << 24;
}

void AGTChord::Unpack(uint32_t packed)
{
    root = static_cast<int8_t>(packed & 0xFF);
    type = static_cast<int8_t>((packed >> 8) & 0xFF);
    bass = static_cast<int8_t>((packed >> 16) & 0xFF);
    const uint32_t top = packed >> 24;
    rootMod = (top & 0x20) ? AChord_t::kSharp : AChord_t::kFlat;
    bassMod = (top & 0x10) ? AChord_t::kSharp : AChord_t::kFlat;
    // Zeroed first because Transpose adds to it: a stored root 9 with 5 in the top byte becomes
    // root 2, transposition 5.
    transposition = 0;
    Transpose(static_cast<int>(top & 0x0F));
}

void AGTChord::Transpose(int n)
{
    // s lies in -11 to 11, so adding 12 keeps the sum from going negative: root 2 moved by -3
    // gives 11.
    const int s = n % 12;
    if (root != -1 && root != AChord_t::kNoChord)
        root = (root + s + 12) % 12;
    if (bass != -1)
        bass = (bass + s + 12) % 12;
    transposition = (transposition + s) % 12;
}

} // namespace Zuruvove
