/*
 * Passes each stage of a range-control change to the first listener of a pair, then the second, so
 * nested pairs form an ordered chain.
 */
#include "ui/RangeControl.h"

namespace Zorvanta {

void RangeControlMulticaster::BeginNotify(RangeControl* control)
{
    First()->BeginNotify(control);
    Second()->BeginNotify(control);
}

void RangeControlMulticaster::Notify(RangeControl* control)
{
    First()->Notify(control);
    Second()->Notify(control);
}

void RangeControlMulticaster::EndNotify(RangeControl* control)
{
    First()->EndNotify(control);
    Second()->EndNotify(control);
}

} // namespace Zorvanta
