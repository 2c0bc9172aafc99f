#pragma once
// Zorvanta::File: a buffered binary file over the C library's streams. The operations are
// virtual so that wrappers can count or redirect them; the byte streams read and write a
// File through read() and write().
//
// Thread roles: [control]. A File belongs to the thread that uses it. Failures show only
// in the results; nothing is printed.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Zorvanta {

class File {
public:
    // Access values; any other value makes open() fail.
    static constexpr unsigned kAccessRead = 0x80000000u; // an existing file, for reading
    static constexpr unsigned kAccessWrite = 0x40000000u; // created or truncated, for writing
    // Creation dispositions that callers pass alongside (the access alone decides).
    static constexpr unsigned kCreateAlways = 2;
    static constexpr unsigned kOpenExisting = 3;

    File() = default;
    // Opens at once, like open().
    File(const char* path, unsigned access, unsigned share = 0);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes a file that is still open first. The share argument is not used.
    virtual bool open(const char* path, unsigned access, unsigned share = 0);
    virtual void close();
    // The length in bytes; the position does not move. 0 when closed.
    virtual uint64_t length();
    // Truncates the file at the current position.
    virtual bool seteof();
    // 0 on success; origin is SEEK_SET, SEEK_CUR or SEEK_END. A closed file gives 0.
    virtual int seek(int64_t offset, int origin);
    // The number of bytes moved; 0 when closed.
    virtual size_t read(void* buffer, size_t n);
    virtual size_t write(const void* buffer, size_t n);

    bool isOK() const { return m_file != nullptr; }

private:
    FILE* m_file = nullptr;
};

} // namespace Zorvanta
