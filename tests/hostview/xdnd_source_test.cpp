// Drags out of the view to another program: a small XDnD target on a connection of its
// own (another client, as a file manager or another host's editor would be) receives a
// drag begun with XTest on a pane of the view.
#include "HostFixture.h"

#include "base/StreamBuffer.h"
#include "platform/ChildProcess.h"
#include "platform/x11/UriList.h"
#include "ui/DragTypes.h"

#include <X11/Xatom.h>

#include <chrono>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::HostView;
using kvtest::WaitFor;

namespace {

// A drop target with its own X connection. The constructor sets the window up and then leaves the
// connection to the thread; the destructor touches it again only after joining. Tests read results
// through the atomic counters and the locked copies, so no two threads use the Display at once.
class XdndTarget {
public:
    // NeverFinish accepts positions as Accept does but leaves the drop unanswered. NotAware only
    // lacks the XdndAware property, by which a source recognises a target.
    enum class Mode { Accept, Refuse, NeverFinish, NotAware };

    XdndTarget(int x, int y, Mode mode) : mMode(mode)
    {
        mDisplay = XOpenDisplay(nullptr);
        if (!mDisplay)
            return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), x, y, 200, 150, 0, 0, 0xFFFFFF);
        if (mode != Mode::NotAware) {
            // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
            const long version = 5;
            XChangeProperty(mDisplay, mWindow, A("XdndAware"), XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(&version), 1);
        }
        XMapRaised(mDisplay, mWindow);
        // The window must exist and carry its property before the constructor returns, since a
        // drag may start right after.
        XSync(mDisplay, False);
        mThread = std::thread([this] { Run(); });
    }
    ~XdndTarget()
    {
        // The thread has to end before the window and connection it uses are closed. It sees the
        // flag between rounds of Run, so a Fetch in progress is finished first.
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mDisplay) {
            XDestroyWindow(mDisplay, mWindow);
            XCloseDisplay(mDisplay);
        }
    }

    bool ok() const { return mDisplay != nullptr; }
    std::vector<std::string> Types()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mTypes;
    }
    std::map<std::string, std::string> Received()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mReceived;
    }
    std::atomic<int> positions {0};
    std::atomic<int> leaves {0};
    std::atomic<int> drops {0};

private:
    ::Atom A(const char* name) { return XInternAtom(mDisplay, name, False); }

    void Run()
    {
        while (!mStop) {
            // Events Xlib has already read no longer show on the socket, so its queue is emptied
            // before polling. The 5 ms limit on the poll lets the loop notice mStop without any
            // traffic.
            while (XPending(mDisplay)) {
                XEvent e;
                XNextEvent(mDisplay, &e);
                if (e.type == ClientMessage)
                    Handle(e.xclient);
            }
            pollfd fd {ConnectionNumber(mDisplay), POLLIN, 0};
            poll(&fd, 1, 5);
        }
    }

    void Reply(const char* type, long l1, long l2, long l3, long l4)
    {
        kvtest::XInput::SendClientMessage(mDisplay, mSource, type, static_cast<long>(mWindow), l1, l2, l3, l4);
    }

    std::string AtomName(::Atom atom)
    {
        char* name = XGetAtomName(mDisplay, atom);
        std::string s = name ? name : "";
        if (name)
            XFree(name);
        return s;
    }

    void Handle(const XClientMessageEvent& m)
    {
        if (m.message_type == A("XdndEnter")) {
            // XdndEnter names the source window, to which Reply sends every later answer.
            mSource = static_cast<Window>(m.data.l[0]);
            std::vector<std::string> types;
            // The lowest bit says that the source offers more than three types and lists them in
            // its XdndTypeList property; otherwise up to three are in the message itself, with
            // zero for an empty slot.
            if (m.data.l[1] & 1) {
                ::Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(mDisplay, mSource, A("XdndTypeList"), 0, 64, False, XA_ATOM, &type, &format,
                    &count, &after, &data);
                for (unsigned long i = 0; data && i < count; ++i)
                    types.push_back(AtomName(reinterpret_cast<const long*>(data)[i]));
                if (data)
                    XFree(data);
            } else {
                for (int i = 2; i <= 4; ++i)
                    if (m.data.l[i])
                        types.push_back(AtomName(static_cast<::Atom>(m.data.l[i])));
            }
            std::lock_guard<std::mutex> guard(mLock);
            mTypes = types;
        } else if (m.message_type == A("XdndPosition")) {
            ++positions;
            const bool accept = mMode != Mode::Refuse;
            // Bit 0 accepts the drop and bit 1 asks for further positions: 3 does both, while 2
            // refuses but still wants to hear of moves.
            Reply("XdndStatus", accept ? 3 : 2, 0, 0, accept ? static_cast<long>(A("XdndActionCopy")) : 0);
        } else if (m.message_type == A("XdndLeave")) {
            ++leaves;
        } else if (m.message_type == A("XdndDrop")) {
            ++drops;
            if (mMode == Mode::NeverFinish)
                return;
            // Types returns a copy and gives up the lock. Fetch takes the same non-recursive
            // mutex, so holding it across this loop would deadlock.
            for (const std::string& type : Types())
                Fetch(type);
            Fetch("application/x-not-offered"); // refused: no property
            // Sent only after the last Fetch, because the source may let go of its data once it
            // hears that the drop is finished.
            Reply("XdndFinished", 1, static_cast<long>(A("XdndActionCopy")), 0, 0);
        }
    }

    void Fetch(const std::string& type)
    {
        const ::Atom property = A("TEST_DROP");
        // The source answers by storing the data in this property and sending SelectionNotify, or
        // by naming no property when it refuses. A refusal or a wait of about two seconds leaves
        // no entry in mReceived.
        XConvertSelection(mDisplay, A("XdndSelection"), A(type.c_str()), property, mWindow, CurrentTime);
        XFlush(mDisplay);
        XEvent e;
        for (int waited = 0; waited < 2000; waited += 5) {
            // Picks out only the awaited event and leaves others queued for Run.
            if (XCheckTypedWindowEvent(mDisplay, mWindow, SelectionNotify, &e)) {
                if (e.xselection.property == None)
                    return;
                ::Atom actual = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                // Reading with deletion clears the property for the next type, which uses the same
                // one. The length is in 32-bit units, so 1 << 20 allows 4 MB.
                XGetWindowProperty(mDisplay, mWindow, property, 0, 1 << 20, True, AnyPropertyType, &actual, &format,
                    &count, &after, &data);
                std::lock_guard<std::mutex> guard(mLock);
                mReceived[type] = data ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
                if (data)
                    XFree(data);
                return;
            }
            pollfd fd {ConnectionNumber(mDisplay), POLLIN, 0};
            poll(&fd, 1, 5);
        }
    }

    Mode mMode;
    Display* mDisplay = nullptr;
    Window mWindow = 0;
    Window mSource = 0;
    std::atomic<bool> mStop {false};
    std::thread mThread;
    std::mutex mLock;
    std::vector<std::string> mTypes;
    std::map<std::string, std::string> mReceived;
};

// The length is given because the zero in the middle would end a C string. The text has 16 bytes,
// and the 17th is the literal's own closing zero.
const std::string kPattern("pattern\0\x01\xFF bytes", 17);
// The space, the # and the ä all need escaping in a URI; a bare # would start a fragment.
const char* kSongPath = "/home/me/My Song #1 (ä).mid";

struct DragOut : HostView {
    std::atomic<bool> started {false};
    std::atomic<bool> answered {false};
    std::atomic<bool> took {false};

    // The private pattern type and a file, as the song editor's library drags them.
    static Ref<ClipData> PatternAndFile()
    {
        Ref<ClipData> clip = ClipData::New();
        auto* bytes = new StreamBuffer();
        bytes->Write(kPattern.data(), static_cast<int>(kPattern.size()));
        clip->addItem(ZV_FMT_PATT, *bytes);
        // Gives back the reference held since new; the clip has to keep what it needs by itself.
        bytes->Release();
        clip->addDragFileItem(kSongPath);
        return clip;
    }

    // Drags from the probe to the screen point (the middle of the target at 600, 100) and
    // releases there.
    void DragTo(int screenX, int screenY, const std::function<void()>& whileOver = {},
        std::function<Ref<ClipData>()> makeClip = &PatternAndFile)
    {
        Toolkit::RunSync([&] {
            probe->acceptDrags = false;
            // The handler stays on the probe after DragTo returns, so it holds makeClip by value.
            probe->onDrag = [this, makeClip](MouseEvent&) {
                // The pointer goes on moving while the button is down, and only the first call may
                // start a drag.
                if (started.exchange(true))
                    return;
                Ref<ClipData> clip = makeClip();
                // StartDrag returns when the drag is over, with the UI thread inside it until
                // then. The result is stored before `answered`, so whoever sees that flag can read
                // `took`.
                took = probe->StartDrag(clip.get());
                answered = true;
            };
        });
        MoveTo(50, 50);
        input->Button(1, true);
        MoveTo(56, 50);
        ASSERT_TRUE(WaitFor([&] { return started.load(); }));
        ASSERT_NE(WaitPopup(), 0u) << "the drag image shows";
        input->MoveTo(screenX, screenY);
        input->MoveTo(screenX + 5, screenY + 3);
        // Runs with the button still down. Tests wait here until the target has seen a position,
        // since a release before that could end the drag without a drop.
        if (whileOver)
            whileOver();
        input->Button(1, false);
        ASSERT_TRUE(WaitFor([&] { return answered.load(); }));
    }
};

} // namespace

TEST_F(DragOut, AnotherProgramReceivesThePrivateTypeByteForByteAndTheFileAsAnEscapedUri)
{
    XdndTarget target(600, 100, XdndTarget::Mode::Accept);
    ASSERT_TRUE(target.ok());
    DragTo(700, 170, [&] { ASSERT_TRUE(WaitFor([&] { return target.positions > 0; })); });
    EXPECT_TRUE(took);
    // One drag, both flavours.
    const std::vector<std::string> types = target.Types();
    EXPECT_NE(std::find(types.begin(), types.end(), "text/uri-list"), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), ZV_FMT_PATT), types.end());
    const std::map<std::string, std::string> got = target.Received();
    ASSERT_TRUE(got.count(ZV_FMT_PATT));
    EXPECT_EQ(got.at(ZV_FMT_PATT), kPattern);
    ASSERT_TRUE(got.count("text/uri-list"));
    EXPECT_EQ(got.at("text/uri-list").find(' '), std::string::npos);
    // Decoding the list must give back the original path, which shows that the escaping lost
    // nothing.
    EXPECT_EQ(LocalPathsFromUriList(got.at("text/uri-list"), ""), (std::vector<std::string> {kSongPath}));
    EXPECT_FALSE(got.count("application/x-not-offered"));
    EXPECT_FALSE(probe->Saw("probe drag4")) << "the drop was the other program's";
}

TEST_F(DragOut, ARefusingTargetAndAWindowThatIsNotAwareGiveFalse)
{
    {
        XdndTarget refusing(600, 100, XdndTarget::Mode::Refuse);
        ASSERT_TRUE(refusing.ok());
        DragTo(700, 170, [&] { ASSERT_TRUE(WaitFor([&] { return refusing.positions > 0; })); });
        EXPECT_FALSE(took);
        EXPECT_EQ(refusing.drops, 0);
        // A refused release must end in XdndLeave in place of a drop. The target's thread counts
        // it, so it is waited for.
        EXPECT_TRUE(WaitFor([&] { return refusing.leaves > 0; }));
    }
    // Without this reset the second handler would return at once, and DragTo would take the first
    // drag's answer for its own.
    started = answered = false;
    {
        XdndTarget plain(600, 100, XdndTarget::Mode::NotAware);
        ASSERT_TRUE(plain.ok());
        DragTo(700, 170);
        EXPECT_FALSE(took);
        EXPECT_EQ(plain.positions, 0);
    }
}

TEST_F(DragOut, ATargetThatNeverFinishesEndsTheDragWithinTheBound)
{
    XdndTarget silent(600, 100, XdndTarget::Mode::NeverFinish);
    ASSERT_TRUE(silent.ok());
    const auto begun = std::chrono::steady_clock::now();
    DragTo(700, 170, [&] { ASSERT_TRUE(WaitFor([&] { return silent.positions > 0; })); });
    EXPECT_FALSE(took);
    // The drop did arrive, so the false above comes from the missing XdndFinished.
    EXPECT_EQ(silent.drops, 1);
    // The view keeps working: the loop ran on through the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(9));
    Turn();
}

TEST_F(DragOut, AChordDraggedToAnotherProgramsRootViewArrivesWithTheSameBytes)
{
    int output = -1;
    const pid_t peer = platform::SpawnProcessWithOutput(KAVELIN_XDND_PEER, {KAVELIN_XDND_PEER, "600", "100"}, &output);
    ASSERT_GT(peer, 0);
    std::string said;
    // Collects the peer's output in `said` and succeeds only when the prefix is followed by a
    // newline, so a half-written line is not compared.
    auto readLine = [&](const std::string& prefix) {
        return WaitFor([&] {
            char buffer[256];
            for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;)
                said.append(buffer, static_cast<std::size_t>(n));
            const std::size_t at = said.find(prefix);
            return at != std::string::npos && said.find('\n', at) != std::string::npos;
        });
    };
    // The drag must not begin before the peer reports that it is ready.
    ASSERT_TRUE(readLine("ready "));
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, \x81 would swallow the c of chord. Four bytes and five letters make 9.
    const std::string chord("\x03\x00\x09\x81" "chord", 9);
    DragTo(
        700, 170, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); },
        [&chord] {
            Ref<ClipData> clip = ClipData::New();
            auto* bytes = new StreamBuffer();
            bytes->Write(chord.data(), static_cast<int>(chord.size()));
            clip->addItem(ZV_FMT_CHORD, *bytes);
            bytes->Release();
            return clip;
        });
    EXPECT_TRUE(took);
    ASSERT_TRUE(readLine("dropped ")) << said;
    std::string hex;
    // Unsigned, so that 0x81 prints as 81; a negative char would be widened and overflow the two
    // digits. The whole chord becomes 030009816368 6f7264 without the gap.
    for (unsigned char c : chord) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    EXPECT_NE(said.find("dropped " + hex + "\n"), std::string::npos) << said;
    EXPECT_EQ(platform::WaitProcess(peer), 0);
    close(output);
}
