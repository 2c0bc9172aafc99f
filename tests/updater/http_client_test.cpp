/*
 * Checks the updater's HTTP client at two levels. Response is fed header lines and body bytes
 * directly, with no socket, to pin down its fault texts, its limits and its rules for where a
 * reply ends. Connection then makes real requests, most of them to a fake server on the loopback
 * address that RawReply scripts with a single reply. Callbacks count the events of a request into
 * a Fetched, which the test compares field by field. Error texts are compared literally, so
 * rewording one in the client means changing it here too.
 */
#include "ClosedPort.h"
#include "StatsServerKit.h"

#include "updater/HttpClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using happyhttp::Connection;
using happyhttp::Response;

namespace {

// Feeds header-block lines as curl hands them over; the first fault, or "".
std::string FeedLines(Response& r, const std::vector<std::string>& lines)
{
    // Stops at the first fault, so the lines after it are not fed. The Response keeps its state
    // between calls, which lets a test feed a good block first and one more line later. CR LF is
    // added here and counts towards the line's size.
    for (const std::string& line : lines) {
        const std::string withEnd = line + "\r\n";
        if (const char* fault = r.headerLine(withEnd.data(), withEnd.size()))
            return fault;
    }
    return "";
}

// The callbacks update body, pieces, begun and completed while the request runs; fetch fills in
// the rest afterwards. The response pointer comes from the connection that the RawReply owns, so
// use it only while that object lives and before it fetches again.
struct Fetched {
    bool ok = false;
    std::string error;
    int status = 0;
    std::string body;
    int pieces = 0;
    int begun = 0;
    int completed = 0;
    const Response* response = nullptr;
};

// One request to a fake server that answers it with entry.
class RawReply {
public:
    explicit RawReply(const Json::Value& entry)
        : server(Script(entry))
    {
    }

    // Meant to be called once per object: result is not reset, so a second call would add to the
    // counts and the body of the first.
    Fetched fetch(const char* method = "GET", long requestMs = 5000)
    {
        // A fresh Connection for each call, because one refuses a second request.
        connection = std::make_unique<Connection>("127.0.0.1", server.port());
        happyhttp::Options options;
        options.loopbackOnly = true;
        options.requestMs = requestMs;
        connection->setOptions(options);
        // The lambdas capture nothing and reach the counters through the user pointer. That
        // pointer is the address of the member result, so it stays valid for as long as the
        // connection that holds it.
        connection->setCallbacks([](const Response*, void* f) { ++static_cast<Fetched*>(f)->begun; },
            [](const Response*, void* f, const unsigned char* data, int count) {
                auto* out = static_cast<Fetched*>(f);
                // Appended by length, so a zero byte in the body would not cut it short.
                out->body.append(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
                ++out->pieces;
            },
            [](const Response*, void* f) { ++static_cast<Fetched*>(f)->completed; }, &result);
        // Names and values alternate, and a null name ends the list.
        const char* headers[] = {"Connection", "close", nullptr, nullptr};
        result.ok = connection->request(method, "/x", headers, nullptr, 0);
        result.error = connection->error();
        result.response = connection->response();
        result.status = result.response ? result.response->getStatus() : 0;
        return result;
    }

    // Declared before connection and therefore destroyed after it, so the client side is gone
    // before its server.
    kvtest::FakeStatsServer server;

private:
    static Json::Value Script(const Json::Value& entry)
    {
        Json::Value script(Json::objectValue);
        script["replies"].append(entry);
        return script;
    }

    std::unique_ptr<Connection> connection;
    Fetched result;
};

// Each string becomes one element of "raw", so a test can choose where the reply is split, for
// example in the middle of the body.
Json::Value Raw(std::vector<std::string> pieces, int pieceDelayMs = 50)
{
    Json::Value entry(Json::objectValue);
    for (const std::string& p : pieces)
        entry["raw"].append(p);
    entry["pieceDelayMs"] = pieceDelayMs;
    return entry;
}

} // namespace

TEST(ReplyParsing, StatusLinesOutsideHttp1WithThreeDigitCodesAreRefused)
{
    // A refused line leaves status 8 and the same fixed reason in each such row; a code that
    // passes has three digits, so 8 cannot be mistaken for one. "099" has three digits too but
    // lies below 100. Extra blanks around the parts are accepted, and so is a missing reason,
    // which then reads as empty text.
    const struct {
        const char* line;
        bool ok;
        int status;
        const char* reason;
    } cases[] = {
        {"HTTP/1.1 200 OK", true, 200, "OK"},
        {"HTTP/1.0 404 Not Found", true, 404, "Not Found"},
        {"  HTTP/1.1   999  ", true, 999, ""},
        {"HTTP/1.1 099 Low", false, 8, "enexpected statusLine"},
        {"HTTP/1.1 1000 High", false, 8, "enexpected statusLine"},
        {"HTTP/1.1 2x0 OK", false, 8, "enexpected statusLine"},
        {"HTTP/1.1 -20 OK", false, 8, "enexpected statusLine"},
        {"HTTP/2 200", false, 8, "enexpected statusLine"},
        {"FOO/1.1 200 OK", false, 8, "enexpected statusLine"},
        {"", false, 8, "enexpected statusLine"},
    };
    for (const auto& c : cases) {
        Response r("GET");
        const std::string fault = FeedLines(r, {c.line});
        EXPECT_EQ(fault, c.ok ? "" : "malformed status line") << c.line;
        EXPECT_EQ(r.getStatus(), c.status) << c.line;
        EXPECT_STREQ(r.getReason(), c.reason) << c.line;
    }
}

// The blank line after the 100 reply does not end the headers: the next status line starts afresh
// and drops X-Interim. The tab and two blanks before "second part" shrink to one blank. Lookup
// ignores case, so "content-TYPE: a" and "Content-Type: b" are one header and the later value
// stays.
TEST(ReplyParsing, FoldedLinesJoinWithOneBlankAndALaterHeaderReplacesAnEarlierOne)
{
    Response r("GET");
    EXPECT_EQ(FeedLines(r,
                  {"HTTP/1.1 100 Continue", "X-Interim: 1", "", "HTTP/1.1 200 Fine", "X-Long: first part",
                      "\t  second part", " third", "content-TYPE: a", "Content-Type:\t b",
                      "Content-Length: 2", ""}),
        "");
    EXPECT_EQ(r.getStatus(), 200);
    EXPECT_STREQ(r.getReason(), "Fine");
    EXPECT_STREQ(r.getHeader("x-long"), "first part second part third");
    EXPECT_STREQ(r.getHeader("CONTENT-type"), "b");
    EXPECT_EQ(r.getHeader("x-interim"), nullptr); // the interim reply's own header
    EXPECT_EQ(r.getHeader("missing"), nullptr);
    EXPECT_EQ(r.getContentLength(), 2);
    EXPECT_EQ(r.state(), Response::kBody);
}

TEST(ReplyParsing, LengthsMustBePlainDecimalWithinTheBodyCapUnlessTheReplyHasNoBody)
{
    const std::string cap = std::to_string(nortwick::config::kMaxReplyBody);
    const std::string over = std::to_string(nortwick::config::kMaxReplyBody + 1);
    // A length of -1 means unknown or refused, and ok tells the two apart. Repeated lengths pass
    // only if they agree: 5 and 6 fail, 5 and 5 give 5. With chunked encoding the length is
    // ignored, even a negative one. Replies to HEAD and those with status 204 or 304 have no body,
    // so their length is 0 whatever the header says.
    const struct {
        const char* method;
        const char* status;
        std::vector<std::string> headers;
        bool ok;
        long length;
    } cases[] = {
        {"GET", "200", {"Content-Length: 0"}, true, 0},
        {"GET", "200", {"Content-Length: " + cap}, true, static_cast<long>(nortwick::config::kMaxReplyBody)},
        {"GET", "200", {"Content-Length: " + over}, false, -1},
        {"GET", "200", {"Content-Length: -5"}, false, -1},
        {"GET", "200", {"Content-Length: +5"}, false, -1},
        {"GET", "200", {"Content-Length: 99999999999999999999999"}, false, -1},
        {"GET", "200", {"Content-Length: 5 5"}, false, -1},
        {"GET", "200", {"Content-Length: 0x10"}, false, -1},
        {"GET", "200", {"Content-Length:"}, false, -1},
        {"GET", "200", {"Content-Length: 5", "Content-Length: 6"}, false, -1},
        {"GET", "200", {"Content-Length: 5", "content-length: 5"}, true, 5},
        {"GET", "200", {}, true, -1},
        {"GET", "200", {"Transfer-Encoding: chunked", "Content-Length: -1"}, true, -1},
        {"HEAD", "200", {"Content-Length: 12345678901"}, true, 0},
        {"GET", "204", {"Content-Length: 99"}, true, 0},
        {"GET", "304", {"Content-Length: 99"}, true, 0},
    };
    for (const auto& c : cases) {
        Response r(c.method);
        std::vector<std::string> lines = {std::string("HTTP/1.1 ") + c.status + " X"};
        lines.insert(lines.end(), c.headers.begin(), c.headers.end());
        // The empty line ends the header block, so each row covers the whole block. FeedLines
        // returns the first fault, whether the header itself or this line raised it.
        lines.push_back("");
        const std::string fault = FeedLines(r, lines);
        const std::string label
            = std::string(c.method) + " " + c.status + " " + (c.headers.empty() ? "" : c.headers[0]);
        EXPECT_EQ(fault, c.ok ? "" : "bad reply length") << label;
        EXPECT_EQ(r.getContentLength(), c.length) << label;
    }
}

TEST(ReplyParsing, HeaderLinesTheirNumberAndTheBodyAreCapped)
{
    const size_t lineCap = nortwick::config::kMaxHeaderLine;
    {
        Response r("GET");
        // The sum is 3 for "X: ", the cap less 5, and 2 for CR LF. The line fed next is 5 bytes
        // over.
        const std::string fits = "X: " + std::string(lineCap - 5, 'a'); // with CR LF: exactly the cap
        EXPECT_EQ(FeedLines(r, {"HTTP/1.1 200 OK", fits}), "");
        EXPECT_EQ(FeedLines(r, {"X: " + std::string(lineCap, 'a')}), "reply headers too large");
    }
    {
        Response r("GET");
        // Both folded lines are below the cap on their own. Joined, the value is 1 + 1 + (cap -
        // 10) characters, and 21 more take it past the cap. Without a check on the joined value,
        // many short folds could grow one header without limit.
        EXPECT_EQ(FeedLines(r, {"HTTP/1.1 200 OK", "X: a", " " + std::string(lineCap - 10, 'b')}), "");
        EXPECT_EQ(FeedLines(r, {" " + std::string(20, 'c')}), "reply headers too large"); // grown by folding
    }
    {
        Response r("GET");
        std::vector<std::string> lines = {"HTTP/1.1 200 OK"};
        // The status line does not count: exactly kMaxHeaderLines headers pass after it, and the
        // next one fails.
        for (int i = 0; i < nortwick::config::kMaxHeaderLines; ++i)
            lines.push_back("X-" + std::to_string(i) + ": v");
        EXPECT_EQ(FeedLines(r, lines), "");
        EXPECT_EQ(FeedLines(r, {"X-last: v"}), "too many reply headers");
    }
    {
        Response r("GET");
        ASSERT_EQ(FeedLines(r, {"HTTP/1.1 200 OK", ""}), "");
        // Two halves fill the cap exactly only while the cap is even; with an odd one, the single
        // byte that follows would still fit.
        const std::string half(nortwick::config::kMaxReplyBody / 2, 'x');
        EXPECT_EQ(r.bodyData(half.data(), half.size()), nullptr);
        EXPECT_EQ(r.bodyData(half.data(), half.size()), nullptr);
        EXPECT_STREQ(r.bodyData("y", 1), "reply too large");
        // No length and no chunked encoding were announced, so nothing marks where this reply
        // ends.
        EXPECT_STREQ(r.finish(), "reply ended only by the close");
    }
}

TEST(ReplyParsing, OnlyAReplyWhoseEndIsMarkedCompletes)
{
    // finish() may be asked more than once: three of four bytes give a fault, and the fourth then
    // turns the same reply into a complete one.
    Response announced("GET");
    FeedLines(announced, {"HTTP/1.1 200 OK", "Content-Length: 4", ""});
    announced.bodyData("abc", 3);
    EXPECT_STREQ(announced.finish(), "reply cut short");
    announced.bodyData("d", 1);
    EXPECT_EQ(announced.finish(), nullptr);
    EXPECT_TRUE(announced.completed());

    Response chunked("GET");
    // Chunked is recognised in any case and after another coding. finish() accepts such a reply
    // without having seen body data; a break between chunks is tested through Connection below.
    FeedLines(chunked, {"HTTP/1.1 200 OK", "Transfer-Encoding: gzip, Chunked", ""});
    EXPECT_TRUE(chunked.isChunked());
    EXPECT_EQ(chunked.finish(), nullptr);

    Response headersOnly("GET");
    FeedLines(headersOnly, {"HTTP/1.1 200 OK"});
    EXPECT_STREQ(headersOnly.finish(), "reply cut short");
}

TEST(HostNames, OnlyLettersDigitsDotsAndDashesInNonEmptyLabelsPass)
{
    // The length limit is 253 characters for the whole name, and a single label may use all of it.
    // A colon is refused, so neither "host:80" nor an IPv6 address passes as a name. A CR LF in a
    // host would otherwise start a header line of its own in the request.
    const struct {
        std::string host;
        bool valid;
    } cases[] = {
        {"stats.example.org", true},
        {"a-b.c1", true},
        {"127.0.0.1", true},
        {std::string(253, 'a'), true},
        {std::string(254, 'a'), false},
        {"", false},
        {".example.org", false},
        {"example.org.", false},
        {"a..b", false},
        {"a b", false},
        {"evil.org\r\nX-Injected: 1", false},
        {"host:80", false},
        {"under_score", false},
        {"::1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(happyhttp::IsValidHostName(c.host), c.valid) << c.host;
    EXPECT_TRUE(happyhttp::IsLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(happyhttp::IsLoopbackAddress("::1"));
    // Only literal addresses count as loopback. "localhost" would first have to be resolved, and
    // the rest of the 127 range is left out as well.
    EXPECT_FALSE(happyhttp::IsLoopbackAddress("localhost"));
    EXPECT_FALSE(happyhttp::IsLoopbackAddress("127.0.0.2"));
}

TEST(HttpConnection, RefusesBadHostsAndSecondRequestsBeforeAnyNetworkAccess)
{
    // With loopbackOnly set, even a well-formed name is refused. Ports 0 and 65536 lie just
    // outside the range 1 to 65535.
    const struct {
        const char* host;
        int port;
        bool loopbackOnly;
        const char* error;
    } cases[] = {
        {"", 80, false, "no server host"},
        {"stats.example.org", 80, true, "host refused: only the loopback address is allowed"},
        {"localhost", 80, true, "host refused: only the loopback address is allowed"},
        {"bad host", 80, false, "invalid host name"},
        {"a\r\nb", 80, false, "invalid host name"},
        {"127.0.0.1", 0, true, "invalid port"},
        {"127.0.0.1", 65536, true, "invalid port"},
    };
    for (const auto& c : cases) {
        Connection connection(c.host, c.port);
        happyhttp::Options options;
        options.loopbackOnly = c.loopbackOnly;
        connection.setOptions(options);
        EXPECT_FALSE(connection.request("GET", "/", nullptr, nullptr, 0)) << c.host;
        EXPECT_EQ(connection.error(), c.error) << c.host;
    }
    Connection connection("127.0.0.1", 1);
    happyhttp::Options options;
    options.loopbackOnly = true;
    connection.setOptions(options);
    // A path without a leading slash fails, yet it uses up the connection: the valid request after
    // it is refused as a second one.
    EXPECT_FALSE(connection.request("GET", "no-slash", nullptr, nullptr, 0));
    EXPECT_EQ(connection.error(), "invalid request");
    EXPECT_FALSE(connection.request("GET", "/", nullptr, nullptr, 0));
    EXPECT_EQ(connection.error(), "one request per connection");
}

TEST(HttpConnection, ReadsEveryFramingOfACompleteReply)
{
    // Chunk sizes are hexadecimal, so "1a" announces the 26 letters that follow; the extension
    // after the semicolon and the trailer must not reach the body. The HEAD and 204 rows announce
    // five bytes that never come, and the client must not wait for them.
    const struct {
        const char* name;
        Json::Value entry;
        const char* method;
        int status;
        std::string body;
    } cases[] = {
        {"length in two pieces", Raw({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", "de"}), "GET", 200,
            "abcde"},
        {"chunked", Raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwxyz\r\n0\r\n\r\n"}),
            "GET", 200, "wxyz"},
        {"chunk extension",
            Raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;ext=1\r\n",
                std::string(26, 'k') + "\r\n0\r\nX-Trailer: t\r\n\r\n"}),
            "GET", 200, std::string(26, 'k')},
        {"interim reply",
            Raw({"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 201 Made\r\nContent-Length: 2\r\n\r\nok"}), "GET",
            201, "ok"},
        {"HEAD", Raw({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"}), "HEAD", 200, ""},
        {"204", Raw({"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"}), "GET", 204, ""},
        {"304", Raw({"HTTP/1.1 304 Not Modified\r\n\r\n"}), "GET", 304, ""},
    };
    for (const auto& c : cases) {
        RawReply reply(c.entry);
        const Fetched f = reply.fetch(c.method);
        EXPECT_TRUE(f.ok) << c.name << ": " << f.error;
        EXPECT_EQ(f.status, c.status) << c.name;
        EXPECT_EQ(f.body, c.body) << c.name;
        // The interim 100 reply must not be reported as a start of its own, and a reply without a
        // body still completes once.
        EXPECT_EQ(f.begun, 1) << c.name;
        EXPECT_EQ(f.completed, 1) << c.name;
    }
}

TEST(HttpConnection, FoldedAndRepeatedHeadersOfARealReplyArriveAsOneValueEach)
{
    // The same joining and replacing rules as in the parser test, this time with lines that have
    // passed through curl.
    RawReply reply(Raw({"HTTP/1.1 200 OK\r\nX-Fold: one\r\n\ttwo\r\nX-Twice: a\r\nx-twice: b\r\n"
                        "Content-Length: 0\r\n\r\n"}));
    const Fetched f = reply.fetch();
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_STREQ(f.response->getHeader("X-FOLD"), "one two");
    EXPECT_STREQ(f.response->getHeader("x-twice"), "b");
}

TEST(HttpConnection, EndsEveryHostileReplyWithOurOwnWordsAndNoCompletion)
{
    // One line breaks the client's own cap, the other curl's as well. Both must end in the same
    // text, so the caller cannot tell which limit stopped the reply.
    const std::string bigLine = "X-Big: " + std::string(10 * 1024, 'h') + "\r\n";
    const std::string hugeLine = "X-Huge: " + std::string(200 * 1024, 'h') + "\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 150; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    Json::Value stall(Json::objectValue);
    // Longer than the 400 ms request limit used below, and as long as the time bound at the end of
    // the loop, so passing means that the client gave up by itself.
    stall["delayMs"] = 3000;
    Json::Value closing(Json::objectValue);
    closing["closeAfter"] = 60;
    Json::Value untilClose(Json::objectValue);
    untilClose["framing"] = "close";
    Json::Value large(Json::objectValue);
    // One byte too many, sent in chunks: with no length to refuse in the headers, the cap has to
    // act while the body arrives.
    large["body"] = std::string(nortwick::config::kMaxReplyBody + 1, 'b');
    large["framing"] = "chunked";
    // The chunk size "10" is hexadecimal and announces 16 bytes, of which three come.
    // 18446744073709551617 is 2 to the power of 64 plus 1, which would wrap round to 1 in a 64-bit
    // integer.
    const struct {
        const char* name;
        Json::Value entry;
        const char* error;
    } cases[] = {
        {"header line over our cap", Raw({"HTTP/1.1 200 OK\r\n" + bigLine + "\r\n"}),
            "reply headers too large"},
        {"header line over curl's cap", Raw({"HTTP/1.1 200 OK\r\n" + hugeLine + "\r\n"}),
            "reply headers too large"},
        {"too many headers", Raw({"HTTP/1.1 200 OK\r\n" + manyHeaders + "\r\n"}), "too many reply headers"},
        {"bad chunk size",
            Raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"}),
            "bad chunked encoding"},
        {"length beyond the body", Raw({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"}),
            "reply cut short"},
        {"chunks cut short", Raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"}),
            "reply cut short"},
        {"negative length", Raw({"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n{}"}), "bad reply length"},
        {"overflowing length", Raw({"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551617\r\n\r\n{}"}),
            "bad reply length"},
        {"malformed status line", Raw({"HTTP/1.1 abc OK\r\nContent-Length: 2\r\n\r\n{}"}),
            "malformed status line"},
        {"no status line", Raw({"hello\r\n\r\n"}), "malformed status line"},
        {"status line only, then close", Raw({"HTTP/1.1 200 OK\r\n"}), "reply cut short"},
        {"nothing at all", Raw({""}), "empty reply"},
        {"stall past the request limit", stall, "timed out"},
        {"close mid-reply", closing, "reply cut short"},
        {"ended only by the close", untilClose, "reply ended only by the close"},
        {"body over the cap", large, "reply too large"},
    };
    for (const auto& c : cases) {
        RawReply reply(c.entry);
        const auto start = std::chrono::steady_clock::now();
        const Fetched f = reply.fetch("GET", 400);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(f.ok) << c.name;
        EXPECT_EQ(f.error, c.error) << c.name;
        // begun is not compared, because some of these replies fail only after their headers were
        // accepted.
        EXPECT_EQ(f.completed, 0) << c.name;
        EXPECT_LT(took, std::chrono::seconds(3)) << c.name;
    }
}

TEST(HttpConnection, NothingListeningIsAConnectFailure)
{
    kvtest::ClosedPort closed;
    // Port 0 would be refused as "invalid port", and the test would never get as far as
    // connecting.
    ASSERT_NE(closed.port(), 0);
    Connection connection("127.0.0.1", closed.port());
    happyhttp::Options options;
    options.loopbackOnly = true;
    connection.setOptions(options);
    EXPECT_FALSE(connection.request("GET", "/", nullptr, nullptr, 0));
    EXPECT_EQ(connection.error(), "could not connect");
}

TEST(HttpConnection, IgnoresTheProxyOfTheEnvironment)
{
    RawReply reply(Raw({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}));
    const char* old = std::getenv("http_proxy");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards old only
    // tells whether the variable was set at all, since an unset one and an empty one look the same
    // in saved.
    const std::string saved = old ? old : "";
    setenv("http_proxy", "http://127.0.0.1:9", 1); // the discard port: nothing answers there
    // curl reads http_proxy by itself, so if the client did not switch that off, this request
    // would go to the dead port. The variable belongs to the whole process and is put back before
    // the checks.
    const Fetched f = reply.fetch();
    if (old)
        setenv("http_proxy", saved.c_str(), 1);
    else
        unsetenv("http_proxy");
    EXPECT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.body, "ok");
}
