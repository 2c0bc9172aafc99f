#pragma once
// Input records that carry the user's actions through the pane tree: mouse and key
// events, the mouse-listener interface with its do-nothing base and its multicaster, the
// drag event with its data queries, and the clip data a pane hands over to start a drag.
//
// The window layer builds events in root coordinates and hands them to the root pane
// (RootPane::OnMouse, OnKey, OnDragging), which makes positions local to each receiver.
//
// Thread roles: UI thread only, except ClipData's counting [any].

#include "base/Object.h"
#include "base/String.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

class Pane;
class OutputStream;
class StreamBuffer;

// Event type codes.
enum InputEventType : int {
    kKeyDown = 0,
    kKeyRepeat = 1,
    kKeyUp = 2,
    kKeyChar = 3,
    kMouseEnter = 4,
    kMouseMove = 5,
    kMouseHover = 6,
    kMouseLeave = 7,
    kMouseDrag = 8,
    kMouseDown = 9,
    kMouseUp = 10,
    kMouseWheel = 11,
    kTouchEvent = 12, // reaches no pane
};

// Modifier bits.
enum : unsigned {
    kModShift = 1,
    kModCommand = 2, // command or control
    kModOption = 4,
};

// Button mask bits: 1 << button number.
enum : unsigned {
    kLeftButtonMask = 2,
    kRightButtonMask = 4,
    kMiddleButtonMask = 8,
};

enum class MouseButtons : int { None = 0, Left = 1, Right = 2, Middle = 3 };

// "None", "Left", "Right", "Middle"; "?" for other values.
const char* MouseButtonName(MouseButtons button);

class InputEvent {
public:
    InputEvent(int eventType, unsigned eventModifiers) : type(eventType), modifiers(eventModifiers) {}
    virtual ~InputEvent() = default;
    InputEvent(const InputEvent&) = default;
    InputEvent& operator=(const InputEvent&) = default;

    // Hands the event to the pane's handler for its kind.
    virtual void dispatch_to(Pane& pane) = 0;
    // A trace text: the type's name, or "PaneEvent:%d" for codes outside the table.
    virtual String to_text() const;

    int type;
    unsigned modifiers;
    bool handled = false;
};

class MouseEvent : public InputEvent {
public:
    // Type −1, everything else zero or none.
    MouseEvent() : InputEvent(-1, 0) {}
    MouseEvent(int eventType, Point pos, unsigned buttonMask, unsigned eventModifiers, MouseButtons eventButton,
        int clicks, int wheel)
        : InputEvent(eventType, eventModifiers), position(pos), buttons(buttonMask), button(eventButton),
          clickCount(clicks), wheelDelta(wheel)
    {
    }
    // Copies every field, the target included.
    MouseEvent(const MouseEvent&) = default;
    MouseEvent& operator=(const MouseEvent&) = default;

    // Records the pane as the target and calls its process(MouseEvent&).
    void dispatch_to(Pane& pane) override;
    String to_text() const override;

    Point position;
    unsigned buttons = 0;
    MouseButtons button = MouseButtons::None;
    int clickCount = 0;
    int wheelDelta = 0;
    Pane* target = nullptr;
};

class KeyEvent : public InputEvent {
public:
    KeyEvent(int eventType, int keyCode, unsigned eventModifiers) : InputEvent(eventType, eventModifiers), key(keyCode)
    {
    }

    // Calls the pane's process(KeyEvent&).
    void dispatch_to(Pane& pane) override;
    String to_text() const override;

    int key;
};

// Listeners. Plain listeners belong to whoever made them; only multicasters are deleted
// by the chain.
class EventListener {
public:
    virtual ~EventListener() = default;
};

class MouseListener : public EventListener {
public:
    virtual void mouseDown(MouseEvent& e) = 0;
    virtual void mouseUp(MouseEvent& e) = 0;
    virtual void mouseEnter(MouseEvent& e) = 0;
    virtual void mouseLeave(MouseEvent& e) = 0;
    virtual void mouseHover(MouseEvent& e) = 0;
    virtual void mouseMove(MouseEvent& e) = 0;
    virtual void mouseDrag(MouseEvent& e) = 0;
    virtual void mouseWheel(MouseEvent& e) = 0;
};

// Does nothing; handlers override what they need.
class MouseHandlerImp : public MouseListener {
public:
    void mouseDown(MouseEvent&) override {}
    void mouseUp(MouseEvent&) override {}
    void mouseEnter(MouseEvent&) override {}
    void mouseLeave(MouseEvent&) override {}
    void mouseHover(MouseEvent&) override {}
    void mouseMove(MouseEvent&) override {}
    void mouseDrag(MouseEvent&) override {}
    void mouseWheel(MouseEvent&) override {}
};

// Two listeners called one after the other; chains of them hold any number, called in
// the order they were added.
class MouseEventMulticaster : public MouseListener {
public:
    MouseEventMulticaster(MouseListener* first, MouseListener* second) : mFirst(first), mSecond(second) {}
    // Deletes the sides that are multicasters.
    ~MouseEventMulticaster() override;
    MouseEventMulticaster(const MouseEventMulticaster&) = delete;
    MouseEventMulticaster& operator=(const MouseEventMulticaster&) = delete;

    // a when b is none, b when a is none, else a new multicaster (a, b).
    static MouseListener* make(MouseListener* a, MouseListener* b);
    // The chain l without any occurrence of old; multicasters left with one side are
    // deleted and replaced by that side.
    static MouseListener* remove(MouseListener* l, MouseListener* old);
    static bool check_type(MouseListener* l);

    void mouseDown(MouseEvent& e) override;
    void mouseUp(MouseEvent& e) override;
    void mouseEnter(MouseEvent& e) override;
    void mouseLeave(MouseEvent& e) override;
    void mouseHover(MouseEvent& e) override;
    void mouseMove(MouseEvent& e) override;
    void mouseDrag(MouseEvent& e) override;
    void mouseWheel(MouseEvent& e) override;

private:
    MouseListener* remove(MouseListener* old);

    MouseListener* mFirst;
    MouseListener* mSecond;
};

// Drag actions. Any other value is not accepted by any pane.
enum DragAction : int32_t {
    kDragEntered = 1,
    kDragExited = 2,
    kDragMoved = 3,
    kDragDropped = 4,
    kDragEnded = 5, // the drag ended or left the receiving pane
};

inline bool IsKnownDragAction(int32_t action) { return action >= kDragEntered && action <= kDragEnded; }

// A drag over the view. This base carries no data; the window layer's drag event answers
// the data queries from what is dragged.
class DragEvent {
public:
    DragEvent(int32_t dragAction, Point pos) : action(dragAction), position(pos) {}
    virtual ~DragEvent() = default;
    DragEvent(const DragEvent&) = default;
    DragEvent& operator=(const DragEvent&) = default;

    virtual bool hasDataType(const char* type) const;
    virtual bool getDataOfType(const char* type, OutputStream& out) const;
    virtual bool hasDragFiles() const;
    virtual bool getDragFiles(std::vector<String>& paths) const;
    virtual bool hasText() const;
    virtual bool getText(String& text) const;

    // Moves the event to pane: back to root coordinates from the previous target, then
    // local to pane, which is offered the event. False without a pane.
    bool dispatch(Pane* pane);
    void setPosition(int x, int y) { position = Point(x, y); }

    int32_t action;
    Point position;
    Pane* target = nullptr;
};

// What a pane drags: items of named types and files. The base holds nothing; the window
// layer installs the factory of its own kind.
class ClipData : public Object {
public:
    using Factory = Ref<ClipData> (*)();

    virtual void addItem(String type, StreamBuffer& data);
    virtual void addDragFileItem(const char* path);

    // [UI] The window layer's clip data, or a base one when no factory is installed.
    static Ref<ClipData> New();
    // [UI] Installs the factory New uses; null restores the base one.
    static void SetFactory(Factory factory);
};

} // namespace Zorvanta
