#pragma once
// The names an enumeration hands to its delegate, copied as they come.

#include "base/Delegate.h"

#include <string>
#include <vector>

namespace kvtest {

struct NameList : Zorvanta::Delegate1<const char*>, Zorvanta::Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(const char* name) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

} // namespace kvtest
