/*
 * Arranges child panes in a row or a column and computes the size the group needs. Create makes
 * the pane itself, divides the free length into one cell per child and then creates each child
 * inside its cell, less margins and placed by gravity. Measuring is a separate path that works
 * from the children's sizes alone. Both walk subpanes and childParams by the same index, so the
 * two lists must stay equally long and in the same order.
 */
#include "ui/LinearLayout.h"

#include <algorithm>
#include <cstdint>

namespace Zorvanta {

// On entry out supplies the size for a dimension that is not fixed, capped to the container; on
// return it holds the placed rectangle. A fixed size is not capped, so it can overhang the
// container.
void Gravity::apply(int gravity, int width, int height, Rect container, Rect& out)
{
    if (!Layout::IsFixed(width))
        width = std::min(container.width, out.width);
    if (!Layout::IsFixed(height))
        height = std::min(container.height, out.height);
    int x;
    // For a container at x = 10 of width 100 and a child of width 40, left gives 10, right 70 and
    // the centred default 40. The low three bits choose the horizontal place, the 0x70 bits the
    // vertical one.
    switch (gravity & 7) {
    case kLeft:
        x = container.x;
        break;
    case kRight:
        x = container.x + container.width - width;
        break;
    default:
        x = container.x + (container.width - width) / 2;
        break;
    }
    int y;
    switch (gravity & 0x70) {
    case kTop:
        y = container.y;
        break;
    case kBottom:
        y = container.y + container.height - height;
        break;
    default:
        y = container.y + (container.height - height) / 2;
        break;
    }
    out = Rect(x, y, width, height);
}

void LinearLayout::AddChild(Pane* child, int id, const LayoutParams& p)
{
    // A null child adds to neither list, which keeps them parallel.
    if (!child)
        return;
    AddSubpane(child, id);
    childParams.push_back(p);
}

// Works in three steps: fixed and measured children take their length plus margins, flexible ones
// split what is left, and if there were none, one unsized child takes the rest. The cells can add
// up to more than free.
std::vector<int> LinearLayout::cellLengths(bool vertical, int free) const
{
    const std::size_t n = childParams.size();
    std::vector<int> cells(n, 0);
    std::vector<bool> flexible(n, false);
    int flexibleCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const LayoutParams& p = childParams[i];
        Pane* child = subpanes[i].get();
        const int size = vertical ? p.height : p.width;
        const int margins = vertical ? p.marginTop + p.marginBottom : p.marginLeft + p.marginRight;
        int measured = 0;
        if (child->canMeasure()) {
            child->measure(0, 0);
            measured = vertical ? child->MeasuredHeight() : child->MeasuredWidth();
        }
        if (IsFixed(size)) {
            // A row's weighted fixed-width child shares the space; a column looks at no weight.
            if (!vertical && p.weight != 0) {
                // Only whether the weight is zero counts: weights 1 and 3 get the same share.
                flexible[i] = true;
            } else {
                cells[i] = size + margins;
                free -= cells[i];
            }
        } else if (size == kFill) {
            flexible[i] = true;
        } else if (measured > 0) {
            cells[i] = measured + margins;
            free -= cells[i];
        }
        if (flexible[i])
            ++flexibleCount;
    }
    // Once the space is used up, the remaining flexible children keep cells of 0.
    for (std::size_t i = 0; i < n && free > 0; ++i) {
        if (!flexible[i])
            continue;
        // Rounding up spreads the remainder over the first children: 100 among three gives 34, 33
        // and 33. The 64-bit sum cannot overflow.
        const int share = static_cast<int>((int64_t(free) + flexibleCount - 1) / flexibleCount);
        const int size = vertical ? childParams[i].height : childParams[i].width;
        // A weighted fixed child never gets less than its size: a share of 30 against a size of 50
        // gives 50, leaving less for those after it.
        cells[i] = size == kFill ? share : std::max(share, size);
        free -= cells[i];
        --flexibleCount;
    }
    // The last flexible child takes all that remains, so space is left here only when there was
    // none.
    if (free > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            const int size = vertical ? childParams[i].height : childParams[i].width;
            if (size <= 0 && cells[i] == 0) {
                cells[i] = free;
                break;
            }
        }
    }
    return cells;
}

void LinearLayout::DoHorizontalLayout()
{
    const int free = Width() - PaddingLeft() - PaddingRight();
    const int height = Height() - PaddingTop() - PaddingBottom();
    const std::vector<int> cells = cellLengths(false, free);
    int x = PaddingLeft();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Cells lie end to end from the padding: with a left padding of 5 and cells of 30 and 40,
        // they start at 5 and 35.
        CreateChild(subpanes[i].get(), childParams[i], Rect(x, PaddingTop(), cells[i], height));
        x += cells[i];
    }
}

void LinearLayout::DoVerticalLayout()
{
    const int free = Height() - PaddingTop() - PaddingBottom();
    const int width = Width() - PaddingLeft() - PaddingRight();
    const std::vector<int> cells = cellLengths(true, free);
    int y = PaddingTop();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        CreateChild(subpanes[i].get(), childParams[i], Rect(PaddingLeft(), y, width, cells[i]));
        y += cells[i];
    }
}

void LinearLayout::Create(Pane* parent, const Rect& bounds)
{
    ZV_ASSERT(subpanes.size() == childParams.size());
    // Comes first because the layout methods read this pane's Width() and Height() and create the
    // children with it as parent.
    Pane::Create(parent, bounds);
    if (IsVertical())
        DoVerticalLayout();
    else
        DoHorizontalLayout();
}

void LinearLayout::CreateChild(Pane* child, const LayoutParams& p, const Rect& cell)
{
    const Rect inner(cell.x + p.marginLeft, cell.y + p.marginTop, cell.width - p.marginLeft - p.marginRight,
        cell.height - p.marginTop - p.marginBottom);
    Rect r = inner;
    // With gravity set, r starts as the whole inner area, so a dimension that is not fixed fills
    // it. If neither is fixed, gravity has no effect.
    if (p.gravity != 0) {
        if (IsFixed(p.width) || IsFixed(p.height))
            Gravity::apply(p.gravity, p.width, p.height, inner, r);
    } else if (IsFixed(p.height) && p.height != inner.height) {
        // Without gravity a fixed height is centred and the width fills the cell: 20 in an inner
        // height of 50 starts 15 down. A taller child overhangs equally above and below.
        r = Rect(inner.x, inner.y + (inner.height - p.height) / 2, inner.width, p.height);
    }
    child->Create(this, r);
}

void LinearLayout::onMeasure(int, int)
{
    ZV_ASSERT(subpanes.size() == childParams.size());
    std::vector<Size> sizes;
    int maxW = 0;
    int maxH = 0;
    for (std::size_t i = 0; i < subpanes.size(); ++i) {
        Pane* child = subpanes[i].get();
        const LayoutParams& p = childParams[i];
        Size s;
        if (child->canMeasure()) {
            child->measure(0, 0);
            s = Size(child->MeasuredWidth(), child->MeasuredHeight());
        }
        // A fixed size replaces the measured one.
        if (IsFixed(p.width))
            s.width = p.width;
        if (IsFixed(p.height))
            s.height = p.height;
        maxW = std::max(maxW, s.width);
        maxH = std::max(maxH, s.height);
        sizes.push_back(s);
    }
    int width = 0;
    int height = 0;
    // A second pass is needed because a filling child takes the largest size among all children,
    // known only after the first.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const LayoutParams& p = childParams[i];
        Size s = sizes[i];
        if (p.width == kFill)
            s.width = maxW;
        if (p.height == kFill)
            s.height = maxH;
        s.width += p.marginLeft + p.marginRight;
        s.height += p.marginTop + p.marginBottom;
        // Lengths add up along the layout's direction and the largest counts across it: a column
        // of heights 20 and 30, each with margins of 1 above and below, needs 22 + 32 = 54.
        if (IsVertical()) {
            width = std::max(width, s.width);
            height += s.height;
        } else {
            width += s.width;
            height = std::max(height, s.height);
        }
    }
    setMeasuredDimension(width + PaddingLeft() + PaddingRight(), height + PaddingTop() + PaddingBottom());
}

} // namespace Zorvanta
