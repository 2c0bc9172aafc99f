#pragma once
// Root of the errors the base library raises. Raised and caught by value.

#include "base/String.h"

namespace Zorvanta {

class Exception {
public:
    virtual ~Exception() = default;
    // "Zorvanta::Exception"; derived errors describe themselves.
    virtual String GetText() const;
};

} // namespace Zorvanta
