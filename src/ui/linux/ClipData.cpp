/*
 * Carries dragged data in both directions: X11ClipData stores copies of what a pane puts in,
 * InProcessDragEvent answers from that store, and X11DragEvent asks the drop's source through
 * DropData. Both events hold plain pointers they do not own, and with a null one every query
 * answers that there is nothing.
 */
#include "ui/linux/ClipData.h"

#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "platform/x11/UriList.h"
#include "ui/TextEncoding.h"

#include <unistd.h>

using namespace Zorvanta;

namespace zorvanta::x11 {

namespace {

std::string HostName()
{
    // The buffer is zeroed and its last byte withheld, so the name stays terminated even if
    // gethostname cuts it short.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

} // namespace

Ref<ClipData> X11ClipData::Make() { return Ref<ClipData>(new X11ClipData()); }

void X11ClipData::addItem(String type, StreamBuffer& data)
{
    // The explicit size keeps zero bytes inside the data. A null buffer stores an empty item,
    // which HasType reports but getDataOfType refuses.
    const char* bytes = static_cast<const char*>(data.GetBuffer());
    mItems[type.c_str()] = bytes ? std::string(bytes, data.GetSize()) : std::string();
}

void X11ClipData::addDragFileItem(const char* path)
{
    if (path && *path)
        mFiles.push_back(path);
}

bool X11ClipData::HasType(const char* type) const { return type && mItems.count(type); }

// The result points at the map's own string, so a later addItem of the same type changes what it
// shows.
const std::string* X11ClipData::Data(const char* type) const
{
    if (!type)
        return nullptr;
    auto found = mItems.find(type);
    return found == mItems.end() ? nullptr : &found->second;
}

bool InProcessDragEvent::hasDataType(const char* type) const { return mClip && mClip->HasType(type); }

bool InProcessDragEvent::getDataOfType(const char* type, OutputStream& out) const
{
    const std::string* data = mClip ? mClip->Data(type) : nullptr;
    if (!data || data->empty())
        return false;
    out.Write(data->data(), data->size());
    return true;
}

bool InProcessDragEvent::hasDragFiles() const { return mClip && !mClip->Files().empty(); }

bool InProcessDragEvent::getDragFiles(std::vector<String>& paths) const
{
    paths.clear();
    if (!mClip)
        return false;
    for (const std::string& f : mClip->Files())
        paths.push_back(String(f.c_str()));
    return !paths.empty();
}

bool X11DragEvent::hasDataType(const char* type) const { return mData && type && mData->HasType(type); }

bool X11DragEvent::getDataOfType(const char* type, OutputStream& out) const
{
    std::string bytes;
    if (!hasDataType(type) || !mData->Fetch(type, bytes) || bytes.empty())
        return false;
    out.Write(bytes.data(), bytes.size());
    return true;
}

// Looks only at the offered types and fetches nothing, so it can be true where getDragFiles finds
// no local path and returns false.
bool X11DragEvent::hasDragFiles() const { return mData && mData->HasType(kUriListType); }

bool X11DragEvent::getDragFiles(std::vector<String>& paths) const
{
    paths.clear();
    std::string list;
    if (!hasDragFiles() || !mData->Fetch(kUriListType, list))
        return false;
    for (const std::string& path : LocalPathsFromUriList(list, HostName()))
        paths.push_back(String(path.c_str()));
    return !paths.empty();
}

bool X11DragEvent::hasText() const
{
    for (const char* type : kUtf8TextTypes)
        if (mData && mData->HasType(type))
            return true;
    return false;
}

bool X11DragEvent::getText(String& text) const
{
    // Types are tried in array order: a failed fetch falls through to the next, while a successful
    // but empty one ends the search and returns true.
    for (const char* type : kUtf8TextTypes) {
        std::string bytes;
        if (mData && mData->HasType(type) && mData->Fetch(type, bytes)) {
            text = CleanUtf8(bytes.data(), static_cast<int>(bytes.size())).c_str();
            return true;
        }
    }
    return false;
}

} // namespace zorvanta::x11
