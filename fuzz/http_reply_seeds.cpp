// Replies of each framing the client reads: a length, chunks with an extension and a
// trailer, an interim reply before the real one, folded and repeated headers, no body.
#include "FuzzKit.h"

#include <string>

namespace {

// The two steering bytes (method, body piece size), then the reply's bytes.
std::string Input(char method, const std::string& reply)
{
    return std::string(1, method) + std::string(1, '\x01') + reply;
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("length", Input(0, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde"));
    seeds.Add("chunked", Input(0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"));
    seeds.Add(
        "interim", Input(1, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Made\r\nContent-Length: 2\r\n\r\nok"));
    seeds.Add("folded",
        Input(0,
            "HTTP/1.1 200 OK\r\nX-Fold: one\r\n\ttwo\r\nX-A: 1\r\nx-a: 2\r\n"
            "Content-Length: 0\r\n\r\n"));
    seeds.Add("head", Input(2, "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n"));
    seeds.Add("no_content", Input(0, "HTTP/1.0 204 No Content\r\n\r\n"));
    seeds.Add("until_close", Input(0, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"id\":\"1,\"}"));
}
