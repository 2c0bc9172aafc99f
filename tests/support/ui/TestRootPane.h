#pragma once
// The off-screen root pane of the UI tests: a RootPane whose window services are answered
// in memory, so widget tests run without a display.
//
// - The mouse capture follows turn_mouse_tracking_on and off, as a window's does.
// - Repaint requests are recorded; a focus request is granted at once and a release
//   takes the focus away at once.
// - Menus and alerts answer from scripts (a menu closes without a choice, −1, when its
//   script is empty; an alert answers 0); drags and dragged files are recorded.
// - Its timers run only when the test ticks them: Tick(n) runs n ticks of 10 ms.
// - It paints into an off-screen ARGB32 image (Paint) or a recording context.
// - The UI thread is the thread that made it, until the test sets another.
// - While it lives, in-place editors are ScriptedTextEditors and clip data is
//   RecordingClipData.
// Declare a test's panes before its root: the root, destroyed first, detaches them, as
// every pane must be detached before it is deleted.

#include "ui/Menu.h"
#include "ui/RootPane.h"
#include "ui/TestImage.h"

#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class RecordingGraphicsContext;

// What a drag from outside carries.
struct DragPayload {
    std::string text;
    std::vector<std::string> files;
    std::map<std::string, std::string> data; // type name → bytes
};

// A drag event that answers its data queries from a payload (none: no data).
class TestDragEvent : public Zorvanta::DragEvent {
public:
    TestDragEvent(int action, Zorvanta::Point position, const DragPayload* payload = nullptr)
        : DragEvent(action, position), mPayload(payload)
    {
    }
    bool hasDataType(const char* type) const override;
    bool getDataOfType(const char* type, Zorvanta::OutputStream& out) const override;
    bool hasDragFiles() const override;
    bool getDragFiles(std::vector<Zorvanta::String>& paths) const override;
    bool hasText() const override;
    bool getText(Zorvanta::String& text) const override;

private:
    const DragPayload* mPayload;
};

// Clip data that keeps what a pane puts into it.
class RecordingClipData : public Zorvanta::ClipData {
public:
    void addItem(Zorvanta::String type, Zorvanta::StreamBuffer& data) override;
    void addDragFileItem(const char* path) override;

    std::map<std::string, std::string> items;
    std::vector<std::string> files;
};

class TestRootPane : public Zorvanta::RootPane {
public:
    static constexpr Zorvanta::Rect kDefaultBounds {0, 0, 800, 588};

    explicit TestRootPane(const Zorvanta::Rect& bounds = kDefaultBounds);
    ~TestRootPane() override;

    // Window services.
    bool CaptureMouse() const override { return mCapture; }
    void peerInvalidate(const Zorvanta::Rect& r) override { invalidated.push_back(r); }
    void turn_mouse_tracking_on() override;
    void turn_mouse_tracking_off() override;
    void peerRequestFocus() override;
    void peerReleaseFocus() override;
    using RootPane::peerShowMenu;
    int peerShowMenu(const Zorvanta::MenuItemList& items, Zorvanta::Rect& r) override;
    int Alert(const char* title, const char* message, int kind) override;
    bool StartDrag(Zorvanta::ClipData* data) override;
    bool DragFile(const char* path) override;
    void SetCursor(Cursor cursor) override { cursor_ = cursor; }
    void* systemWindow() override { return window; }
    // A recording context (fixed text metrics) for panes that measure themselves; the
    // caller deletes it.
    Zorvanta::GraphicsContext* create_graphics_with_offset(Zorvanta::Point offset) override;

    // Time and threads.
    void Tick(int ticks = 1);
    void SetUIThread(std::thread::id id);

    // Events, positions in root coordinates. Press and Drag carry the button's mask.
    void Mouse(int type, int x, int y, unsigned buttons = 0, Zorvanta::MouseButtons button = Zorvanta::MouseButtons::None,
        unsigned modifiers = 0, int clicks = 0, int wheel = 0);
    void MoveTo(int x, int y, unsigned modifiers = 0);
    void Press(int x, int y, Zorvanta::MouseButtons button = Zorvanta::MouseButtons::Left, unsigned modifiers = 0,
        int clicks = 1);
    void DragTo(int x, int y, Zorvanta::MouseButtons button = Zorvanta::MouseButtons::Left, unsigned modifiers = 0);
    void Release(int x, int y, Zorvanta::MouseButtons button = Zorvanta::MouseButtons::Left, unsigned modifiers = 0);
    // Press then release at one point.
    void Click(int x, int y, Zorvanta::MouseButtons button = Zorvanta::MouseButtons::Left, unsigned modifiers = 0,
        int clicks = 1);
    // The pointer leaves the view at (x, y).
    void LeaveView(int x, int y);
    void Wheel(int x, int y, int delta, unsigned modifiers = 0);
    // Answers whether a pane consumed the key.
    bool Key(int type, int keyCode, unsigned modifiers = 0);
    bool KeyDown(int keyCode, unsigned modifiers = 0) { return Key(Zorvanta::kKeyDown, keyCode, modifiers); }
    // Answers whether a pane accepted the drag.
    bool SendDrag(int action, int x, int y, const DragPayload* payload = nullptr);

    // Paints the tree into a recording context.
    void PaintInto(RecordingGraphicsContext& gc);
    // Paints r (the whole root when empty) of the tree into the root's off-screen ARGB32
    // image, which keeps what earlier paints left, with the window's standard font
    // ("Helvetica Neue" "9pt") as the context's font; answers the image.
    TestImage Paint(const Zorvanta::Rect& r = Zorvanta::Rect());

    // Scripts and records.
    struct ShownMenu {
        std::vector<Zorvanta::MenuItem> items;
        Zorvanta::Rect rect;
    };
    struct ShownAlert {
        std::string title, message;
        int kind;
    };
    std::deque<int> menuAnswers;
    std::deque<int> alertAnswers;
    bool dragAnswer = true;
    void* window = nullptr;

    std::vector<Zorvanta::Rect> invalidated;
    std::vector<ShownMenu> menus;
    std::vector<ShownAlert> alerts;
    std::vector<Zorvanta::Ref<Zorvanta::ClipData>> drags;
    std::vector<std::string> draggedFiles;
    int focusRequests = 0;
    int focusReleases = 0;
    Cursor cursor_ = Cursor(0);

private:
    bool mCapture = false;
    TestImage mImage;
};

} // namespace kvtest
