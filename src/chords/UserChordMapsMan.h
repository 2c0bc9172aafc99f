#pragma once
// The library of named user chord maps and the per-instance manager over it.
//
// One library exists per process and every plug-in instance shares it: the file
// "UserChords.qbl" in the user's data folder (the copy in the installed resources when the
// user has none). The first manager loads it, the last one writes it back. Each instance's
// manager keeps the instance's current map as a working copy, picks it from the library,
// saves it back under its name or a new unique name, removes it, imports and exports one
// map ("chbank") or a whole library ("chlib"), marks the default map for new instances,
// and tells its listeners what changed.
//
// Index 0 is always the built-in empty map "-Empty-", which is never stored; index i >= 1
// is the (i - 1)-th map in byte-wise name order; -1 means none.
//
// Library stream form ("UserChords.qbl" and "chlib" files), little-endian:
//   int32 version (2), int32 count, count x single-map form (UserChordMap.h) in name
//   order, string default name (version 2 and later).
//
// Thread roles: library operations are [control] and take the library's lock; its change
// event is raised after that lock is left. Managers take no lock of their own and are
// driven from the editor's thread and the host's state saving and loading [control].
// Nothing here is for the audio thread.

#include <cstdint>
#include <map>

#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/String.h"
#include "chords/UserChordMap.h"

namespace Zorvanta {
class InputStream;
class OutputStream;
} // namespace Zorvanta

// Fills the frets of the fingering the guitar engine would play for a standard chord.
class IChordConverter {
public:
    virtual int Convert(const StdChord& chord, UserChord& frets) = 0;

protected:
    ~IChordConverter() = default;
};

enum EUserChordMapEvent {
    kUserChordMapListChanged = 0, // the library's list of maps changed
    kUserChordMapReplaced = 1, // the current map was replaced by another or reloaded
    kUserChordMapContentChanged = 2, // the content of the current map changed
};

class UserChordMapsLib {
public:
    static constexpr int32_t kVersion = 2;
    static constexpr const char* kEmptyName = "-Empty-";
    static constexpr const char* kErrorName = "<ERROR>";
    // A count above this is damage, not a library.
    static constexpr int32_t kMaxMaps = 1 << 16;

    enum class LoadResult {
        Loaded,
        NotOpened, // no file, or one that cannot be read
        Empty, // a file of no bytes, as a crash while creating it may leave
        Damaged, // not a whole library: nothing was taken from it
    };

    UserChordMapsLib();
    ~UserChordMapsLib();
    UserChordMapsLib(const UserChordMapsLib&) = delete;
    UserChordMapsLib& operator=(const UserChordMapsLib&) = delete;

    // The library all instances of the process share; lives as long as the process.
    static UserChordMapsLib& Shared();
    // The built-in empty map at index 0.
    static const UserChordMap& EmptyMap();

    // Number of maps + 1.
    int size() const;
    // The map at index (the built-in one for 0), or null. Valid only until the library
    // next changes; copyMap is the safe form.
    const UserChordMap* get(int index) const;
    // Copies the map at index into out; false (out untouched) when there is none.
    bool copyMap(int index, UserChordMap& out) const;
    // "<ERROR>" when there is no map at index.
    Zorvanta::String name(int index) const;
    // 0 for "-Empty-", 1 + place in name order, -1 when absent (exact, case-sensitive).
    int find(const char* name) const;
    int getDefaultMapIdx() const;
    // The default name becomes that of the map at index, when there is one; no event.
    void setDefaultMapIdx(int index);
    // True when map differs from the stored map of its name (the built-in one for
    // "-Empty-"), or when its name is not stored at all.
    bool isDifferent(const IUserChordMap* map) const;
    // Stores a copy under its name, replacing a map of that name, and raises the change
    // event. A null map and one named "-Empty-" are ignored.
    void add(const IUserChordMap* map);
    // Stores a copy under the first free name of "Name", "Name 1", "Name 2", ..., renames
    // map to it and returns its index (after raising the change event); -1 for a null map
    // or one named "-Empty-".
    int addWithUniqueName(IUserChordMap* map);
    // Erases the map at index 1 to size - 1 and raises the change event; any other index
    // does nothing.
    void remove(int index);

    bool Save(Zorvanta::OutputStream& out) const;
    // Atomic: the old file stays whole until the new one replaces it.
    bool Save(const char* path) const;
    // Reads the library form into a separate set of maps and takes it only when it was
    // read whole: a damaged or truncated library leaves this one as it was and raises no
    // event. A version below 1 is refused the same way. With version 2 the default name
    // comes from the data ("-Empty-" when it names no map); version 1 keeps the current
    // one. A map named "-Empty-" in the data is skipped. On success raises the change
    // event. On a memory stream damage may also raise StreamBufferException.
    bool Load(Zorvanta::InputStream& in);
    // The file form; true only for LoadResult::Loaded.
    bool Load(const char* path);
    // When rawBytes is given and the file was damaged, receives the bytes read.
    LoadResult LoadFile(const char* path, std::string* rawBytes = nullptr);

    void addChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener);
    void removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener);

    // Counts every change of maps or default name (loads included).
    uint64_t changeCount() const;

private:
    using Maps = std::map<Zorvanta::String, UserChordMap>;

    int IndexOfLocked(const Zorvanta::String& name) const;
    const UserChordMap* GetLocked(int index) const;
    void RaiseChanged();

    Maps m_maps;
    Zorvanta::String m_defaultName;
    uint64_t m_changes = 0;
    Zorvanta::Event m_changed;
    Zorvanta::CriticalSection m_lock;
    // Serialises raising the change event with adding and removing its listeners, which
    // may happen on different threads. Taken only while m_lock is not held.
    Zorvanta::CriticalSection m_eventLock;
};

// The manager as the editor's chord-bank panel and the effect object's state code see it.
// Every operation is [control]: the editor's thread, or the host's state saving and
// loading; events are raised on the calling thread.
class IUserChordMapsMan {
public:
    virtual ~IUserChordMapsMan() = default;

    // [control] Writes the current map as a "chbank" file; false when it could not be.
    virtual bool ExportPreset(const char* path) const = 0;
    // [control] Adds a "chbank" file's map under a unique name and makes it current;
    // false when nothing was added.
    virtual bool ImportPreset(const char* path) = 0;
    // [control] Writes the whole library as a "chlib" file.
    virtual bool ExportBank(const char* path) const = 0;
    // [control] Adds the differing maps of a "chlib" file; false when it was unreadable.
    virtual bool ImportBank(const char* path) = 0;
    // [control]
    virtual void SetDefaultIdx(int index) = 0;
    virtual int GetDefaultIdx() const = 0;
    virtual int size() const = 0;
    virtual Zorvanta::String name(int index) const = 0;
    virtual int find(const char* name) const = 0;
    // [control] The working copy differs from the stored map of its name.
    virtual bool isModified() const = 0;
    // [control] Index of the stored map the working copy is named after, or -1.
    virtual int getCurrentMapIdx() const = 0;
    // [control] Copies that map into the working copy (map 0 when there is none).
    virtual void setCurrentMapIdx(int index) = 0;
    // [control] Stores the working copy under its name.
    virtual void saveCurrentMap() = 0;
    // [control] Empties the working copy, removes its stored map, selects map 0.
    virtual void removeCurrentMap() = 0;
    // [control] Stores the working copy under a new unique name; its index or -1.
    virtual int saveWithUniqueName() = 0;
    // [control] The working copy; editing it does not change the library.
    virtual IUserChordMap* getCurrentMap() = 0;
    // [control] The stored map of the current index, or null. Valid until the library
    // next changes.
    virtual const IUserChordMap* getOriginalMap() const = 0;
    virtual const IUserChordMap* getMap(int index) const = 0;
    // [control] The engine's own fingering of the chord, through the converter.
    virtual int convert(const StdChord& chord, UserChord& frets) const = 0;
    // [control]
    virtual void addChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener) = 0;
    virtual void removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener) = 0;
    // [control] The current map in the single-map form, for the plug-in state.
    virtual bool SaveCurrentMap(Zorvanta::OutputStream& out) const = 0;
    virtual bool LoadCurrentMap(Zorvanta::InputStream& in) = 0;
};

class UserChordMapsMan : public IUserChordMapsMan {
public:
    // The first manager of the process loads the shared library; see SetLibraryFolders.
    // The converter is not owned and may be null (convert then gives -1).
    explicit UserChordMapsMan(IChordConverter* converter);
    // The last manager writes the shared library back, when it changed since it was
    // loaded (a library file that could not be read is thus never replaced by an empty
    // one just for having been opened).
    ~UserChordMapsMan() override;
    UserChordMapsMan(const UserChordMapsMan&) = delete;
    UserChordMapsMan& operator=(const UserChordMapsMan&) = delete;

    // Where the shared library file is read and written ("UserChords.qbl" in userFolder)
    // and where the installed copy is read from when the user has none. Until this is
    // called, and after it is called with two nulls, these are the engine's data folder in
    // the user's data folder and the resources of the engine's bundle (Module). A folder
    // that is empty or relative is not used. Takes effect at the next load (the first
    // manager after none) and save. [control]
    static void SetLibraryFolders(const char* userFolder, const char* resourcesFolder);
    // The library file in folder, or an empty text for an empty or relative folder.
    static Zorvanta::String LibraryPathIn(const char* folder);
    // Number of live managers.
    static int ManagerCount();

    bool ExportPreset(const char* path) const override;
    // Reads a single-map file, names the map after the file, adds it under a unique name
    // and makes it current. A file that does not open or is no whole map adds nothing.
    bool ImportPreset(const char* path) override;
    bool ExportBank(const char* path) const override;
    // Adds every map of a library file that differs from the stored map of its name, under
    // a unique name. The file's default and the current map are left alone.
    bool ImportBank(const char* path) override;
    void SetDefaultIdx(int index) override;
    int GetDefaultIdx() const override;
    int size() const override;
    Zorvanta::String name(int index) const override;
    int find(const char* name) const override;
    bool isModified() const override;
    int getCurrentMapIdx() const override { return m_currentIdx; }
    void setCurrentMapIdx(int index) override;
    void saveCurrentMap() override;
    void removeCurrentMap() override;
    int saveWithUniqueName() override;
    IUserChordMap* getCurrentMap() override { return &m_current; }
    const IUserChordMap* getOriginalMap() const override;
    const IUserChordMap* getMap(int index) const override;
    int convert(const StdChord& chord, UserChord& frets) const override;
    void addChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener) override;
    void removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener) override;
    bool SaveCurrentMap(Zorvanta::OutputStream& out) const override;
    // Reads the current map (its own change gives event 2), finds its index by name, then
    // raises event 1.
    bool LoadCurrentMap(Zorvanta::InputStream& in) override;

private:
    void OnLibraryChanged();
    void OnCurrentChanged();

    UserChordMap m_current;
    int m_currentIdx = -1;
    Zorvanta::Event1<EUserChordMapEvent> m_event;
    IChordConverter* m_converter;
};
