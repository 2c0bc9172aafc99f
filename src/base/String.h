#pragma once
// Zorvanta::String: the 8-bit, NUL-terminated, reference-counted copy-on-write string that
// every subsystem passes texts, paths and names in. A String is one pointer wide; copies
// share the buffer and cost one atomic increment.
//
// Thread roles: a String object is used by one thread at a time [any]; buffers may be
// shared between threads (the count is atomic). Nothing here is for the audio thread:
// most operations may allocate.

#include <atomic>
#include <compare>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zorvanta {

// Header of a string buffer; the characters (and one terminating NUL) follow it directly
// in the same heap block.
class StringData {
public:
    // Frees the whole block; nothing for the shared empty string.
    virtual void Destroy();
    // False only for the shared empty string.
    virtual bool IsNotNil() const { return true; }

    // A buffer for n characters: count 1, both lengths n, NUL at index n.
    static StringData* New(size_t n);
    // The header of such a buffer; only for the start of a block of sizeof(StringData) +
    // n + 1 bytes, as New makes.
    explicit StringData(unsigned long n);
    // The process-wide empty string (count -1, never freed).
    static StringData* Nil_();

    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }

    // -1 marks a locked buffer and the shared empty string; 0 never occurs while live.
    std::atomic<int32_t> nRefs{1};
    uint64_t nDataLength = 0;
    uint64_t nAllocLength = 0;

protected:
    constexpr StringData() = default;
    constexpr StringData(int32_t refs) : nRefs(refs) {}
    ~StringData() = default;
};

class String {
public:
    String() noexcept;
    String(const char* s);
    String(const char* s, int n);
    String(const String& src);
    String(String&& src) noexcept;
    // n copies of c; empty for n below 1.
    String(char c, int n);
    ~String();

    String& operator=(const String& src);
    String& operator=(String&& src) noexcept;
    String& operator=(const char* s);
    // A one-character string; the NUL character gives the empty string.
    String& operator=(char c);
    void Empty();

    // Appending.
    String& operator+=(char c);
    String& operator+=(const char* s);
    String& operator+=(const String& s);

    // Access.
    char GetAt(int i) const;
    char operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char c);
    operator const char*() const noexcept { return m_pchData; }
    const char* c_str() const noexcept { return m_pchData; }
    std::string_view View() const noexcept { return {m_pchData, static_cast<size_t>(GetData()->nDataLength)}; }
    int GetLength() const noexcept { return static_cast<int>(GetData()->nDataLength); }
    bool IsEmpty() const noexcept { return GetData()->nDataLength == 0; }
    int GetAllocLength() const noexcept { return static_cast<int>(GetData()->nAllocLength); }

    // Comparison.
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;

    // Searching; -1 means not found.
    int Find(char c) const { return Find(c, 0); }
    int Find(char c, int start) const;
    int Find(const char* s) const { return Find(s, 0); }
    int Find(const char* s, int start) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;

    // Extraction; a result covering the whole string shares this buffer.
    String Mid(int first, int count) const;
    String Mid(int first) const;
    String Left(int n) const;
    String Right(int n) const;

    // Changing operations (each makes the buffer unshared first).
    void MakeLower();
    void MakeUpper();
    // Insert at i, clamped to 0 and the length; answer the new length. An empty or null
    // s changes nothing.
    int Insert(int i, char c);
    int Insert(int i, const char* s);
    // Removes every c; answers how many.
    int Remove(char c);
    // The longest leading part made only of characters in set, respectively of none of
    // them. A null set is a programming error.
    String SpanIncluding(const char* set) const;
    String SpanExcluding(const char* set) const;
    // Removes a trailing, respectively leading, run of c.
    void TrimRight(char c);
    void TrimLeft(char c);
    // Shrinks the buffer to the length.
    void FreeExtra();
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Delete(int index, int count = 1);
    void TrimRight();
    void TrimRight(const char* set);
    void TrimLeft();
    void TrimLeft(const char* set);

    // Direct buffer access.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    char* GetBufferSetLength(int newLength);
    char* LockBuffer();
    void UnlockBuffer();

    // printf-style formatting; every standard conversion is supported.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    static String NewWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    StringData* GetData() const noexcept { return reinterpret_cast<StringData*>(m_pchData) - 1; }

protected:
    void Init() noexcept;
    void InitCopy(const String& src);
    void AllocBuffer(size_t n);
    void Release();
    static void Release(StringData* data);
    void CopyBeforeWrite();
    void AllocBeforeWrite(size_t n);
    void AssignCopy(size_t n, const char* p);
    void ConcatCopy(size_t n1, const char* p1, size_t n2, const char* p2);
    void ConcatInPlace(size_t n, const char* p);
    void AllocCopy(String& dest, int n, int index, int extra) const;

    friend String operator+(const String&, const String&);
    friend String operator+(const String&, const char*);
    friend String operator+(const char*, const String&);
    friend String operator+(const String&, char);
    friend String operator+(char, const String&);

private:
    char* m_pchData;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);
String operator+(const String& a, char b);
String operator+(char a, const String& b);

inline bool operator==(const String& a, const String& b) { return a.Compare(b) == 0; }
inline bool operator!=(const String& a, const String& b) { return a.Compare(b) != 0; }
inline bool operator<(const String& a, const String& b) { return a.Compare(b) < 0; }
inline bool operator==(const String& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator!=(const String& a, const char* b) { return a.Compare(b) != 0; }
// By the text, as < orders. Without it C++20 finds <=> (and >, <=, >=) on the
// const char* conversion, so a pair, tuple or vector of strings would compare addresses.
inline std::strong_ordering operator<=>(const String& a, const String& b) { return a.Compare(b) <=> 0; }
inline std::strong_ordering operator<=>(const String& a, const char* b) { return a.Compare(b) <=> 0; }

} // namespace Zorvanta
