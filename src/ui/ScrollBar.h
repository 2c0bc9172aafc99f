#pragma once
// The scroll bar: a position inside a range (min, max, page, step), arrow buttons at both
// ends, a track and a thumb; horizontal when it is at least as wide as it is high.
//
// Arrows and the wheel move by a step, the track by a page; a press that moved the
// position repeats after 500 ms and then every 100 ms while the button is held (an arrow
// pauses while the pointer is off it, the track stops once the thumb reaches the
// pointer). The thumb is dragged without snapping and snaps at the release. Every change
// the user makes raises the scroll event, and the end of every gesture the scroll-end
// event; SetInfo and SetPosition raise nothing.
//
// Thread roles: UI thread only; the repeats run on the root's timer list.

#include "base/Delegate.h"
#include "ui/Bitmap.h"
#include "ui/Pane.h"
#include "ui/WidgetDelegates.h"

namespace Zorvanta {

class ScrollBar : public Pane {
public:
    static constexpr unsigned kRepeatDelayMs = 500;
    static constexpr unsigned kRepeatPeriodMs = 100;
    static constexpr int kMinimumThumb = 15;

    struct Info {
        int min = 0;
        int max = 100;
        int page = 1;
        int step = 1;
    };

    // 0 arrow that can scroll, 1 arrow that cannot, 2 arrow shadow, 3 background, 4 button
    // face, 5 outer frame, 6 inner frame, 7 thumb face.
    struct Colors {
        Color c[8];
    };

    ScrollBar();

    void BeforeDestroy() override;
    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;

    // Stores the range with the step at least 1, max rounded up to whole steps and at
    // least a step above min, the page at most max − min; snaps and clamps the position.
    void SetInfo(const Info& info);
    const Info& GetInfo() const { return mInfo; }
    void SetPosition(int position, bool snap);
    int GetPosition() const { return mPosition; }
    int validatePosition(int position, bool snap) const;
    // Scrolls the least that shows the step at position p; raises the scroll event.
    void EnsureVisible(int p);
    bool IsScrolling() const { return mDragging || mRepeating; }

    void AddScrollListener(Delegate1<ScrollBar*>* l) { mScroll.Add(l); }
    void RemoveScrollListener(Delegate1<ScrollBar*>* l) { mScroll.Remove(l); }
    void AddScrollEndListener(Delegate1<ScrollBar*>* l) { mScrollEnd.Add(l); }
    void RemoveScrollEndListener(Delegate1<ScrollBar*>* l) { mScrollEnd.Remove(l); }
    void SetColors(const Colors& colors);
    const Colors& GetColors() const { return mColors; }

    bool IsHorizontal() const { return Width() >= Height(); }
    Rect buttonUpRect() const;
    Rect buttonDownRect() const;
    Rect thumbRect() const;
    int pos2pixel(int position) const;

    Event1<ScrollBar*> mScroll;
    Event1<ScrollBar*> mScrollEnd;

private:
    int trackLength() const;
    // The length a thumb drag maps onto the range.
    int dragLength() const;
    int along(Point p) const { return IsHorizontal() ? p.x : p.y; }
    // −1 before the thumb, +1 at or beyond its end, 0 on it.
    int directionTo(Point p) const;
    // Moves by a step or a page in the current direction; true when the position changed.
    bool moveOnce();
    int snap(int p) const;
    int clamp(int p) const;
    void store(int position);
    void startRepeatingScroll();
    void repeatScroll();
    void endRepeatingScroll();

    int mPosition = 0;
    Info mInfo;
    Colors mColors;
    Ref<Bitmap> mBackground;
    bool mRepeating = false;
    int mDirection = 0;
    bool mArrowPress = false;
    Rect mPressedButton;
    bool mDragging = false;
    int mDragStartPosition = 0;
    Point mDragStartPoint;
    Point mLastPoint;
    PaneTimer mStarter {this, &ScrollBar::startRepeatingScroll};
    PaneTimer mRepeat {this, &ScrollBar::repeatScroll};
};

} // namespace Zorvanta
