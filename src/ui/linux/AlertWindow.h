#pragma once
// The alert: a modal toolkit-drawn window with a title, a message (UTF-8, broken into
// lines at spaces) and its buttons, which holds the pointer and keyboard until answered.
//
// Kind 1 asks with "NO" (the default) and "YES"; every other kind shows one "OK". Return
// or Space presses the focused button (at first the default), Tab and the arrows move
// the focus, Y and N answer kind 1 at once, Escape answers "NO" (or "OK").
//
// Thread roles: UI thread only.

#include "platform/x11/WindowSystem.h"

namespace zorvanta::x11 {

// True when "YES" was pressed; kind 1 only. The window is centred on centreX, centreY
// (screen pixels).
bool RunAlert(WindowSystem& system, const char* title, const char* message, int kind, int centreX, int centreY);

} // namespace zorvanta::x11
