// A statistics server's reply bodies: read as a configuration reply (data host parts and
// version maps) and as an upload reply (the confirmed row ids).
#include "FuzzKit.h"

#include "updater/HttpClient.h"
#include "updater/StatsExchange.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader in(data, size);
    const uint32_t random = in.U32();
    const std::string text(in.Rest());

    ZV_Logging::Configuration config;
    if (ZV_Logging::ParseConfiguration(text, "example.org", config)) {
        const std::string host
            = ZV_Logging::BuildDataHost(config.prefix, config.suffix, config.domain, random);
        if (!host.empty() && host.compare(0, config.prefix.size(), config.prefix) != 0)
            std::abort();
        happyhttp::IsValidHostName(host);
        if (config.versions.size() > 2)
            std::abort();
    }
    ZV_Logging::ParseConfirmedIds(text);
    ZV_Logging::ParseIdList(text);
    return 0;
}
