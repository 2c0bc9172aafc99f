#pragma once
// Another program dragging onto a view, speaking XDnD 5 on the test's own connection: it
// owns the XDnD selection and answers the target's data requests with `data`.
#include "ui/Xvfb.h"

#include <string>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kvtest {

class XdndSource {
public:
    XdndSource(Display* d, Window target) : mDisplay(d), mTarget(target)
    {
        mWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, A("XdndSelection"), mWindow, CurrentTime);
    }
    ~XdndSource() { XDestroyWindow(mDisplay, mWindow); }

    ::Atom A(const char* name) { return XInternAtom(mDisplay, name, False); }

    void Send(const char* type, long l1, long l2, long l3, long l4)
    {
        kvtest::XInput::SendClientMessage(mDisplay, mTarget, type, static_cast<long>(mWindow), l1, l2, l3, l4);
        XSync(mDisplay, False);
    }
    void Enter(const char* type) { Send("XdndEnter", 5L << 24, static_cast<long>(A(type)), 0, 0); }
    void Position(int rootX, int rootY, const char* action)
    {
        Send("XdndPosition", 0, (rootX << 16) | rootY, CurrentTime, static_cast<long>(A(action)));
    }
    void OnlyLink()
    {
        const ::Atom link = A("XdndActionLink");
        XChangeProperty(mDisplay, mWindow, A("XdndActionList"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&link), 1);
    }
    // Waits for a message of the type to the source, answering data requests meanwhile.
    bool Await(const char* type, XClientMessageEvent& out)
    {
        return WaitFor([&] {
            while (XPending(mDisplay)) {
                XEvent e;
                XNextEvent(mDisplay, &e);
                if (e.type == SelectionRequest)
                    Serve(e.xselectionrequest);
                else if (e.type == ClientMessage && e.xclient.message_type == A(type)) {
                    out = e.xclient;
                    return true;
                }
            }
            return false;
        });
    }
    std::string data;

private:
    void Serve(const XSelectionRequestEvent& rq)
    {
        XChangeProperty(mDisplay, rq.requestor, rq.property, rq.target, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = rq.requestor;
        reply.xselection.selection = rq.selection;
        reply.xselection.target = rq.target;
        reply.xselection.property = rq.property;
        reply.xselection.time = rq.time;
        XSendEvent(mDisplay, rq.requestor, False, NoEventMask, &reply);
        XSync(mDisplay, False);
    }

    Display* mDisplay;
    Window mTarget;
    Window mWindow = 0;
};

} // namespace kvtest
