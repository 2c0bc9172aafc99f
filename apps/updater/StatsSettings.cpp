/*
 * Forms the data host's name from configured parts and draws a random number from the system,
 * retrying when a signal interrupts the call.
 */
#include "StatsSettings.h"

#include <cerrno>
#include <random>
#include <sys/random.h>

namespace ZV_Logging {

std::string BuildDataHost(
    const std::string& prefix, const std::string& suffix, const std::string& domain, uint32_t random)
{
    if (prefix.empty() || suffix.empty())
        return std::string();
    // The 64-bit product shifted down by 32 stays below the length: with four characters,
    // 0x80000000 picks index 2.
    const size_t pick = static_cast<size_t>((static_cast<uint64_t>(random) * suffix.size()) >> 32);
    return prefix + suffix[pick] + "." + domain;
}

uint32_t RandomNumber()
{
    uint32_t value = 0;
    ssize_t got;
    do {
        got = getrandom(&value, sizeof value, 0);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof value))
        return value;
    return std::random_device {}();
}

} // namespace ZV_Logging
