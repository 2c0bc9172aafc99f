#pragma once
// A small HTTP/1.1 client for the statistics exchange: one request per connection, plain
// "http" only, carried by libcurl.
//
// What a server sees is fixed: the request line, then "Host" (the host name, never the
// port) and "Accept-Encoding: identity", then the caller's headers in the caller's order,
// and nothing curl would add by itself (no "Expect", no default "Accept" or
// "Content-Type"). What the client accepts is bounded: every request has a connect limit
// and an overall limit, a header line, the number of header lines and the body are
// capped (Config.h), a Content-Length must be plain decimal within the body cap, and a
// reply counts only when its end is marked (its whole announced length, the last chunk,
// or a reply that has no body). Nothing is ever inflated, redirected, proxied or sent
// through a signal-raising socket call; names are looked up with curl's thread-safe
// resolver, IPv4 only.
//
// Thread roles: a Connection and its Response belong to the thread that calls request;
// the handlers run on that thread, from inside request. Different connections may run on
// different threads at once.

#include "Config.h"

#include <map>
#include <memory>
#include <string>

namespace happyhttp {

class Response;

using ResponseBegin_CB = void (*)(const Response* r, void* userdata);
using ResponseData_CB = void (*)(const Response* r, void* userdata, const unsigned char* data, int count);
using ResponseComplete_CB = void (*)(const Response* r, void* userdata);

// Starts libcurl for the process; later calls do nothing. request calls it too.
void GlobalInit();

// The literal loopback addresses "127.0.0.1" and "::1".
bool IsLoopbackAddress(const std::string& host);
// A host name we are willing to put into a Host header and a look-up: only letters,
// digits, "." and "-", at most 253 characters, no empty label (so no leading, trailing
// or doubled dot).
bool IsValidHostName(const std::string& host);

// Limits and stops of one request.
struct Options {
    long connectMs = nortwick::config::kDefaultConnectMs;
    long requestMs = nortwick::config::kDefaultRequestMs; // the whole request, connect included
    // Refuses, before any look-up, every host but the literal loopback addresses.
    bool loopbackOnly = false;
    // Polled while the request runs (at least about once a second); true stops it, and
    // the request fails.
    bool (*cancelled)(void* user) = nullptr;
    void* cancelUser = nullptr;
};

// One reply as it is parsed. The connection feeds it the lines and body pieces curl
// delivers; the steps are public so that tests and the fuzz target can drive them.
class Response {
public:
    enum State {
        kStatusLine,
        kHeaders,
        kBody,
        kComplete,
    };

    explicit Response(const char* method);

    // The status code, or 8 while no status line has been read.
    int getStatus() const { return m_status; }
    // The reason text, or "enexpected statusLine" while no status line has been read.
    const char* getReason() const { return m_reason.c_str(); }
    // The value of the header (name compared without case), or null.
    const char* getHeader(const char* name) const;
    // The announced length: -1 when none; 0 for a reply that has no body.
    long getContentLength() const { return m_contentLength; }
    bool isChunked() const { return m_chunked; }
    const std::string& getBody() const { return m_body; }
    State state() const { return m_state; }
    bool completed() const { return m_state == kComplete; }

    // One header-block line, its line end included (curl hands over status lines, header
    // lines, folded continuation lines, blank lines and trailers one at a time). Null,
    // or what is wrong with the reply.
    const char* headerLine(const char* data, size_t size);
    // A piece of the body. Null, or what is wrong.
    const char* bodyData(const char* data, size_t size);
    // The transfer ended without a transport error: null when the reply's end is marked
    // (it is then complete), else what is missing.
    const char* finish();

private:
    const char* statusLine(const std::string& line);
    void storePending();
    const char* beginBody();

    std::string m_method;
    State m_state = kStatusLine;
    int m_status = 8;
    std::string m_reason = "enexpected statusLine";
    std::map<std::string, std::string> m_headers; // lower-case names
    std::string m_pending; // the header line being gathered (folded lines join it)
    int m_headerLines = 0;
    bool m_lengthConflict = false;
    bool m_chunked = false;
    bool m_bodiless = false;
    long m_contentLength = -1;
    std::string m_body;
};

class Connection {
public:
    // Nothing happens until request.
    Connection(const char* host, int port);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setCallbacks(
        ResponseBegin_CB begin, ResponseData_CB data, ResponseComplete_CB complete, void* userdata);
    void setOptions(const Options& options) { m_options = options; }

    // The whole request in one call, returning when its reply is complete (true), or the
    // request has failed or run out of time (false; error() says why). headers is a list
    // of name and value pairs ended by a null name, sent in that order after "Host" and
    // "Accept-Encoding"; with a body and no "Content-Length" among them (compared without
    // case) one is added first. The complete handler is called only for a complete
    // reply. One request per connection: a second one fails.
    bool request(
        const char* method, const char* url, const char* headers[], const unsigned char* body, int count);
    // Drops the reply; no handler is called.
    void close();

    // Why the last request failed, in our words; empty after success.
    const std::string& error() const { return m_error; }
    // The reply of the last request, complete or not; null before the first request and
    // after close.
    const Response* response() const { return m_response.get(); }

private:
    struct Transfer;

    bool fail(const std::string& why);

    std::string m_host;
    int m_port;
    Options m_options;
    ResponseBegin_CB m_begin = nullptr;
    ResponseData_CB m_data = nullptr;
    ResponseComplete_CB m_complete = nullptr;
    void* m_userdata = nullptr;
    bool m_used = false;
    std::unique_ptr<Response> m_response;
    std::string m_error;
};

} // namespace happyhttp
