/*
 * Drives a pane tree without a window: the synthetic mouse, key and drag calls build events and
 * hand them to the root's own handlers. What the tree asks for in return (menus, alerts, drags,
 * focus) reaches the overrides here, which log the request and answer from values the test has
 * queued. Paint draws the tree into a cairo image that is kept between calls. The constructor
 * installs editor and clip data factories before it creates the root, and the destructor clears
 * them after destroying it, so two such roots must not overlap: the first to go would take the
 * factories from the other.
 */
#include "ui/TestRootPane.h"

#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/ScriptedTextEditor.h"

#include <cairo.h>

using namespace Zorvanta;

namespace kvtest {

namespace {

Ref<ClipData> MakeRecordingClipData() { return Ref<ClipData>(new RecordingClipData()); }

// A button without a case, None included, gives 0, so the event then reports no button as held.
unsigned MaskOf(MouseButtons button)
{
    switch (button) {
    case MouseButtons::Left:
        return kLeftButtonMask;
    case MouseButtons::Right:
        return kRightButtonMask;
    case MouseButtons::Middle:
        return kMiddleButtonMask;
    default:
        return 0;
    }
}

} // namespace

// Drag data.

bool TestDragEvent::hasDataType(const char* type) const { return mPayload && mPayload->data.count(type); }

bool TestDragEvent::getDataOfType(const char* type, OutputStream& out) const
{
    // Must come first: it covers a null payload as well as a missing type, for which at() would
    // throw. Nothing is written to out then.
    if (!hasDataType(type))
        return false;
    const std::string& bytes = mPayload->data.at(type);
    out.Write(bytes.data(), bytes.size());
    return true;
}

bool TestDragEvent::hasDragFiles() const { return mPayload && !mPayload->files.empty(); }

bool TestDragEvent::getDragFiles(std::vector<String>& paths) const
{
    if (!hasDragFiles())
        return false;
    // Paths are appended, so whatever the caller's vector already held stays in front.
    for (const std::string& f : mPayload->files)
        paths.push_back(String(f.c_str()));
    return true;
}

bool TestDragEvent::hasText() const { return mPayload && !mPayload->text.empty(); }

bool TestDragEvent::getText(String& text) const
{
    if (!hasText())
        return false;
    text = mPayload->text.c_str();
    return true;
}

void RecordingClipData::addItem(String type, StreamBuffer& data)
{
    // Copied by length, so binary data with zero bytes survives whole. A second item of the same
    // type replaces the first.
    items[type.c_str()] = std::string(static_cast<const char*>(data.GetBuffer()), data.GetSize());
}

void RecordingClipData::addDragFileItem(const char* path) { files.push_back(path ? path : ""); }

// The root.

TestRootPane::TestRootPane(const Rect& bounds)
{
    ScriptedTextEditor::Install();
    ClipData::SetFactory(&MakeRecordingClipData);
    // Comes last, so that anything made while the root is being created already finds both
    // factories.
    Create(nullptr, bounds);
}

TestRootPane::~TestRootPane()
{
    // Called here and not left to the base destructor: by then virtual calls would no longer reach
    // this class's overrides. The factories go only afterwards.
    Destroy();
    TextEditor::SetFactory(nullptr);
    ClipData::SetFactory(nullptr);
}

void TestRootPane::turn_mouse_tracking_on()
{
    // The flag is raised before the base call here and lowered after it in
    // turn_mouse_tracking_off, so code the base runs in either call sees CaptureMouse() answer
    // true.
    mCapture = true;
    RootPane::turn_mouse_tracking_on();
}

void TestRootPane::turn_mouse_tracking_off()
{
    RootPane::turn_mouse_tracking_off();
    mCapture = false;
}

void TestRootPane::peerRequestFocus()
{
    ++focusRequests;
    HandleWindowFocus(true);
}

void TestRootPane::peerReleaseFocus()
{
    ++focusReleases;
    HandleWindowFocus(false);
}

int TestRootPane::peerShowMenu(const MenuItemList& items, Rect& r)
{
    ShownMenu shown;
    for (unsigned long i = 0; i < items.size(); ++i)
        shown.items.push_back(items[i]);
    shown.rect = r;
    menus.push_back(shown);
    // Answers are used up in order: with menuAnswers {2, 0} the first menu returns 2, the second 0
    // and a third −1.
    int answer = -1;
    if (!menuAnswers.empty()) {
        answer = menuAnswers.front();
        menuAnswers.pop_front();
    }
    // A menu ends the mouse capture, as a window's pop-up menu takes the pointer.
    turn_mouse_tracking_off();
    return answer;
}

int TestRootPane::Alert(const char* title, const char* message, int kind)
{
    alerts.push_back({title ? title : "", message ? message : "", kind});
    int answer = 0;
    if (!alertAnswers.empty()) {
        answer = alertAnswers.front();
        alertAnswers.pop_front();
    }
    return answer;
}

bool TestRootPane::StartDrag(ClipData* data)
{
    // Logged before the answer is given, so a drag refused through dragAnswer can still be
    // inspected.
    drags.emplace_back(data);
    return dragAnswer;
}

bool TestRootPane::DragFile(const char* path)
{
    draggedFiles.push_back(path ? path : "");
    return dragAnswer;
}

void TestRootPane::Tick(int ticks)
{
    for (int i = 0; i < ticks; ++i)
        RootPane::Tick();
}

void TestRootPane::SetUIThread(std::thread::id id) { UiThread::Set(id); }

// Events.

void TestRootPane::Mouse(
    int type, int x, int y, unsigned buttons, MouseButtons button, unsigned modifiers, int clicks, int wheel)
{
    // The event takes the modifiers before the button, the reverse of this method's parameters.
    MouseEvent e(type, Point(x, y), buttons, modifiers, button, clicks, wheel);
    OnMouse(e);
}

void TestRootPane::MoveTo(int x, int y, unsigned modifiers) { Mouse(kMouseMove, x, y, 0, MouseButtons::None, modifiers); }

void TestRootPane::Press(int x, int y, MouseButtons button, unsigned modifiers, int clicks)
{
    Mouse(kMouseDown, x, y, MaskOf(button), button, modifiers, clicks);
}

void TestRootPane::DragTo(int x, int y, MouseButtons button, unsigned modifiers)
{
    // Only the mask names the held button; the button argument is None because a drag changes no
    // button's state.
    Mouse(kMouseDrag, x, y, MaskOf(button), MouseButtons::None, modifiers);
}

void TestRootPane::Release(int x, int y, MouseButtons button, unsigned modifiers)
{
    // The mask is 0 because the button is already up; the button argument tells which one was let
    // go. To release one button while another stays down, call Mouse with a mask.
    Mouse(kMouseUp, x, y, 0, button, modifiers);
}

void TestRootPane::Click(int x, int y, MouseButtons button, unsigned modifiers, int clicks)
{
    Press(x, y, button, modifiers, clicks);
    Release(x, y, button, modifiers);
}

void TestRootPane::LeaveView(int x, int y) { Mouse(kMouseLeave, x, y); }

void TestRootPane::Wheel(int x, int y, int delta, unsigned modifiers)
{
    Mouse(kMouseWheel, x, y, 0, MouseButtons::None, modifiers, 0, delta);
}

bool TestRootPane::Key(int type, int keyCode, unsigned modifiers)
{
    KeyEvent e(type, keyCode, modifiers);
    return OnKey(e);
}

bool TestRootPane::SendDrag(int action, int x, int y, const DragPayload* payload)
{
    TestDragEvent e(action, Point(x, y), payload);
    return OnDragging(e);
}

GraphicsContext* TestRootPane::create_graphics_with_offset(Point offset)
{
    auto* gc = new RecordingGraphicsContext(Frame());
    gc->SetOrigin(offset.x, offset.y);
    return gc;
}

void TestRootPane::PaintInto(RecordingGraphicsContext& gc) { OnDraw(gc); }

TestImage TestRootPane::Paint(const Rect& r)
{
    const Rect& frame = Frame();
    // A changed frame size starts again from a transparent image, dropping what earlier paints
    // left.
    if (mImage.Width() != frame.width || mImage.Height() != frame.height)
        mImage = TestImage::Blank(frame.width, frame.height);
    cairo_t* cr = cairo_create(mImage.Surface());
    if (!r.IsEmpty()) {
        // Limits drawing to r: for {10, 20, 30, 40} only columns 10 to 39 and rows 20 to 59 can
        // change, and the rest keeps its earlier pixels.
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    {
        // The inner scope ends the context before the surface is flushed. The font tool is
        // declared after the context it refers to, so it is destroyed first.
        GraphicsContext gc(cr, r.IsEmpty() ? Rect(0, 0, frame.width, frame.height) : r, true);
        Ref<Font> standard = Font::Create("Helvetica Neue", "9pt", Font::Style(-1));
        AutoTool<Font> font(gc, standard.get());
        OnDraw(gc);
    }
    cairo_surface_flush(mImage.Surface());
    return mImage;
}

} // namespace kvtest
