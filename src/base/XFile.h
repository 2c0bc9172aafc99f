#pragma once
// Zorvanta::CXFile: the bank code's file, a C library stream with 64-bit positions,
// byte-swapped values, short strings and the stream's own lock. CXFileReadBuff and
// CXFileReader read one region of such a file (a record's payload) and never past it.
//
// Short strings are one length byte followed by that many characters, no terminator, so
// they hold at most 255 characters: longer texts are cut to their first 255 when written.
// All reads of the readers are in the file's byte order; the ReadSwap/WriteSwap
// operations of CXFile reverse the bytes of each value.
//
// Thread roles: every operation is [control]; none is for the audio thread (they do I/O
// and may wait for the stream lock). One CXFile is shared by the threads of a bank:
// Open, Create and Close belong to its owner; ReadAtPos may be called from any of those
// threads at any time. Operations that work at the current position (Read, Write, the
// seeks) are safe from several threads only while the caller holds the stream lock, which
// Lock takes and both readers hold for their whole life. The lock is recursive, so its
// holder may still call ReadAtPos.
//
// Once a seek has worked on a file, seeks, skips and direct reads only keep the position
// they leave; an operation of the stream (Read, Write...) moves the stream there first.
// Short direct reads are served from a window the file reads by position and drops at
// every write. So a walk from record to record pays no call to the system for its moves
// and few for its reads.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace Zorvanta {

class CXFile {
public:
    CXFile() = default;
    // Closes the file.
    virtual ~CXFile();
    CXFile(const CXFile&) = delete;
    CXFile& operator=(const CXFile&) = delete;

    // Every operation below returns false when no file is open, unless it says otherwise.

    // Closes a file still open, then opens an existing file for reading, or for reading
    // and writing when write is non-zero. True when opened.
    bool Open(const char* path, int write);
    // Closes a file still open, then creates or truncates the file for reading and writing.
    bool Create(const char* path);
    // Closes a file still open, then opens for reading, as a stream of its own (its own
    // position and lock), the very file `other` has open: through its descriptor, so a
    // file since renamed over or removed from that path is still the one read. False when
    // other is closed or the file cannot be opened again.
    bool OpenSame(const CXFile& other);
    // Nothing when closed.
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // True when exactly n bytes moved.
    bool Read(void* data, unsigned n);
    bool Write(const void* data, unsigned n);
    // Reads n bytes at pos, under the stream lock, leaving the position where it was;
    // true when all n were read.
    bool ReadAtPos(unsigned long long pos, void* data, unsigned n);
    // Read, but by position past the stream's buffer: short reads from the file's
    // window, longer ones straight from the descriptor. The position moves by the bytes
    // read, as with Read.
    bool ReadDirect(void* data, unsigned n);

    // False, the position left as it was, past the largest offset (2^63 - 1).
    bool SeekToPos(unsigned long long pos);
    // Moves forward by n bytes.
    bool Skip(unsigned long long n);
    // Moves to the end and returns that position.
    bool SeekToEnd(unsigned long long& pos);
    bool GetCurrentPos(unsigned long long& pos);
    // The file's length, data still buffered for writing included; the position stays.
    bool GetFileSize(unsigned long long& size);
    // The device and inode of the open file (not of whatever its path names now).
    bool GetFileIdentity(uint64_t& device, uint64_t& inode) const;
    // Cuts the file at the current position.
    bool SetEOF();
    // Hands data still buffered for writing to the system; false when that fails (the
    // write that was buffered failed).
    bool Flush();
    // Flush, then waits until the file's data is on the disk.
    bool Sync();

    // Take and release the stream's own lock (recursive, per thread; blocks while another
    // thread holds it).
    bool Lock();
    bool Unlock();

    // The stream's error indicator (non-zero after a failed read or write); 0 when closed.
    int GetLastError();

    // One value stored with its bytes reversed.
    bool ReadSwap16(void* v);
    bool ReadSwap32(void* v);
    bool ReadSwap64(void* v);
    bool WriteSwap16(unsigned short v);
    bool WriteSwap32(unsigned int v);
    bool WriteSwap64(unsigned long long v);
    // Reads count elements of size bytes, then reverses the bytes of each element.
    bool ReadSwapArray(void* data, int count, int size);
    // Writes count elements of size bytes (at most 128), each with its bytes reversed,
    // through a 128-byte staging area; true when all were written. A count of 0 is true.
    bool WriteSwapArray(const void* data, int count, int size);

    // A short string: at most the first 255 characters; a null string is written as
    // length 0.
    bool WriteString(const char* s);
    // A short string into a terminated heap block that the caller frees with free();
    // length 0 gives null and true. When memory is short the characters are skipped and
    // the result is false.
    bool ReadString(char** out);
    // A short string into the caller's array, terminated; length 0 gives "".
    bool ReadString255(char (*out)[256]);

    // True when path exists. When it does not and create is non-zero, makes the missing
    // folders of the path, parents first, with permissions 0777 (less the umask); true
    // when that succeeded. Paths of any length. [control]
    static bool CheckCreateDir(const char* path, int create);

private:
    enum class Direction { None, Reading, Writing };
    // The C library wants a seek between a write and a read on the same stream; both
    // called with the stream lock held.
    void PrepareRead();
    void PrepareWrite();
    // With the stream lock held. Keeps pos as the position without moving the stream;
    // false when the file has not sought yet or buffered writes cannot be sent.
    bool KeepPosition(unsigned long long pos);
    // Moves the stream to a kept position; true when none was kept.
    bool ApplyKeptPosition();
    bool CurrentPos(unsigned long long& pos);
    // Reads up to n bytes at pos by position, short ones through the window; the count.
    unsigned ReadByPosition(unsigned long long pos, void* data, unsigned n);

    static constexpr unsigned long long kStreamPos = ~0ull;
    static constexpr unsigned kWindowSize = 8192;

    FILE* m_file = nullptr;
    // Changed only under the stream lock; atomic because the C library's lock is invisible
    // to the race checker.
    std::atomic<Direction> m_direction {Direction::None};
    // The position while the stream's own is stale; kStreamPos when it is the stream's.
    std::atomic<unsigned long long> m_keptPos {kStreamPos};
    // A seek has worked on this file.
    std::atomic<bool> m_seeks {false};
    // The window of short direct reads (taken at the first), with the stream lock held.
    std::unique_ptr<unsigned char[]> m_window;
    unsigned long long m_windowPos = 0;
    unsigned m_windowLength = 0;
};

// A reader over one region of a file: the record decoders read payloads through it.
// Virtual operations in slot order; add new ones only at the end. Each returns true on
// success; no read or skip goes past the region.
class CXReader {
public:
    virtual ~CXReader() = default;

    virtual bool Read(void* data, unsigned n) = 0;
    // A short string into the array, terminated ("" after a failure).
    virtual bool ReadString(char (*out)[256]);
    // One, two, four or eight bytes, in the file's byte order.
    virtual bool ReadLittle8(void* v);
    virtual bool Read16(void* v);
    virtual bool Read32(void* v);
    virtual bool Read64(void* v);
    virtual bool Skip(unsigned n) = 0;
    // The file position of the cursor.
    virtual bool GetCurrentPos(unsigned long long& pos) = 0;
    // Bytes of the region after the cursor (0 for a reader that failed). Decoders check
    // every length they read against it before they allocate or skip for it.
    virtual unsigned Remaining() = 0;
};

// Reads the whole region into memory at construction and serves reads from the copy.
// Holds the file's stream lock for its life (until Clear).
class CXFileReadBuff : public CXReader {
public:
    // Regions up to this size use the reader's own buffer; larger ones one heap block.
    static constexpr unsigned kInlineSize = 1024;

    // Takes the stream lock and reads n bytes from the current position (the position
    // ends up after them). When they cannot all be read (the region runs past the end of
    // the file, which is checked before any memory is taken) or memory is short, the
    // reader keeps nothing and every operation fails.
    CXFileReadBuff(CXFile* file, unsigned n);
    // Clear().
    ~CXFileReadBuff() override;
    CXFileReadBuff(const CXFileReadBuff&) = delete;
    CXFileReadBuff& operator=(const CXFileReadBuff&) = delete;

    bool Read(void* data, unsigned n) override;
    bool Skip(unsigned n) override;
    bool GetCurrentPos(unsigned long long& pos) override;
    unsigned Remaining() override;

    // True when the region was read.
    bool IsValid() const { return m_pdata != nullptr; }
    // Drops the data and releases the stream lock; every operation fails afterwards.
    void Clear();

private:
    unsigned char m_inline[kInlineSize];
    unsigned char* m_pdata = nullptr; // m_inline, a heap block, or null
    CXFile* m_pfile = nullptr; // non-null while the stream lock is held
    unsigned long long m_start = 0;
    unsigned m_size = 0;
    unsigned m_cursor = 0;
};

// Reads from the file at its position (directly), checking every read and skip against
// the region. Holds the file's stream lock for its life (until Clear).
class CXFileReader : public CXReader {
public:
    // Takes the stream lock; the region is n bytes from the current position.
    CXFileReader(CXFile* file, unsigned n);
    // Clear().
    ~CXFileReader() override;
    CXFileReader(const CXFileReader&) = delete;
    CXFileReader& operator=(const CXFileReader&) = delete;

    // Fail, reading nothing, when the cursor is outside the region or the bytes asked
    // for do not lie wholly inside it.
    bool Read(void* data, unsigned n) override;
    bool Skip(unsigned n) override;
    bool GetCurrentPos(unsigned long long& pos) override;
    unsigned Remaining() override;

    // Releases the stream lock; every operation fails afterwards.
    void Clear();

private:
    // Bytes of the region after the cursor, or -1 when the cursor is outside it.
    long long Left();

    CXFile* m_pfile = nullptr; // non-null while the stream lock is held
    unsigned long long m_posBegin = 0;
    unsigned m_size = 0;
};

} // namespace Zorvanta
