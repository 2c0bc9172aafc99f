// A statistics server's reply as the HTTP client parses it: the header block line by line
// (as curl hands lines over), then the body in pieces, then the end of the transfer. A
// reply that completes must hold what its header block announced.
#include "FuzzKit.h"

#include "updater/HttpClient.h"

#include <algorithm>
#include <cstdlib>

using happyhttp::Response;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader in(data, size);
    static const char* const methods[] = {"GET", "POST", "HEAD"};
    Response reply(methods[in.Byte() % 3]);
    const size_t piece = 1 + in.Byte() * 8;
    const std::string_view rest = in.Rest();

    const char* fault = nullptr;
    size_t pos = 0;
    while (!fault && pos < rest.size() && reply.state() != Response::kBody) {
        const size_t nl = rest.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? rest.size() : nl + 1;
        fault = reply.headerLine(rest.data() + pos, end - pos);
        pos = end;
    }
    while (!fault && pos < rest.size()) {
        const size_t n = std::min(piece, rest.size() - pos);
        fault = reply.bodyData(rest.data() + pos, n);
        pos += n;
    }
    if (!fault && !reply.finish()) {
        const int status = reply.getStatus();
        const long length = reply.getContentLength();
        if (!reply.completed() || status < 100 || status > 999)
            std::abort();
        if (length > 0 && !reply.isChunked() && reply.getBody().size() != static_cast<size_t>(length))
            std::abort();
    }
    if (reply.getBody().size() > nortwick::config::kMaxReplyBody || !reply.getReason())
        std::abort();
    reply.getHeader("content-length");
    return 0;
}
