#pragma once
// Zorvanta::CSDB: one bank file, a tree of tagged records under a 16-byte identity.
//
// File layout (little-endian, no padding between records):
//   0   4   tag ("WVEU" installed bank, "WVDB" source bank), compared as a raw word
//   4   16  identity (DBUID), four words
//   20  ... records: a 14-byte header {flags, type, id, parent id, payload length} and
//           the payload right behind it
// Flags: 0 committed; kSDBAdded marks a record added since the file was opened for
// writing, kSDBDeleted a deleted one. Records whose deleted bit is set are skipped by
// every lookup. A program's parent is its bank, a region's its program, a layer's its
// region; the information record and samples have no parent (kSDBNone).
//
// Optional quick-load index: a first record of type kSDBQuickLoad listing {type, id,
// parent, length} of every record in file order, itself first, from which the reader
// computes positions instead of walking the file. The index is trusted only as far as it
// checks out: every computed record must lie inside the file, and the header at each
// computed position is compared with its entry before the record is first read; the first
// mismatch makes the reader walk the file instead. A file opened for writing is always
// walked. Commit and save-as write a fresh index into a file that had one.
//
// Changes: records are appended (flag kSDBAdded) and old versions marked deleted in
// place; Close(true)/Save commit, Close(false) rolls back. Commit and roll-back write the
// resulting bank beside the old one and rename it over it, so a crash or a failure leaves
// the bank as it was, uncommitted changes included. Installed-sample waves stay
// 512-aligned in the file whenever a record moves (commit, save-as, copies between banks).
//
// Thread roles: every operation is [control] (file I/O). One CSDB may be shared by
// several threads that hold the bank lock (Lock/Unlock) around their use of it; the
// lookups return key-table entries that stay valid while the lock is held and until
// the table is rebuilt explicitly or the bank is closed. ReadNote takes the bank lock
// itself and holds the file's stream lock while it reads.

#include <atomic>
#include <string>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>

#include "base/ChunkData.h"
#include "base/IData.h"
#include "base/XFile.h"
#include "base/XThread.h"

namespace Zorvanta {

constexpr uint32_t kSDBTagInstalled = ChunkId("WVEU");
constexpr uint32_t kSDBTagSource = ChunkId("WVDB");

// No parent; never an id.
constexpr uint32_t kSDBNone = 0xFFFFFFFFu;

constexpr unsigned kSDBHeaderSize = 14;
constexpr unsigned kSDBFirstRecord = 20;
// Paths this long or longer cannot be held.
// Bytes of one record's image in a branch serialisation (GetNotesBranch).
constexpr unsigned kSDBImageSize = 32;

// Record flags.
enum : uint8_t {
    kSDBAdded = 0x01,
    kSDBDeleted = 0x80,
};

// Record types.
enum : uint8_t {
    kSDBInfo = 0,
    kSDBPreset = 16,
    kSDBBank = 17,
    kSDBProgram = 18,
    kSDBRegion = 19,
    kSDBLayer = 20,
    kSDBSample = 21, // source sample in "WVDB" files, installed sample in "WVEU" files
    kSDBQuickLoad = 254,
    kSDBAnyType = 255, // matches every type in lookups
};

// One record header as the key table holds it.
struct SDBNOTE {
    uint8_t flags = 0;
    uint8_t type = 0;
    uint32_t id = kSDBNone;
    uint32_t parentId = kSDBNone;
    uint32_t length = 0; // payload bytes
    uint64_t position = 0; // file position of the header

    bool IsLive() const { return !(flags & kSDBDeleted); }

    // Reads the 14 bytes at the file's current position; position becomes that position.
    bool Read(CXFile* file);
    // Writes the 14 bytes at the file's current position (position is not written).
    bool Write(CXFile* file) const;
};

// The identity of a bank: two banks are the same when all 16 bytes are equal.
struct DBUID {
    uint32_t words[4] = {0, 0, 0, 0};

    // A new identity. Word 0 is a tick count, word 3 is derived from the name; every word
    // then gets a random 32-bit value from the system's random source added, again until
    // it is not 0, so no word of a new identity is 0.
    void CreateDBUID(const char* name);
    // Reads the identity at offset 4 of the file, without looking at its tag. False when
    // the file cannot be opened or is shorter than 20 bytes.
    bool GetDBUID(const char* path);
    // Writes the identity at offset 4.
    bool WriteToDB(CXFile* file) const;

    bool operator==(const DBUID& other) const = default;
};

// The decoder and encoder of one record type's payload (bankdb/SDBRecords.h has one per
// type). Virtual operations in slot order; add new ones only at the end.
class CSDBInterpreter {
public:
    CSDBInterpreter(uint8_t type, uint32_t id, uint32_t parentId);
    virtual ~CSDBInterpreter();
    CSDBInterpreter(const CSDBInterpreter&) = delete;
    CSDBInterpreter& operator=(const CSDBInterpreter&) = delete;

    // Clears, then decodes one payload of length bytes from the file's current position.
    // False on a short or malformed payload.
    virtual bool Read(CXFile* file, unsigned length) = 0;
    // Forwards to Read(file, length).
    virtual bool Read(CXFile* file, unsigned length, int);
    // Encodes at the file's current position; false on the first failed write.
    virtual bool Write(CXFile* file) = 0;
    // Forwards to Write(file).
    virtual bool Write(CXFile* file, int);
    // A new container (one reference for the caller) holding a copy of the record's
    // parameter bytes, or null when it has none.
    virtual IData* GetParametersCopy();
    // Order within a CSDBInterpreterSet: < 0, 0, > 0.
    virtual int Compare(CSDBInterpreter& other);
    // The exact number of bytes Write produces.
    virtual unsigned GetSize() = 0;

    uint8_t m_type;
    uint32_t m_id;
    uint32_t m_parentId;
    CSDBInterpreter* m_pNext = nullptr; // link of CSDBInterpreterSet
    // The path of the bank being read, set by CSDB::ReadNote for the length of the call
    // (source samples resolve their external WAV file against its folder).
    const char* m_pBankPath = nullptr;
};

// An ordered singly linked set of interpreters of one type; it owns them.
class CSDBInterpreterSet {
public:
    CSDBInterpreterSet() = default;
    ~CSDBInterpreterSet() { Clear(); }
    CSDBInterpreterSet(const CSDBInterpreterSet&) = delete;
    CSDBInterpreterSet& operator=(const CSDBInterpreterSet&) = delete;

    // Takes the interpreter. Order 0: ascending (before the first element that compares
    // greater), 1: descending (before the first that compares smaller); equal elements
    // keep their insertion order. False, the interpreter not taken, when it is null or its
    // type differs from the first element's.
    bool Insert(CSDBInterpreter* interpreter, int order);
    // Deletes every interpreter.
    void Clear();

    CSDBInterpreter* GetFirst() const { return m_pFirst; }
    int GetCount() const { return m_count; }

private:
    CSDBInterpreter* m_pFirst = nullptr;
    int m_count = 0;
};

class CSDB {
public:
    // Called by Unlock while the callback is armed (a change was made).
    using ChangeCallback = void (*)(CSDB* db, void* user);

    CSDB();
    // Close(true).
    virtual ~CSDB();
    CSDB(const CSDB&) = delete;
    CSDB& operator=(const CSDB&) = delete;

    // Closes (rolling back) what was open, then opens an existing bank whose tag must be
    // tag, for reading and writing when writable. False, the object closed, on failure.
    bool Open(const char* path, uint32_t tag, bool writable);
    // Closes (rolling back) what was open, then creates or truncates the file as an empty
    // bank with the tag and a new identity, open for writing.
    bool Create(const char* path, uint32_t tag);
    // A writable bank with uncommitted changes is first committed (commit true) or rolled
    // back; that result is returned (true when there was nothing to do). Then the file is
    // closed and every state cleared.
    bool Close(bool commit);
    // Writable banks only. A null or empty path, or one naming the open file: commit and
    // reopen (a failed commit returns false and leaves the bank open with its changes).
    // Another path: the live records, committed, go to a new bank there with a new
    // identity (written beside it and renamed into place, so a failure leaves nothing);
    // the open bank's changes are rolled back and the new bank is opened writable.
    bool Save(const char* path);

    // Rebuilds the key table from the file (through the quick-load index when the bank is
    // open read-only and has a sound one). Entries handed out before are freed.
    bool RefreshKeyTable();

    // Decodes the live record with the interpreter's id, which must have the
    // interpreter's type; the interpreter receives the record's parent id.
    bool ReadNote(CSDBInterpreter* interpreter);
    // Copies the live record's header and its payload into a new malloc block of exactly
    // the payload length (null for 0), which the caller frees, also after a failure.
    bool ReadNote(uint32_t id, SDBNOTE* header, void** payload);

    // Appends a record of header's type, parent and length with the given payload and a
    // new id, which is written back into header (with flags and position). The parent
    // must be kSDBNone or a live record. In an installed bank a sample payload is taken
    // as laid out for a header at header->position (a header read from another bank):
    // when that is not 0 its wave is moved to stay 512-aligned where it now lands.
    bool AddNewNote(SDBNOTE* header, const void* payload);
    // Appends the interpreter's record (its type, parent, GetSize and Write); the new id
    // goes into the interpreter.
    bool AddNewNote(CSDBInterpreter* interpreter);
    // Replaces the live record with header->id (or the interpreter's id, whose type must
    // match) by a new version appended with the same id; the old one is marked deleted.
    bool ChangeNote(SDBNOTE* header, const void* payload);
    bool ChangeNote(CSDBInterpreter* interpreter);
    // Marks the live record and all its live descendants deleted.
    bool DeleteNoteByID(uint32_t id);
    // Marks every live descendant of parent deleted, depth first.
    bool DeleteNoteByParentID(uint32_t parent);

    // Lookups over live records in file order; type kSDBAnyType matches any type.
    const SDBNOTE* GetFirstNote(uint32_t parent, uint8_t type);
    // The next live record after record with the same parent and the type.
    const SDBNOTE* GetNextNote(const SDBNOTE* record, uint8_t type);
    // The first live record of the type after `after` (from the start when null).
    const SDBNOTE* GetNoteByType(const SDBNOTE* after, uint8_t type);
    const SDBNOTE* GetNoteByID(uint32_t id);

    // Allocates an id that no record, live or deleted, uses as id or parent id.
    bool GetNewID(uint32_t* id);

    // With a null cursor: the bytes needed to serialise the live record and its live
    // descendants (kSDBImageSize + payload each). With a cursor: writes them depth first
    // (a record, then each live child in file order with its own subtree) without passing
    // end, advances the cursor and returns the number of records written (0 on failure).
    size_t GetNotesBranch(const SDBNOTE* record, uint8_t** cursor, const uint8_t* end = nullptr);
    // Adds *count records from such a serialisation under parent; a record whose stored
    // parent is the stored id of an earlier one gets that one's new id as parent. *count
    // counts down as records are added; *first receives the first new id (parent when
    // none). False when the serialisation is short or an insertion fails (the records
    // added so far stay).
    bool InsertNotesBranch(
        uint32_t parent, uint32_t* count, const uint8_t** cursor, const uint8_t* end, uint32_t* first);

    // On a bank without records: appends an empty index for n further records.
    bool ReserveQuickLoad(uint32_t n);
    // Fills the reserved index from the key table, which must hold exactly its capacity.
    bool CreateQuickLoad();

    // Writable banks: sets the identity (a new one when null) and writes it.
    bool UpdateDBUID(const DBUID* identity);
    // True when path names the open file (same device and inode).
    bool SameFile(const char* path);

    // The bank lock (recursive). Unlock releases one level held by the calling thread
    // (nothing when it holds none), then calls the change callback while it is armed.
    void Lock();
    void Unlock();
    void SetCallback(ChangeCallback callback, void* user);

    // Commit (mask kSDBDeleted) or roll back (mask kSDBAdded): records whose flags meet
    // the mask are dropped, all others become committed. True when there was nothing to
    // do or it was done; on failure the file and the uncommitted state are as before.
    bool ProcessFile(uint8_t mask);

    // Resets every state (the file must be closed).
    void Clear();
    // Frees the key table and zeroes the next-id counter.
    void ClearKeyTable();
    // Appends a copy of the header to the key table (as committed at its position).
    bool AddToKeyTable(const SDBNOTE& header);

    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsWritable() const { return (m_mode & kModeWritable) != 0; }
    bool HasUncommitted() const { return (m_mode & kModeUncommitted) != 0; }
    // True when the key table came from a quick-load index not yet found wrong.
    bool UsesQuickLoad() const;
    const DBUID& GetID() const { return m_identity; }
    uint32_t GetTag() const { return m_tag; }
    // "" when closed.
    const char* GetPath() const { return m_path.c_str(); }
    // The bank's own file; ReadAtPos on it is safe from any thread.
    CXFile* GetFile() { return &m_file; }
    // Entries in the key table, deleted ones included.
    size_t GetNoteCount() const;

private:
    struct KeyTable;
    struct Entry;

    enum : unsigned {
        kModeUncommitted = 1,
        kModeWritable = 2,
    };

    bool BuildKeyTable(bool useIndex);
    void RebuildByWalking();
    Entry* Checked(Entry* entry);
    Entry* FindLive(uint32_t id);
    Entry* Append(const SDBNOTE& header, bool verified);
    bool AllocateID(uint32_t* id);
    bool MarkDeleted(Entry* entry);
    bool AppendRecord(SDBNOTE* header, const void* payload, CSDBInterpreter* interpreter);
    bool AppendRawRecord(SDBNOTE* header, const void* payload, uint64_t laidOutAt);
    // Appends the new version h (written by the interpreter, else the raw payload laid out
    // at laidOutAt), marks old deleted when there is one and enters h in the key table.
    bool StoreVersion(
        SDBNOTE& h, Entry* old, const void* payload, uint64_t laidOutAt, CSDBInterpreter* interpreter);
    bool RecordFileIdentity();
    void ReleaseHeldLock();
    void Changed();

    unsigned m_mode = 0;
    DBUID m_identity;
    uint32_t m_tag = 0;
    uint32_t m_nextId = 0;
    std::string m_path;
    CXFile m_file;
    CXLock m_lock;
    bool m_armed = false;
    ChangeCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    std::unique_ptr<KeyTable> m_keys;
    uint64_t m_device = 0, m_inode = 0;
    // The holder of the bank lock and its depth, so Unlock and Close never release a lock
    // the calling thread does not hold.
    std::atomic<pid_t> m_lockOwner {0};
    int m_lockDepth = 0;
};

} // namespace Zorvanta
