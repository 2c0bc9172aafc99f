#pragma once
// The context menu: a toolkit-drawn pop-up window opened at a point of the screen, with
// the pointer and the keyboard grabbed until it closes.
//
// It shows separators, disabled items, check marks and shortcut texts. Releasing the
// button over an enabled item chooses it; the arrows move the highlight over the enabled
// items and Return chooses the highlighted one; Escape, or a press outside the menu,
// closes it without a choice. The loop keeps ticking while it is open.
//
// Thread roles: UI thread only.

#include "platform/x11/WindowSystem.h"
#include "ui/Menu.h"

#include <string>

namespace zorvanta::x11 {

// The chosen item's index, −1 when none was chosen (or the list has no item).
int RunPopupMenu(WindowSystem& system, const Zorvanta::MenuItemList& items, int screenX, int screenY);

// The shortcut text of an item: "Ctrl+S", "Shift+Return", "Alt+Delete"; empty without
// a shortcut.
std::string ShortcutText(const Zorvanta::MenuItem& item);

} // namespace zorvanta::x11
