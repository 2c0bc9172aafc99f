#pragma once
// Test bytes written out as numbers.
#include <initializer_list>
#include <string>

namespace kvtest {

// The low byte of each value, in order, as a string.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

} // namespace kvtest
