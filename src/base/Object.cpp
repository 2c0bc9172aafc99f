#include "base/Object.h"

#include "base/Assert.h"

namespace Zorvanta {

// Holders cross interfaces by value in place of a plain pointer.
static_assert(sizeof(Ref<RefCounted>) == sizeof(RefCounted*));

Object::~Object()
{
    ZV_ASSERT(numRefs == 0);
}

int32_t Object::keepRef() noexcept
{
    return numRefs.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int32_t Object::releaseRef() noexcept
{
    const int32_t refs = numRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    ZV_ASSERT(refs >= 0);
    if (refs == 0)
        delete this;
    return refs;
}

} // namespace Zorvanta
