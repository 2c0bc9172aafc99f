// A stand-in for the view library: its two exports make a view object of the editor's
// size and a root-pane object over a plain pane of the toolkit, and every call is recorded
// (FakeViewLog.h).
#include "FakeViewLog.h"

#include "LogLine.h"

#include "base/Export.h"
#include "editor/ZVGuitarView.h"
#include "hostview/WVRootPane.h"
#include "ui/Pane.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Shared by both classes and the three exports, and updated without a lock. Nothing resets it, so
// the counts run on for as long as the library stays loaded.
FakeViewRecord gRecord;

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    kvtest::AppendLogLine("KAVELIN_FAKE_VIEW_LOG", format, args);
    va_end(args);
}

class FakeView final : public ZVGuitarView {
public:
    // The object ends itself here, so the count and the log line come before the delete, and the
    // caller's pointer is dead afterwards.
    void release() override
    {
        ++gRecord.viewsReleased;
        Line("view release");
        delete this;
    }
    void GetSize(int& width, int& height) override
    {
        width = kWidth;
        height = kHeight;
    }
    void Create(void* parent, IZorvantaHost* host) override
    {
        ++gRecord.creates;
        gRecord.lastParent = parent;
        // A null host counts as no answer; otherwise only whether the pointer was non-null is
        // kept, for the latest Create.
        gRecord.hostAnsweredIQel = host && host->get_interface("IQel");
        Line("view create");
    }
    void Destroy() override
    {
        ++gRecord.destroys;
        Line("view destroy");
    }
};

class FakeRootPane final : public WVRootPane {
public:
    ~FakeRootPane() override
    {
        ++gRecord.rootPanesDeleted;
        Line("root pane deleted");
    }
    void Attach(NativeWindow window, int width, int height) override
    {
        ++gRecord.attaches;
        gRecord.lastWindow = window;
        gRecord.lastWidth = width;
        gRecord.lastHeight = height;
        mAttached = true;
        Line("root pane attach %lu %d %d", window, width, height);
    }
    void Detach() override
    {
        ++gRecord.detaches;
        mAttached = false;
        Line("root pane detach");
    }
    // Null before Attach and again after Detach, although mPane itself lives as long as this
    // object.
    Zorvanta::Pane* PanePtr() override { return mAttached ? &mPane : nullptr; }

private:
    Zorvanta::Pane mPane;
    bool mAttached = false;
};

} // namespace

ZV_EXPORT ZVGuitarView* ZvCreateGuitarView()
{
    ++gRecord.viewsMade;
    Line("view made");
    return new FakeView;
}

ZV_EXPORT WVRootPane* CreateRootPane()
{
    ++gRecord.rootPanesMade;
    Line("root pane made");
    return new FakeRootPane;
}

// Hands out the address of the live record, not a copy: later calls show through the same pointer,
// and the caller must not delete it.
ZV_EXPORT FakeViewRecord* FakeViewLog()
{
    return &gRecord;
}
