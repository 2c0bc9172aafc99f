#pragma once
// The picking-pattern library, read from "Sequences.txt": one pattern per non-empty line,
// in file order. Each line is split into tokens at runs of "-", " ", "[", "]" and tab; the
// tokens up to the first that starts with "{" or "/" or holds no step code are steps (a
// step's "+" parts are its codes: "1" to "4" or "s1" to "s4" for strings, "b1" and "b2"
// for the bass notes; only the first four count); the rest, each followed by a blank, is
// the name, without a leading "{" and a closing "}".
//
// The library also keeps the used-pattern record: for each of the five strum modes the
// library index of the pattern it plays (-1 for none). Reloading the file and reading a
// state re-find those patterns, so that the record names their new places, appending the
// ones the library lacks.
//
// Stream forms, in the stream's byte order: the library, "PL01" (UInt32 0x504C3031), the
// number of patterns (Int32), then per pattern its display name (String), its number of
// steps (Int32) and the steps (4 bytes each); the used patterns (the state's form), "PL01",
// the count 5, then per strum mode its pattern, or the name "*??*" and 0 steps for none.
//
// Thread roles: [control]; every operation holds the library's lock. A performer copies
// the pattern it plays with tryGet [audio], which only tries the lock.
#include "base/CriticalSection.h"
#include "joystick/Config.h"
#include "joystick/PickingPattern.h"

#include <vector>

namespace Zorvanta {
class InputStream;
class OutputStream;
} // namespace Zorvanta

namespace Zuruvove {

inline constexpr uint32_t kPatternLibTag = 0x504C3031; // "PL01"
inline constexpr const char* kNoPatternName = "*??*";
// Pattern files longer than this are not read.
inline constexpr size_t kMaxPatternFileBytes = 16 << 20;

struct UsedPickingPatternsIdx {
    int idx[config::kStrumModes] = {-1, -1, -1, -1, -1};
    void clear()
    {
        for (int& i : idx)
            i = -1;
    }
    bool operator==(const UsedPickingPatternsIdx& o) const
    {
        for (int m = 0; m < config::kStrumModes; ++m) {
            if (idx[m] != o.idx[m])
                return false;
        }
        return true;
    }
};

class IPatLib {
public:
    virtual ~IPatLib() = default;
    virtual bool Save(Zorvanta::OutputStream& out) const = 0;
    // Reads the used-patterns part of a state (another tag: nothing more read); an empty
    // library is first loaded from its file. The patterns read are re-found. False when
    // the data is damaged.
    virtual bool Load(Zorvanta::InputStream& in) = 0;
    // Reloads from path, or with null from the first of: the module folder, the
    // application-data folder, the engine's resources ("Sequences.txt", missing or empty
    // skipped); then re-finds the used patterns.
    virtual bool Load(const char* path) = 0;
    virtual void clear() = 0;
    virtual size_t size() const = 0;
    // assign of the pattern at index (an empty one outside the library); nothing for null.
    virtual void get(size_t index, IPickingPattern* out) const = 0;
    virtual void add(const IPickingPattern& pattern) = 0;
    virtual void remove(size_t index) = 0;
    virtual PickingPattern_ViewInfo viewInfo(size_t index) const = 0;
};

class PatLib : public IPatLib {
public:
    PatLib() = default;
    PatLib(const PatLib&) = delete;
    PatLib& operator=(const PatLib&) = delete;

    bool Save(Zorvanta::OutputStream& out) const override;
    bool Load(Zorvanta::InputStream& in) override;
    bool Load(const char* path) override;
    void clear() override;
    size_t size() const override;
    void get(size_t index, IPickingPattern* out) const override;
    void add(const IPickingPattern& pattern) override;
    void remove(size_t index) override;
    PickingPattern_ViewInfo viewInfo(size_t index) const override;

    // The used patterns (the state's form) of the record given.
    bool Save(Zorvanta::OutputStream& out, const UsedPickingPatternsIdx& used) const;
    // Reads past what Load(in) reads, taking nothing and touching no file; false when the
    // data is damaged or ends early.
    static bool Check(Zorvanta::InputStream& in);

    // [audio] A copy of the pattern at index (an empty one outside); false, with out
    // unchanged, when another thread holds the library.
    bool tryGet(size_t index, PickingPattern& out) const;
    // [audio] The same for an index inside the library only: Copied, or Outside and Busy
    // with out unchanged.
    enum class TryGetResult { kCopied, kOutside, kBusy };
    TryGetResult tryGetExisting(size_t index, PickingPattern& out) const;

    // The used-pattern record.
    UsedPickingPatternsIdx used() const;
    void setUsed(const UsedPickingPatternsIdx& used);

    // Adds one pattern per non-empty line of the text; the number added.
    int readText(const char* text, size_t length);

private:
    void RefreshUsed(const std::vector<PickingPattern>& kept);
    bool LoadFileLocked(const char* path);

    mutable Zorvanta::CriticalSection mLock;
    std::vector<PickingPattern> mPatterns;
    UsedPickingPatternsIdx mUsed;
};

} // namespace Zuruvove
