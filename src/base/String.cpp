/*
 * Implements a copy-on-write string whose m_pchData points at text lying directly behind a
 * StringData header with a reference count, a length and a capacity. Copies share one buffer by
 * raising the count; changing methods first call CopyBeforeWrite, AllocBeforeWrite or GetBuffer,
 * or build a new buffer, so other holders keep their text. A negative count means a locked buffer,
 * which is copied and not shared, or the static empty string, which is neither counted nor freed.
 * Lengths are stored, so text may contain NULs, but the methods built on C string functions stop
 * at the first one.
 */
#include "base/String.h"

#include "base/Assert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace Zorvanta {

namespace {

// Header of the one empty text that empty strings point at. IsNotNil tells it apart from heap
// buffers, and code that writes a count or length tests that first, since this object is shared by
// the whole program.
class NilStringData final : public StringData {
public:
    constexpr NilStringData() : StringData(-1) {}
    void Destroy() override {}
    bool IsNotNil() const override { return false; }
};

// The empty string's header with its terminator right behind it, built at compile time
// so that no thread can see it half made.
struct NilBlock {
    NilStringData header;
    char text[8];
};
constinit NilBlock sNil{};

static_assert(sizeof(StringData) % alignof(StringData) == 0);

// Lengths are handed out as int, so the limit keeps both the length and the length plus terminator
// within int range.
size_t CheckedLength(size_t n)
{
    ZV_ASSERT(n <= static_cast<size_t>(INT_MAX - 1));
    return n;
}

// Characters of a string up to its first NUL, bounded by its length.
size_t TextLength(const StringData* d)
{
    // The holder of a locked buffer may have written a shorter text without updating the length.
    // With nDataLength 10 and a NUL at index 3, the result is 3.
    return strnlen(d->data(), static_cast<size_t>(d->nDataLength));
}

} // namespace

// ---- StringData ----------------------------------------------------------------------

void StringData::Destroy()
{
    // New builds the header inside a char array, so the destructor is called by hand and the
    // memory is returned as that array; a plain delete would not match the allocation.
    this->StringData::~StringData();
    delete[] reinterpret_cast<char*>(this);
}

// Writes the terminator n bytes behind the header, so the object must sit in a block with room for
// it, as New provides.
StringData::StringData(unsigned long n) : nRefs(1), nDataLength(n), nAllocLength(n) { data()[n] = '\0'; }

StringData* StringData::New(size_t n)
{
    // One allocation holds header, n characters and terminator. The characters are left unset for
    // the caller to fill; the count starts at 1 and belongs to the caller.
    char* block = new char[sizeof(StringData) + n + 1];
    struct Buffer final : StringData {
        explicit Buffer(size_t length) : StringData(static_cast<unsigned long>(length)) {}
    };
    return new (block) Buffer(n);
}

StringData* StringData::Nil_()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(NilBlock, text) == sizeof(NilStringData), "the terminator must follow the header");
#pragma GCC diagnostic pop
    return &sNil.header;
}

// ---- construction --------------------------------------------------------------------

void String::Init() noexcept { m_pchData = StringData::Nil_()->data(); }

String::String() noexcept { Init(); }

String::String(const char* s)
{
    Init();
    // Null and "" both stay on the shared empty text and allocate nothing.
    if (s && *s) {
        size_t n = CheckedLength(std::strlen(s));
        AllocBuffer(n);
        std::memcpy(m_pchData, s, n);
    }
}

String::String(const char* s, int n)
{
    Init();
    // Takes exactly n bytes, so s needs no terminator and NULs inside are kept. Null is accepted
    // when n is 0.
    if (n != 0) {
        ZV_ASSERT(s != nullptr);
        ZV_ASSERT(n > 0);
        AllocBuffer(static_cast<size_t>(n));
        std::memcpy(m_pchData, s, static_cast<size_t>(n));
    }
}

void String::InitCopy(const String& src)
{
    StringData* sd = src.GetData();
    ZV_ASSERT(sd->nRefs.load(std::memory_order_relaxed) != 0);
    Init();
    if (sd->nRefs.load(std::memory_order_relaxed) < 0) {
        // A locked buffer belongs to one string; the empty string is never counted.
        size_t n = TextLength(sd);
        if (n) {
            AllocBuffer(n);
            std::memcpy(m_pchData, sd->data(), n);
        }
    } else {
        ZV_ASSERT(sd->IsNotNil());
        // Relaxed order is enough to add a reference, because src already holds one that keeps the
        // buffer alive.
        sd->nRefs.fetch_add(1, std::memory_order_relaxed);
        m_pchData = src.m_pchData;
    }
}

String::String(const String& src) { InitCopy(src); }

String::String(String&& src) noexcept
{
    StringData* sd = src.GetData();
    // Taking over the pointer leaves the count alone: the reference changes hands and src becomes
    // empty. Moving from a locked string leaves src unchanged.
    if (!sd->IsNotNil() || sd->nRefs.load(std::memory_order_relaxed) >= 0) {
        m_pchData = src.m_pchData;
        src.Init();
    } else {
        // Locked buffers keep their owner; moving from one copies the text.
        InitCopy(src);
    }
}

String::~String()
{
    StringData* d = GetData();
    // The test is <= 0 so that a locked buffer is freed too: its count goes from -1 to -2. A sole
    // owner goes from 1 to 0 and frees, while one of three holders goes from 3 to 2 and does not.
    if (d->IsNotNil() && d->nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
        d->Destroy();
}

String& String::operator=(const String& src)
{
    if (m_pchData == src.m_pchData)
        return *this;
    StringData* sd = src.GetData();
    // A locked target takes the characters into its own buffer when they fit, so a pointer
    // obtained from LockBuffer still shows the string's text.
    if (GetData()->nRefs.load(std::memory_order_relaxed) < 0 && GetData()->IsNotNil()) {
        AssignCopy(static_cast<size_t>(sd->nDataLength), src.m_pchData);
    } else if (sd->nRefs.load(std::memory_order_relaxed) >= 0) {
        ZV_ASSERT(sd->IsNotNil());
        sd->nRefs.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_pchData = src.m_pchData;
    } else {
        // The source is locked or empty here, and neither may be shared by counting. Assigning the
        // empty string to an unshared one sets the length to 0 and keeps the capacity.
        AssignCopy(static_cast<size_t>(sd->nDataLength), src.m_pchData);
    }
    return *this;
}

String& String::operator=(String&& src) noexcept
{
    if (this == &src || m_pchData == src.m_pchData)
        return *this;
    StringData* mine = GetData();
    StringData* theirs = src.GetData();
    bool mineLocked = mine->IsNotNil() && mine->nRefs.load(std::memory_order_relaxed) < 0;
    bool theirsLocked = theirs->IsNotNil() && theirs->nRefs.load(std::memory_order_relaxed) < 0;
    // A locked buffer on either side must stay with its string, so the copying assignment takes
    // over and src keeps its text.
    if (mineLocked || theirsLocked)
        return *this = static_cast<const String&>(src);
    Release();
    m_pchData = src.m_pchData;
    src.Init();
    return *this;
}

String& String::operator=(const char* s)
{
    // Null clears the string. s may point into this string's own text; AssignCopy handles that.
    AssignCopy(s ? CheckedLength(std::strlen(s)) : 0, s);
    return *this;
}

void String::Empty()
{
    StringData* d = GetData();
    if (d->nDataLength == 0)
        return;
    // An ordinary buffer is given up, whereas a locked one is kept and its length set to 0.
    if (d->nRefs.load(std::memory_order_relaxed) >= 0)
        Release();
    else
        *this = "";
    ZV_ASSERT(GetData()->nDataLength == 0);
    ZV_ASSERT(GetData()->nRefs.load(std::memory_order_relaxed) < 0 || GetData()->nAllocLength == 0);
}

// ---- building blocks -----------------------------------------------------------------

void String::AllocBuffer(size_t n)
{
    // Overwrites m_pchData without releasing the buffer it pointed at. Callers must have released
    // it already, or hold its header and release it after copying, otherwise the old buffer leaks.
    CheckedLength(n);
    if (n == 0)
        Init();
    else
        m_pchData = StringData::New(n)->data();
}

void String::Release()
{
    // Ends on the empty text, so the string stays valid even if the next allocation fails.
    StringData* d = GetData();
    if (d->IsNotNil()) {
        ZV_ASSERT(d->nRefs.load(std::memory_order_relaxed) != 0);
        if (d->nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
            d->Destroy();
        Init();
    }
}

// For a buffer the string has already turned away from: m_pchData is left alone, so the new text
// survives.
void String::Release(StringData* d)
{
    if (d->IsNotNil()) {
        ZV_ASSERT(d->nRefs.load(std::memory_order_relaxed) != 0);
        if (d->nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
            d->Destroy();
    }
}

void String::CopyBeforeWrite()
{
    StringData* d = GetData();
    // Counts of 1 and below need no copy. The empty string also passes unchanged, so callers must
    // not write characters to it afterwards.
    if (d->nRefs.load(std::memory_order_acquire) > 1) {
        size_t n = static_cast<size_t>(d->nDataLength);
        AllocBuffer(n);
        std::memcpy(m_pchData, d->data(), n + 1);
        // Released last, because the copy above still reads from the old buffer. With three
        // holders, the new buffer has count 1 and the old one drops to 2.
        Release(d);
    }
    ZV_ASSERT(GetData()->nRefs.load(std::memory_order_relaxed) <= 1);
}

void String::AllocBeforeWrite(size_t n)
{
    StringData* d = GetData();
    // For callers that replace the whole text: the old characters are lost when a new buffer is
    // needed. A locked count of -1 is not above 1, so a locked buffer is reused as long as n fits
    // its capacity.
    if (d->nRefs.load(std::memory_order_acquire) > 1 || n > d->nAllocLength) {
        Release();
        AllocBuffer(n);
    }
    ZV_ASSERT(GetData()->nRefs.load(std::memory_order_relaxed) <= 1);
}

void String::AssignCopy(size_t n, const char* p)
{
    // Empty assigned to empty ends here, before anything could write to the shared empty header.
    if (n == 0 && !GetData()->IsNotNil())
        return;
    if (n > 0 && p >= m_pchData && p < m_pchData + GetData()->nDataLength + 1) {
        // Assigning part of ourselves: the copy must survive the reallocation.
        String tmp(p, static_cast<int>(n));
        // The temporary has a buffer of its own, so this second call does not find an overlap and
        // runs straight through.
        AssignCopy(n, tmp.m_pchData);
        return;
    }
    AllocBeforeWrite(n);
    // Dropping a shared buffer for a length of 0 leads to the empty text, which already has its
    // length and terminator.
    if (!GetData()->IsNotNil())
        return;
    if (n)
        std::memcpy(m_pchData, p, n);
    GetData()->nDataLength = n;
    m_pchData[n] = '\0';
}

void String::ConcatCopy(size_t n1, const char* p1, size_t n2, const char* p2)
{
    size_t n = n1 + n2;
    // Leaves the string as it was, which suits the operators below because they start from a fresh
    // empty one. Otherwise m_pchData is replaced unreleased, so the caller must deal with the old
    // buffer.
    if (n == 0)
        return;
    AllocBuffer(CheckedLength(n));
    if (n1)
        std::memcpy(m_pchData, p1, n1);
    if (n2)
        std::memcpy(m_pchData + n1, p2, n2);
}

void String::ConcatInPlace(size_t n, const char* p)
{
    if (n == 0)
        return;
    StringData* d = GetData();
    // In place only when unshared, not the empty text, and with enough capacity. A new buffer gets
    // no spare room: "abc" plus two characters makes a capacity of 5, and the next append
    // allocates again. GetBuffer(100) beforehand avoids that for appends up to 100 characters.
    if (d->nRefs.load(std::memory_order_acquire) <= 1 && d->IsNotNil() && d->nDataLength + n <= d->nAllocLength) {
        std::memmove(m_pchData + d->nDataLength, p, n);
        d->nDataLength += n;
        ZV_ASSERT(d->nDataLength <= d->nAllocLength);
        m_pchData[d->nDataLength] = '\0';
    } else {
        StringData* old = d;
        ConcatCopy(static_cast<size_t>(old->nDataLength), old->data(), n, p);
        ZV_ASSERT(old != nullptr);
        // p may point into the old text, as in s += s, so the old buffer is released only after
        // both parts are copied.
        Release(old);
    }
}

void String::AllocCopy(String& dest, int n, int index, int extra) const
{
    int total = n + extra;
    if (total == 0) {
        // dest's pointer is replaced without a release, so dest must be freshly made.
        dest.Init();
    } else {
        dest.AllocBuffer(static_cast<size_t>(total));
        std::memcpy(dest.m_pchData, m_pchData + index, static_cast<size_t>(n));
    }
}

// ---- appending -----------------------------------------------------------------------

String& String::operator+=(char c)
{
    // A NUL counts as a character: the length grows by one, though the C string functions still
    // stop before it.
    ConcatInPlace(1, &c);
    return *this;
}

String& String::operator+=(const char* s)
{
    if (s)
        ConcatInPlace(CheckedLength(std::strlen(s)), s);
    return *this;
}

String& String::operator+=(const String& s)
{
    ConcatInPlace(static_cast<size_t>(s.GetData()->nDataLength), s.m_pchData);
    return *this;
}

String operator+(const String& a, const String& b)
{
    String r;
    r.ConcatCopy(a.GetData()->nDataLength, a.m_pchData, b.GetData()->nDataLength, b.m_pchData);
    return r;
}

String operator+(const String& a, const char* b)
{
    String r;
    // A null C string counts as empty text; with a length of 0 the pointer is not read.
    r.ConcatCopy(a.GetData()->nDataLength, a.m_pchData, b ? std::strlen(b) : 0, b);
    return r;
}

String operator+(const char* a, const String& b)
{
    String r;
    r.ConcatCopy(a ? std::strlen(a) : 0, a, b.GetData()->nDataLength, b.m_pchData);
    return r;
}

String operator+(const String& a, char b)
{
    String r;
    r.ConcatCopy(a.GetData()->nDataLength, a.m_pchData, 1, &b);
    return r;
}

String operator+(char a, const String& b)
{
    String r;
    r.ConcatCopy(1, &a, b.GetData()->nDataLength, b.m_pchData);
    return r;
}

// ---- access and comparison -----------------------------------------------------------

char String::GetAt(int i) const
{
    ZV_ASSERT(i >= 0);
    ZV_ASSERT(i < static_cast<int>(GetData()->nDataLength));
    return m_pchData[i];
}

void String::SetAt(int i, char c)
{
    ZV_ASSERT(i >= 0);
    ZV_ASSERT(i < static_cast<int>(GetData()->nDataLength));
    // Without this, the other strings sharing the buffer would change too.
    CopyBeforeWrite();
    m_pchData[i] = c;
}

int String::Compare(const char* s) const
{
    ZV_ASSERT(s != nullptr);
    return std::strcmp(m_pchData, s);
}

int String::CompareNoCase(const char* s) const
{
    ZV_ASSERT(s != nullptr);
    return strcasecmp(m_pchData, s);
}

// ---- searching -----------------------------------------------------------------------

int String::Find(char c, int start) const
{
    int len = GetLength();
    if (start < 0)
        start = 0;
    // With c as NUL, strchr finds the terminator, so the result is the index of the first NUL at
    // or after start; a start at the end gives -1.
    if (start >= len)
        return -1;
    const char* p = std::strchr(m_pchData + start, c);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int String::Find(const char* s, int start) const
{
    ZV_ASSERT(s != nullptr);
    int len = GetLength();
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed, as an empty search text matches there: Find("", 3)
    // in "abc" returns 3.
    if (start > len)
        return -1;
    const char* p = std::strstr(m_pchData + start, s);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int String::ReverseFind(char c) const
{
    const char* p = std::strrchr(m_pchData, c);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int String::FindOneOf(const char* set) const
{
    ZV_ASSERT(set != nullptr);
    const char* p = std::strpbrk(m_pchData, set);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

// ---- extraction ----------------------------------------------------------------------

String String::Mid(int first, int count) const
{
    int len = GetLength();
    if (first < 0)
        first = 0;
    if (first > len)
        first = len;
    if (count < 0)
        count = 0;
    // Compared by subtraction, since first + count could overflow for a count such as INT_MAX.
    // Mid(4, 10) of "abcdef" becomes count 2 and gives "ef".
    if (count > len - first)
        count = len - first;
    ZV_ASSERT(first >= 0);
    ZV_ASSERT(first + count <= len);
    // Asking for the whole text shares the buffer instead of copying it.
    if (first == 0 && count == len)
        return *this;
    String dest;
    AllocCopy(dest, count, first, 0);
    return dest;
}

String String::Mid(int first) const
{
    if (first < 0)
        first = 0;
    // A first beyond the end makes the count negative, which the other Mid turns into 0: Mid(5) of
    // "abc" is empty.
    return Mid(first, GetLength() - first);
}

String String::Left(int n) const
{
    if (n < 0)
        n = 0;
    if (n >= GetLength())
        return *this;
    String dest;
    AllocCopy(dest, n, 0, 0);
    return dest;
}

String String::Right(int n) const
{
    if (n < 0)
        n = 0;
    int len = GetLength();
    if (n >= len)
        return *this;
    String dest;
    AllocCopy(dest, n, len - n, 0);
    return dest;
}

// ---- changing ------------------------------------------------------------------------

void String::MakeLower()
{
    CopyBeforeWrite();
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed. Stops at the first NUL.
    for (char* p = m_pchData; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

int String::Replace(char oldChar, char newChar)
{
    if (oldChar == newChar)
        return 0;
    // Nothing to replace: a shared buffer stays shared.
    size_t n = static_cast<size_t>(GetData()->nDataLength);
    const void* first = std::memchr(m_pchData, oldChar, n);
    if (!first)
        return 0;
    // Kept as an index, because CopyBeforeWrite may move the text and leave the found pointer on
    // the old buffer.
    const size_t from = static_cast<size_t>(static_cast<const char*>(first) - m_pchData);
    CopyBeforeWrite();
    int count = 0;
    for (size_t i = from; i < n; ++i) {
        if (m_pchData[i] == oldChar) {
            m_pchData[i] = newChar;
            ++count;
        }
    }
    return count;
}

int String::Replace(const char* oldText, const char* newText)
{
    if (!oldText || !*oldText)
        return 0;
    if (!newText)
        newText = "";
    // The replacement text may live inside this string; keep a copy of both texts.
    String oldCopy(oldText);
    String newCopy(newText);
    const int oldLen = oldCopy.GetLength();
    const int newLen = newCopy.GetLength();

    // Count non-overlapping hits in every NUL-separated piece of the text.
    int count = 0;
    {
        const char* start = m_pchData;
        const char* end = m_pchData + GetData()->nDataLength;
        while (start < end) {
            const char* hit;
            while ((hit = std::strstr(start, oldCopy)) != nullptr) {
                ++count;
                start = hit + oldLen;
            }
            // Steps over the NUL that ended the search, to the next piece or past the end.
            start += std::strlen(start) + 1;
        }
    }
    if (count == 0)
        return 0;

    CopyBeforeWrite();
    int oldTotal = GetLength();
    // Computed in 64 bits so that the length check sees the true size. Replacing "-" by "--" in
    // "a-b-c" gives 5 + 1 * 2 = 7.
    long long grown = static_cast<long long>(oldTotal) + static_cast<long long>(newLen - oldLen) * count;
    int newTotal = static_cast<int>(CheckedLength(static_cast<size_t>(grown)));
    if (static_cast<uint64_t>(newTotal) > GetData()->nAllocLength) {
        StringData* old = GetData();
        AllocBuffer(static_cast<size_t>(newTotal));
        std::memcpy(m_pchData, old->data(), static_cast<size_t>(oldTotal) + 1);
        Release(old);
    }

    char* start = m_pchData;
    int curLen = oldTotal;
    char* end = m_pchData + curLen;
    while (start < end) {
        char* hit;
        while ((hit = std::strstr(start, oldCopy)) != nullptr) {
            // The characters after the hit, without the terminator, which is rewritten below. In
            // "a-b-c" with "--" for "-", the first hit at 1 moves a tail of 3 and curLen becomes
            // 6; the second, now at 4, moves a tail of 1 and curLen becomes 7.
            int tail = curLen - static_cast<int>(hit - m_pchData) - oldLen;
            std::memmove(hit + newLen, hit + oldLen, static_cast<size_t>(tail));
            std::memcpy(hit, newCopy, static_cast<size_t>(newLen));
            curLen += newLen - oldLen;
            m_pchData[curLen] = '\0';
            // Continues behind the inserted text, so a replacement that contains the search text
            // is not replaced again.
            start = hit + newLen;
            end = m_pchData + curLen;
        }
        start += std::strlen(start) + 1;
    }
    ZV_ASSERT(m_pchData[newTotal] == '\0');
    GetData()->nDataLength = static_cast<uint64_t>(newTotal);
    return count;
}

int String::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    int len = GetLength();
    if (count > 0 && index < len) {
        if (count > len - index)
            count = len - index;
        CopyBeforeWrite();
        // The extra one carries the terminator along. Delete(1, 2) on "abcdef" moves 4 bytes,
        // "def" and its NUL, to index 1.
        int rest = len - (index + count) + 1;
        std::memmove(m_pchData + index, m_pchData + index + count, static_cast<size_t>(rest));
        GetData()->nDataLength = static_cast<uint64_t>(len - count);
    }
    return len;
}

namespace {
template<class Match>
void TrimRightWhere(String& s, char* text, Match match)
{
    // Start of the matching run in progress, forgotten at each character that does not match, so
    // what remains at the end is the trailing run. For "ab  c  " it is index 5. The caller must
    // have unshared text, as the cut is written into it.
    char* runStart = nullptr;
    for (char* p = text; *p; ++p) {
        if (match(*p)) {
            if (!runStart)
                runStart = p;
        } else {
            runStart = nullptr;
        }
    }
    if (runStart) {
        *runStart = '\0';
        s.GetData()->nDataLength = static_cast<uint64_t>(runStart - text);
    }
}
} // namespace

void String::TrimRight()
{
    // The common case, nothing to trim, neither scans the text nor unshares it.
    const size_t n = std::strlen(m_pchData);
    if (n == 0 || !std::isspace(static_cast<unsigned char>(m_pchData[n - 1])))
        return;
    CopyBeforeWrite();
    // m_pchData is read after CopyBeforeWrite, so the helper works on the string's own copy.
    TrimRightWhere(*this, m_pchData, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

void String::TrimRight(const char* set)
{
    if (!set || !*set)
        return;
    CopyBeforeWrite();
    TrimRightWhere(*this, m_pchData, [set](char c) { return std::strchr(set, c) != nullptr; });
}

void String::TrimLeft()
{
    if (!std::isspace(static_cast<unsigned char>(m_pchData[0])))
        return;
    CopyBeforeWrite();
    const char* p = m_pchData;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p != m_pchData) {
        size_t skip = static_cast<size_t>(p - m_pchData);
        size_t rest = static_cast<size_t>(GetData()->nDataLength) - skip;
        // Moves the terminator too: "  ab" has skip 2 and rest 2, so 3 bytes move to the front.
        // The areas overlap, hence memmove.
        std::memmove(m_pchData, p, rest + 1);
        GetData()->nDataLength = rest;
    }
}

void String::TrimLeft(const char* set)
{
    if (!set || !*set)
        return;
    CopyBeforeWrite();
    const char* p = m_pchData;
    // The test for NUL must come first: strchr also finds the terminator of set, so without it the
    // loop would run past the end of the text.
    while (*p && std::strchr(set, *p))
        ++p;
    if (p != m_pchData) {
        size_t skip = static_cast<size_t>(p - m_pchData);
        size_t rest = static_cast<size_t>(GetData()->nDataLength) - skip;
        std::memmove(m_pchData, p, rest + 1);
        GetData()->nDataLength = rest;
    }
}

// ---- direct buffer access ------------------------------------------------------------

char* String::GetBuffer(int minLength)
{
    // Returns an unshared buffer with room for minLength characters and leaves the length
    // unchanged; after writing, the caller sets it with ReleaseBuffer. A shared "abc" with
    // minLength 10 gets a new buffer of capacity 10 and length 3. For an empty string with
    // minLength 0 the result is the shared empty text, which must not be written to.
    ZV_ASSERT(minLength >= 0);
    StringData* d = GetData();
    if (d->nRefs.load(std::memory_order_acquire) > 1 || static_cast<uint64_t>(minLength) > d->nAllocLength) {
        size_t oldLen = static_cast<size_t>(d->nDataLength);
        size_t n = std::max(static_cast<size_t>(minLength), oldLen);
        AllocBuffer(n);
        if (n) {
            std::memcpy(m_pchData, d->data(), oldLen + 1);
            GetData()->nDataLength = oldLen;
        }
        Release(d);
    }
    ZV_ASSERT(GetData()->nRefs.load(std::memory_order_relaxed) <= 1);
    return m_pchData;
}

void String::ReleaseBuffer(int newLength)
{
    CopyBeforeWrite();
    if (!GetData()->IsNotNil())
        return;
    // A negative length means measure the text. The search is bounded by the capacity, in case the
    // caller filled the buffer without a terminator.
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_pchData, static_cast<size_t>(GetData()->nAllocLength)));
    ZV_ASSERT(newLength <= static_cast<int>(GetData()->nAllocLength));
    GetData()->nDataLength = static_cast<uint64_t>(newLength);
    m_pchData[newLength] = '\0';
}

char* String::GetBufferSetLength(int newLength)
{
    ZV_ASSERT(newLength >= 0);
    GetBuffer(newLength);
    if (GetData()->IsNotNil()) {
        // Characters added beyond the old length have no defined value until the caller writes
        // them.
        GetData()->nDataLength = static_cast<uint64_t>(newLength);
        m_pchData[newLength] = '\0';
    }
    return m_pchData;
}

char* String::LockBuffer()
{
    char* p = GetBuffer(0);
    // With the count at -1, copies of this string duplicate the text instead of sharing the
    // buffer. The empty text belongs to every empty string and is left as it is.
    if (GetData()->IsNotNil())
        GetData()->nRefs.store(-1, std::memory_order_relaxed);
    return p;
}

void String::UnlockBuffer()
{
    ZV_ASSERT(GetData()->nRefs.load(std::memory_order_relaxed) == -1);
    if (GetData()->IsNotNil())
        GetData()->nRefs.store(1, std::memory_order_relaxed);
}

// ---- formatting ----------------------------------------------------------------------

void String::FormatV(const char* format, va_list args)
{
    ZV_ASSERT(format != nullptr);
    // Measure with the platform formatter, then format into a buffer of that size: no
    // estimate can be too small, and every conversion the C library knows works.
    va_list measure;
    // Measuring uses up an argument list, and the formatting pass below needs a fresh one.
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A formatter error and an empty result both leave the string empty.
    if (n <= 0) {
        Empty();
        return;
    }
    // Format into a fresh buffer: an argument may point into our own text.
    String result;
    result.AllocBuffer(CheckedLength(static_cast<size_t>(n)));
    std::vsnprintf(result.m_pchData, static_cast<size_t>(n) + 1, format, args);
    // Measures again up to the first NUL, so a "%c" given 0 yields length 0 although the formatter
    // reported 1.
    result.ReleaseBuffer(-1);
    // A locked string gets the characters copied in, keeping its buffer if they fit; otherwise the
    // result's buffer is taken over without copying.
    if (GetData()->IsNotNil() && GetData()->nRefs.load(std::memory_order_relaxed) < 0)
        AssignCopy(static_cast<size_t>(result.GetData()->nDataLength), result.m_pchData);
    else
        *this = std::move(result);
}

void String::Format(const char* format, ...)
{
    ZV_ASSERT(format != nullptr);
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

String String::NewWithFormat(const char* format, ...)
{
    String s;
    va_list args;
    va_start(args, format);
    s.FormatV(format, args);
    va_end(args);
    return s;
}

// Additions of the views.

String::String(char c, int n)
{
    Init();
    // A count of 0 or less gives the empty string.
    if (n >= 1) {
        AllocBuffer(static_cast<size_t>(n));
        std::memset(m_pchData, c, static_cast<size_t>(n));
    }
}

String& String::operator=(char c)
{
    if (c == '\0')
        Empty();
    else
        AssignCopy(1, &c);
    return *this;
}

void String::MakeUpper()
{
    CopyBeforeWrite();
    for (char* p = m_pchData; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

int String::Insert(int i, char c)
{
    const char text[2] = {c, '\0'};
    // A NUL would end the helper text at once, so nothing is inserted and the length is returned.
    if (c == '\0')
        return GetLength();
    return Insert(i, text);
}

int String::Insert(int i, const char* s)
{
    const size_t length = static_cast<size_t>(GetData()->nDataLength);
    const size_t add = s ? std::strlen(s) : 0;
    if (add == 0)
        return static_cast<int>(length);
    // Positions outside the text are moved to its nearest end: Insert(10, "x") on "abc" appends
    // and returns 4.
    const size_t at = static_cast<size_t>(std::clamp<long long>(i, 0, static_cast<long long>(length)));
    String joined;
    // Joining in a separate buffer allows s to point into this string. AllocBuffer has already set
    // the terminator behind the last character.
    joined.AllocBuffer(length + add);
    std::memcpy(joined.m_pchData, m_pchData, at);
    std::memcpy(joined.m_pchData + at, s, add);
    std::memcpy(joined.m_pchData + at + add, m_pchData + at, length - at);
    *this = joined;
    return static_cast<int>(length + add);
}

int String::Remove(char c)
{
    if (IsEmpty())
        return 0;
    CopyBeforeWrite();
    // Kept characters are packed towards the front; out never passes p, so no unread character is
    // overwritten. Removing 'a' from "banana" leaves "bnn" and returns 3. The loop runs by length,
    // so it also works across NULs.
    char* out = m_pchData;
    const char* end = m_pchData + GetData()->nDataLength;
    for (const char* p = m_pchData; p < end; ++p)
        if (*p != c)
            *out++ = *p;
    const int removed = static_cast<int>(end - out);
    *out = '\0';
    GetData()->nDataLength = static_cast<uint64_t>(out - m_pchData);
    return removed;
}

String String::SpanIncluding(const char* set) const
{
    ZV_ASSERT(set != nullptr);
    // strspn measures the leading run of characters found in set, so "123abc" with set
    // "0123456789" gives "123". When the whole text matches, Left shares the buffer.
    return Left(static_cast<int>(std::strspn(m_pchData, set)));
}

String String::SpanExcluding(const char* set) const
{
    ZV_ASSERT(set != nullptr);
    return Left(static_cast<int>(std::strcspn(m_pchData, set)));
}

void String::TrimRight(char c)
{
    // A NUL makes an empty set, for which nothing is trimmed.
    const char set[2] = {c, '\0'};
    TrimRight(set);
}

void String::TrimLeft(char c)
{
    const char set[2] = {c, '\0'};
    TrimLeft(set);
}

void String::FreeExtra()
{
    StringData* d = GetData();
    // The empty text and full buffers have nothing to give back, and a locked buffer must not
    // move.
    if (!d->IsNotNil() || d->nRefs.load(std::memory_order_acquire) < 0 || d->nDataLength == d->nAllocLength)
        return;
    const size_t n = static_cast<size_t>(d->nDataLength);
    if (n == 0) {
        // Spare room without text: the string returns to the shared empty text and needs no new
        // buffer.
        Release();
        return;
    }
    StringData* fresh = StringData::New(n);
    std::memcpy(fresh->data(), d->data(), n);
    // If the buffer was shared, the other holders keep it with its spare room, and this string
    // alone moves to the exact-size copy.
    Release(d);
    m_pchData = fresh->data();
}

} // namespace Zorvanta
