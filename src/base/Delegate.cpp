#include "base/Delegate.h"

namespace Zorvanta {

void MulticastDelegate::operator()()
{
    // The head is held for the whole walk, so the chain survives its event being
    // destroyed by one of the delegates.
    Ref<MulticastDelegate> keep(this);
    detail::ChainOps::raise(*this, [](Delegate& d) { d(); });
}

void MulticastDelegate::add(Delegate* d) { detail::ChainOps::add(*this, d); }

bool MulticastDelegate::remove(Delegate* d) { return detail::ChainOps::remove(*this, d); }

bool MulticastDelegate::null() const { return detail::ChainOps::isNull(*this); }

Event::Event() : mHead(new MulticastDelegate) {}

} // namespace Zorvanta
