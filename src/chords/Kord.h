#pragma once
// Kord: the compact chord value that engine, chord track, Joystick mode and editor pass
// around. A plain 24-byte value: empty, a fret chord (six frets, string 0 first, and
// a 16-byte name field) or a regular chord (root, chord type, bass, neck position, and
// how root and bass are written: -1 flat, 0 plain, +1 sharp).
//
// The regular fields overlay the first four frets. A field the current kind does not use
// keeps whatever it held, so copying a regular chord over a fret chord leaves frets 4, 5
// and the name alone; nothing that reads a regular chord looks at them.
//
// Thread roles: a value, no locks, no allocation; every operation is [any] except Save
// and Load, which go through byte streams [control].

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Assert.h"

namespace Zorvanta {
class InputStream;
class OutputStream;
} // namespace Zorvanta

class Kord {
public:
    enum Kind : uint8_t { kEmpty = 0, kFret = 1, kRegular = 2 };
    static constexpr int kStrings = 6;
    static constexpr int kNameSize = 16;

    // Empty: every byte of the chord data zero.
    Kord() noexcept;
    // The same as setRegularKord with these values.
    Kord(int root, int type, int bass, int position, int sign, int bassSign) noexcept;
    Kord(const Kord& other) noexcept;
    Kord& operator=(const Kord& other) noexcept;

    // Kind 2; each field keeps its low 8 bits, each accidental its low 2 bits. Frets 4 and 5
    // and the name are not touched.
    void setRegularKord(int root, int type, int bass, int position, int sign, int bassSign) noexcept;
    // Kind 1, accidentals cleared, six frets stored (low 8 bits each; -1 = string not
    // played). The name argument is accepted for callers' sake but not stored: the name
    // field keeps what it held.
    void setFretKord(int f0, int f1, int f2, int f3, int f4, int f5, const char* name = nullptr) noexcept;
    void setFretKord(const int* frets, const char* name = nullptr) noexcept;

    Kind kind() const noexcept { return static_cast<Kind>(m_kind); }
    bool isRegularKord() const noexcept { return m_kind == kRegular; }
    bool isFretKord() const noexcept { return m_kind == kFret; }

    // Regular chords only: asking any other kind is a programming error and stops the
    // program, so callers test the kind first.
    int root() const noexcept
    {
        ZV_ASSERT(isRegularKord());
        return m_data[0];
    }
    int type() const noexcept
    {
        ZV_ASSERT(isRegularKord());
        return m_data[1];
    }
    int bass() const noexcept
    {
        ZV_ASSERT(isRegularKord());
        return m_data[2];
    }
    int position() const noexcept
    {
        ZV_ASSERT(isRegularKord());
        return m_data[3];
    }
    void setRoot(int v) noexcept
    {
        ZV_ASSERT(isRegularKord());
        m_data[0] = static_cast<signed char>(v);
    }
    void setType(int v) noexcept
    {
        ZV_ASSERT(isRegularKord());
        m_data[1] = static_cast<signed char>(v);
    }
    void setBass(int v) noexcept
    {
        ZV_ASSERT(isRegularKord());
        m_data[2] = static_cast<signed char>(v);
    }
    void setPosition(int v) noexcept
    {
        ZV_ASSERT(isRegularKord());
        m_data[3] = static_cast<signed char>(v);
    }

    // Fret chords only, strings 0 to 5.
    int fret(int n) const noexcept
    {
        ZV_ASSERT(isFretKord());
        ZV_ASSERT(0 <= n && n < 6);
        return m_data[n];
    }
    int operator[](int n) const noexcept { return fret(n); }
    signed char& operator[](int n) noexcept
    {
        ZV_ASSERT(isFretKord());
        ZV_ASSERT(0 <= n && n < 6);
        return m_data[n];
    }
    void setFret(int n, char value) noexcept
    {
        ZV_ASSERT(isFretKord());
        ZV_ASSERT(0 <= n && n < 6);
        m_data[n] = static_cast<signed char>(value);
    }

    // Any kind. Values read back sign-extended from 2 bits (-2 to 1).
    int sign() const noexcept { return m_sign; }
    int bassSign() const noexcept { return m_bassSign; }
    void setSign(int v) noexcept { m_sign = SignExtend2(v); }
    void setBassSign(int v) noexcept { m_bassSign = SignExtend2(v); }

    // The name field up to its first zero byte, at most 16 characters; any kind.
    std::string_view name() const noexcept;
    // Stores up to 16 characters, zero-filling the rest of the field; any kind.
    void setName(const char* text) noexcept;

    // Header byte (kind in the low four bits, accidental code in the high four), then six
    // frets and 16 name bytes for a fret chord, or root, type, bass, position for a
    // regular chord: 1, 23 or 5 bytes. [control]
    bool Save(Zorvanta::OutputStream& out) const;
    // Reads that form, older accidental codes included. An unknown kind reads as an
    // empty chord (root, type and bass -1) after one byte. False when a stream that
    // reports short reads ran out (what was read by then is kept); a memory stream raises
    // StreamBufferException instead, as for every read past its end. [control]
    bool Load(Zorvanta::InputStream& in);

    // Same kind, and: fret chords by frets and name text; regular chords by their four
    // fields, plus the accidental of root and bass wherever that note is a black key (or
    // no note, as for a missing bass); other kinds always equal.
    bool operator==(const Kord& other) const noexcept;
    bool operator!=(const Kord& other) const noexcept { return !(*this == other); }

    // Pitch classes 0, 2, 4, 5, 7, 9, 11 (taken modulo 12 with the sign of v).
    static bool IsWhiteKey(int v) noexcept;

private:
    static int SignExtend2(int v) noexcept
    {
        v &= 3;
        return v >= 2 ? v - 4 : v;
    }
    void CopyFrom(const Kord& other) noexcept;
    void MakeEmptyFields() noexcept;

    uint8_t m_kind;
    signed char m_sign : 2;
    signed char m_bassSign : 2;
    // Regular: root, type, bass, position. Fret: six frets, then the name field.
    signed char m_data[kStrings + kNameSize];
};
