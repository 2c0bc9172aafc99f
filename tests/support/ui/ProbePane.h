#pragma once
// A pane that writes down what reaches it, for the window-layer tests: one line per
// mouse, key, focus and drag event ("name down (x,y) b2 m0 c1"), and what a drag carried.
// A test may hook its mouse downs and key downs (to open a menu or an alert, or start a
// drag from inside a handler, as widgets do).
//
// Thread roles: UI thread; the log is guarded so another thread may read it.

#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "ui/Pane.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

class ProbePane : public Zorvanta::Pane, public Zorvanta::MouseHandlerImp {
public:
    explicit ProbePane(std::string name) : mName(std::move(name))
    {
        AddMouseListener(this);
        mDragEvent.Add(Zorvanta::makeDelegate(this, &ProbePane::OnDrag));
        SetFocusable(true);
    }
    ~ProbePane() override { RemoveMouseListener(this); }

    std::function<void(Zorvanta::MouseEvent&)> onDown;
    std::function<void(Zorvanta::MouseEvent&)> onDrag;
    std::function<void(Zorvanta::KeyEvent&)> onKey;
    bool acceptDrags = true;
    // The data type whose bytes a drop records.
    std::string dropType;

    std::vector<std::string> Log() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mLog;
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return std::exchange(mLog, {});
    }
    bool Saw(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (const std::string& line : mLog)
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    void Note(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mLog.push_back(line);
    }

    void mouseDown(Zorvanta::MouseEvent& e) override
    {
        Mouse("down", e);
        if (onDown)
            onDown(e);
    }
    void mouseUp(Zorvanta::MouseEvent& e) override { Mouse("up", e); }
    void mouseEnter(Zorvanta::MouseEvent& e) override { Mouse("enter", e); }
    void mouseLeave(Zorvanta::MouseEvent& e) override { Mouse("leave", e); }
    void mouseMove(Zorvanta::MouseEvent& e) override { Mouse("move", e); }
    void mouseDrag(Zorvanta::MouseEvent& e) override
    {
        Mouse("drag", e);
        if (onDrag)
            onDrag(e);
    }
    void mouseWheel(Zorvanta::MouseEvent& e) override { Note(mName + " wheel " + std::to_string(e.wheelDelta)); }
    void HandleKey(Zorvanta::KeyEvent& e) override
    {
        Note(mName + " key " + std::to_string(e.type) + " " + std::to_string(e.key) + " m"
            + std::to_string(e.modifiers));
        if (onKey)
            onKey(e);
    }
    void OnFocusChanged(bool focused) override
    {
        Note(mName + (focused ? " focus" : " unfocus"));
        Pane::OnFocusChanged(focused);
    }

private:
    void Mouse(const char* what, const Zorvanta::MouseEvent& e)
    {
        Note(mName + " " + what + " (" + std::to_string(e.position.x) + "," + std::to_string(e.position.y) + ") b"
            + std::to_string(e.buttons) + " m" + std::to_string(e.modifiers) + " c" + std::to_string(e.clickCount));
    }

    bool OnDrag(Zorvanta::Pane*, Zorvanta::DragEvent& e)
    {
        std::string line = mName + " drag" + std::to_string(e.action);
        if (e.action == Zorvanta::kDragDropped) {
            if (!dropType.empty()) {
                auto* buffer = new Zorvanta::StreamBuffer();
                Zorvanta::MemoryStream out(*buffer);
                if (e.getDataOfType(dropType.c_str(), out))
                    line += " data="
                        + std::string(static_cast<const char*>(buffer->GetBuffer()), buffer->GetSize());
                buffer->Release();
            }
            std::vector<Zorvanta::String> files;
            if (e.getDragFiles(files))
                for (const Zorvanta::String& f : files)
                    line += std::string(" file=") + f.c_str();
            Zorvanta::String text;
            if (e.getText(text))
                line += std::string(" text=") + text.c_str();
        }
        Note(line);
        return acceptDrags;
    }

    std::string mName;
    mutable std::mutex mLock;
    std::vector<std::string> mLog;
};

} // namespace kvtest
