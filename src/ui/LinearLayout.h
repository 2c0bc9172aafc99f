#pragma once
// Linear layout: a row or a column of owned children, each with a fixed size, its
// measured size (0) or a share of what is left (kFill), margins and a gravity inside its
// cell. Weights only mark a fixed-width child of a row as flexible. A layout places its
// children once, when it is created; later size changes do not move them.
//
// Thread roles: UI thread only.

#include "ui/Popup.h"

#include <vector>

namespace Zorvanta {

namespace Gravity {
// Horizontal part (gravity & 7): 3 left, 5 right, else centred. Vertical part
// (gravity & 0x70): 0x30 top, 0x50 bottom, else centred.
inline constexpr int kLeft = 3;
inline constexpr int kRight = 5;
inline constexpr int kTop = 0x30;
inline constexpr int kBottom = 0x50;

// Places a width × height rectangle in container by gravity; a width (height) that is not
// a fixed size means the smaller of the container's and out's current one.
void apply(int gravity, int width, int height, Rect container, Rect& out);
} // namespace Gravity

class Layout : public PaneControllingSubpanes<Pane> {
public:
    // 0 means measured, kFill shares the remaining space, negative counts as unset.
    static constexpr int kFill = 0x7fffffff;

    struct LayoutParams {
        int width = 0;
        int height = 0;
        int marginLeft = 0;
        int marginTop = 0;
        int marginRight = 0;
        int marginBottom = 0;

        LayoutParams() = default;
        LayoutParams(int w, int h) : width(w), height(h) {}
        void setMargins(int left, int top, int right, int bottom)
        {
            marginLeft = left;
            marginTop = top;
            marginRight = right;
            marginBottom = bottom;
        }
    };

    bool canMeasure() const override { return true; }

    // A positive size below kFill.
    static bool IsFixed(int size) { return size > 0 && size < kFill; }
};

class LinearLayout : public Layout {
public:
    enum Orientation : int { kHorizontal = 0, kVertical = 1 };

    struct LayoutParams : Layout::LayoutParams {
        int gravity = 0;
        int weight = 0;

        LayoutParams() = default;
        LayoutParams(int w, int h) : Layout::LayoutParams(w, h) {}
        LayoutParams& withGravity(int g)
        {
            gravity = g;
            return *this;
        }
        LayoutParams& withWeight(int w)
        {
            weight = w;
            return *this;
        }
        LayoutParams& withMargins(int left, int top, int right, int bottom)
        {
            setMargins(left, top, right, bottom);
            return *this;
        }
    };

    LinearLayout() = default;
    explicit LinearLayout(int orientation) : mOrientation(orientation) {}

    // The layout owns child from now on; it is attached and placed at Create.
    void AddChild(Pane* child, int id, const LayoutParams& p);
    void AddChild(Pane* child, const LayoutParams& p) { AddChild(child, -1, p); }
    void AddChild(Pane* child, int id, int width, int height) { AddChild(child, id, LayoutParams(width, height)); }
    void AddChild(Pane* child, int id) { AddChild(child, id, LayoutParams()); }

    void Create(Pane* parent, const Rect& bounds) override;
    // The children's sizes with margins, summed along the orientation, plus padding.
    void onMeasure(int widthSpec, int heightSpec) override;
    void CreateChild(Pane* child, const LayoutParams& p, const Rect& cell);

    bool IsVertical() const { return mOrientation & 1; }
    Pane* Child(int i) const { return subpanes[static_cast<std::size_t>(i)].get(); }
    int ChildCount() const { return static_cast<int>(subpanes.size()); }

private:
    void DoHorizontalLayout();
    void DoVerticalLayout();
    // The lengths of the cells along one axis.
    std::vector<int> cellLengths(bool vertical, int free) const;

    std::vector<LayoutParams> childParams;
    int mOrientation = kHorizontal;
};

} // namespace Zorvanta
