/*
 * Carries mouse, key and drag input to panes and joins mouse listeners into chains. A mouse event
 * notes the receiving pane before calling its process, while a drag event also converts its
 * position between the old and new target. Chains are binary trees of multicasters: make builds
 * them and remove takes them apart, and the holder must store the pointer either returns. New clip
 * data comes from one shared factory pointer.
 */
#include "ui/Events.h"

#include "ui/Pane.h"

namespace Zorvanta {

namespace {

// Indexed by the event's type code, so the order must match InputEventType from 0 to 12; a new
// code needs its name at the same position.
const char* const kTypeNames[] = {"KeyDown", "KeyRepeat", "KeyUp", "KeyChar", "MouseEnter", "MouseMove",
    "MouseHover", "MouseLeave", "MouseDrag", "MouseDown", "MouseUp", "MouseWheel", "TOUCH_EVENT"};

ClipData::Factory gClipDataFactory = nullptr;

} // namespace

const char* MouseButtonName(MouseButtons button)
{
    switch (button) {
    case MouseButtons::None:
        return "None";
    case MouseButtons::Left:
        return "Left";
    case MouseButtons::Right:
        return "Right";
    case MouseButtons::Middle:
        return "Middle";
    }
    return "?";
}

String InputEvent::to_text() const
{
    // A default MouseEvent has type -1, which fails this test and gives "PaneEvent:-1" rather than
    // an index before the table.
    if (type >= 0 && type <= kTouchEvent)
        return String(kTypeNames[type]);
    return String::NewWithFormat("PaneEvent:%d", type);
}

void MouseEvent::dispatch_to(Pane& pane)
{
    target = &pane;
    pane.process(*this);
}

String MouseEvent::to_text() const
{
    switch (type) {
    case kMouseDown:
    case kMouseUp:
        return String::NewWithFormat("%s: (%d,%d), %s, buttons: 0x%X, modifiers: 0x%X", kTypeNames[type], position.x,
            position.y, MouseButtonName(button), buttons, modifiers);
    case kMouseDrag:
        return String::NewWithFormat(
            "MouseDrag: (%d,%d), buttons: 0x%X, modifiers: 0x%X", position.x, position.y, buttons, modifiers);
    default:
        return InputEvent::to_text();
    }
}

void KeyEvent::dispatch_to(Pane& pane) { pane.process(*this); }

String KeyEvent::to_text() const
{
    if (type >= kKeyDown && type <= kKeyChar)
        return String::NewWithFormat("%s: %d mod: %u", kTypeNames[type], key, modifiers);
    return String::NewWithFormat("Event:%d key:%d mod:%u", type, key, modifiers);
}

// Multicaster.

MouseEventMulticaster::~MouseEventMulticaster()
{
    if (check_type(mFirst))
        delete mFirst;
    if (check_type(mSecond))
        delete mSecond;
}

MouseListener* MouseEventMulticaster::make(MouseListener* a, MouseListener* b)
{
    if (!b)
        return a;
    if (!a)
        return b;
    return new MouseEventMulticaster(a, b);
}

MouseListener* MouseEventMulticaster::remove(MouseListener* l, MouseListener* old)
{
    if (!l || !old)
        return l;
    if (l == old)
        return nullptr;
    if (check_type(l))
        return static_cast<MouseEventMulticaster*>(l)->remove(old);
    return l;
}

// In ((A, B), C), removing B makes the inner node delete itself and return A, so the outer one
// becomes (A, C). Removing A from (A, A) empties both sides and returns null. The caller must not
// use this object again unless it is the pointer returned.
MouseListener* MouseEventMulticaster::remove(MouseListener* old)
{
    mFirst = remove(mFirst, old);
    mSecond = remove(mSecond, old);
    MouseListener* survivor = nullptr;
    if (!mFirst)
        survivor = mSecond;
    else if (!mSecond)
        survivor = mFirst;
    else
        return this;
    // Detach the survivor first, so deleting this multicaster leaves it alone.
    mFirst = mSecond = nullptr;
    delete this;
    return survivor;
}

bool MouseEventMulticaster::check_type(MouseListener* l) { return dynamic_cast<MouseEventMulticaster*>(l) != nullptr; }

// The second listener is called even when the first sets handled. Neither side is checked for null
// here; make never builds a node with a missing side.
#define ZV_FORWARD(op)                          \
    void MouseEventMulticaster::op(MouseEvent& e) \
    {                                           \
        mFirst->op(e);                          \
        mSecond->op(e);                         \
    }
ZV_FORWARD(mouseDown)
ZV_FORWARD(mouseUp)
ZV_FORWARD(mouseEnter)
ZV_FORWARD(mouseLeave)
ZV_FORWARD(mouseHover)
ZV_FORWARD(mouseMove)
ZV_FORWARD(mouseDrag)
ZV_FORWARD(mouseWheel)
#undef ZV_FORWARD

// Drag events.

bool DragEvent::hasDataType(const char*) const { return false; }
bool DragEvent::getDataOfType(const char*, OutputStream&) const { return false; }
bool DragEvent::hasDragFiles() const { return false; }
bool DragEvent::getDragFiles(std::vector<String>&) const { return false; }
bool DragEvent::hasText() const { return false; }
bool DragEvent::getText(String&) const { return false; }

bool DragEvent::dispatch(Pane* pane)
{
    // The old target must still exist here. Example: a drag at root (100,50) is (70,30) in a pane
    // at (30,20); moving to a pane at (60,10) first restores (100,50), then gives (40,40).
    if (target)
        position += target->PositionInWorld();
    target = pane;
    if (!pane)
        return false;
    position -= pane->PositionInWorld();
    return pane->DispatchDragEvent(*this);
}

// Clip data.

void ClipData::addItem(String, StreamBuffer&) {}
void ClipData::addDragFileItem(const char*) {}

Ref<ClipData> ClipData::New()
{
    if (gClipDataFactory)
        return gClipDataFactory();
    return Ref<ClipData>(new ClipData());
}

void ClipData::SetFactory(Factory factory) { gClipDataFactory = factory; }

} // namespace Zorvanta
