/*
 * Runs the toolkit's windows on an X server: one UI thread opens the display and then turns a loop
 * that waits on the X connection, an eventfd and a 10 ms timer. A turn runs posted work, ticks,
 * the X events translated for each window's listener, and last the wake hook. The public methods
 * work on the same Impl state from that thread, and other threads get in through the posted queue.
 * Modal waits turn the loop again inside itself, so windows and drag state can change during such
 * a wait or a listener call.
 */
#include "platform/x11/X11WindowSystem.h"

#include "platform/x11/InputTranslation.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace zorvanta::x11 {

// The match is exact and case-sensitive, against the names as the source gave them.
bool DropData::HasType(const std::string& type) const
{
    const std::vector<std::string>& types = Types();
    return std::find(types.begin(), types.end(), type) != types.end();
}

namespace {

// Bounds on what other programs hand us.
constexpr long kDropBytesLimit = 8L << 20;
// ConvertSelection refuses an answer longer than its limit as a whole instead of cutting it; this
// limit also caps the text we offer ourselves.
constexpr long kClipboardBytesLimit = 1L << 20;
// Counted in 32-bit units, as XGetWindowProperty counts lengths, so it stands for 256 atoms.
constexpr long kTypeListLimit = 256;
// The UI thread waits this long at most for one conversion, and no listener runs meanwhile.
constexpr int kSelectionWaitMs = 2000;
// Announced in XdndAware on our windows, and the ceiling for the version spoken in either
// direction of a drag.
constexpr int kXdndVersion = 5;

// XEmbed messages.
enum : long { kXembedEmbeddedNotify = 0, kXembedRequestFocus = 3, kXembedFocusIn = 4, kXembedFocusOut = 5 };

// Xlib has one error handler for the whole process. This pointer tells errors on our connection
// from those on connections the host program opened, which go on to the handler that was there
// before.
Display* gOurDisplay = nullptr;
XErrorHandler gPreviousErrorHandler = nullptr;
// Atomic because the handler adds to it on the UI thread while DeadWindowErrors may be read from
// another one.
std::atomic<unsigned long> gDeadWindowErrors{0};

// Errors on our connection (a window the host destroyed, a focus request refused while
// unmapped) must not end the host program, as Xlib's default handler would.
int OnXError(Display* display, XErrorEvent* error)
{
    if (display == gOurDisplay) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable)
            gDeadWindowErrors.fetch_add(1, std::memory_order_relaxed);
        if (std::getenv("KAVELIN_X11_TRACE"))
            std::fprintf(stderr, "kavelin x11: error %d on request %d\n", error->error_code, error->request_code);
        return 0;
    }
    return gPreviousErrorHandler ? gPreviousErrorHandler(display, error) : 0;
}

// Writes one to three bytes, enough for code points up to 0xFFFF. The caller here passes Latin-1
// bytes, so at most two are needed: 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Latin1ToUtf8(const char* text, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        AppendUtf8(out, static_cast<unsigned char>(text[i]));
    return out;
}

// Each character that Latin-1 lacks becomes a single '?'. C3 A9 gives (3 << 6) | 0x29 = 0xE9 and
// is kept; the three bytes E2 82 AC give one '?', because the continuation bytes are skipped with
// their lead byte.
std::string Utf8ToLatin1(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
            i += 2;
        } else {
            out.push_back('?');
            ++i;
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// Typed text keeps printable characters only; Return, Tab and the like are keys.
std::string PrintableOnly(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass, so multi-byte UTF-8 characters come through whole; only
        // control codes and 0x7F are dropped.
        if (u >= 0x20 && u != 0x7F)
            out.push_back(c);
    }
    return out;
}

} // namespace

// All state of the connection, owned by the UI thread. Only quit, the posted queue under its lock
// and the eventfd are meant to be touched from other threads while the loop runs.
class X11WindowSystem::Impl {
public:
    // What the layer remembers of one of its own windows, keyed by the X id in windows. An entry
    // lives from CreateWindow to Forget, and a window without an entry gets no events.
    struct Win {
        WindowKind kind = WindowKind::Child;
        // The X parent the window was made in, the root for anything but a child with a parent.
        // ReleaseFocus hands the focus back to it.
        Window parent = 0;
        WindowListener* listener = nullptr;
        GC gc = nullptr;
        // Null when there is no input method or the context could not be made; TypedText then
        // falls back to plain XLookupString.
        XIC ic = nullptr;
        // Follows the focus events received, not the requests made, so it is still false right
        // after a successful RequestFocus.
        bool focused = false;
        // Set by the XEmbed notification and 0 otherwise. When it is set, the focus is asked from
        // the embedder instead of being taken from the server.
        Window embedder = 0;
        // X keycodes pressed and not yet released. A press of a key already in the set is reported
        // as a repeat.
        std::set<unsigned> keysDown;
        ClickCounter clicks;
        // Last place and size known, against which ConfigureNotify is compared to tell a move from
        // a resize and to drop events that change neither.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // One drag from another program, as the toolkit sees it.
    class XdndData : public DropData {
    public:
        explicit XdndData(Impl& impl) : mImpl(impl) {}
        const std::vector<std::string>& Types() const override { return types; }
        // The answer is cached by type, a failure as an empty string, so a source that is slow or
        // refuses is waited for once per type and drag. A type the source never listed is not
        // asked for at all. Empty data counts as none, hence the false.
        bool Fetch(const std::string& type, std::string& bytes) override
        {
            auto cached = cache.find(type);
            if (cached == cache.end()) {
                std::string data;
                const bool ok = HasType(type)
                    && mImpl.ConvertSelection(mImpl.A("XdndSelection"), XInternAtom(mImpl.dpy, type.c_str(), False),
                        target, time, data, kDropBytesLimit);
                cached = cache.emplace(type, ok ? data : std::string()).first;
            }
            bytes = cached->second;
            return !bytes.empty();
        }

        Window source = 0;
        Window target = 0;
        int version = 0;
        // Server time from the source's latest position or drop message, passed on with each
        // conversion request; CurrentTime until one has come.
        Time time = CurrentTime;
        // Whether a position was already delivered: the first goes out as action 1, later ones as
        // 3, and a leave is told only to a listener that saw the first.
        bool entered = false;
        bool accepted = false;
        bool refused = false; // the source offers only a link
        int x = 0;
        int y = 0;
        std::vector<std::string> types;
        std::map<std::string, std::string> cache;

    private:
        Impl& mImpl;
    };

    Display* dpy = nullptr;
    XIM im = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    // When true, a held key sends presses without releases in between; when false, HandleKey has
    // to recognise the release-press pairs itself.
    bool detectableRepeat = false;
    // Wakes the loop's poll from any thread. Several writes before the loop reads add up in one
    // counter and cost one turn.
    int eventFd = -1;
    int timerFd = -1;
    std::thread thread;
    std::thread::id uiThread;
    // Ends the main loop and each nested one: every loop here tests it before its next turn.
    std::atomic<bool> quit{false};
    std::mutex postLock;
    std::deque<std::function<void()>> posted;
    std::function<void()> onTick;
    std::function<void()> onWake;
    std::unordered_map<Window, Win> windows;
    std::map<std::string, Atom> atoms;
    std::map<PointerShape, Cursor> cursors;
    // Toolkit key code for each X keycode, -1 where none is known. It goes by the key's position,
    // so the layout does not matter.
    int keyCodes[256];
    std::string clipboardText;
    // Our window that owns the CLIPBOARD selection, 0 when another program does. ServeSelection
    // answers clipboard requests only while it is set.
    Window clipboardOwner = 0;
    // The one incoming drag, from XdndEnter until its leave, its drop or the end of the target
    // window. A new XdndEnter replaces it.
    std::unique_ptr<XdndData> drag;
    std::string hostName;

    // A drag of ours out to another program.
    struct Outgoing {
        Window source = 0;
        // Type atom and bytes, in the order offered. The bytes are held here because targets ask
        // for them through the selection at a time of their choosing.
        std::vector<std::pair<Atom, std::string>> offers;
        // The foreign window now under the pointer, 0 between targets. Replies from any other
        // window are ignored.
        Window target = 0;
        int version = 0;
        bool statusPending = false; // one position at a time, as the protocol asks
        // The pointer moved while a status was outstanding; x and y already hold the newest place,
        // and the next status sends it.
        bool positionWaiting = false;
        int x = 0;
        int y = 0;
        // The target's answer to the last position it replied to. A drop goes ahead only when this
        // is true.
        bool accepted = false;
        bool dropSent = false;
        bool finished = false;
        // Meaningful once finished is set: whether the target says it used the data.
        bool took = false;
        // Set when the target reports the end before any drop. MoveDragOut then answers Ended, and
        // DropDragOut refuses.
        bool outOfTurn = false;
    };
    std::unique_ptr<Outgoing> out;

    bool OnUi() const { return std::this_thread::get_id() == uiThread; }

    // Interning costs a round trip to the server the first time a name is asked for; later calls
    // are answered from the map. Atoms stay valid for the life of the server, so entries need no
    // refresh.
    Atom A(const char* name)
    {
        auto found = atoms.find(name);
        if (found != atoms.end())
            return found->second;
        const Atom atom = XInternAtom(dpy, name, False);
        atoms.emplace(name, atom);
        return atom;
    }

    // Runs on the UI thread: connects and prepares everything the loop needs.
    bool Open(std::string& error)
    {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) {
            const char* name = std::getenv("DISPLAY");
            error = std::string("cannot open display \"") + (name ? name : "") + "\"";
            return false;
        }
        gOurDisplay = dpy;
        gPreviousErrorHandler = XSetErrorHandler(&OnXError);
        screen = DefaultScreen(dpy);
        root = RootWindow(dpy, screen);
        visual = DefaultVisual(dpy, screen);
        depth = DefaultDepth(dpy, screen);
        Bool supported = False;
        // Asks the server to send a held key as presses only. Support is optional, so the answer
        // is kept for HandleKey.
        XkbSetDetectableAutoRepeat(dpy, True, &supported);
        detectableRepeat = supported;
        LoadKeyNames();
        // Without locale support or an input method, im stays null, no input contexts are made,
        // and keys still give Latin-1 text.
        if (XSupportsLocale())
            im = XOpenIM(dpy, nullptr, nullptr, nullptr);
        // Both descriptors are non-blocking, so a read in Iterate returns at once even when
        // nothing is there.
        eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (eventFd < 0 || timerFd < 0) {
            error = "cannot make the loop's event and timer descriptors";
            return false;
        }
        // First expiry and period are both 10,000,000 ns, 10 ms. The timer also bounds how long
        // poll can sleep, which RunFor relies on to notice its deadline.
        itimerspec period {};
        period.it_interval.tv_nsec = 10'000'000;
        period.it_value.tv_nsec = 10'000'000;
        timerfd_settime(timerFd, 0, &period, nullptr);
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) == 0)
            hostName = name;
        uiThread = std::this_thread::get_id();
        return true;
    }

    // Also cleans up after an Open that failed half way, which is why each handle is tested. What
    // belongs to the display goes first and the connection last, as freeing those resources needs
    // it open.
    void Close()
    {
        for (auto& [id, win] : windows) {
            if (win.ic)
                XDestroyIC(win.ic);
            if (win.gc)
                XFreeGC(dpy, win.gc);
            XDestroyWindow(dpy, id);
        }
        windows.clear();
        for (auto& [shape, cursor] : cursors)
            XFreeCursor(dpy, cursor);
        if (im)
            XCloseIM(im);
        if (dpy) {
            XCloseDisplay(dpy);
            gOurDisplay = nullptr;
        }
        if (eventFd >= 0)
            close(eventFd);
        if (timerFd >= 0)
            close(timerFd);
    }

    // XKB names keys by position, and those names give the toolkit's positional codes whatever
    // layout is active.
    void LoadKeyNames()
    {
        for (int& code : keyCodes)
            code = -1;
        bool named = false;
        if (XkbDescPtr desc = XkbGetMap(dpy, 0, XkbUseCoreKbd)) {
            if (XkbGetNames(dpy, XkbKeyNamesMask, desc) == Success && desc->names && desc->names->keys) {
                for (int kc = desc->min_key_code; kc <= desc->max_key_code && kc < 256; ++kc) {
                    keyCodes[kc] = KeyCodeFromXkbName(desc->names->keys[kc].name);
                    named = named || keyCodes[kc] >= 0;
                }
            }
            XkbFreeKeyboard(desc, 0, True);
        }
        // No name was recognised, so the keycodes are taken as evdev codes plus 8, the usual
        // offset on Linux: keycode 38 is evdev 30. The loop starts at 8 because X keycodes do.
        if (!named) {
            for (int kc = 8; kc < 256; ++kc)
                keyCodes[kc] = KeyCodeFromEvdev(kc - 8);
        }
    }

    // The loop.

    void Iterate()
    {
        // Requests still in Xlib's buffer must leave before the wait, or poll could sleep on an
        // answer to something the server never got.
        XFlush(dpy);
        pollfd fds[3] = {{ConnectionNumber(dpy), POLLIN, 0}, {eventFd, POLLIN, 0}, {timerFd, POLLIN, 0}};
        // Work can wait in the queue with its wake already read: a nested loop begun by
        // posted work finds the work queued behind it.
        const bool waiting = PostedWaiting();
        // Events Xlib has already read off the socket no longer make it readable, so with any in
        // its queue poll must not block.
        const int timeout = waiting || XEventsQueued(dpy, QueuedAlready) > 0 ? 0 : -1;
        // A failed poll, for example one interrupted by a signal, leaves no usable results.
        // Clearing them makes this turn handle only what is already queued.
        if (poll(fds, 3, timeout) < 0)
            fds[0].revents = fds[1].revents = fds[2].revents = 0;
        if (fds[1].revents & POLLIN) {
            uint64_t value = 0;
            // Reading sets the counter back to zero; otherwise the descriptor would stay readable
            // and the loop would spin.
            [[maybe_unused]] ssize_t n = read(eventFd, &value, sizeof value);
        }
        if ((fds[1].revents & POLLIN) || waiting)
            RunPosted();
        if (fds[2].revents & POLLIN) {
            uint64_t expirations = 0;
            [[maybe_unused]] ssize_t n = read(timerFd, &expirations, sizeof expirations);
            // A loop that fell behind catches up a little, never in a burst.
            for (uint64_t i = 0; i < std::min<uint64_t>(expirations, 5) && onTick; ++i)
                onTick();
        }
        // Input comes after posted work and ticks, and the wake hook after all of them, so it sees
        // what the whole turn changed.
        DispatchPending();
        if (onWake && !quit)
            onWake();
    }

    // One task at a time, so that a task running a nested loop (a modal sheet) leaves
    // the ones behind it to that loop instead of holding them until it ends; a quit
    // request among them would otherwise wait for the sheet it should end. Work posted
    // meanwhile waits for the next turn.
    void RunPosted()
    {
        // The count is taken once, so a task that posts itself again cannot keep this loop from
        // reaching the X events.
        size_t count = 0;
        {
            std::lock_guard<std::mutex> guard(postLock);
            count = posted.size();
        }
        for (size_t i = 0; i < count; ++i) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> guard(postLock);
                // A nested loop inside an earlier task may have emptied the queue: with three
                // tasks counted, the first can run the other two through its own loop.
                if (posted.empty())
                    return;
                fn = std::move(posted.front());
                posted.pop_front();
            }
            // Called with the lock released, because the task may post more work or start a nested
            // loop, and both take the same lock.
            fn();
        }
    }

    bool PostedWaiting()
    {
        std::lock_guard<std::mutex> guard(postLock);
        return !posted.empty();
    }

    void DispatchPending()
    {
        // XPending also flushes output and reads what has arrived. Testing quit before each event
        // lets a listener that ends the program stop the rest.
        while (!quit && XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            // The input method sees each event first; one it takes, such as a key in the middle of
            // a composed character, must not be handled again.
            if (XFilterEvent(&ev, None))
                continue;
            Dispatch(ev);
        }
    }

    // The task is queued before the wake, so a loop that wakes finds it there.
    void PostTask(std::function<void()> fn)
    {
        {
            std::lock_guard<std::mutex> guard(postLock);
            posted.push_back(std::move(fn));
        }
        WakeLoop();
    }

    void WakeLoop()
    {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(eventFd, &one, sizeof one);
    }

    // Drops what the layer keeps of a window; destroys it on the server when it still
    // exists there.
    void Forget(Window w, bool destroy)
    {
        // A second call for the same window finds nothing and returns, so a listener may destroy
        // its window while handling kDestroyed and the Forget that follows does no harm.
        auto found = windows.find(w);
        if (found == windows.end())
            return;
        if (found->second.ic)
            XDestroyIC(found->second.ic);
        if (found->second.gc)
            XFreeGC(dpy, found->second.gc);
        // Drag and clipboard state naming the window goes with it, so that later messages are not
        // answered on behalf of a window that is gone.
        if (clipboardOwner == w)
            clipboardOwner = 0;
        if (drag && drag->target == w)
            drag.reset();
        if (out && out->source == w)
            out.reset();
        // Erased before the server is told: the DestroyNotify that comes back finds no entry, and
        // the listener hears nothing of a destruction it asked for.
        windows.erase(found);
        if (destroy) {
            XDestroyWindow(dpy, w);
            XFlush(dpy);
        }
    }

    // Events.

    void Deliver(Window w, WindowEvent& e)
    {
        auto found = windows.find(w);
        if (found == windows.end() || !found->second.listener)
            return;
        // The listener may destroy the window: nothing of it is touched afterwards.
        found->second.listener->OnWindowEvent(w, e);
    }

    // Selection and keyboard mapping events concern the connection rather than a window's
    // contents, so they are handled before the window is looked up. Everything else needs an entry
    // in windows and ends with Deliver or a handler that calls it.
    void Dispatch(XEvent& ev)
    {
        switch (ev.type) {
        case SelectionRequest:
            ServeSelection(ev.xselectionrequest);
            return;
        case SelectionClear:
            // Another client took the clipboard, so our text is no longer what a paste should
            // give.
            if (ev.xselectionclear.selection == A("CLIPBOARD")) {
                clipboardOwner = 0;
                clipboardText.clear();
            }
            return;
        case MappingNotify:
            if (ev.xmapping.request != MappingPointer)
                XRefreshKeyboardMapping(&ev.xmapping);
            return;
        default:
            break;
        }
        auto found = windows.find(ev.xany.window);
        if (found == windows.end())
            return;
        // An unordered_map keeps references valid when other windows are added, but not when this
        // one is erased. A listener can do that, so win must not be used after Deliver without a
        // new lookup.
        Win& win = found->second;
        const Window w = ev.xany.window;
        WindowEvent e;
        switch (ev.type) {
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = ev.xbutton;
            e.x = b.x;
            e.y = b.y;
            e.time = static_cast<uint32_t>(b.time);
            e.modifiers = ToolkitModifiers(b.state);
            if (IsWheelButton(b.button)) {
                e.wheel = WheelDelta(b.button);
                // X reports a wheel notch as a button press and release; only the press counts, or
                // each notch would scroll twice.
                if (ev.type == ButtonRelease || e.wheel == 0)
                    return;
                e.type = 11;
            } else {
                e.button = ToolkitButton(b.button);
                if (e.button == 0)
                    return;
                if (ev.type == ButtonPress) {
                    e.type = 9;
                    e.buttons = ButtonMask(e.button);
                    // Clicks are counted per window from button, time and place. A release leaves
                    // clicks and buttons at 0.
                    e.clicks = win.clicks.Press(e.button, e.time, b.x, b.y);
                } else {
                    e.type = 10;
                }
            }
            Deliver(w, e);
            return;
        }
        case MotionNotify: {
            // Only the latest of a run of motions matters.
            while (XEventsQueued(dpy, QueuedAlready) > 0) {
                XEvent next;
                XPeekEvent(dpy, &next);
                // Stops at the first event of another kind or window, so order is kept: three
                // motions and then a press give the third motion, then the press. Only the queue
                // already read is looked at, which never blocks.
                if (next.type != MotionNotify || next.xmotion.window != w)
                    break;
                XNextEvent(dpy, &ev);
            }
            const XMotionEvent& m = ev.xmotion;
            e.x = m.x;
            e.y = m.y;
            e.time = static_cast<uint32_t>(m.time);
            e.modifiers = ToolkitModifiers(m.state);
            e.buttons = HeldButtons(m.state);
            // The same X event is a drag (8) with a button held and a plain move (5) without.
            e.type = e.buttons ? 8 : 5;
            Deliver(w, e);
            return;
        }
        case EnterNotify:
        case LeaveNotify: {
            const XCrossingEvent& c = ev.xcrossing;
            e.type = ev.type == EnterNotify ? 4 : 7;
            e.x = c.x;
            e.y = c.y;
            e.time = static_cast<uint32_t>(c.time);
            e.modifiers = ToolkitModifiers(c.state);
            Deliver(w, e);
            return;
        }
        case KeyPress:
        case KeyRelease:
            HandleKey(win, w, ev);
            return;
        case FocusIn:
        case FocusOut: {
            const XFocusChangeEvent& f = ev.xfocus;
            // Our own grabs (menus) and pointer-following focus are not focus changes.
            if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyPointer
                || f.detail == NotifyInferior)
                return;
            // What is left is a real change of focus, and SetFocused still drops repeats of the
            // state it already has.
            SetFocused(win, w, ev.type == FocusIn);
            return;
        }
        case Expose: {
            const XExposeEvent& x = ev.xexpose;
            e.kind = WindowEvent::kExpose;
            e.area = WinRect {x.x, x.y, x.width, x.height};
            // The number of expose events that still follow for this window; 0 marks the last of a
            // run.
            e.type = x.count;
            Deliver(w, e);
            return;
        }
        case ConfigureNotify: {
            const XConfigureEvent& c = ev.xconfigure;
            // Only a child's place in its parent means anything to its contents; a
            // top-level window's moves are the window manager's.
            if (win.kind == WindowKind::Child && !c.send_event && (c.x != win.x || c.y != win.y)) {
                WindowEvent moved;
                moved.kind = WindowEvent::kMoved;
                // The event carries the distance, not the position: a child going from (10, 20) to
                // (15, 20) delivers x 5, y 0, with the new place in area.
                moved.x = c.x - win.x;
                moved.y = c.y - win.y;
                moved.area = WinRect {c.x, c.y, c.width, c.height};
                win.x = c.x;
                win.y = c.y;
                Deliver(w, moved);
                // The listener of the move may have destroyed the window, so it is looked up again
                // before the size is compared. A change of both place and size gives kMoved first,
                // then kResized.
                found = windows.find(w);
                if (found == windows.end())
                    return;
            }
            Win& now = found->second;
            if (c.width == now.width && c.height == now.height)
                return;
            now.width = c.width;
            now.height = c.height;
            e.kind = WindowEvent::kResized;
            e.area = WinRect {0, 0, c.width, c.height};
            Deliver(w, e);
            return;
        }
        case DestroyNotify: {
            // Windows we destroy are forgotten first; this one went with another client's
            // window (a host closing its own), so it is told, then forgotten unused.
            if (ev.xdestroywindow.window != w)
                return;
            e.kind = WindowEvent::kDestroyed;
            Deliver(w, e);
            Forget(w, false);
            return;
        }
        case ClientMessage:
            HandleClientMessage(win, w, ev.xclient);
            return;
        default:
            return;
        }
    }

    // Both the server's focus events and the XEmbed messages of an embedder end here, so a change
    // reported by both reaches the listener once.
    void SetFocused(Win& win, Window w, bool focused)
    {
        if (win.focused == focused)
            return;
        win.focused = focused;
        if (win.ic) {
            if (focused)
                XSetICFocus(win.ic);
            else
                XUnsetICFocus(win.ic);
        }
        // Releases of keys still held go to whichever window has the focus next. Kept in the set,
        // such a key would count as a repeat at its next press here.
        if (!focused)
            win.keysDown.clear();
        WindowEvent e;
        e.kind = focused ? WindowEvent::kFocusIn : WindowEvent::kFocusOut;
        Deliver(w, e);
    }

    void HandleKey(Win& win, Window w, XEvent& ev)
    {
        XKeyEvent& k = ev.xkey;
        if (ev.type == KeyRelease && !detectableRepeat && XEventsQueued(dpy, QueuedAfterReading) > 0) {
            // Without detectable repeat a held key sends release-press pairs of one time.
            XEvent next;
            XPeekEvent(dpy, &next);
            // A release followed by a press of the same key at the same time is auto-repeat.
            // Dropping the release keeps the key in keysDown, so the press that follows is
            // reported as type 1.
            if (next.type == KeyPress && next.xkey.keycode == k.keycode && next.xkey.time == k.time)
                return;
        }
        WindowEvent e;
        e.kind = WindowEvent::kKey;
        e.key = k.keycode < 256 ? keyCodes[k.keycode] : -1;
        e.modifiers = ToolkitModifiers(k.state);
        e.time = static_cast<uint32_t>(k.time);
        if (ev.type == KeyPress) {
            // Looked up before the insert below, or each press would seem to be a repeat.
            e.type = win.keysDown.count(k.keycode) ? 1 : 0;
            win.keysDown.insert(k.keycode);
            e.text = TypedText(win, k);
        } else {
            e.type = 2;
            win.keysDown.erase(k.keycode);
        }
        Deliver(w, e);
    }

    // Gives the text of a key press as UTF-8, empty for keys that type nothing. It must run once
    // per press, since the input method keeps state between lookups.
    std::string TypedText(Win& win, XKeyEvent& k)
    {
        char buffer[64];
        KeySym sym = 0;
        if (win.ic) {
            Status status = 0;
            int n = Xutf8LookupString(win.ic, &k, buffer, sizeof buffer, &sym, &status);
            // On overflow the call returns the number of bytes needed and no text, so it is made
            // again with a buffer of that size.
            if (status == XBufferOverflow) {
                std::string big(static_cast<std::size_t>(n), '\0');
                n = Xutf8LookupString(win.ic, &k, big.data(), n, &sym, &status);
                return (status == XLookupChars || status == XLookupBoth) ? PrintableOnly(big.substr(0, n)) : "";
            }
            // The other outcomes give a key symbol only, or nothing at all, and then the buffer
            // holds no text.
            if (status == XLookupChars || status == XLookupBoth)
                return PrintableOnly(std::string(buffer, static_cast<std::size_t>(n)));
            return "";
        }
        // Without an input context the lookup answers in Latin-1, hence the conversion.
        const int n = XLookupString(&k, buffer, sizeof buffer, &sym, nullptr);
        return PrintableOnly(Latin1ToUtf8(buffer, static_cast<std::size_t>(std::max(n, 0))));
    }

    // Client messages are told apart by their type atom. Window manager, XEmbed and outgoing-drag
    // replies return early; the last four belong to a drag coming in.
    void HandleClientMessage(Win& win, Window w, const XClientMessageEvent& m)
    {
        if (m.message_type == A("WM_PROTOCOLS") && static_cast<Atom>(m.data.l[0]) == A("WM_DELETE_WINDOW")) {
            WindowEvent e;
            e.kind = WindowEvent::kCloseRequest;
            Deliver(w, e);
            return;
        }
        if (m.message_type == A("_XEMBED")) {
            switch (m.data.l[1]) {
            case kXembedEmbeddedNotify:
                // The embedder's window is the message's fourth value. From here on RequestFocus
                // asks it for the focus.
                win.embedder = static_cast<Window>(m.data.l[3]);
                return;
            case kXembedFocusIn:
                SetFocused(win, w, true);
                return;
            case kXembedFocusOut:
                SetFocused(win, w, false);
                return;
            default:
                return;
            }
        }
        if (m.message_type == A("XdndStatus") || m.message_type == A("XdndFinished")) {
            // Status and finished messages answer a drag of ours, so they go to the source side
            // and leave the incoming drag alone.
            OutgoingReply(m);
            return;
        }
        if (m.message_type == A("XdndEnter"))
            XdndEnter(w, m);
        else if (m.message_type == A("XdndPosition"))
            XdndPosition(w, m);
        else if (m.message_type == A("XdndLeave"))
            XdndLeave(w, m);
        else if (m.message_type == A("XdndDrop"))
            XdndDrop(w, m);
    }

    // XDnD target.

    std::vector<Atom> AtomList(Window w, Atom property)
    {
        std::vector<Atom> list;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, property, 0, kTypeListLimit, False, XA_ATOM, &type, &format, &count, &after,
                &data)
                == Success
            && data && format == 32) {
            // Xlib hands out 32-bit property data as an array of long, whatever the size of long,
            // so it must be read through that type.
            const long* values = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                list.push_back(static_cast<Atom>(values[i]));
        }
        if (data)
            XFree(data);
        return list;
    }

    std::string AtomName(Atom atom)
    {
        if (atom == None)
            return "";
        char* name = XGetAtomName(dpy, atom);
        // An unknown atom gives no name and becomes an empty string. The name is Xlib's
        // allocation, copied here before XFree.
        std::string s = name ? name : "";
        if (name)
            XFree(name);
        return s;
    }

    void XdndEnter(Window w, const XClientMessageEvent& m)
    {
        drag = std::make_unique<XdndData>(*this);
        drag->source = static_cast<Window>(m.data.l[0]);
        drag->target = w;
        // The version sits in the top byte: 0x05000001 means version 5 with bit 0 set. A source
        // newer than ours is answered as version 5.
        drag->version = std::min<int>(static_cast<int>((m.data.l[1] >> 24) & 0xFF), kXdndVersion);
        std::vector<Atom> types;
        // Bit 0 says that there are more than three types and the full list is a property on the
        // source window; otherwise up to three atoms come in the message, with 0 for unused
        // places.
        if (m.data.l[1] & 1)
            types = AtomList(drag->source, A("XdndTypeList"));
        else
            for (int i = 2; i <= 4; ++i)
                if (m.data.l[i])
                    types.push_back(static_cast<Atom>(m.data.l[i]));
        for (Atom t : types)
            drag->types.push_back(AtomName(t));
    }

    // A link request is turned away only when the source's action list names nothing else. A list
    // of link and copy gives false; a missing or empty list gives true.
    bool LinkOnly(Atom requested)
    {
        if (requested != A("XdndActionLink"))
            return false;
        for (Atom a : AtomList(drag->source, A("XdndActionList")))
            if (a != A("XdndActionLink"))
                return false;
        return true;
    }

    // XdndStatus carries the action in l[4], XdndFinished in l[2].
    void SendToSource(Atom type, long flags, int actionSlot, Atom action)
    {
        // Zeroed throughout, so a status message carries an empty rectangle in l[2] and l[3].
        XEvent reply {};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = dpy;
        reply.xclient.window = drag->source;
        reply.xclient.message_type = type;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(drag->target);
        reply.xclient.data.l[1] = flags;
        reply.xclient.data.l[actionSlot] = static_cast<long>(action);
        XSendEvent(dpy, drag->source, False, NoEventMask, &reply);
        XFlush(dpy);
    }

    void XdndPosition(Window w, const XClientMessageEvent& m)
    {
        // Messages of an earlier drag or another source may still arrive; only the drag that
        // entered this window counts.
        if (!drag || drag->source != static_cast<Window>(m.data.l[0]) || drag->target != w)
            return;
        // Root coordinates come packed in one value: 0x012C00C8 is x 300, y 200. They are
        // translated to the window, because listeners work in its own pixels.
        const int rx = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
        const int ry = static_cast<int>(m.data.l[2] & 0xFFFF);
        Window child = 0;
        XTranslateCoordinates(dpy, root, w, rx, ry, &drag->x, &drag->y, &child);
        if (drag->version >= 1 && m.data.l[3])
            drag->time = static_cast<Time>(m.data.l[3]);
        const Atom requested = drag->version >= 2 ? static_cast<Atom>(m.data.l[4]) : A("XdndActionCopy");
        const bool linkOnly = LinkOnly(requested);
        const bool accepted = DeliverDrag(drag->entered ? 3 : 1);
        drag->entered = true;
        drag->refused = linkOnly;
        drag->accepted = accepted && !linkOnly;
        // Bit 0 accepts; bit 1 asks for every position rather than a quiet rectangle.
        if (drag)
            SendToSource(A("XdndStatus"), drag->accepted ? 3 : 2, 4, drag->accepted ? A("XdndActionCopy") : None);
    }

    // Sends one drag action to the target's listener at the last known position and answers the
    // listener's verdict. The data is lent through e.drop and belongs to drag, so a listener must
    // not keep the pointer.
    bool DeliverDrag(int action)
    {
        XdndData* d = drag.get();
        WindowEvent e;
        e.kind = WindowEvent::kDrag;
        e.type = action;
        e.x = d->x;
        e.y = d->y;
        e.drop = d;
        Deliver(d->target, e);
        return e.accepted;
    }

    void XdndLeave(Window w, const XClientMessageEvent& m)
    {
        if (!drag || drag->source != static_cast<Window>(m.data.l[0]) || drag->target != w)
            return;
        if (drag->entered) {
            DeliverDrag(2);
            DeliverDrag(5);
        }
        drag.reset();
    }

    void XdndDrop(Window w, const XClientMessageEvent& m)
    {
        if (!drag || drag->source != static_cast<Window>(m.data.l[0]) || drag->target != w)
            return;
        // The drop's own time replaces that of the last position, because the listener fetches the
        // data with it.
        if (drag->version >= 1 && m.data.l[2])
            drag->time = static_cast<Time>(m.data.l[2]);
        // A drop is performed whether or not a pane took it, as long as we may copy.
        bool performed = false;
        if (!drag->refused) {
            DeliverDrag(4);
            performed = true;
        }
        DeliverDrag(5);
        // Every drop is finished, so the source never waits for us.
        SendToSource(A("XdndFinished"), performed ? 1 : 0, 2, performed ? A("XdndActionCopy") : None);
        drag.reset();
    }

    // XDnD source.

    // The XDnD version a window speaks, 0 when none (or older than 3).
    int AwareVersion(Window w)
    {
        const std::vector<Atom> version = AtomList(w, A("XdndAware"));
        // Versions are capped at ours: a window announcing 7 is spoken to as 5.
        return version.empty() || version[0] < 3 ? 0 : static_cast<int>(std::min<Atom>(version[0], kXdndVersion));
    }

    // The window under the screen point that takes drags, found from the top: the first
    // aware one on the way down, with its version; 0 when none is.
    Window AwareWindowAt(int x, int y, int& version)
    {
        version = 0;
        Window w = root;
        for (int depth = 0; depth < 32; ++depth) {
            Window child = 0;
            int cx = 0, cy = 0;
            // Each step asks for the child of w that holds the point. None means w is the
            // innermost window, and a failed call, as when w has just gone, ends the search too.
            if (!XTranslateCoordinates(dpy, root, w, x, y, &cx, &cy, &child) || child == None)
                return 0;
            w = child;
            // Pop-ups of ours are left out here, and CreateWindow gives them no XdndAware either,
            // so a drag image or menu is never taken for a target.
            if (windows.count(w) && windows[w].kind != WindowKind::Popup)
                return w; // ours: aware, and the toolkit's own business
            if ((version = AwareVersion(w)) > 0)
                return w;
        }
        return 0;
    }

    // Each message to a target carries the source window in l[0], by which the target recognises
    // the drag. The caller must have set out->target.
    void SendToTarget(const char* type, long l1, long l2, long l3, long l4)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = dpy;
        e.xclient.window = out->target;
        e.xclient.message_type = A(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(out->source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(dpy, out->target, False, NoEventMask, &e);
        XFlush(dpy);
    }

    void SendPosition()
    {
        // While a status is outstanding only the newest place matters: if the pointer passes three
        // points meanwhile, the next status sends just the last one.
        if (out->statusPending) {
            out->positionWaiting = true;
            return;
        }
        out->positionWaiting = false;
        out->statusPending = true;
        // The mask on y keeps a negative value from spilling into the half that holds x. 300 and
        // 200 pack to 0x012C00C8.
        SendToTarget("XdndPosition", 0, (static_cast<long>(out->x) << 16) | (out->y & 0xFFFF), CurrentTime,
            static_cast<long>(A("XdndActionCopy")));
    }

    // Also called with no target, where it sends nothing and only clears the exchange. After a
    // drop no leave may follow, since the target still has to fetch the data.
    void LeaveTarget()
    {
        if (out->target && !out->dropSent)
            SendToTarget("XdndLeave", 0, 0, 0, 0);
        out->target = 0;
        out->version = 0;
        out->statusPending = false;
        out->positionWaiting = false;
        out->accepted = false;
    }

    // The first three types travel in the message, and bit 0 points to the XdndTypeList property
    // that BeginDragOut wrote. Four offers at version 5 give 0x05000001 in l[1].
    void EnterTarget(Window target, int version)
    {
        out->target = target;
        out->version = version;
        long types[3] = {0, 0, 0};
        for (std::size_t i = 0; i < out->offers.size() && i < 3; ++i)
            types[i] = static_cast<long>(out->offers[i].first);
        const long more = out->offers.size() > 3 ? 1 : 0;
        SendToTarget("XdndEnter", (static_cast<long>(version) << 24) | more, types[0], types[1], types[2]);
    }

    void OutgoingReply(const XClientMessageEvent& m)
    {
        // Only the window being dragged over speaks; anything else is not ours to hear.
        if (!out || !out->target || static_cast<Window>(m.data.l[0]) != out->target)
            return;
        if (m.message_type == A("XdndStatus")) {
            if (out->dropSent)
                return;
            // The answer frees the line for the next position, and a waiting one goes out at once,
            // which sets statusPending again.
            out->statusPending = false;
            out->accepted = (m.data.l[1] & 1) != 0;
            if (out->positionWaiting)
                SendPosition();
            return;
        }
        if (!out->dropSent) {
            out->outOfTurn = true; // finished before the drop: the drag ends, refused
            return;
        }
        out->finished = true;
        // Before version 5 the message has no success flag, so being finished counts as taken.
        // From 5 on, bit 0 must be set and an action named.
        out->took = out->version < 5 || ((m.data.l[1] & 1) != 0 && static_cast<Atom>(m.data.l[2]) != None);
    }

    // Runs the loop until done or the deadline.
    void RunFor(int timeoutMs, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The timer ends each poll within about 10 ms, so the deadline is noticed soon even when
        // no event comes. A nested turn can run listeners, posted work and other loops.
        while (!quit && !done() && std::chrono::steady_clock::now() < deadline)
            Iterate();
    }

    // Selections.

    // Asks the owner of selection for target and waits (bounded) for the answer.
    bool ConvertSelection(Atom selection, Atom target, Window requestor, Time time, std::string& bytes, long limit)
    {
        bytes.clear();
        const Atom property = A("KAVELIN_SELECTION");
        // An old value left on the property could be mistaken for the new answer.
        XDeleteProperty(dpy, requestor, property);
        XConvertSelection(dpy, selection, target, property, requestor, time);
        XFlush(dpy);
        XEvent ev;
        bool answered = false;
        for (int waited = 0; waited < kSelectionWaitMs;) {
            // Takes only the SelectionNotify events of this window and leaves everything else
            // queued for the loop, so no listener runs during the wait.
            if (XCheckTypedWindowEvent(dpy, requestor, SelectionNotify, &ev)) {
                if (ev.xselection.selection == selection) {
                    answered = true;
                    break;
                }
                // An answer about another selection, such as one that came after its own wait had
                // ended, is discarded and the search goes on.
                continue;
            }
            pollfd fd {ConnectionNumber(dpy), POLLIN, 0};
            poll(&fd, 1, 20);
            // Each poll counts as 20 ms even when it returns sooner, so at most 100 polls are
            // made.
            waited += 20;
        }
        if (!answered || ev.xselection.property == None)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in 32-bit units, so the limit in bytes is divided by four: 1 MiB asks for
        // 262144. The server deletes the property only when it was read to the end.
        const int status = XGetWindowProperty(dpy, requestor, property, 0, limit / 4, True, AnyPropertyType, &type,
            &format, &count, &after, &data);
        // Taken only as plain bytes that arrived whole: an INCR answer, which would come in
        // pieces, or one with bytes left over (after above 0) is refused.
        bool ok = status == Success && data && type != A("INCR") && after == 0 && format == 8;
        if (ok)
            bytes.assign(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
        if (!ok)
            XDeleteProperty(dpy, requestor, property);
        return ok;
    }

    // Answers another program's request for our clipboard or dragged data. The bytes are written
    // to a property on the requestor's window first, and the notification follows, since the
    // requestor reads them when it arrives.
    void ServeSelection(const XSelectionRequestEvent& rq)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = dpy;
        reply.xselection.requestor = rq.requestor;
        reply.xselection.selection = rq.selection;
        reply.xselection.target = rq.target;
        reply.xselection.time = rq.time;
        // None is the refusal. It stays unless a branch below has written the data, so an unknown
        // selection or type is still answered and the requestor need not wait.
        reply.xselection.property = None;
        // Old clients may name no property; the convention is then to use the target atom as its
        // name.
        const Atom property = rq.property != None ? rq.property : rq.target;
        if (rq.selection == A("XdndSelection") && out && rq.owner == out->source) {
            if (rq.target == A("TARGETS")) {
                std::vector<Atom> targets {A("TARGETS")};
                for (const auto& offer : out->offers)
                    targets.push_back(offer.first);
                XChangeProperty(dpy, rq.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
                reply.xselection.property = property;
            } else {
                // A type we do not offer gets the refusal (no property).
                for (const auto& offer : out->offers) {
                    if (offer.first != rq.target)
                        continue;
                    XChangeProperty(dpy, rq.requestor, property, rq.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer.second.data()),
                        static_cast<int>(offer.second.size()));
                    reply.xselection.property = property;
                    break;
                }
            }
        } else if (rq.selection == A("CLIPBOARD") && clipboardOwner) {
            const Atom utf8 = A("UTF8_STRING");
            const Atom mime = A("text/plain;charset=utf-8");
            if (rq.target == A("TARGETS")) {
                const Atom targets[] = {A("TARGETS"), utf8, mime, XA_STRING};
                XChangeProperty(dpy, rq.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), 4);
                reply.xselection.property = property;
            } else if (rq.target == utf8 || rq.target == mime || rq.target == XA_STRING) {
                // The STRING type means Latin-1, so only that one is converted; the other two get
                // the UTF-8 text as stored.
                const std::string text = rq.target == XA_STRING ? Utf8ToLatin1(clipboardText) : clipboardText;
                XChangeProperty(dpy, rq.requestor, property, rq.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                reply.xselection.property = property;
            }
        }
        XSendEvent(dpy, rq.requestor, False, NoEventMask, &reply);
    }

    // Each shape is loaded once and kept until Close frees it.
    Cursor CursorFor(PointerShape shape)
    {
        auto found = cursors.find(shape);
        if (found != cursors.end())
            return found->second;
        const char* name = "default";
        unsigned core = XC_left_ptr;
        switch (shape) {
        case PointerShape::Copy:
            name = "copy";
            core = XC_plus;
            break;
        case PointerShape::Grabbing:
            name = "grabbing";
            core = XC_fleur;
            break;
        case PointerShape::ResizeLeftRight:
            name = "ew-resize";
            core = XC_sb_h_double_arrow;
            break;
        case PointerShape::Arrow:
            break;
        }
        Cursor c = XcursorLibraryLoadCursor(dpy, name);
        // A theme without that name gives 0, and the server's built-in cursor font takes its
        // place.
        if (!c)
            c = XCreateFontCursor(dpy, core);
        cursors.emplace(shape, c);
        return c;
    }
};

namespace {

// Guards the three values below. Instance holds it through the whole start, so two threads calling
// at once get the same connection.
std::mutex gInstanceLock;
X11WindowSystem* gInstance = nullptr;
std::string gLastError;
bool gAtExit = false;

} // namespace

X11WindowSystem::X11WindowSystem(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

X11WindowSystem::~X11WindowSystem() = default;

// Starts the UI thread on first use and waits until it has opened the display. After a failure
// nothing is kept, so the next call tries again.
X11WindowSystem* X11WindowSystem::Instance()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    if (gInstance)
        return gInstance;
    auto impl = std::make_unique<Impl>();
    Impl* raw = impl.get();
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    raw->thread = std::thread([raw, &opened] {
        std::string error;
        const bool ok = raw->Open(error);
        // An empty string means success to the waiting thread, so a failure without a message must
        // be given one.
        opened.set_value(ok ? std::string() : (error.empty() ? "cannot start" : error));
        if (!ok) {
            raw->Close();
            return;
        }
        while (!raw->quit)
            raw->Iterate();
        // Closed on the thread that used the connection, once no turn of the loop is running.
        raw->Close();
    });
    const std::string error = result.get();
    if (!error.empty()) {
        raw->thread.join();
        gLastError = error;
        return nullptr;
    }
    gInstance = new X11WindowSystem(std::move(impl));
    // Registered once per process, even when a new instance is started after Shutdown.
    if (!gAtExit) {
        gAtExit = true;
        std::atexit(&X11WindowSystem::Shutdown);
    }
    return gInstance;
}

std::string X11WindowSystem::LastError()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    return gLastError;
}

void X11WindowSystem::Shutdown()
{
    X11WindowSystem* instance = nullptr;
    {
        std::lock_guard<std::mutex> guard(gInstanceLock);
        instance = gInstance;
        // Taken out under the lock, so a second Shutdown finds nothing to do.
        gInstance = nullptr;
    }
    if (!instance)
        return;
    Impl& impl = *instance->mImpl;
    if (impl.OnUi()) {
        // Exiting from the UI thread itself: the loop ends when this call returns.
        impl.quit = true;
        impl.thread.detach();
        return;
    }
    // Set by a task on the loop itself, which also wakes it from poll. The join then waits for
    // Close, and only after that may the instance go.
    impl.PostTask([&impl] { impl.quit = true; });
    impl.thread.join();
    delete instance;
}

void* X11WindowSystem::NativeDisplay() const { return mImpl->dpy; }

// Makes the window, records it and sets the properties its kind needs. It is not on the screen
// until ShowWindow, and everything is set before that so that the window manager and drag sources
// find it complete.
WindowId X11WindowSystem::CreateWindow(
    WindowKind kind, WindowId parent, const WinRect& r, const char* title, WindowListener* listener)
{
    Impl& m = *mImpl;
    XSetWindowAttributes attributes {};
    // Colormap and border are given because the parent may be a host's window of another depth;
    // the defaults copied from such a parent would make the request fail.
    attributes.colormap = DefaultColormap(m.dpy, m.screen);
    attributes.border_pixel = 0;
    // With no background the server does not clear exposed parts before the toolkit paints them,
    // and the gravity keeps the old picture at the top left during a resize. Both avoid flicker.
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask
        | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    unsigned long mask = CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask;
    if (kind == WindowKind::Popup) {
        attributes.override_redirect = True;
        attributes.save_under = True;
        mask |= CWOverrideRedirect | CWSaveUnder;
    }
    const Window parentWindow = kind == WindowKind::Child && parent ? static_cast<Window>(parent) : m.root;
    // X refuses a width or height of 0, hence at least 1.
    const Window w = XCreateWindow(m.dpy, parentWindow, r.x, r.y, static_cast<unsigned>(std::max(r.width, 1)),
        static_cast<unsigned>(std::max(r.height, 1)), 0, m.depth, InputOutput, m.visual, mask, &attributes);
    if (!w)
        return 0;
    Impl::Win& win = m.windows[w];
    win.kind = kind;
    win.parent = parentWindow;
    win.listener = listener;
    win.x = r.x;
    win.y = r.y;
    win.width = r.width;
    win.height = r.height;
    win.gc = XCreateGC(m.dpy, w, 0, nullptr);
    if (m.im) {
        win.ic = XCreateIC(m.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w, XNFocusWindow,
            w, nullptr);
        long filter = 0;
        // The input method may need event types beyond ours, so they are added to the mask.
        // XGetICValues answers null on success.
        if (win.ic && !XGetICValues(win.ic, XNFilterEvents, &filter, nullptr))
            XSelectInput(m.dpy, w, attributes.event_mask | filter);
    }
    if (kind != WindowKind::Popup) {
        const long version = kXdndVersion;
        // Tells drag sources that this window takes drags, and in which version. Format 32 data
        // must be passed as long.
        XChangeProperty(m.dpy, w, m.A("XdndAware"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&version), 1);
    }
    if (kind == WindowKind::Child) {
        const long info[2] = {0, 1}; // version 0, mapped
        XChangeProperty(m.dpy, w, m.A("_XEMBED_INFO"), m.A("_XEMBED_INFO"), 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(info), 2);
    }
    if (kind == WindowKind::TopLevel) {
        Atom protocols[] = {m.A("WM_DELETE_WINDOW")};
        // Without this the window manager would cut the connection to close the window; with it,
        // it sends the message that becomes kCloseRequest.
        XSetWMProtocols(m.dpy, w, protocols, 1);
        XClassHint hint;
        char name[] = "kavelin";
        char cls[] = "Kavelin";
        hint.res_name = name;
        hint.res_class = cls;
        XSetClassHint(m.dpy, w, &hint);
    }
    if (title)
        SetTitle(w, title);
    return w;
}

void X11WindowSystem::DestroyWindow(WindowId window) { mImpl->Forget(window, true); }

bool X11WindowSystem::NativeWindowExists(unsigned long native)
{
    if (native == 0)
        return false;
    // Errors are ignored on our connection, so an unknown window only fails the call.
    XWindowAttributes a;
    return XGetWindowAttributes(mImpl->dpy, static_cast<Window>(native), &a) != 0;
}

void X11WindowSystem::SetTransientFor(WindowId window, unsigned long native)
{
    Impl& m = *mImpl;
    // Up to the client's top-level window: the first with the window manager's WM_STATE,
    // else (no window manager) the child of the root.
    Window w = static_cast<Window>(native);
    for (int depth = 0; w && depth < 64; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Asking for length 0 fetches no data and still reports the type, which is None when the
        // property does not exist.
        const bool managed = XGetWindowProperty(m.dpy, w, m.A("WM_STATE"), 0, 0, False, AnyPropertyType, &type,
                                 &format, &items, &after, &data)
                == Success
            && type != None;
        if (data)
            XFree(data);
        if (managed)
            break;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m.dpy, w, &rootReturn, &parent, &children, &count))
            return;
        if (children)
            XFree(children);
        // The child of the root is as far up as the walk goes; w is then used even though it has
        // no WM_STATE.
        if (parent == rootReturn || parent == 0)
            break;
        w = parent;
    }
    if (w)
        XSetTransientForHint(m.dpy, static_cast<Window>(window), w);
    XFlush(m.dpy);
}

unsigned long X11WindowSystem::DeadWindowErrors() { return gDeadWindowErrors.load(std::memory_order_relaxed); }

void X11WindowSystem::ShowWindow(WindowId window)
{
    XMapRaised(mImpl->dpy, window);
    XFlush(mImpl->dpy);
}

void X11WindowSystem::HideWindow(WindowId window)
{
    Impl& m = *mImpl;
    const auto found = m.windows.find(window);
    // A top-level window is withdrawn rather than only unmapped, which also sends the window
    // manager the notice it needs to stop managing it.
    if (found != m.windows.end() && found->second.kind == WindowKind::TopLevel)
        XWithdrawWindow(m.dpy, window, m.screen);
    else
        XUnmapWindow(m.dpy, window);
    XFlush(m.dpy);
}

void X11WindowSystem::SetTitle(WindowId window, const char* title)
{
    Impl& m = *mImpl;
    const std::string text = title ? title : "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    XChangeProperty(m.dpy, window, XA_WM_NAME, m.A("UTF8_STRING"), 8, PropModeReplace, bytes,
        static_cast<int>(text.size()));
    // Window managers that follow the newer convention read this name and others read WM_NAME, so
    // both get the same UTF-8 bytes.
    XChangeProperty(m.dpy, window, m.A("_NET_WM_NAME"), m.A("UTF8_STRING"), 8, PropModeReplace, bytes,
        static_cast<int>(text.size()));
}

// Asks the server rather than the stored values, so it is right even before the ConfigureNotify of
// a change has been handled. A window that is gone gives an empty rectangle.
WinRect X11WindowSystem::Geometry(WindowId window)
{
    Impl& m = *mImpl;
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(m.dpy, window, &rootReturn, &x, &y, &w, &h, &border, &depth))
        return {};
    auto found = m.windows.find(window);
    // The server's position is relative to the X parent, which for a managed window is often the
    // window manager's frame. Translating (0, 0) gives the place on the screen.
    if (found != m.windows.end() && found->second.kind != WindowKind::Child) {
        x = 0;
        y = 0;
        ToScreen(window, x, y);
    }
    return WinRect {x, y, static_cast<int>(w), static_cast<int>(h)};
}

void X11WindowSystem::SetGeometry(WindowId window, const WinRect& r)
{
    XMoveResizeWindow(mImpl->dpy, window, r.x, r.y, static_cast<unsigned>(std::max(r.width, 1)),
        static_cast<unsigned>(std::max(r.height, 1)));
    XFlush(mImpl->dpy);
}

void X11WindowSystem::ToScreen(WindowId window, int& x, int& y)
{
    Window child = 0;
    int sx = x, sy = y;
    XTranslateCoordinates(mImpl->dpy, window, mImpl->root, x, y, &sx, &sy, &child);
    x = sx;
    y = sy;
}

WinRect X11WindowSystem::ScreenBounds()
{
    return WinRect {0, 0, DisplayWidth(mImpl->dpy, mImpl->screen), DisplayHeight(mImpl->dpy, mImpl->screen)};
}

void X11WindowSystem::Present(
    WindowId window, const uint8_t* pixels, int stride, int width, int height, const WinRect& area)
{
    Impl& m = *mImpl;
    auto found = m.windows.find(window);
    if (found == m.windows.end() || !pixels || width <= 0 || height <= 0)
        return;
    const Visual* v = m.visual;
    if ((m.depth != 24 && m.depth != 32) || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
        return; // the toolkit's pixels go only to 24-bit true-colour screens
    // The image only wraps the caller's pixels, without a copy. The format check above ensures
    // that its 32-bit pixels match the screen's.
    XImage* image = XCreateImage(m.dpy, m.visual, static_cast<unsigned>(m.depth), ZPixmap, 0,
        const_cast<char*>(reinterpret_cast<const char*>(pixels)), static_cast<unsigned>(width),
        static_cast<unsigned>(height), 32, stride);
    if (!image)
        return;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The pixels are in this machine's byte order. Xlib swaps them when the server's order
    // differs, so it has to be told.
    image->byte_order = LSBFirst;
#else
    image->byte_order = MSBFirst;
#endif
    const int x = std::max(area.x, 0), y = std::max(area.y, 0);
    // Clips the area to the buffer: x -10 and width 50 on a buffer 30 wide gives x 0 and w =
    // min(40, 30) - 0 = 30. An area wholly outside gives 0 or less and draws nothing.
    const int w = std::min(area.x + area.width, width) - x, h = std::min(area.y + area.height, height) - y;
    if (w > 0 && h > 0)
        XPutImage(m.dpy, window, found->second.gc, image, x, y, x, y, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
    image->data = nullptr; // the pixels stay the caller's
    XDestroyImage(image);
}

void X11WindowSystem::Flush() { XFlush(mImpl->dpy); }

void X11WindowSystem::Sync() { XSync(mImpl->dpy, False); }

void X11WindowSystem::SetCursor(WindowId window, PointerShape shape)
{
    XDefineCursor(mImpl->dpy, window, mImpl->CursorFor(shape));
    XFlush(mImpl->dpy);
}

// True means only that the request was sent. The focus itself arrives later as an event, and
// HasFocus follows that.
bool X11WindowSystem::RequestFocus(WindowId window)
{
    Impl& m = *mImpl;
    auto found = m.windows.find(window);
    if (found == m.windows.end())
        return false;
    // In an embedded window the focus is the embedder's to give: it is asked, and answers with
    // kXembedFocusIn.
    if (found->second.embedder) {
        XEvent msg {};
        msg.xclient.type = ClientMessage;
        msg.xclient.window = found->second.embedder;
        msg.xclient.message_type = m.A("_XEMBED");
        msg.xclient.format = 32;
        msg.xclient.data.l[0] = CurrentTime;
        msg.xclient.data.l[1] = kXembedRequestFocus;
        XSendEvent(m.dpy, found->second.embedder, False, NoEventMask, &msg);
    } else {
        // The server refuses the focus to a window that is not viewable.
        XWindowAttributes a;
        if (!XGetWindowAttributes(m.dpy, window, &a) || a.map_state != IsViewable)
            return false;
        XSetInputFocus(m.dpy, window, RevertToParent, CurrentTime);
    }
    XFlush(m.dpy);
    return true;
}

void X11WindowSystem::ReleaseFocus(WindowId window)
{
    Impl& m = *mImpl;
    auto found = m.windows.find(window);
    // Does nothing without the focus, so it cannot take it from whichever window has it now. An
    // embedded window leaves the matter to its embedder.
    if (found == m.windows.end() || !found->second.focused || found->second.embedder)
        return;
    if (found->second.kind == WindowKind::Child)
        XSetInputFocus(m.dpy, found->second.parent, RevertToParent, CurrentTime);
    else
        XSetInputFocus(m.dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(m.dpy);
}

bool X11WindowSystem::HasFocus(WindowId window)
{
    auto found = mImpl->windows.find(window);
    return found != mImpl->windows.end() && found->second.focused;
}

bool X11WindowSystem::GrabInput(WindowId window)
{
    Impl& m = *mImpl;
    // A window that was just mapped may not be viewable for a moment, and another client
    // may hold the keyboard for a moment: a menu without the keyboard never hears Escape,
    // so both are tried again, for a bounded while.
    bool pointer = false;
    bool keyboard = false;
    // At most 50 tries with 2 ms between them, about 98 ms in all. The keyboard is tried only once
    // the pointer is held, and a grab already won is not asked for again.
    for (int attempt = 0; attempt < 50 && !(pointer && keyboard); ++attempt) {
        if (attempt > 0)
            usleep(2000);
        if (!pointer)
            pointer = XGrabPointer(m.dpy, window, False,
                          ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                          GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
                == GrabSuccess;
        if (pointer && !keyboard)
            keyboard = XGrabKeyboard(m.dpy, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    }
    XFlush(m.dpy);
    if (pointer && !keyboard && std::getenv("KAVELIN_X11_TRACE"))
        std::fprintf(stderr, "kavelin x11: another client kept the keyboard\n");
    // The pointer decides: a menu can still work by mouse when another client kept the keyboard.
    return pointer;
}

void X11WindowSystem::UngrabInput()
{
    XUngrabPointer(mImpl->dpy, CurrentTime);
    XUngrabKeyboard(mImpl->dpy, CurrentTime);
    XFlush(mImpl->dpy);
}

void X11WindowSystem::Bell()
{
    XBell(mImpl->dpy, 0);
    XFlush(mImpl->dpy);
}

// Opens a drag by taking the XdndSelection, through which targets will fetch the data. It is built
// in a local and moved to m.out only at the end, so a refusal does not leave half a drag behind.
bool X11WindowSystem::BeginDragOut(WindowId source, const std::vector<DragOffer>& offers)
{
    Impl& m = *mImpl;
    if (offers.empty())
        return false;
    auto out = std::make_unique<Impl::Outgoing>();
    out->source = static_cast<Window>(source);
    for (const DragOffer& offer : offers)
        out->offers.emplace_back(m.A(offer.type.c_str()), offer.bytes);
    XSetSelectionOwner(m.dpy, m.A("XdndSelection"), out->source, CurrentTime);
    // Taking a selection gives no answer of its own, so asking for the owner is the way to learn
    // whether it worked.
    if (XGetSelectionOwner(m.dpy, m.A("XdndSelection")) != out->source)
        return false;
    std::vector<Atom> types;
    for (const auto& offer : out->offers)
        types.push_back(offer.first);
    // All types are listed here, because the enter message has room for only three.
    XChangeProperty(m.dpy, out->source, m.A("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
    m.out = std::move(out);
    return true;
}

// Finds the window under the pointer and keeps the protocol in step: leave the old target, enter
// the new one, then send the position. Foreign says only who is below, not whether it accepts.
DragPlace X11WindowSystem::MoveDragOut(int screenX, int screenY)
{
    Impl& m = *mImpl;
    if (!m.out)
        return DragPlace::Ours;
    if (m.out->outOfTurn)
        return DragPlace::Ended;
    int version = 0;
    const Window under = m.AwareWindowAt(screenX, screenY, version);
    if (under && m.windows.count(under)) {
        // Back over our own window, the foreign target is told to leave, and the toolkit's own
        // drag handling takes over.
        m.LeaveTarget();
        return DragPlace::Ours;
    }
    if (!under) {
        m.LeaveTarget();
        return DragPlace::Nowhere;
    }
    if (under != m.out->target) {
        m.LeaveTarget();
        m.EnterTarget(under, version);
    }
    m.out->x = screenX;
    m.out->y = screenY;
    m.SendPosition();
    return DragPlace::Foreign;
}

bool X11WindowSystem::DropDragOut(int timeoutMs)
{
    Impl& m = *mImpl;
    if (!m.out || !m.out->target || m.out->outOfTurn)
        return false;
    const auto started = std::chrono::steady_clock::now();
    // The verdict must belong to the last position, so the drop waits for its status. When a newer
    // position was waiting, it is sent on that status, and the wait goes on until it is answered
    // too.
    m.RunFor(timeoutMs, [&] { return !m.out->statusPending || m.out->outOfTurn; });
    if (m.out->statusPending || m.out->outOfTurn || !m.out->accepted) {
        m.LeaveTarget();
        return false;
    }
    // From here on a finished message counts as the answer to the drop; before, it would count as
    // out of turn.
    m.out->dropSent = true;
    m.SendToTarget("XdndDrop", 0, CurrentTime, 0, 0);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // Both waits share one budget: of 1000 ms, a status that took 300 leaves 700 for the target to
    // fetch the data and finish. During this wait ServeSelection hands the data over.
    m.RunFor(std::max<int>(0, timeoutMs - static_cast<int>(spent.count())), [&] { return m.out->finished; });
    const bool took = m.out->finished && m.out->took;
    m.out->target = 0; // after a drop there is nothing to leave, answered or not
    return took;
}

void X11WindowSystem::EndDragOut()
{
    Impl& m = *mImpl;
    if (!m.out)
        return;
    m.LeaveTarget();
    // Given up only while it is still ours, so that a drag another program has begun meanwhile
    // keeps its selection.
    if (XGetSelectionOwner(m.dpy, m.A("XdndSelection")) == m.out->source)
        XSetSelectionOwner(m.dpy, m.A("XdndSelection"), None, CurrentTime);
    XDeleteProperty(m.dpy, m.out->source, m.A("XdndTypeList"));
    XFlush(m.dpy);
    m.out.reset();
}

void X11WindowSystem::SetClipboardText(WindowId owner, const std::string& text)
{
    Impl& m = *mImpl;
    m.clipboardText = text.size() > static_cast<std::size_t>(kClipboardBytesLimit)
        ? text.substr(0, static_cast<std::size_t>(kClipboardBytesLimit))
        : text;
    m.clipboardOwner = owner;
    XSetSelectionOwner(m.dpy, m.A("CLIPBOARD"), owner, CurrentTime);
    // Checked with the server, because the request can be refused without a reply. With the owner
    // at 0, ServeSelection does not offer the text.
    if (XGetSelectionOwner(m.dpy, m.A("CLIPBOARD")) != owner)
        m.clipboardOwner = 0;
}

bool X11WindowSystem::GetClipboardText(WindowId requestor, std::string& text)
{
    Impl& m = *mImpl;
    const Window owner = XGetSelectionOwner(m.dpy, m.A("CLIPBOARD"));
    if (owner == None)
        return false;
    // Our own text is taken directly. A conversion would wait for an answer from this same loop,
    // which does not dispatch requests while ConvertSelection waits.
    if (m.clipboardOwner && m.windows.count(owner)) {
        text = m.clipboardText;
        return true;
    }
    if (m.ConvertSelection(m.A("CLIPBOARD"), m.A("UTF8_STRING"), requestor, CurrentTime, text, kClipboardBytesLimit))
        return true;
    // Older programs offer only the Latin-1 STRING type. An owner that answers neither request is
    // waited for twice, so up to twice kSelectionWaitMs.
    std::string latin1;
    if (!m.ConvertSelection(m.A("CLIPBOARD"), XA_STRING, requestor, CurrentTime, latin1, kClipboardBytesLimit))
        return false;
    text = Latin1ToUtf8(latin1.data(), latin1.size());
    return true;
}

void X11WindowSystem::RunUntil(const std::function<bool()>& done)
{
    // Tested before each turn, so no turn runs when done is already true. A quit ends the loop as
    // well, and done may then still be false on return.
    while (!mImpl->quit && !done())
        mImpl->Iterate();
}

void X11WindowSystem::Post(std::function<void()> fn) { mImpl->PostTask(std::move(fn)); }

void X11WindowSystem::Wake() { mImpl->WakeLoop(); }

void X11WindowSystem::RunSync(const std::function<void()>& fn)
{
    // On the UI thread the call is direct: waiting there for a posted task would block the very
    // loop that has to run it.
    if (OnUiThread()) {
        fn();
        return;
    }
    std::mutex lock;
    std::condition_variable ran;
    bool finished = false;
    mImpl->PostTask([&] {
        fn();
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        ran.notify_one();
    });
    std::unique_lock<std::mutex> wait(lock);
    // The predicate is tested under the lock before sleeping, so a task that finished before this
    // point is not missed.
    ran.wait(wait, [&] { return finished || mImpl->quit.load(); });
}

bool X11WindowSystem::OnUiThread() const { return mImpl->OnUi(); }

void X11WindowSystem::SetLoopHooks(std::function<void()> onTick, std::function<void()> onWake)
{
    mImpl->onTick = std::move(onTick);
    mImpl->onWake = std::move(onWake);
}

} // namespace zorvanta::x11
