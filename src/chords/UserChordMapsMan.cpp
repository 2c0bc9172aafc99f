/*
 * Keeps one process-wide library of named chord maps and gives each manager its own working copy
 * of one of them. The first manager loads the library from disk, and the last one to go writes it
 * back if its change count has moved since. Index 0 is a built-in empty map; stored maps follow
 * from 1. Changes to the list are made under m_lock and announced after it is released; each
 * manager then finds its map's position again by name and passes events on to its own listeners.
 * Edits to a working copy reach the library only when the manager saves it.
 */
#include "chords/UserChordMapsMan.h"

#include "base/LogFile.h"
#include "base/Module.h"
#include "base/Stream.h"
#include "chords/ChordFiles.h"
#include "platform/StandardFolders.h"

#include <atomic>
#include <iterator>
#include <mutex>

using Zorvanta::CriticalSectionLock;
using Zorvanta::String;

// ---- library

UserChordMapsLib::UserChordMapsLib()
    : m_defaultName(kEmptyName)
{
}

UserChordMapsLib::~UserChordMapsLib() = default;

UserChordMapsLib& UserChordMapsLib::Shared()
{
    // Never destroyed: managers of static objects may still reach it while the process
    // winds down.
    static UserChordMapsLib* shared = new UserChordMapsLib;
    return *shared;
}

const UserChordMap& UserChordMapsLib::EmptyMap()
{
    // Created on first use and never freed, so the pointer GetLocked hands out for index 0 stays
    // valid as long as the process runs.
    static const UserChordMap* empty = new UserChordMap(kEmptyName);
    return *empty;
}

void UserChordMapsLib::RaiseChanged()
{
    // Held while the listeners run, so removeChangeListener on another thread waits for a running
    // notification to end. Listeners take m_lock themselves (OnLibraryChanged calls find), so
    // callers release m_lock before coming here; the order is m_eventLock first, then m_lock.
    CriticalSectionLock hold(m_eventLock);
    m_changed();
}

void UserChordMapsLib::addChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener)
{
    CriticalSectionLock hold(m_eventLock);
    m_changed.Add(listener);
}

void UserChordMapsLib::removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener)
{
    CriticalSectionLock hold(m_eventLock);
    m_changed.Remove(listener);
}

uint64_t UserChordMapsLib::changeCount() const
{
    CriticalSectionLock hold(m_lock);
    return m_changes;
}

int UserChordMapsLib::size() const
{
    CriticalSectionLock hold(m_lock);
    // The built-in map counts too: three stored maps give 4, with valid indices 0 to 3.
    return static_cast<int>(m_maps.size()) + 1;
}

// The caller holds m_lock. The built-in map is not in m_maps, so index n is entry n - 1 there:
// with three stored maps, 3 is the last one and 4 gives null.
const UserChordMap* UserChordMapsLib::GetLocked(int index) const
{
    if (index == 0)
        return &EmptyMap();
    if (index < 0 || index > static_cast<int>(m_maps.size()))
        return nullptr;
    return &std::next(m_maps.begin(), index - 1)->second;
}

const UserChordMap* UserChordMapsLib::get(int index) const
{
    CriticalSectionLock hold(m_lock);
    // The lock covers the lookup only. The result points at the library's own entry, which lasts
    // until that entry is removed or a Load replaces the maps; copyMap gives a copy made under the
    // lock.
    return GetLocked(index);
}

bool UserChordMapsLib::copyMap(int index, UserChordMap& out) const
{
    UserChordMap copy;
    {
        CriticalSectionLock hold(m_lock);
        const UserChordMap* map = GetLocked(index);
        if (!map)
            return false;
        // The local copy has no listeners, so the notification that ends this assignment reaches
        // nobody while the lock is held.
        copy = *map;
    }
    // Assigned outside the lock: out's listeners run on assignment.
    out = copy;
    return true;
}

String UserChordMapsLib::name(int index) const
{
    CriticalSectionLock hold(m_lock);
    const UserChordMap* map = GetLocked(index);
    return map ? map->Name() : String(kErrorName);
}

int UserChordMapsLib::IndexOfLocked(const String& name) const
{
    // Answered before the search, because add and Load keep this name out of m_maps.
    if (name == kEmptyName)
        return 0;
    auto it = m_maps.find(name);
    if (it == m_maps.end())
        return -1;
    return static_cast<int>(std::distance(m_maps.begin(), it)) + 1;
}

int UserChordMapsLib::find(const char* name) const
{
    if (!name)
        return -1;
    CriticalSectionLock hold(m_lock);
    return IndexOfLocked(String(name));
}

int UserChordMapsLib::getDefaultMapIdx() const
{
    CriticalSectionLock hold(m_lock);
    // The default is remembered by name, so it stays right when removing another map moves the
    // indices. If no map has that name any more the result is -1, which setCurrentMapIdx turns
    // into the empty map.
    return IndexOfLocked(m_defaultName);
}

void UserChordMapsLib::setDefaultMapIdx(int index)
{
    CriticalSectionLock hold(m_lock);
    const UserChordMap* map = GetLocked(index);
    // Choosing the present default again is not counted as a change, so it causes no save at the
    // end. A real change raises the count but sends no event.
    if (!map || map->Name() == m_defaultName)
        return;
    m_defaultName = map->Name();
    ++m_changes;
}

bool UserChordMapsLib::isDifferent(const IUserChordMap* map) const
{
    if (!map)
        return true;
    const String name = map->Name();
    CriticalSectionLock hold(m_lock);
    // The comparison is with the entry of the same name and covers keys and frets. A name the
    // library does not know counts as different, even if another entry has the same content.
    auto it = m_maps.find(name);
    if (it != m_maps.end())
        return !map->IsEqual(&it->second);
    if (name == kEmptyName)
        return !map->IsEqual(&EmptyMap());
    return true;
}

void UserChordMapsLib::add(const IUserChordMap* map)
{
    const UserChordMap* source = map ? map->GetUserChordMap() : nullptr;
    if (!source || source->Name() == kEmptyName)
        return;
    {
        CriticalSectionLock hold(m_lock);
        // The key must equal the map's own name: Save writes only the map, and Load takes the key
        // from the name inside it. An existing map of that name is replaced, and the copy carries
        // no listeners.
        m_maps.insert_or_assign(source->Name(), UserChordMap(*source));
        ++m_changes;
    }
    RaiseChanged();
}

int UserChordMapsLib::addWithUniqueName(IUserChordMap* map)
{
    const UserChordMap* source = map ? map->GetUserChordMap() : nullptr;
    if (!source || source->Name() == kEmptyName)
        return -1;
    int index = -1;
    {
        CriticalSectionLock hold(m_lock);
        const String base = source->Name();
        String candidate = base;
        // The first free name wins: with "Rock" and "Rock 1" stored, another "Rock" becomes "Rock
        // 2".
        for (int n = 1; m_maps.count(candidate) != 0; ++n)
            candidate = base + String::NewWithFormat(" %d", n);
        // For a UserChordMap, source is the caller's map itself, so renaming it first gives the
        // stored copy the new name too and keeps key and name equal. Its setName does not notify,
        // so no listener runs under the lock.
        map->setName(candidate);
        m_maps.insert_or_assign(candidate, UserChordMap(*source));
        ++m_changes;
        index = IndexOfLocked(candidate);
    }
    RaiseChanged();
    return index;
}

void UserChordMapsLib::remove(int index)
{
    {
        CriticalSectionLock hold(m_lock);
        // Index 0, the built-in map, cannot be removed. This return also skips RaiseChanged, so a
        // rejected index sends no event.
        if (index < 1 || index > static_cast<int>(m_maps.size()))
            return;
        m_maps.erase(std::next(m_maps.begin(), index - 1));
        ++m_changes;
    }
    RaiseChanged();
}

bool UserChordMapsLib::Save(Zorvanta::OutputStream& out) const
{
    // Held for the whole write, so the announced count matches the maps that follow it.
    CriticalSectionLock hold(m_lock);
    bool ok = out.WriteInt32(kVersion) && out.WriteInt32(static_cast<int32_t>(m_maps.size()));
    for (const auto& [name, map] : m_maps) {
        if (!ok)
            break;
        ok = map.Save(out);
    }
    return ok && chordfiles::WriteName(out, m_defaultName);
}

bool UserChordMapsLib::Save(const char* path) const
{
    const std::string bytes = chordfiles::Serialize([this](Zorvanta::OutputStream& out) {
        Zorvanta::NoSwapByteOrderOutputStream le(out);
        Save(le);
    });
    return chordfiles::WriteFileAtomically(path, bytes);
}

bool UserChordMapsLib::Load(Zorvanta::InputStream& in)
{
    int32_t version = 0;
    if (!in.Read(version) || version < 1)
        return false;
    int32_t count = 0;
    if (!in.Read(count) || count < 0 || count > kMaxMaps)
        return false;

    // Everything is read into locals first, so a failure on the way leaves the library as it was.
    // One incomplete map fails the whole load, since the stream may then no longer stand at the
    // start of the next one.
    Maps maps;
    for (int32_t i = 0; i < count; ++i) {
        UserChordMap map;
        if (!map.Load(in))
            return false;
        if (map.Name() == kEmptyName)
            continue; // the built-in map is never stored
        maps.insert_or_assign(map.Name(), std::move(map));
    }
    String defaultName;
    // The form before version 2 ends after the maps and leaves the present default name in place.
    // From version 2 a name follows, and one that is not among the loaded maps falls back to the
    // empty map.
    const bool haveDefault = version >= 2;
    if (haveDefault && !chordfiles::ReadName(in, defaultName))
        return false;

    {
        CriticalSectionLock hold(m_lock);
        m_maps.swap(maps);
        if (haveDefault)
            m_defaultName = m_maps.count(defaultName) != 0 ? defaultName : String(kEmptyName);
        ++m_changes;
    }
    RaiseChanged();
    return true;
}

UserChordMapsLib::LoadResult UserChordMapsLib::LoadFile(const char* path, std::string* rawBytes)
{
    std::string bytes;
    switch (chordfiles::ReadWholeFile(path, bytes)) {
    case chordfiles::ReadResult::NotOpened:
        return LoadResult::NotOpened;
    case chordfiles::ReadResult::TooLarge:
        return LoadResult::Damaged;
    case chordfiles::ReadResult::Ok:
        break;
    }
    // Told apart from Damaged because LoadSharedLibrary goes on to the installed copy after an
    // empty file, but not after a damaged one.
    if (bytes.empty())
        return LoadResult::Empty;
    const bool ok = chordfiles::Parse(bytes, [this](Zorvanta::InputStream& in) {
        Zorvanta::NoSwapByteOrderInputStream le(in);
        return Load(le);
    });
    if (ok)
        return LoadResult::Loaded;
    if (rawBytes)
        *rawBytes = std::move(bytes);
    return LoadResult::Damaged;
}

bool UserChordMapsLib::Load(const char* path)
{
    return LoadFile(path) == LoadResult::Loaded;
}

// ---- the shared library's life

namespace {

constexpr const char* kLibraryFileName = "UserChords.qbl";

// State shared by all managers. The mutex joins the step of the count from 0 to 1 with the load,
// and the step back to 0 with the save.
struct Lifecycle {
    std::mutex mutex;
    std::atomic<int> managers {0};
    // Until set, the folders come from the module's location.
    bool foldersSet = false;
    String userFolder;
    String resourcesFolder;
    uint64_t changesAtLoad = 0;
};

Lifecycle& Life()
{
    // Never destroyed, so a manager inside a static object can still lock the mutex while the
    // process ends.
    static Lifecycle* life = new Lifecycle;
    return *life;
}

// The engine's data folder in the user's data folder.
String UserFolder(const Lifecycle& life)
{
    if (life.foldersSet)
        return life.userFolder;
    return Zorvanta::Module::GetPathSubfolder(
        Zorvanta::Module::kUserAppData, Zorvanta::Module::GetAppSubfolder());
}

// The installed copy sits among the resources of the engine's bundle.
String ResourcesFolder(const Lifecycle& life)
{
    if (life.foldersSet)
        return life.resourcesFolder;
    const Zorvanta::Bundle_ref bundle = Zorvanta::Module::getBundleMacho();
    // Without a valid bundle the empty string makes LibraryPathIn return an empty path, and the
    // installed copy is not tried.
    return bundle.IsValid() ? bundle.GetResourcesPath() : String();
}

// The user's folder, made when missing; empty when it cannot be.
String MadeUserFolder(const Lifecycle& life)
{
    if (!life.foldersSet)
        return Zorvanta::Module::GetPathCreateSubfolder(
            Zorvanta::Module::kUserAppData, Zorvanta::Module::GetAppSubfolder());
    if (life.userFolder.IsEmpty() || Zorvanta::platform::MakeFolders(life.userFolder, 0700) != 0)
        return String();
    return life.userFolder;
}

// Called with the lifecycle mutex held.
void LoadSharedLibrary(Lifecycle& life)
{
    UserChordMapsLib& lib = UserChordMapsLib::Shared();
    const String userPath = UserChordMapsMan::LibraryPathIn(UserFolder(life));
    std::string raw;
    // Stays NotOpened when there is no usable user path, so the installed copy is tried just as
    // for a user without a library file.
    auto result = UserChordMapsLib::LoadResult::NotOpened;
    if (!userPath.IsEmpty())
        result = lib.LoadFile(userPath, &raw);
    if (result == UserChordMapsLib::LoadResult::Damaged) {
        // Keep what the user had, in case a later save must replace the file.
        const String aside = userPath + ".damaged";
        Zorvanta::zv_trace(
            "user chord library %s cannot be read; kept as %s\n", userPath.c_str(), aside.c_str());
        chordfiles::WriteFileAtomically(aside, raw);
    } else if (result != UserChordMapsLib::LoadResult::Loaded) {
        const String installed = UserChordMapsMan::LibraryPathIn(ResourcesFolder(life));
        if (!installed.IsEmpty())
            lib.LoadFile(installed);
    }
    // Taken after loading, because a successful load raises the count itself. An installed copy
    // that nobody changes is therefore not written to the user's folder.
    life.changesAtLoad = lib.changeCount();
}

// Called with the lifecycle mutex held.
void SaveSharedLibrary(Lifecycle& life)
{
    UserChordMapsLib& lib = UserChordMapsLib::Shared();
    if (lib.changeCount() == life.changesAtLoad)
        return;
    // Checked before anything is made: never a file relative to the working folder.
    if (UserChordMapsMan::LibraryPathIn(UserFolder(life)).IsEmpty())
        return;
    const String userPath = UserChordMapsMan::LibraryPathIn(MadeUserFolder(life));
    if (userPath.IsEmpty() || !lib.Save(userPath))
        Zorvanta::zv_trace("user chord library could not be written to %s\n", userPath.c_str());
}

} // namespace

void UserChordMapsMan::SetLibraryFolders(const char* userFolder, const char* resourcesFolder)
{
    Lifecycle& life = Life();
    std::lock_guard<std::mutex> hold(life.mutex);
    // One folder is enough to switch away from the module's location; the one left out becomes
    // empty and its place is skipped. Two nulls switch back. The folders are read when the first
    // manager loads and when the last one saves, so a call in between reloads nothing.
    life.foldersSet = userFolder || resourcesFolder;
    life.userFolder = userFolder ? userFolder : "";
    life.resourcesFolder = resourcesFolder ? resourcesFolder : "";
}

String UserChordMapsMan::LibraryPathIn(const char* folder)
{
    // Never a path relative to whatever the host's working folder happens to be.
    if (!folder || folder[0] != '/')
        return {};
    // The folder has at least its leading slash here, so there is a last character to test. "/a"
    // and "/a/" both give "/a/UserChords.qbl"; null, "" and "a" were turned away above.
    String path(folder);
    if (path[path.GetLength() - 1] != '/')
        path += '/';
    return path + kLibraryFileName;
}

int UserChordMapsMan::ManagerCount()
{
    // Read without the mutex, so the call does not wait for a load or save in progress.
    return Life().managers.load();
}

// ---- manager

UserChordMapsMan::UserChordMapsMan(IChordConverter* converter)
    : m_converter(converter)
{
    Lifecycle& life = Life();
    {
        // Held across the load, so a second instance created meanwhile waits for the
        // library instead of seeing it half read.
        std::lock_guard<std::mutex> hold(life.mutex);
        // fetch_add returns the count before the step, so 0 marks the first manager. After the
        // last one has gone, the next one loads from disk again.
        if (life.managers.fetch_add(1) == 0)
            LoadSharedLibrary(life);
    }
    UserChordMapsLib& lib = UserChordMapsLib::Shared();
    // Registered after the load, so the load sends this manager no event.
    lib.addChangeListener(Zorvanta::MemberDelegate(this, &UserChordMapsMan::OnLibraryChanged));
    m_current.addChangeListener(Zorvanta::MemberDelegate(this, &UserChordMapsMan::OnCurrentChanged));
    setCurrentMapIdx(lib.getDefaultMapIdx());
}

UserChordMapsMan::~UserChordMapsMan()
{
    // Listeners go first, so no library event reaches a manager that is being taken apart. The
    // save below runs under the mutex, and a manager created meanwhile waits for it before reading
    // the file.
    UserChordMapsLib::Shared().removeChangeListener(
        Zorvanta::MemberDelegate(this, &UserChordMapsMan::OnLibraryChanged));
    m_current.removeChangeListener(Zorvanta::MemberDelegate(this, &UserChordMapsMan::OnCurrentChanged));
    Lifecycle& life = Life();
    std::lock_guard<std::mutex> hold(life.mutex);
    if (life.managers.fetch_sub(1) == 1)
        SaveSharedLibrary(life);
}

void UserChordMapsMan::OnLibraryChanged()
{
    // Adding or removing a map can move the others, so the position is looked up before listeners
    // are told. It becomes -1 when the name is gone; the working copy itself is kept.
    m_currentIdx = UserChordMapsLib::Shared().find(m_current.Name());
    m_event(kUserChordMapListChanged);
    m_event(kUserChordMapReplaced);
}

void UserChordMapsMan::OnCurrentChanged()
{
    m_event(kUserChordMapContentChanged);
}

bool UserChordMapsMan::ExportPreset(const char* path) const
{
    return m_current.Save(path);
}

bool UserChordMapsMan::ImportPreset(const char* path)
{
    UserChordMap map;
    if (!map.Load(path))
        return false;
    // The map already carries the file's name, which gets a number if the library has it. A file
    // named like the built-in map yields -1: the empty map is then selected and the result is
    // false.
    const int index = UserChordMapsLib::Shared().addWithUniqueName(&map);
    setCurrentMapIdx(index);
    return index >= 0;
}

bool UserChordMapsMan::ExportBank(const char* path) const
{
    return UserChordMapsLib::Shared().Save(path);
}

bool UserChordMapsMan::ImportBank(const char* path)
{
    // A separate library takes the file, so a bank that cannot be read in full adds nothing to the
    // shared one.
    UserChordMapsLib imported;
    if (!imported.Load(path))
        return false;
    UserChordMapsLib& lib = UserChordMapsLib::Shared();
    // Starts at 1 to pass over the built-in map. A map equal to the shared one of the same name is
    // skipped; one with other content is added under a numbered name. The bank's default choice is
    // not taken over.
    for (int i = 1; i < imported.size(); ++i) {
        UserChordMap map;
        if (imported.copyMap(i, map) && lib.isDifferent(&map))
            lib.addWithUniqueName(&map);
    }
    return true;
}

void UserChordMapsMan::SetDefaultIdx(int index)
{
    UserChordMapsLib::Shared().setDefaultMapIdx(index);
}

int UserChordMapsMan::GetDefaultIdx() const
{
    return UserChordMapsLib::Shared().getDefaultMapIdx();
}

int UserChordMapsMan::size() const
{
    return UserChordMapsLib::Shared().size();
}

String UserChordMapsMan::name(int index) const
{
    return UserChordMapsLib::Shared().name(index);
}

int UserChordMapsMan::find(const char* name) const
{
    return UserChordMapsLib::Shared().find(name);
}

bool UserChordMapsMan::isModified() const
{
    return UserChordMapsLib::Shared().isDifferent(&m_current);
}

void UserChordMapsMan::setCurrentMapIdx(int index)
{
    UserChordMapsLib& lib = UserChordMapsLib::Shared();
    UserChordMap picked;
    // An index out of range, including the -1 of a failed lookup, selects the empty map.
    if (!lib.copyMap(index, picked)) {
        lib.copyMap(0, picked);
        index = 0;
    }
    m_current = picked; // event 2 through the map's own notification
    // Set before the replaced event, so its listeners find content and index in agreement.
    m_currentIdx = index;
    m_event(kUserChordMapReplaced);
}

void UserChordMapsMan::saveCurrentMap()
{
    // Replaces the library map of the same name; a working copy that still has the built-in name
    // is not stored. The library's event then updates m_currentIdx.
    UserChordMapsLib::Shared().add(&m_current);
}

void UserChordMapsMan::removeCurrentMap()
{
    UserChordMapsLib& lib = UserChordMapsLib::Shared();
    m_current.clear();
    if (m_currentIdx != -1) {
        // The default is moved to the empty map while the index still refers to this map; remove
        // leaves the default name alone. An index of 0 passes through remove without effect.
        if (m_currentIdx == lib.getDefaultMapIdx())
            lib.setDefaultMapIdx(0);
        lib.remove(m_currentIdx);
    }
    setCurrentMapIdx(0);
}

int UserChordMapsMan::saveWithUniqueName()
{
    // The working copy is renamed as well, so the library event that follows finds it under its
    // new name and m_currentIdx points at the new entry.
    return UserChordMapsLib::Shared().addWithUniqueName(&m_current);
}

const IUserChordMap* UserChordMapsMan::getOriginalMap() const
{
    if (m_currentIdx == -1)
        return nullptr;
    return UserChordMapsLib::Shared().get(m_currentIdx);
}

const IUserChordMap* UserChordMapsMan::getMap(int index) const
{
    return UserChordMapsLib::Shared().get(index);
}

int UserChordMapsMan::convert(const StdChord& chord, UserChord& frets) const
{
    return m_converter ? m_converter->Convert(chord, frets) : -1;
}

void UserChordMapsMan::addChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener)
{
    m_event.Add(listener.get());
}

void UserChordMapsMan::removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener)
{
    m_event.Remove(listener.get());
}

bool UserChordMapsMan::SaveCurrentMap(Zorvanta::OutputStream& out) const
{
    return m_current.Save(out);
}

bool UserChordMapsMan::LoadCurrentMap(Zorvanta::InputStream& in)
{
    const bool ok = m_current.Load(in);
    // The loaded map may have any name, so the index is looked up again; -1 means the library has
    // no map of that name. The event follows even when loading failed.
    m_currentIdx = UserChordMapsLib::Shared().find(m_current.Name());
    m_event(kUserChordMapReplaced);
    return ok;
}
