// Event texts as the update checker reads them back from the log: parsed, written in the
// compact form, and parsed again. Writing mends bad UTF-8 (which can change the order of
// names), so from the second writing on the text must stay the same.
#include "FuzzKit.h"

#include "base/UsageLog.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZV_Logging::Event event;
    std::string error;
    if (!event.fromJSON(std::string(reinterpret_cast<const char*>(data), size), &error))
        return 0;
    ZV_Logging::Event again;
    if (!again.fromJSON(event.asJSON(), &error))
        std::abort();
    const std::string text = again.asJSON();
    ZV_Logging::Event third;
    if (!third.fromJSON(text, &error) || third.asJSON() != text)
        std::abort();
    event.get("action", "");
    event.put("seen", 1ul);
    event += again;
    return 0;
}
