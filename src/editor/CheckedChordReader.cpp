/*
 * Loads a chord through a tap on the stream, then admits it only if its header names a known kind
 * and the fields that kind uses are in range. The stream overload does the work; the byte overload
 * wraps its input in a memory stream and hands it on. The caller's chord is assigned as the last
 * step, so a refusal at any earlier one leaves it untouched.
 */
#include "editor/CheckedChordReader.h"

#include "base/StreamBuffer.h"
#include "chords/ChordName.h"
#include "chords/Kord.h"

namespace Zorvanta::checkedchord {

namespace {

bool PitchClass(int v) noexcept { return v >= 0 && v < kPitchClasses; }
bool Accidental(int v) noexcept { return v >= -1 && v <= 1; }

// Passes reads through and keeps the first byte read: Kord::Load reads any unknown kind
// as an empty chord, and only the header tells that apart from one written empty.
class HeaderTap final : public InputStream {
public:
    using InputStream::Read;

    explicit HeaderTap(InputStream& inner) : m_inner(inner) {}

    size_t Read(void* data, size_t count) override
    {
        const size_t got = m_inner.Read(data, count);
        // A read that returns nothing leaves m_header negative, so the first byte that really
        // arrives is kept and later reads cannot replace it.
        if (m_header < 0 && got > 0)
            m_header = *static_cast<const unsigned char*>(data);
        return got;
    }
    bool IsEOF() override { return m_inner.IsEOF(); }
    size_t Remaining() override { return m_inner.Remaining(); }
    void RejectLength() override { m_inner.RejectLength(); }

    // The kind is the low four bits, so a header of 0x12 gives 2; -1 means no byte has arrived.
    int Kind() const { return m_header < 0 ? -1 : (m_header & 0x0F); }

private:
    InputStream& m_inner;
    int m_header = -1;
};

} // namespace

bool RegularFieldsSound(int root, int type, int bass, int position, int sign, int bassSign) noexcept
{
    const bool bassSound = PitchClass(bass) || bass == kBassUnset || bass == kBassUnsetByte;
    return PitchClass(root) && type >= 0 && type < kChordTypeCount && bassSound && position >= 0
        && position <= kMaxPosition && Accidental(sign) && Accidental(bassSign);
}

bool FretSound(int fret) noexcept { return fret >= kMinFret && fret <= kMaxFret; }

bool KordSound(const Kord& kord) noexcept
{
    switch (kord.kind()) {
    case Kord::kEmpty:
        return true;
    case Kord::kRegular:
        return RegularFieldsSound(kord.root(), kord.type(), kord.bass(), kord.position(), kord.sign(), kord.bassSign());
    case Kord::kFret:
        for (int i = 0; i < Kord::kStrings; ++i)
            if (!FretSound(kord.fret(i)))
                return false;
        return true;
    }
    return false;
}

bool ReadCheckedKord(InputStream& in, Kord& out)
{
    HeaderTap tap(in);
    // Loading into a local keeps a half-read chord out of the caller's object.
    Kord read;
    try {
        if (!read.Load(tap))
            return false;
    } catch (const StreamBufferException&) {
        return false;
    }
    // This must be tested as well as the fields, because KordSound accepts any chord that loaded
    // as empty.
    const int kind = tap.Kind();
    if (kind != Kord::kEmpty && kind != Kord::kFret && kind != Kord::kRegular)
        return false;
    if (!KordSound(read))
        return false;
    out = read;
    return true;
}

bool ReadCheckedKord(const void* data, size_t size, Kord& out)
{
    if (!data || size == 0)
        return false;
    StreamBuffer buffer(data, size);
    MemoryStream stream(buffer);
    return ReadCheckedKord(stream, out);
}

std::string KordBytes(const Kord& kord)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    kord.Save(stream);
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

} // namespace Zorvanta::checkedchord
