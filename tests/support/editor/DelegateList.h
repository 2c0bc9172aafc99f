#pragma once
// The listener lists of the engine doubles: counted delegates in the order added, raised
// by index so that a raise allocates nothing.
//
// Thread roles: one thread changes a list; raising may happen on another while it does not.
#include "base/Object.h"

#include <vector>

namespace kvtest {

template <class D>
using DelegateList = std::vector<Zorvanta::Ref<D>>;

// Appends d (null is ignored); the same delegate may be held twice.
template <class D>
void AddDelegate(DelegateList<D>& list, D* d)
{
    if (d)
        list.emplace_back(d);
}

// Drops the first delegate that is d or equals it.
template <class D>
void RemoveDelegate(DelegateList<D>& list, D* d)
{
    if (!d)
        return;
    Zorvanta::Ref<D> hold(d);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == d || (*it)->equals_to(*d)) {
            list.erase(it);
            return;
        }
    }
}

} // namespace kvtest
