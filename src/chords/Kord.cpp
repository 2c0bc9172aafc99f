#include "chords/Kord.h"

#include "base/Stream.h"

#include <cstring>

namespace {

constexpr int kFretBytes = Kord::kStrings + Kord::kNameSize;
constexpr int kRegularBytes = 4;

} // namespace

Kord::Kord() noexcept
    : m_kind(kEmpty)
    , m_sign(0)
    , m_bassSign(0)
{
    std::memset(m_data, 0, sizeof m_data);
}

Kord::Kord(int root, int type, int bass, int position, int sign, int bassSign) noexcept
    : Kord()
{
    setRegularKord(root, type, bass, position, sign, bassSign);
}

Kord::Kord(const Kord& other) noexcept
    : Kord()
{
    CopyFrom(other);
}

Kord& Kord::operator=(const Kord& other) noexcept
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void Kord::CopyFrom(const Kord& other) noexcept
{
    m_kind = other.m_kind;
    m_sign = other.m_sign;
    m_bassSign = other.m_bassSign;
    if (m_kind == kFret)
        std::memcpy(m_data, other.m_data, kFretBytes);
    else if (m_kind == kRegular)
        std::memcpy(m_data, other.m_data, kRegularBytes);
    else
        MakeEmptyFields();
}

void Kord::MakeEmptyFields() noexcept
{
    m_data[0] = -1;
    m_data[1] = -1;
    m_data[2] = -1;
    m_data[3] = 0;
}

void Kord::setRegularKord(int root, int type, int bass, int position, int sign, int bassSign) noexcept
{
    m_kind = kRegular;
    m_data[0] = static_cast<signed char>(root);
    m_data[1] = static_cast<signed char>(type);
    m_data[2] = static_cast<signed char>(bass);
    m_data[3] = static_cast<signed char>(position);
    setSign(sign);
    setBassSign(bassSign);
}

void Kord::setFretKord(int f0, int f1, int f2, int f3, int f4, int f5, const char*) noexcept
{
    const int frets[kStrings] = {f0, f1, f2, f3, f4, f5};
    setFretKord(frets);
}

void Kord::setFretKord(const int* frets, const char*) noexcept
{
    m_kind = kFret;
    m_sign = 0;
    m_bassSign = 0;
    for (int i = 0; i < kStrings; ++i)
        m_data[i] = static_cast<signed char>(frets ? frets[i] : -1);
}

std::string_view Kord::name() const noexcept
{
    const char* p = reinterpret_cast<const char*>(m_data + kStrings);
    return {p, strnlen(p, kNameSize)};
}

void Kord::setName(const char* text) noexcept
{
    char* p = reinterpret_cast<char*>(m_data + kStrings);
    std::memset(p, 0, kNameSize);
    if (text)
        std::memcpy(p, text, strnlen(text, kNameSize));
}

bool Kord::Save(Zorvanta::OutputStream& out) const
{
    const int rootAcc = m_sign;
    const int bassAcc = m_bassSign;
    const int code = (rootAcc == 0 && bassAcc == 0) ? 0 : rootAcc + 4 * bassAcc + 7;
    const unsigned char header = static_cast<unsigned char>(((code & 0x0F) << 4) | (m_kind & 0x0F));
    if (out.Write(&header, 1) != 1)
        return false;
    if (m_kind == kFret)
        return out.Write(m_data, kFretBytes) == static_cast<size_t>(kFretBytes);
    if (m_kind == kRegular)
        return out.Write(m_data, kRegularBytes) == static_cast<size_t>(kRegularBytes);
    return true;
}

bool Kord::Load(Zorvanta::InputStream& in)
{
    unsigned char header = 0;
    if (in.Read(&header, 1) != 1)
        return false;
    const int h = header >> 4;
    int rootAcc = 0;
    int bassAcc = 0;
    if (h == 1) {
        // Older writers marked "both sharp" this way.
        rootAcc = bassAcc = 1;
    } else if (h == 15) {
        // ... and "both flat" as a negative high nibble.
        rootAcc = bassAcc = -1;
    } else if (h != 0) {
        rootAcc = ((h - 2) % 4) - 1;
        bassAcc = ((h - 2) / 4) - 1;
        // Codes 5, 9, 13 and 14 are never written; the 2 they decode to is no accidental
        // (it would read as -2 and not survive the next save), so it reads as none.
        if (rootAcc == 2)
            rootAcc = 0;
        if (bassAcc == 2)
            bassAcc = 0;
    }
    setSign(rootAcc);
    setBassSign(bassAcc);

    const int kind = header & 0x0F;
    if (kind == kFret || kind == kRegular) {
        m_kind = static_cast<uint8_t>(kind);
        const size_t n = kind == kFret ? kFretBytes : kRegularBytes;
        signed char bytes[kFretBytes];
        std::memcpy(bytes, m_data, sizeof bytes);
        const size_t got = in.Read(bytes, n);
        std::memcpy(m_data, bytes, got <= n ? got : n);
        return got == n;
    }
    m_kind = kEmpty;
    MakeEmptyFields();
    return true;
}

bool Kord::IsWhiteKey(int v) noexcept
{
    const int r = v % 12;
    const bool even = (v % 2) == 0;
    return (r <= 4 && even) || (r > 4 && !even);
}

bool Kord::operator==(const Kord& other) const noexcept
{
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == kFret) {
        if (std::memcmp(m_data, other.m_data, kStrings) != 0)
            return false;
        return strncmp(reinterpret_cast<const char*>(m_data + kStrings),
                   reinterpret_cast<const char*>(other.m_data + kStrings), kNameSize)
            == 0;
    }
    if (m_kind == kRegular) {
        if (std::memcmp(m_data, other.m_data, kRegularBytes) != 0)
            return false;
        if (!IsWhiteKey(m_data[0]) && m_sign != other.m_sign)
            return false;
        if (!IsWhiteKey(m_data[2]) && m_bassSign != other.m_bassSign)
            return false;
        return true;
    }
    return true;
}
