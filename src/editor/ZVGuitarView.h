#pragma once
// ZVGuitarView: the editor-view factory object the view library hands out through its
// export ZvCreateGuitarView. The engine library (and a host) call it across library
// boundaries, so its operations keep their slot order: never reorder, insert or remove
// one. It has no virtual destructor: release() frees it.
//
// Thread roles: [ui] the host's user-interface thread, for every operation.
#include "base/SoftSynth.h"

class ZVGuitarView {
public:
    // The size every editor of this product has, in pixels.
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 588;

    // 0 Frees the object (after Destroy when it was created).
    virtual void release() = 0;
    // 1 The editor's size in pixels.
    virtual void GetSize(int& width, int& height) = 0;
    // 2 Builds the editor's panes on parent (a Zorvanta::Pane of the host's window), and
    // connects them to the engine through host, which answers the engine's interfaces by
    // name.
    virtual void Create(void* parent, IZorvantaHost* host) = 0;
    // 3 Takes the panes down again; the parent stays.
    virtual void Destroy() = 0;

protected:
    ~ZVGuitarView() = default;
};

// The view library's export ZvCreateGuitarView: a new view object, or null.
using ZvCreateGuitarViewFn = ZVGuitarView* (*)();
