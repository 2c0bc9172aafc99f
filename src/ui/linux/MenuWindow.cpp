/*
 * Lays out, shows and runs a context menu, and answers the index of the chosen item. RunPopupMenu
 * measures the items, places the window and then blocks in the window system's loop until
 * MenuWindow sets done. Painting and hit testing share one table of row tops, so what is drawn and
 * what reacts to the pointer agree. The highlight is moved by pointer and arrow keys alike and
 * only ever lands on an item that can be chosen, or on −1 for none.
 */
#include "ui/linux/MenuWindow.h"

#include "ui/GraphicsContext.h"
#include "ui/linux/PaintedWindow.h"

#include <algorithm>
#include <cctype>

using namespace Zorvanta;

namespace zorvanta::x11 {

namespace {

constexpr int kRowHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kCheckColumn = 20;
constexpr int kRightPadding = 14;
constexpr int kShortcutGap = 24;
constexpr int kBorder = 1;

const Color kBackground(0xF2, 0xF2, 0xF2);
const Color kFrame(0x9A, 0x9A, 0x9A);
const Color kText(0x1A, 0x1A, 0x1A);
const Color kDisabledText(0xA0, 0xA0, 0xA0);
const Color kHighlight(0x35, 0x74, 0xD8);
const Color kHighlightText(0xFF, 0xFF, 0xFF);

class MenuWindow : public PaintedWindow {
public:
    MenuWindow(WindowSystem& system, const MenuItemList& items, const Rect& r, std::vector<int> tops)
        : PaintedWindow(system, WindowKind::Popup, r), mItems(items), mTops(std::move(tops))
    {
    }

    bool done = false;
    int chosen = -1;

protected:
    void Paint(GraphicsContext& gc) override
    {
        const Size size = ClientSize();
        gc.FillRect(Rect(0, 0, size.width, size.height), kBackground);
        gc.DrawRect(Rect(0, 0, size.width, size.height), kFrame);
        for (unsigned long i = 0; i < mItems.size(); ++i) {
            const MenuItem& item = mItems[i];
            const int top = mTops[i];
            if (item.IsSeparator()) {
                gc.DrawLine(Point(kBorder + 6, top + kSeparatorHeight / 2),
                    Point(size.width - kBorder - 6, top + kSeparatorHeight / 2), Color(0xCC, 0xCC, 0xCC));
                continue;
            }
            // Highlight is only given choosable rows or −1, so a separator or a disabled item is
            // not lit.
            const bool lit = static_cast<int>(i) == mHighlight;
            const Rect row(kBorder, top, size.width - 2 * kBorder, kRowHeight);
            if (lit)
                gc.FillRect(row, kHighlight);
            gc.SetTextColor(item.IsDisabled() ? kDisabledText : lit ? kHighlightText : kText);
            // The tick takes the current text colour, so it follows the row's highlighted or
            // disabled look. It spans x 7 to 15, inside the 20 pixels of the check column.
            if (item.IsChecked()) {
                const Point tick[] = {Point(7, top + 10), Point(10, top + 14), Point(15, top + 6)};
                Ref<Pen> pen = Pen::Create(gc.TextColor());
                gc.DrawPolyline(tick, 3, pen.get());
            }
            const Rect textRect(kCheckColumn, top, size.width - kCheckColumn - kRightPadding, kRowHeight);
            gc.DrawString(textRect, item.Text().c_str(), -1, 0x04 /* vertically centred */);
            // Drawn into the same rectangle as the item's text but right-aligned; the width worked
            // out in RunPopupMenu leaves the gap between them.
            const std::string shortcut = ShortcutText(item);
            if (!shortcut.empty())
                gc.DrawString(textRect, shortcut.c_str(), -1, 0x04 | 0x02 /* right */);
        }
    }

    void OnEvent(WindowEvent& e) override
    {
        if (e.kind == WindowEvent::kKey) {
            if (e.type != 0 && e.type != 1)
                return;
            switch (e.key) {
            case 53: // Escape
                Close(-1);
                return;
            case 36:
            case 76: // Return, keypad Enter
                // With nothing highlighted this passes −1, and the menu closes without a choice.
                Close(mHighlight);
                return;
            case 125:
                Step(1);
                return;
            case 126:
                Step(-1);
                return;
            default:
                return;
            }
        }
        if (e.kind == WindowEvent::kFocusOut) {
            Close(-1);
            return;
        }
        if (e.kind != WindowEvent::kMouse)
            return;
        const Size size = ClientSize();
        const bool inside = e.x >= 0 && e.y >= 0 && e.x < size.width && e.y < size.height;
        switch (e.type) {
        // Inside the menu this event only moves the highlight; the choice waits for event 10.
        case 9:
            if (!inside)
                Close(-1);
            else
                Highlight(ItemAt(e.y));
            return;
        case 5:
        case 8:
            Highlight(inside ? ItemAt(e.y) : -1);
            return;
        case 10:
            // Over a separator, a disabled item or the outside nothing happens and the menu stays
            // open.
            if (inside && ItemAt(e.y) >= 0)
                Close(ItemAt(e.y));
            return;
        case 7:
            Highlight(-1);
            return;
        default:
            return;
        }
    }

private:
    // The range tests come first and guard the indexing, so −1 or a stale index is simply not
    // choosable.
    bool Choosable(int i) const
    {
        return i >= 0 && static_cast<unsigned long>(i) < mItems.size() && !mItems[i].IsSeparator()
            && !mItems[i].IsDisabled();
    }

    // Answers −1 for the border, a separator or a disabled item as well, so callers need no test
    // of their own.
    int ItemAt(int y) const
    {
        for (unsigned long i = 0; i < mItems.size(); ++i) {
            const int h = mItems[i].IsSeparator() ? kSeparatorHeight : kRowHeight;
            if (y >= mTops[i] && y < mTops[i] + h)
                return Choosable(static_cast<int>(i)) ? static_cast<int>(i) : -1;
        }
        return -1;
    }

    void Highlight(int i)
    {
        if (i == mHighlight)
            return;
        mHighlight = i;
        Repaint();
    }

    // Walks in one direction, wrapping round, to the next choosable item. With four items, down
    // from 3 gives (3 + 1 + 4) % 4 = 0 and up from 0 gives (0 − 1 + 4) % 4 = 3; adding n keeps the
    // remainder from going negative. Without a highlight it starts at the first or last item. The
    // n tries end the search when nothing can be chosen.
    void Step(int direction)
    {
        const int n = static_cast<int>(mItems.size());
        int i = mHighlight;
        for (int tries = 0; tries < n; ++tries) {
            i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
            if (Choosable(i)) {
                Highlight(i);
                return;
            }
        }
    }

    void Close(int index)
    {
        chosen = Choosable(index) ? index : -1;
        done = true;
    }

    // A reference: the caller's list must outlive the menu and keep its length, since mTops holds
    // one entry per item.
    const MenuItemList& mItems;
    std::vector<int> mTops;
    int mHighlight = -1;
};

} // namespace

std::string ShortcutText(const MenuItem& item)
{
    const char key = item.ShortcutKey();
    if (!key)
        return "";
    std::string text;
    switch (item.ShortcutModifier() & 7) {
    case MenuItem::kShift:
        text = "Shift+";
        break;
    case MenuItem::kControl:
        text = "Ctrl+";
        break;
    case MenuItem::kOption:
        text = "Alt+";
        break;
    default:
        break;
    }
    // For a special key the character is a code, not a letter: only '$' and 'u' have a text here,
    // and any other drops the modifier prefix too.
    if (item.ShortcutModifier() & MenuItem::kSpecialKey) {
        if (key == '$')
            return text + "Return";
        if (key == 'u')
            return text + "Delete";
        return "";
    }
    return text + static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
}

int RunPopupMenu(WindowSystem& system, const MenuItemList& items, int screenX, int screenY)
{
    if (items.size() == 0)
        return -1;
    std::vector<int> tops;
    int height = kBorder;
    int textWidth = 0;
    int shortcutWidth = 0;
    for (unsigned long i = 0; i < items.size(); ++i) {
        // Each top is noted before its own height is added: item, separator, item gives tops 1, 21
        // and 28 and, with the lower border, a height of 49.
        tops.push_back(height);
        height += items[i].IsSeparator() ? kSeparatorHeight : kRowHeight;
        textWidth = std::max(textWidth, StandardTextWidth(items[i].Text().c_str()));
        shortcutWidth = std::max(shortcutWidth, StandardTextWidth(ShortcutText(items[i]).c_str()));
    }
    height += kBorder;
    // A text of 60 and a shortcut of 40 make 20 + 60 + 24 + 40 + 14 = 158; without shortcuts the
    // sum is 94 and the minimum of 120 applies.
    const int width
        = std::max(120, kCheckColumn + textWidth + (shortcutWidth ? kShortcutGap + shortcutWidth : 0) + kRightPadding);
    // Kept on the screen: a menu near an edge opens towards the inside.
    const WinRect screen = system.ScreenBounds();
    // The given point lies just outside the window, at client x −1. When the menu flips, its right
    // edge ends at the point: on a 1920 wide screen, x 1900 and width 158 give 1742.
    int x = screenX + 1, y = screenY + 1;
    if (x + width > screen.x + screen.width)
        x = std::max(screen.x, screenX - width);
    if (y + height > screen.y + screen.height)
        y = std::max(screen.y, screenY - height);
    MenuWindow menu(system, items, Rect(x, y, width, height), tops);
    menu.Show();
    // The grab can fail and the menu runs all the same; only a grab that was obtained is released,
    // before the window is destroyed.
    const bool grabbed = system.GrabInput(menu.Window());
    system.RunUntil([&] { return menu.done; });
    if (grabbed)
        system.UngrabInput();
    return menu.chosen;
}

} // namespace zorvanta::x11
