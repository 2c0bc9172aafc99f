/*
 * Holds one walk counter per thread, shared by lists of every type.
 */
#include "looper/ListenerList.h"

namespace looper::detail {

int& ListenerWalkDepth()
{
    thread_local int depth = 0;
    return depth;
}

} // namespace looper::detail
