/*
 * Walks one folder through a platform iterator: Open stores the filter and its user pointer and
 * starts the listing, GetObject pulls entries until one passes, and Close or the destructor ends
 * it.
 */
#include "base/Directory.h"

#include "base/Path.h"
#include "platform/FileSystem.h"

namespace Zorvanta {

Directory::Directory()
    : m_iterator(std::make_unique<platform::FolderIterator>())
{
}

Directory::~Directory()
{
    Close();
}

bool Directory::Open(const char* path, DirFilter filter, void* user)
{
    Close();
    m_filter = filter;
    m_user = user;
    String unified(path ? path : "/");
    MakeUnifiedPath(unified);
    String folder = UnifiedPathFolderPart(unified);
    m_open = m_iterator->Open(folder);
    return m_open;
}

bool Directory::GetObject(tagDirObjInfo* info)
{
    if (!m_open)
        return false;
    platform::FolderEntry entry;
    tagDirObjInfo found;
    while (m_iterator->Next(entry)) {
        found.attributes = entry.folder ? tagDirObjInfo::kFolder : 0;
        found.path = entry.path.c_str();
        // The filter gets a pointer to this local copy, so what it changes there reaches the
        // caller through info.
        if (m_filter && !m_filter(&found, m_user))
            continue;
        if (info)
            *info = found;
        return true;
    }
    return false;
}

void Directory::Close()
{
    if (m_open) {
        m_iterator->Close();
        m_open = false;
    }
}

} // namespace Zorvanta
