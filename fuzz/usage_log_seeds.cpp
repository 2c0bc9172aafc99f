// Events built and written by the log's own event type.
#include "FuzzKit.h"

#include "base/UsageLog.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    ZV_Logging::Event detail;
    detail.put("bank", "Kavel4_0AC44.zvn");
    detail.put("rate", 44100ul);
    ZV_Logging::Event event;
    event.put("action", "start");
    event.put("par", "caf\xC3\xA9 \"q\"\n");
    event.put("detail", detail);
    seeds.Add("start", event.asJSON());
    seeds.Add("commented", "// note\n{\"action\": \"stop\", \"n\": [1, 2.5, null, true]}");
}
