#pragma once
// Where and how the worker talks to the statistics server. No server address is built in:
// packagers set the configuration host in the worker's preference domain, and an empty
// one (the default) means the worker makes no network access at all.

#include "Config.h"

#include <cstdint>
#include <string>

namespace ZV_Logging {

struct StatsSettings {
    std::string configHost; // the configuration endpoint; empty: no request is made
    std::string defaultDomain; // for a configuration reply that names no domain
    int port = nortwick::config::kDefaultPort; // for both hosts
    long connectMs = nortwick::config::kDefaultConnectMs;
    long requestMs = nortwick::config::kDefaultRequestMs;
    int maxBatches = nortwick::config::kDefaultMaxBatches; // upload requests per database
    long runMs = nortwick::config::kDefaultRunMs; // after this no request starts
    bool loopbackOnly = false; // refuse every host but 127.0.0.1 and ::1
};

// The data host: prefix, the character of suffix that random picks (scaled to the
// suffix's length), ".", domain. Empty when prefix or suffix is empty (not configured).
std::string BuildDataHost(
    const std::string& prefix, const std::string& suffix, const std::string& domain, uint32_t random);

// A random number from the system's generator.
uint32_t RandomNumber();

} // namespace ZV_Logging
