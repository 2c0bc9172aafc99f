/*
 * Sends one HTTP/1.1 request per Connection through libcurl and checks the reply with its own
 * parser. request() validates host, port, path and headers, then runs curl, whose callbacks in
 * Transfer feed header lines and body bytes to a Response. The Response moves from status line to
 * headers to body and answers each step with null or the text of a fault; a fault stops the
 * transfer. finish() must then confirm that the body is whole before the completion callback runs.
 * Options and callbacks have to be set before request(), which blocks until the reply has ended.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

namespace happyhttp {

namespace cfg = nortwick::config;

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool EqualNoCase(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

// A plain decimal number (no sign, no blanks inside) no larger than limit; -1 otherwise.
long ParseLength(const std::string& text, size_t limit)
{
    const std::string digits = Trim(text);
    // At most 18 digits keep the value below 10^18, so the multiplication below cannot overflow.
    if (digits.empty() || digits.size() > 18)
        return -1;
    unsigned long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value > limit ? -1 : static_cast<long>(value);
}

std::once_flag gCurlStarted;

} // namespace

void GlobalInit()
{
    // curl's global start must not run twice at the same time; call_once makes concurrent callers
    // wait for the first.
    std::call_once(gCurlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsLoopbackAddress(const std::string& host)
{
    // Only these two literals count. "localhost" is an ordinary name here, so loopbackOnly refuses
    // it.
    return host == "127.0.0.1" || host == "::1";
}

bool IsValidHostName(const std::string& host)
{
    if (host.empty() || host.size() > cfg::kMaxHostName)
        return false;
    // True at the start and after each dot, which refuses ".a", "a..b" and, by the final test,
    // "a.". A colon is refused as well, so the one IPv6 address that request() accepts is "::1",
    // through the loopback test.
    bool labelEmpty = true;
    for (char c : host) {
        if (c == '.') {
            if (labelEmpty)
                return false;
            labelEmpty = true;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
            labelEmpty = false;
        } else {
            return false;
        }
    }
    return !labelEmpty;
}

// ---------------------------------------------------------------------------------------
// Response

Response::Response(const char* method)
    : m_method(method ? method : "")
{
}

const char* Response::getHeader(const char* name) const
{
    if (!name)
        return nullptr;
    // Names are stored in lower case, so the lookup ignores case. The returned text belongs to the
    // map and does not outlive the header or the response.
    auto it = m_headers.find(Lower(name));
    return it == m_headers.end() ? nullptr : it->second.c_str();
}

// Takes one line as curl delivers it, the status line and the empty line that closes the block
// included. A header is held in m_pending until the next line shows that it is not continued, so
// each new header and the closing empty line first store the one before.
const char* Response::headerLine(const char* data, size_t size)
{
    // The size is tested before the copy and includes the line ending.
    if (size > cfg::kMaxHeaderLine)
        return "reply headers too large";
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();

    switch (m_state) {
    case kStatusLine:
        return statusLine(line);
    case kHeaders:
        if (line.empty()) {
            // The last header is still pending here; without this step a Content-Length in last
            // place would be missed by beginBody.
            storePending();
            // 101 is left out because no further status line follows it.
            if (m_status >= 100 && m_status < 200 && m_status != 101) {
                // An interim reply: the real status line follows.
                m_headers.clear();
                m_state = kStatusLine;
                return nullptr;
            }
            return beginBody();
        }
        // The count is not reset after an interim reply, so one limit covers the interim blocks,
        // the final headers and the trailers together.
        if (++m_headerLines > cfg::kMaxHeaderLines)
            return "too many reply headers";
        if (IsBlank(line[0])) {
            // A folded line continues the header before it.
            if (!m_pending.empty())
                m_pending += ' ' + Trim(line);
            // Checked again after joining, as many short folded lines could otherwise grow one
            // header past the limit. A folded line with no header before it is dropped.
            return m_pending.size() > cfg::kMaxHeaderLine ? "reply headers too large" : nullptr;
        }
        storePending();
        m_pending = line;
        return nullptr;
    case kBody:
        // Trailers of a chunked body: counted, otherwise ignored.
        if (!line.empty() && ++m_headerLines > cfg::kMaxHeaderLines)
            return "too many reply headers";
        return nullptr;
    case kComplete:
        return nullptr;
    }
    return nullptr;
}

const char* Response::statusLine(const std::string& line)
{
    size_t i = 0;
    // Each call skips blanks and takes the next word, moving i along. For "HTTP/1.1 200 OK" the
    // two calls give "HTTP/1.1" and "200", and the rest, "OK", becomes the reason.
    auto word = [&] {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        return line.substr(start, i - start);
    };
    const std::string version = word();
    const std::string code = word();
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (version.compare(0, 7, "HTTP/1.") != 0 || code.size() != 3)
        return "malformed status line";
    int status = 0;
    for (char c : code) {
        if (c < '0' || c > '9')
            return "malformed status line";
        status = status * 10 + (c - '0');
    }
    // Three digits can still be too small, as in "099".
    if (status < 100)
        return "malformed status line";
    m_status = status;
    m_reason = line.substr(i);
    m_pending.clear();
    m_state = kHeaders;
    return nullptr;
}

void Response::storePending()
{
    if (m_pending.empty())
        return;
    const size_t colon = m_pending.find(':');
    // A line without a colon becomes a header whose name is the whole line and whose value is
    // empty.
    const std::string name = Lower(m_pending.substr(0, colon));
    std::string value;
    if (colon != std::string::npos) {
        size_t start = colon + 1;
        while (start < m_pending.size() && IsBlank(m_pending[start]))
            ++start;
        value = m_pending.substr(start);
    }
    m_pending.clear();
    auto it = m_headers.find(name);
    if (it != m_headers.end()) {
        // Two lengths that disagree leave the body's end unknown.
        if (name == "content-length" && Trim(it->second) != Trim(value))
            m_lengthConflict = true;
        it->second = std::move(value);
    } else {
        m_headers.emplace(name, std::move(value));
    }
}

const char* Response::beginBody()
{
    if (const char* te = getHeader("transfer-encoding")) {
        const std::string codings = te;
        const size_t comma = codings.rfind(',');
        // Only the last coding decides: "gzip, chunked" is chunked, "chunked, gzip" is not.
        m_chunked = EqualNoCase(
            Trim(comma == std::string::npos ? codings : codings.substr(comma + 1)).c_str(), "chunked");
    }
    // These replies have no body whatever their headers say; a HEAD reply may announce 500 bytes
    // and send none.
    m_bodiless = EqualNoCase(m_method.c_str(), "HEAD") || (m_status >= 100 && m_status < 200)
        || m_status == 204 || m_status == 304;
    if (m_bodiless) {
        m_contentLength = 0;
    } else if (!m_chunked) {
        // The length is read only when the reply is not chunked, since chunked coding marks the
        // end by itself and outranks Content-Length.
        if (const char* length = getHeader("content-length")) {
            m_contentLength = ParseLength(length, cfg::kMaxReplyBody);
            if (m_contentLength < 0 || m_lengthConflict) {
                m_contentLength = -1;
                return "bad reply length";
            }
        }
    }
    m_state = kBody;
    return nullptr;
}

const char* Response::bodyData(const char* data, size_t size)
{
    if (m_state != kBody || (m_bodiless && size > 0))
        return "reply data outside a body";
    // Comparing with the room left avoids a sum that could overflow, and the body never exceeds
    // the limit, so the subtraction cannot wrap.
    if (size > cfg::kMaxReplyBody - m_body.size())
        return "reply too large";
    // With 10 bytes announced and 8 held, a piece of 3 exceeds the 2 left and is refused.
    if (m_contentLength >= 0 && !m_chunked && size > static_cast<size_t>(m_contentLength) - m_body.size())
        return "reply longer than announced";
    m_body.append(data, size);
    return nullptr;
}

// Called after curl has reported success. It catches replies that curl accepts but whose end is
// not proven, and a second call on a complete reply does no harm.
const char* Response::finish()
{
    if (m_state == kComplete)
        return nullptr;
    if (m_state != kBody)
        return "reply cut short"; // closed within the header block
    if (!m_bodiless && !m_chunked) {
        // With neither a length nor chunks, a finished reply looks the same as a broken
        // connection, so it is refused.
        if (m_contentLength < 0)
            return "reply ended only by the close";
        if (m_body.size() != static_cast<size_t>(m_contentLength))
            return "reply cut short";
    }
    m_state = kComplete;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Connection

// What curl's callbacks work on during one request.
struct Connection::Transfer {
    Connection* owner;
    Response* response;
    const char* fault = nullptr;

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const Response::State before = t->response->state();
        t->fault = t->response->headerLine(data, size * count);
        // Returning a count other than the one offered makes curl stop with a write error;
        // request() reports the fault in its place.
        if (t->fault)
            return 0;
        const Connection* c = t->owner;
        // Comparing the state before and after makes the begin callback fire once, when the final
        // headers are done, and not for interim replies or trailers.
        if (before != Response::kBody && t->response->state() == Response::kBody && c->m_begin)
            c->m_begin(t->response, c->m_userdata);
        return size * count;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        t->fault = t->response->bodyData(data, size * count);
        if (t->fault)
            return 0;
        const Connection* c = t->owner;
        // The receiver gets each piece before the reply is known to be whole; request() may still
        // fail afterwards, so only the completion callback confirms the data.
        if (c->m_data && count > 0)
            c->m_data(t->response, c->m_userdata, reinterpret_cast<const unsigned char*>(data),
                static_cast<int>(size * count));
        return size * count;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(user);
        const Options& o = t->owner->m_options;
        // A nonzero result makes curl abort, which Describe reports as "request stopped".
        return o.cancelled && o.cancelled(o.cancelUser) ? 1 : 0;
    }
};

Connection::Connection(const char* host, int port)
    : m_host(host ? host : "")
    , m_port(port)
{
}

Connection::~Connection() = default;

void Connection::setCallbacks(
    ResponseBegin_CB begin, ResponseData_CB data, ResponseComplete_CB complete, void* userdata)
{
    m_begin = begin;
    m_data = data;
    m_complete = complete;
    m_userdata = userdata;
}

void Connection::close()
{
    // Pointers to the response, its headers or its body end here. The connection stays used up and
    // cannot send again.
    m_response.reset();
}

bool Connection::fail(const std::string& why)
{
    m_error = why;
    return false;
}

namespace {

// One deleter serves both curl handles and header lists, with the overload chosen by the pointer
// type.
struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Our words for a transport failure, told apart by how far the reply got. curl refuses a
// negative or non-numeric Content-Length itself; its message tells that case apart.
std::string Describe(CURLcode code, const Response& r, const char* curlMessage)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "host not found";
    case CURLE_COULDNT_CONNECT:
        return "could not connect";
    case CURLE_OPERATION_TIMEDOUT:
        return "timed out";
    case CURLE_PARTIAL_FILE:
        return "reply cut short";
    case CURLE_GOT_NOTHING:
        return "empty reply";
    case CURLE_SEND_ERROR:
        return "send failed";
    case CURLE_RECV_ERROR:
        // A receive error in the middle of a chunked body is taken as faulty chunk framing.
        return r.state() == Response::kBody && r.isChunked() ? "bad chunked encoding" : "receive failed";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
        if (r.state() == Response::kStatusLine)
            return "malformed status line";
        // 22 is the length of "Invalid Content-Length", so whatever curl adds after it is ignored.
        return strncasecmp(curlMessage, "Invalid Content-Length", 22) == 0 ? "bad reply length"
                                                                           : "malformed reply";
    case CURLE_OUT_OF_MEMORY:
        // What curl reports for a header line beyond its own cap.
        return r.state() == Response::kBody ? "out of memory" : "reply headers too large";
    case CURLE_FILESIZE_EXCEEDED:
        return "reply too large";
    case CURLE_ABORTED_BY_CALLBACK:
        return "request stopped";
    default:
        return std::string("request failed: ") + curl_easy_strerror(code);
    }
}

} // namespace

bool Connection::request(
    const char* method, const char* url, const char* headers[], const unsigned char* body, int count)
{
    m_error.clear();
    if (m_used)
        return fail("one request per connection");
    // Set before the checks, so even a refused request uses up the connection. A second call fails
    // above this line and leaves the first response in place.
    m_used = true;
    m_response = std::make_unique<Response>(method);

    if (m_host.empty())
        return fail("no server host");
    const bool loopback = IsLoopbackAddress(m_host);
    if (m_options.loopbackOnly && !loopback)
        return fail("host refused: only the loopback address is allowed");
    if (!loopback && !IsValidHostName(m_host))
        return fail("invalid host name");
    if (m_port < 1 || m_port > 65535)
        return fail("invalid port");
    if (!method || !*method || !url || url[0] != '/')
        return fail("invalid request");
    for (const char* c = url; *c; ++c) {
        // A blank or line break in the path would alter the request line. The cast keeps bytes
        // from 0x80 up out of this test.
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F)
            return fail("invalid request");
    }

    GlobalInit();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        return fail("out of memory");

    // The header block, exactly as a peer must see it. An empty "Name:" line makes curl
    // leave out a header of its own.
    std::vector<std::string> lines;
    // An explicit Host replaces curl's own, which would add the port when it is not 80.
    lines.push_back("Host: " + m_host);
    // Asks for an unencoded body and, with content decoding switched off below, keeps the byte
    // count comparable with Content-Length.
    lines.push_back("Accept-Encoding: identity");
    bool hasLength = false;
    bool hasType = false;
    bool hasAccept = false;
    // headers holds name and value in turn and ends with a null name. This first pass notes what
    // the caller supplies, so that the defaults do not get in its way.
    for (const char** h = headers; h && h[0]; h += 2) {
        hasLength = hasLength || EqualNoCase(h[0], "content-length");
        hasType = hasType || EqualNoCase(h[0], "content-type");
        hasAccept = hasAccept || EqualNoCase(h[0], "accept");
    }
    if (body && !hasLength)
        lines.push_back("Content-Length: " + std::to_string(count > 0 ? count : 0));
    for (const char** h = headers; h && h[0]; h += 2) {
        const std::string line = std::string(h[0]) + ": " + (h[1] ? h[1] : "");
        // A line break inside a name or value would start another header line.
        if (line.find_first_of("\r\n") != std::string::npos)
            return fail("invalid request header");
        lines.push_back(line);
    }
    // Keeps curl from sending "Expect: 100-continue" with larger bodies and waiting for the
    // server's answer.
    lines.push_back("Expect:");
    if (!hasType)
        lines.push_back("Content-Type:");
    if (!hasAccept)
        lines.push_back("Accept:");
    std::unique_ptr<curl_slist, CurlFree> list;
    for (const std::string& line : lines) {
        curl_slist* next = curl_slist_append(list.get(), line.c_str());
        // A failed append leaves the old list as it was, still owned by list, which frees it.
        if (!next)
            return fail("out of memory");
        // The append returns the same head once the list has entries, so resetting without
        // releasing first would free the list in use.
        list.release();
        list.reset(next);
    }

    const std::string address = m_host.find(':') != std::string::npos ? "[" + m_host + "]" : m_host;
    const std::string target = "http://" + address + ":" + std::to_string(m_port) + url;
    Transfer transfer {this, m_response.get()};
    char curlMessage[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlMessage);
    curl_easy_setopt(h, CURLOPT_URL, target.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    // A redirect is not followed; the caller receives its status and headers as the reply.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
    // Keeps curl from using signals for timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, m_host == "::1" ? CURL_IPRESOLVE_V6 : CURL_IPRESOLVE_V4);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    // curl reads 0 as its default here and as no limit for the whole request, so values of 0 or
    // less become 1 ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_options.connectMs > 0 ? m_options.connectMs : 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_options.requestMs > 0 ? m_options.requestMs : 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // curl leaves the progress function uncalled unless this is off, and cancelling would then
    // have no effect.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (EqualNoCase(method, "GET")) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (EqualNoCase(method, "HEAD")) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (!EqualNoCase(method, "POST"))
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
        if (body || EqualNoCase(method, "POST")) {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            // curl does not copy the body; it stays valid because the call below blocks. An empty
            // text stands in for a null body, since curl would otherwise ask its read function for
            // data.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body ? reinterpret_cast<const char*>(body) : "");
            // The explicit size lets the body contain zero bytes; without it curl would measure
            // the text with strlen.
            curl_easy_setopt(
                h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body && count > 0 ? count : 0));
        }
    }

    const CURLcode code = curl_easy_perform(h);
    // Our own fault comes first, because curl knows it only as a write error.
    if (transfer.fault)
        return fail(transfer.fault);
    if (code != CURLE_OK)
        return fail(Describe(code, *m_response, curlMessage));
    if (const char* missing = m_response->finish())
        return fail(missing);
    if (m_complete)
        m_complete(m_response.get(), m_userdata);
    // True means that a whole, well-formed reply arrived, whatever its status: a 404 counts too.
    // The response stays available until close() or the end of the connection.
    return true;
}

} // namespace happyhttp
