// fake-stats-server: a statistics server for the tests, on 127.0.0.1 only.
//
//   fake-stats-server --script FILE --log FILE [--time-limit-ms N] [--max-requests N]
//
// Binds 127.0.0.1 on a port the kernel picks and prints that port on a line of its own.
// Serves one connection (one request) at a time and stops after the time limit or the
// request count. GET "/vostxxxcfg" is answered with the script's "config" value; POST
// "/vostxxx" has its body inflated (a zlib stream, at most 16 MiB), its three JSON levels
// parsed and the batch's "id" echoed. Every request is logged before it is answered, as one
// JSON line: index, method, path, the exact header block, the decoded body, what was
// found in it (and the first two bytes of an upload, in hex).
//
// The script's "replies" array changes the answer to the request of the same index (null:
// the usual answer). Members of an entry:
//   status, reason        the status line (200 "OK")
//   body                  the body text; json: the body as this JSON value
//   id                    answer {"id": id}; confirm: N echoes only the batch's first N ids;
//                         omitId: answer {"status": "ok"}
//   framing               "length" (default), "chunked" or "close" (no length, then close)
//   headers               extra header lines
//   delayMs               wait before answering
//   closeAfter            send only this many bytes of the reply, then close
//   raw                   send these texts instead (code points below 256 as bytes), with
//                         pieceDelayMs between them
//   bomb, bombMiB         "gzip" or "deflate": the body is that encoding of bombMiB MiB of
//                         zeros, labelled with Content-Encoding

#include <json/reader.h>
#include <json/writer.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr size_t kMaxRequestBody = 16 * 1024 * 1024;
constexpr size_t kMaxInflated = 16 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

Clock::time_point gDeadline;

long RemainingMs()
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(gDeadline - Clock::now()).count();
    return left > 0 ? left : 0;
}

bool Parse(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// A JSON text's code points below 256 as bytes.
std::string Bytes(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            out += '?';
        }
    }
    return out;
}

bool Inflate(const std::string& in, std::string& out)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (out.size() > kMaxInflated || (rc == Z_BUF_ERROR && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// A gzip or zlib stream of mib MiB of zeros.
std::string Bomb(const std::string& kind, int mib)
{
    z_stream z {};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, kind == "gzip" ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    static const std::vector<char> zeros(1024 * 1024, 0);
    std::string out;
    char buffer[65536];
    for (int i = 0; i <= mib; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = i < mib ? static_cast<uInt>(zeros.size()) : 0;
        const int flush = i < mib ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads the header block and the body it announces; false when the client went away.
bool ReadRequest(int fd, std::string& head, std::string& body)
{
    std::string data;
    char buffer[65536];
    size_t headEnd = std::string::npos;
    size_t length = 0;
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                headEnd += 4;
                head = data.substr(0, headEnd);
                std::string lower = head;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const size_t at = lower.find("\r\ncontent-length:");
                if (at != std::string::npos)
                    length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
                if (length > kMaxRequestBody)
                    return false;
            } else if (data.size() > kMaxRequestHead) {
                return false;
            }
        }
        if (headEnd != std::string::npos && data.size() >= headEnd + length) {
            body = data.substr(headEnd, length);
            return true;
        }
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(RemainingMs())) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
    }
}

struct Upload {
    std::string decoded;
    std::string error;
    std::string ids;
    int events = 0;
};

// The three levels: the body object, its "data" strings, each an object whose
// "userdata" is an event's JSON text.
Upload Decode(const std::string& body)
{
    Upload u;
    if (!Inflate(body, u.decoded)) {
        u.error = "not a zlib stream";
        return u;
    }
    Json::Value top;
    if (!Parse(u.decoded, top) || !top.isObject() || !top["id"].isString() || !top["data"].isArray()
        || !top["uuid"].isString() || !top["useruuid"].isString()) {
        u.error = "bad body";
        return u;
    }
    u.ids = top["id"].asString();
    for (const Json::Value& item : top["data"]) {
        Json::Value row;
        Json::Value event;
        if (!item.isString() || !Parse(item.asString(), row) || !row["dt"].isString()
            || !row["userdata"].isString() || !Parse(row["userdata"].asString(), event)
            || !event.isObject()) {
            u.error = "bad event";
            return u;
        }
        ++u.events;
    }
    return u;
}

std::string FirstIds(const std::string& ids, int count)
{
    std::string out;
    std::stringstream in(ids);
    std::string piece;
    while (count > 0 && std::getline(in, piece, ',')) {
        if (piece.empty())
            continue;
        out += piece + ",";
        --count;
    }
    return out;
}

std::string Reply(const Json::Value& entry, const std::string& defaultBody)
{
    const int status = entry.get("status", 200).asInt();
    const std::string reason = entry.get("reason", "OK").asString();
    std::string body = defaultBody;
    std::vector<std::string> headers;
    if (entry.isMember("bomb")) {
        body = Bomb(entry["bomb"].asString(), entry.get("bombMiB", 200).asInt());
        headers.push_back("Content-Encoding: " + entry["bomb"].asString());
    }
    for (const Json::Value& h : entry["headers"])
        headers.push_back(h.asString());
    const std::string framing = entry.get("framing", "length").asString();

    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    reply += "Content-Type: application/json\r\nConnection: close\r\n";
    for (const std::string& h : headers)
        reply += h + "\r\n";
    if (framing == "chunked") {
        reply += "Transfer-Encoding: chunked\r\n\r\n";
        for (size_t i = 0; i < body.size(); i += 1000) {
            const std::string piece = body.substr(i, 1000);
            char size[16];
            std::snprintf(size, sizeof size, "%zx", piece.size());
            reply += std::string(size) + "\r\n" + piece + "\r\n";
        }
        reply += "0\r\n\r\n";
    } else if (framing == "close") {
        reply += "\r\n" + body;
    } else {
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    return reply;
}

void Serve(int client, int index, const Json::Value& script, std::ofstream& log)
{
    std::string head;
    std::string body;
    if (!ReadRequest(client, head, body))
        return;
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    const std::string method = head.substr(0, sp1);
    const std::string path = sp1 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1);
    const Json::Value& replies = script["replies"];
    const Json::Value entry = replies.isArray() && index < static_cast<int>(replies.size())
        ? replies[index]
        : Json::Value(Json::objectValue);

    Json::Value line(Json::objectValue);
    line["index"] = index;
    line["method"] = method;
    line["path"] = path;
    line["headers"] = head;
    std::string defaultBody;
    if (method == "POST" && path == "/vostxxx") {
        const Upload u = Decode(body);
        char magic[8] = {};
        if (body.size() >= 2)
            std::snprintf(magic, sizeof magic, "%02x%02x", static_cast<unsigned char>(body[0]),
                static_cast<unsigned char>(body[1]));
        line["magic"] = magic;
        line["body"] = u.decoded;
        line["ids"] = u.ids;
        line["events"] = u.events;
        if (!u.error.empty())
            line["bodyError"] = u.error;
        Json::Value answer(Json::objectValue);
        answer["status"] = "ok";
        if (entry.isMember("id"))
            answer["id"] = entry["id"];
        else if (entry.isMember("confirm"))
            answer["id"] = FirstIds(u.ids, entry["confirm"].asInt());
        else if (!entry.get("omitId", false).asBool())
            answer["id"] = u.ids;
        defaultBody = Compact(answer);
    } else if (method == "GET" && path == "/vostxxxcfg") {
        defaultBody = Compact(script["config"]);
    } else {
        defaultBody = "{}";
    }
    log << Compact(line) << "\n" << std::flush;

    if (entry.isMember("delayMs"))
        std::this_thread::sleep_for(std::chrono::milliseconds(entry["delayMs"].asInt()));
    if (entry.isMember("raw")) {
        for (Json::ArrayIndex i = 0; i < entry["raw"].size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(entry.get("pieceDelayMs", 50).asInt()));
            if (!SendAll(client, Bytes(entry["raw"][i].asString())))
                return;
        }
        return;
    }
    if (entry.isMember("body"))
        defaultBody = entry["body"].asString();
    else if (entry.isMember("json"))
        defaultBody = Compact(entry["json"]);
    std::string reply = Reply(entry, defaultBody);
    if (entry.isMember("closeAfter"))
        reply.resize(std::min(reply.size(), static_cast<size_t>(entry["closeAfter"].asInt())));
    SendAll(client, reply);
}

} // namespace

int main(int argc, char** argv)
{
    std::string scriptPath;
    std::string logPath;
    long timeLimitMs = 20000;
    int maxRequests = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--script")
            scriptPath = argv[i + 1];
        else if (option == "--log")
            logPath = argv[i + 1];
        else if (option == "--time-limit-ms")
            timeLimitMs = std::atol(argv[i + 1]);
        else if (option == "--max-requests")
            maxRequests = std::atoi(argv[i + 1]);
    }
    Json::Value script;
    std::ifstream scriptFile(scriptPath);
    std::stringstream text;
    text << scriptFile.rdbuf();
    if (scriptPath.empty() || logPath.empty() || !Parse(text.str(), script)) {
        std::fprintf(stderr, "fake-stats-server: --script FILE (JSON) and --log FILE are needed\n");
        return 2;
    }
    std::ofstream log(logPath, std::ios::app);
    signal(SIGPIPE, SIG_IGN);
    gDeadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("fake-stats-server");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    for (int served = 0; served < maxRequests && RemainingMs() > 0; ++served) {
        pollfd p {listener, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(RemainingMs())) <= 0)
            break;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        Serve(client, served, script, log);
        ::close(client);
    }
    ::close(listener);
    return 0;
}
