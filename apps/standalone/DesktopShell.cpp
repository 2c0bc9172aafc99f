/*
 * Builds the program's main window, runs its preferences sheet and drives the main loop. Menu,
 * toolbar and close requests arrive as callbacks on the UI thread and end in the command handler,
 * the sheet or the quit function. Pointer and key events pass from the view through a gate to the
 * pane tree, while the editor area is a separate native window and so needs the shield when the
 * sheet is open. The sheet's objects live on the stack of a nested loop, and shared flags let that
 * loop end even if the window or the whole shell goes first. The main loop at the end waits on one
 * thread, polls on another and runs handlers on the UI thread.
 */
#include "DesktopShell.h"

#include "AppPreferences.h"
#include "Application.h"
#include "MenuStrip.h"
#include "TempoToolbar.h"

#include "ui/linux/FrameWindow.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"
#include "ui/WidgetDelegates.h"

#include "platform/x11/X11WindowSystem.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace standalone {

using namespace Zorvanta;
using zorvanta::x11::WinRect;
using zorvanta::x11::WindowKind;

// Reaps the children of the menu commands on the window's timers.
class DesktopShell::ChildTimer : public Pane {
public:
    explicit ChildTimer(AppCommands& commands) : mCommands(commands), mTimer(this, &ChildTimer::OnTick) {}
    ~ChildTimer() override
    {
        // The timer needs this pane in a tree, so the pane must be deleted while the root still
        // lives; CloseMainWindow resets mTimer before mRoot for that reason.
        if (Parent()) {
            mTimer.Stop(*this);
            Destroy();
        }
    }
    void Start() { mTimer.Start(*this, kChildPollMs); }

private:
    void OnTick() { mCommands.PollChildren(); }

    AppCommands& mCommands;
    PaneTimer mTimer;
};

// The main view's events pass to its pane tree only while no sheet runs; painting and
// focus always do.
class DesktopShell::InputGate final : public zorvanta::x11::RootViewPeer {
public:
    InputGate(zorvanta::x11::RootViewPeer& inner, const DesktopShell& shell) : mInner(inner), mShell(shell) {}

    void AttachPeer(zorvanta::x11::RootPanePeer* peer) override { mInner.AttachPeer(peer); }
    void DetachPeer(zorvanta::x11::RootPanePeer* peer) override { mInner.DetachPeer(peer); }
    bool OnMouseEvent(const MouseEvent& e) override
    {
        // Leaving still clears what the pointer hovered.
        if (!Blocked() || e.type == kMouseLeave)
            return mInner.OnMouseEvent(e);
        if (e.type == kMouseDown)
            const_cast<DesktopShell&>(mShell).RaiseSheet();
        return true;
    }
    // A blocked key answers true without reaching the tree, while a blocked drag below answers
    // false.
    bool OnKeyEvent(const KeyEvent& e) override { return Blocked() || mInner.OnKeyEvent(e); }
    void OnDraw(cairo_t* cr, Rect rect) override { mInner.OnDraw(cr, rect); }
    void OnFocus(bool focused) override { mInner.OnFocus(focused); }
    bool OnDragEvent(DragEvent& e) override { return !Blocked() && mInner.OnDragEvent(e); }

private:
    // ShowPreferencesSheet sets mSheet just before its nested loop and clears it after, so the
    // gate needs no switch of its own.
    bool Blocked() const { return mShell.mSheet != nullptr; }

    zorvanta::x11::RootViewPeer& mInner;
    const DesktopShell& mShell;
};

// An input-only window over the whole main window while the sheet runs: the pointer's
// events there, the engine editor's included (its windows are not ours to gate), go
// nowhere. Nothing without the X display.
class DesktopShell::ModalShield {
public:
    ModalShield(unsigned long parent, int width, int height)
    {
        auto* system = zorvanta::x11::X11WindowSystem::Instance();
        mDisplay = system ? static_cast<::Display*>(system->NativeDisplay()) : nullptr;
        if (!mDisplay || !parent)
            return;
        XSetWindowAttributes attributes {};
        // The shield selects no events itself, and X would then offer them to the parent window.
        // This mask stops them at the shield.
        attributes.do_not_propagate_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask
            | KeyPressMask | KeyReleaseMask;
        // X requires depth 0 and border width 0 for an InputOnly window, the two zeros before the
        // class. Such a window draws nothing, so what lies under it stays visible.
        mWindow = XCreateWindow(mDisplay, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
            0, 0, InputOnly, CopyFromParent, CWDontPropagate, &attributes);
        if (mWindow)
            XMapRaised(mDisplay, mWindow);
        // Xlib buffers requests; without the flush the shield might not be up until some later
        // call sends them.
        XFlush(mDisplay);
    }
    ~ModalShield()
    {
        if (!mWindow)
            return;
        XDestroyWindow(mDisplay, mWindow);
        XFlush(mDisplay);
    }
    ModalShield(const ModalShield&) = delete;
    ModalShield& operator=(const ModalShield&) = delete;

private:
    ::Display* mDisplay = nullptr;
    ::Window mWindow = 0;
};

DesktopShell::DesktopShell(zorvanta::x11::WindowSystem& system, Launcher& launcher)
    : mSystem(system)
    // The sheet's loop runs from a task of its own, not inside the button or menu that asked
    // for it: a quit during the sheet takes the window down, and nothing of the window may
    // be on the stack below that loop.
    , mCommands(launcher, AppCommands::ProgramFolders(),
          [this] {
              // mAlive is declared after mCommands, so it does not exist yet when the outer lambda
              // is made; it is copied only when the command runs. The copy keeps the flag readable
              // after the shell is gone, and the task then does nothing.
              mSystem.Post([this, alive = mAlive] {
                  if (*alive)
                      ShowPreferencesSheet();
              });
          })
{
}

DesktopShell::~DesktopShell()
{
    // The flag falls after the window is down, and a sheet loop still on the stack reads it
    // through its own copy before touching any member.
    CloseMainWindow();
    *mAlive = false;
}

void DesktopShell::Bind(Application& app, std::function<void()> quit)
{
    mApp = &app;
    mQuit = std::move(quit);
}

int DesktopShell::TopHeight() { return MenuStrip::kHeight + TempoToolbar::kHeight; }

Rect DesktopShell::EditorArea() const { return Rect(0, TopHeight(), mWidth, mHeight); }

int DesktopShell::CreateMainWindow()
{
    mView = std::make_unique<zorvanta::x11::X11RootView>(mSystem, 0, mWidth, TopHeight() + mHeight, "Kavelin");
    if (!mView->Window()) {
        // Window() answers null while mView is empty, so a failed creation leaves no half-made
        // window to use.
        mView.reset();
        return -1;
    }
    mView->onCloseRequest = [this] {
        if (mSheet)
            RaiseSheet();
        else
            HandleMainWindowClosed();
    };
    mRoot = std::make_unique<zorvanta::x11::X11RootPane>();
    // The gate holds a reference to the root's peer and the view points to the gate, so teardown
    // must cut the view's pointer before either is freed.
    mGate = std::make_unique<InputGate>(*mRoot->GetPeer(), *this);
    mView->setPeer(mGate.get());
    mStrip = std::make_unique<MenuStrip>([this](uint32_t c) { HandleAppCommand(c); });
    mStrip->Create(mRoot.get(), Rect(0, 0, mWidth, MenuStrip::kHeight));
    mTimer = std::make_unique<ChildTimer>(mCommands);
    // The pane has no size because it is in the tree only to carry the timer.
    mTimer->Create(mRoot.get(), Rect(0, 0, 0, 0));
    mTimer->Start();
    const WinRect area {0, TopHeight(), mWidth, mHeight};
    mEditor = mSystem.CreateWindow(WindowKind::Child, mView->Window(), area, nullptr, this);
    // A missing editor area is not a failure: the call still returns 0, Native() gives a zero id,
    // and Layout and Show skip the editor.
    if (!mEditor)
        std::fputs("Kavelin: the editor area could not be made\n", stderr);
    return 0;
}

void DesktopShell::AttachToolbar(CZVHost& host)
{
    if (!mRoot)
        return;
    mToolbar = std::make_unique<TempoToolbar>(host, [this](uint32_t c) { HandleAppCommand(c); });
    mToolbar->Create(mRoot.get(), Rect(0, MenuStrip::kHeight, mWidth, TempoToolbar::kHeight));
}

void DesktopShell::Layout()
{
    if (!mView)
        return;
    mView->SetSize(mWidth, TopHeight() + mHeight);
    mStrip->SetBounds(0, 0, mWidth, MenuStrip::kHeight);
    if (mToolbar) {
        mToolbar->SetBounds(0, MenuStrip::kHeight, mWidth, TempoToolbar::kHeight);
        mToolbar->LayoutItems();
    }
    if (mEditor)
        mSystem.SetGeometry(mEditor, WinRect {0, TopHeight(), mWidth, mHeight});
}

int DesktopShell::SetContentSize(int width, int height)
{
    // The size is kept even before the window exists, and CreateMainWindow then opens with it.
    // Sizes of zero or less change nothing.
    if (width <= 0 || height <= 0)
        return -1;
    mWidth = width;
    mHeight = height;
    Layout();
    return 0;
}

int DesktopShell::Centre()
{
    if (!mView)
        return -1;
    const WinRect screen = mSystem.ScreenBounds();
    const int total = TopHeight() + mHeight;
    // The strips count towards the height, so the whole window is centred and not just the editor.
    // On a screen 1920 wide starting at x 0, a width of 800 gives x = (1920 - 800) / 2 = 560.
    mSystem.SetGeometry(mView->Window(),
        WinRect {screen.x + (screen.width - mWidth) / 2, screen.y + (screen.height - total) / 2, mWidth, total});
    return 0;
}

NativeWindow DesktopShell::Native()
{
    return mEditor ? static_cast<NativeWindow>(mSystem.NativeId(mEditor)) : NativeWindow {};
}

void DesktopShell::Show()
{
    if (!mView)
        return;
    mView->Show();
    if (mEditor)
        mSystem.ShowWindow(mEditor);
}

void DesktopShell::Hide()
{
    if (mView)
        mSystem.HideWindow(mView->Window());
}

void DesktopShell::ShowAlert(const char* text)
{
    std::fprintf(stderr, "Kavelin Error: %s\n", text);
    if (mRoot)
        mRoot->Alert("Kavelin Error", text, 0);
}

void DesktopShell::Beep(const std::string& why)
{
    mSystem.Bell();
    std::fprintf(stderr, "%s\n", why.c_str());
}

// May run more than once, since the destructor calls it too; each step copes with what is already
// gone. The sheet's frame is not deleted here because it is a local of ShowPreferencesSheet, which
// cleans it up once its loop sees the flag.
void DesktopShell::CloseMainWindow()
{
    if (mSheetDone)
        *mSheetDone = true;
    // Off the screen at once; the rest goes below.
    Hide();
    // Before the window it lies in.
    mShield.reset();
    // The toolkit's rule: a pane leaves the tree before it is deleted.
    for (Pane* pane : {static_cast<Pane*>(mToolbar.get()), static_cast<Pane*>(mStrip.get())}) {
        if (pane && pane->Parent())
            pane->Destroy();
    }
    mToolbar.reset();
    mStrip.reset();
    mTimer.reset();
    if (mEditor) {
        mSystem.DestroyWindow(mEditor);
        mEditor = 0;
    }
    // The view must forget the gate before the gate and the root behind it are freed.
    if (mView)
        mView->setPeer(nullptr);
    mRoot.reset();
    mGate.reset();
    mView.reset();
}

void DesktopShell::RaiseSheet()
{
    if (mSheetFrame)
        mSheetFrame->BringToFront();
}

bool DesktopShell::HandleAppCommand(uint32_t code) { return mCommands.HandleAppCommand(code); }

void DesktopShell::HandleMainWindowClosed()
{
    // The editor is closed while its parent window still exists, and only then is the quit
    // function called.
    if (mApp)
        mApp->CloseEngineEditor();
    if (mQuit)
        mQuit();
}

void DesktopShell::ShowPreferencesSheet()
{
    // A second request while the sheet is open stops here, as mSheet stays set for the whole
    // nested loop.
    if (mSheet || !mApp || !mView)
        return;
    if (!mPrefs.IsOpen())
        mPrefs.Open(kAppDomain, Zorvanta::platform::PreferenceScope::kCurrentUser);
    // The saved choices as start-up read them; afterwards the sheet's own.
    if (!mChoicesRead) {
        const SavedSettings& saved = mApp->Saved();
        mChoices = {saved.midiIn, saved.audioOut, saved.restore};
        mChoicesRead = true;
    }
    // The locals are destroyed in reverse order, so the model outlives the sheet that uses it, and
    // the done flag outlives the frame, sheet and callbacks that write to it.
    PreferencesModel model(mApp->Audio(), mPrefs, mChoices, [this](const std::string& why) { Beep(why); });
    bool done = false;
    FrameWindow frame;
    PreferencesSheet sheet(model, [this] { mCommands.LaunchAudioMidiSetup(); }, [&done] { done = true; });
    if (!frame.CreateFrame("Kavelin Preferences", nullptr, PreferencesSheet::kWidth, PreferencesSheet::kHeight, 0)) {
        std::fputs("Kavelin: the preferences window could not be made\n", stderr);
        return;
    }
    // Lets the frame's own close end the loop, as the sheet's done callback does. It holds a
    // reference to a local flag, so it is removed from the event before this function returns.
    struct Closed : Delegate1<FrameWindow*>, Object {
        explicit Closed(bool& flag) : done(flag) {}
        int32_t keepRef() override { return Object::keepRef(); }
        int32_t releaseRef() override { return Object::releaseRef(); }
        void operator()(FrameWindow*) override { done = true; }
        bool& done;
    };
    Ref<Delegate1<FrameWindow*>> onClosed(new Closed(done));
    frame.mClosedEvent.Add(onClosed.get());
    frame.SetContents(&sheet, Rect(0, 0, PreferencesSheet::kWidth, PreferencesSheet::kHeight));
    mSheet = &sheet;
    mSheetFrame = &frame;
    mSheetDone = &done;
    const std::shared_ptr<bool> alive = mAlive;
    // Application-modal: the sheet's loop runs until it is closed, and the main window
    // takes no input meanwhile.
    const WinRect whole = mSystem.Geometry(mView->Window());
    mShield = std::make_unique<ModalShield>(mSystem.NativeId(mView->Window()), whole.width, whole.height);
    mSystem.RunUntil([&done] { return done; });
    // If the shell died inside the loop, its members are gone and CloseMainWindow has already
    // dropped the shield. From here on only locals are used.
    if (*alive) {
        mShield.reset();
        mSheet = nullptr;
        mSheetFrame = nullptr;
        mSheetDone = nullptr;
    }
    frame.mClosedEvent.Remove(onClosed.get());
    // The sheet is a stack object, so it must leave the frame's tree before its destructor runs.
    // The frame may already be gone if the user closed it.
    if (sheet.Parent())
        sheet.Destroy();
    if (frame.IsFrameCreated())
        frame.DestroyFrame();
}

bool AltKeyHeld()
{
    auto* system = zorvanta::x11::X11WindowSystem::Instance();
    auto* display = system ? static_cast<::Display*>(system->NativeDisplay()) : nullptr;
    if (!display)
        return false;
    // The server reports 256 keys as bits in 32 bytes. Keycode 108 is byte 108 / 8 = 13, bit 108 %
    // 8 = 4. A keycode of 0 means no key carries that symbol.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (KeySym sym : {XK_Alt_L, XK_Alt_R}) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (code && (keys[code / 8] & (1 << (code % 8))))
            return true;
    }
    return false;
}

void DesktopShell::OnWindowEvent(zorvanta::x11::WindowId, zorvanta::x11::WindowEvent&) { }

ToolkitLoop::ToolkitLoop(zorvanta::x11::WindowSystem& system)
    : mSystem(system)
    , mStopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ToolkitLoop::~ToolkitLoop()
{
    Quit();
    if (mPoller.joinable()) {
        // Destroying a std::thread that is still joinable ends the program, so a running poller is
        // woken and joined before its stop descriptor is closed.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(mStopFd, &one, sizeof one);
        mPoller.join();
    }
    if (mStopFd >= 0)
        close(mStopFd);
}

// Call this before Run: the poller copies the descriptors once as it starts and reads mWatched
// without a lock. Negative descriptors are ignored.
void ToolkitLoop::Watch(int fd, std::function<void()> onReady)
{
    if (fd >= 0)
        mWatched.push_back({fd, std::move(onReady)});
}

void ToolkitLoop::Run()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Cleared before the poller starts, so a Quit from the very first handler is not lost.
        mQuit = false;
    }
    mPoller = std::thread([this] { Poll(); });
    std::unique_lock<std::mutex> lock(mLock);
    mQuitChanged.wait(lock, [this] { return mQuit; });
    lock.unlock();
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(mStopFd, &one, sizeof one);
    mPoller.join();
}

// Only sets the flag and wakes Run. It must not join the poller, because a handler may call it
// while the poller is waiting for that same handler.
void ToolkitLoop::Quit()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mQuit = true;
    }
    mQuitChanged.notify_all();
}

void ToolkitLoop::Poll()
{
    std::vector<pollfd> fds;
    for (const Watched& w : mWatched)
        fds.push_back({w.fd, POLLIN, 0});
    // The stop descriptor goes last, so that index i in fds and in mWatched name the same entry.
    fds.push_back({mStopFd, POLLIN, 0});
    for (;;) {
        for (pollfd& p : fds)
            p.revents = 0;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the handlers, so a stop seen in this round runs none of them.
        if (fds.back().revents)
            return;
        for (size_t i = 0; i + 1 < fds.size(); ++i) {
            // Errors and hang-ups also run the handler, so it must expect a descriptor with
            // nothing to read.
            if (fds[i].revents & (POLLIN | POLLERR | POLLHUP))
                mSystem.RunSync(mWatched[i].onReady);
        }
    }
}

} // namespace standalone
