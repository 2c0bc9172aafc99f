#pragma once
// What drags carry on Linux: the clip data a pane fills to start a drag of its own, the
// drag event of such an in-process drag, and the drag event of a drop from another
// program (XDnD), whose data is fetched from the source when a pane asks for it.
//
// Nothing dragged is written to any log.
//
// Thread roles: UI thread only; counting [any].

#include "base/String.h"
#include "platform/x11/WindowSystem.h"
#include "ui/Events.h"

#include <map>
#include <string>
#include <vector>

namespace zorvanta::x11 {

// The MIME types other programs use for files and plain text.
inline constexpr const char* kUriListType = "text/uri-list";
inline constexpr const char* kUtf8TextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING"};

class X11ClipData : public Zorvanta::ClipData {
public:
    // The factory ClipData::New uses while the toolkit runs.
    static Zorvanta::Ref<Zorvanta::ClipData> Make();

    // A copy of the bytes under the type; a second item of one type replaces the first.
    void addItem(Zorvanta::String type, Zorvanta::StreamBuffer& data) override;
    void addDragFileItem(const char* path) override;

    bool HasType(const char* type) const;
    const std::string* Data(const char* type) const;
    const std::vector<std::string>& Files() const { return mFiles; }
    const std::map<std::string, std::string>& Items() const { return mItems; }

private:
    std::map<std::string, std::string> mItems;
    std::vector<std::string> mFiles;
};

// A drag that started in one of our views, answering from its clip data (or nothing).
class InProcessDragEvent : public Zorvanta::DragEvent {
public:
    InProcessDragEvent(int action, Zorvanta::Point position, const X11ClipData* clip)
        : DragEvent(action, position), mClip(clip)
    {
    }
    bool hasDataType(const char* type) const override;
    bool getDataOfType(const char* type, Zorvanta::OutputStream& out) const override;
    bool hasDragFiles() const override;
    bool getDragFiles(std::vector<Zorvanta::String>& paths) const override;
    bool hasText() const override { return false; }
    bool getText(Zorvanta::String&) const override { return false; }

private:
    const X11ClipData* mClip;
};

// A drop from another program: files from "text/uri-list" (local files only), text from
// the UTF-8 text types, private types by name.
class X11DragEvent : public Zorvanta::DragEvent {
public:
    X11DragEvent(int action, Zorvanta::Point position, DropData* data) : DragEvent(action, position), mData(data) {}
    bool hasDataType(const char* type) const override;
    bool getDataOfType(const char* type, Zorvanta::OutputStream& out) const override;
    bool hasDragFiles() const override;
    // Clears paths first; false when no local file was offered.
    bool getDragFiles(std::vector<Zorvanta::String>& paths) const override;
    bool hasText() const override;
    bool getText(Zorvanta::String& text) const override;

private:
    DropData* mData;
};

} // namespace zorvanta::x11
