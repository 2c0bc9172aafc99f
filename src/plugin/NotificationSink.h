#pragma once
// Zorvanta::INotificationSink: how the editor learns that the engine is going away. The
// editor adds a delegate while it is connected; the soft-synth object calls every
// delegate once when it is destroyed, after which the editor must drop its engine
// pointers. The slot order is shared with the editor: never reorder.
//
// Thread roles: [control].
#include "base/Delegate.h"

namespace Zorvanta {

class INotificationSink {
public:
    virtual ~INotificationSink() = default;
    virtual void AddNotificationListener(Ref<Delegate> listener) = 0;
    // Removes an equal delegate.
    virtual void RemoveNotificationListener(Ref<Delegate> listener) = 0;
};

} // namespace Zorvanta
