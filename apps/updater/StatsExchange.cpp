/*
 * Runs the exchange: Sender::send hands the storage to happySender::run, which fetches the
 * configuration, then asks the provider for one batch after another and posts each. Replies are
 * handled inside request by the static handlers: a configuration reply sets the parts of the data
 * host name and feeds the listener, an upload reply goes to Sender::takeResponse, which marks rows
 * sent. The handlers return nothing, so they leave their outcome in members that run and upload
 * read afterwards. setProvider must come before run, or no batch is built.
 */
#include "StatsExchange.h"

#include <json/writer.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

namespace ZV_Logging {

namespace cfg = nortwick::config;

namespace {

// Parses text as one JSON value; false for anything else. Never throws.
bool ParseJson(const std::string& text, Json::Value& out)
{
    Event parsed;
    if (!parsed.fromJSON(text, nullptr))
        return false;
    out = std::move(parsed);
    return true;
}

// A member of the expected type, or null: a member of another type counts as absent.
const Json::Value* Member(const Json::Value& object, const char* name, Json::ValueType type)
{
    // JsonCpp's find raises an error for anything but an object or null, so a reply such as [1]
    // must be turned away first.
    if (!object.isObject())
        return nullptr;
    const Json::Value* v = object.find(name, name + strlen(name));
    return v && v->type() == type ? v : nullptr;
}

// Gives def also for a member that is not a text: a number 7 yields def, not "7".
std::string Text(const Json::Value& object, const char* name, const std::string& def)
{
    const Json::Value* v = Member(object, name, Json::stringValue);
    return v ? v->asString() : def;
}

VersionMap Versions(const Json::Value& object)
{
    VersionMap out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString())
            out[it.name()] = it->asString();
    }
    return out;
}

} // namespace

std::vector<unsigned long> ParseIdList(const std::string& text)
{
    std::vector<unsigned long> ids;
    size_t i = 0;
    while (i < text.size()) {
        // Without a further separator min turns npos into the text's length, and i then passes the
        // end. "12, 7" splits into "12", an empty piece between comma and blank, and "7".
        const size_t end = std::min(text.find_first_of(", \t", i), text.size());
        const std::string piece = text.substr(i, end - i);
        i = end + 1;
        // The largest 19-digit number, 10^19 - 1, is below the 64-bit limit of about 1.8 * 10^19,
        // so stoul cannot throw out_of_range where unsigned long has 64 bits.
        if (piece.empty() || piece.size() > 19 || piece.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ids.push_back(std::stoul(piece));
    }
    return ids;
}

std::vector<unsigned long> ParseConfirmedIds(const std::string& reply)
{
    Json::Value parsed;
    if (!ParseJson(reply, parsed))
        return {};
    const Json::Value* id = Member(parsed, "id", Json::stringValue);
    return id ? ParseIdList(id->asString()) : std::vector<unsigned long>();
}

bool ParseConfiguration(const std::string& text, const std::string& defaultDomain, Configuration& out)
{
    out = Configuration();
    Json::Value reply;
    if (!ParseJson(text, reply) || Text(reply, "status", "") != "ok")
        return false;
    if (const Json::Value* front = Member(reply, "front", Json::objectValue)) {
        out.hasFront = true;
        out.prefix = Text(*front, "prefix", "");
        out.suffix = Text(*front, "suffix", "");
        out.domain = Text(*front, "domain", defaultDomain);
    }
    bool haveMac = false;
    if (const Json::Value* ex = Member(reply, "versionsEx", Json::objectValue)) {
        const Json::Value* mac = Member(*ex, "mac", Json::objectValue);
        haveMac = mac != nullptr;
        // With "mac" {"a": "2"} the only map is {a: 2} and "versions" is ignored. Without "mac",
        // the texts of "versionsEx" form one map and "versions" adds a second.
        out.versions.push_back(Versions(mac ? *mac : *ex));
    }
    if (const Json::Value* versions = Member(reply, "versions", Json::objectValue); versions && !haveMac)
        out.versions.push_back(Versions(*versions));
    return true;
}

// ---------------------------------------------------------------------------------------
// happySender

happySender::happySender(const StatsSettings& settings)
    : m_settings(settings)
    , m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.runMs))
{
}

void happySender::requestStop()
{
    // The exchange polls m_stop; m_state only tells observers. The loop retries when m_state
    // changes meanwhile and gives up at kFinished, so a late stop does not overwrite the end
    // state.
    m_stop.store(true, std::memory_order_release);
    int s = m_state.load(std::memory_order_acquire);
    while (s != kFinished && !m_state.compare_exchange_weak(s, kStopRequested, std::memory_order_acq_rel)) { }
}

bool happySender::stopping() const
{
    return m_stop.load(std::memory_order_acquire) || (m_listener && m_listener->isCancelled());
}

bool happySender::Cancelled(void* self)
{
    return static_cast<happySender*>(self)->stopping();
}

bool happySender::fail(const std::string& why)
{
    if (m_error.empty())
        m_error = why;
    return false;
}

std::string happySender::dataHost() const
{
    if (!configured())
        return std::string();
    return BuildDataHost(m_prefix, m_suffix, m_domain, RandomNumber());
}

bool happySender::run(IInfoListener* listener, const std::string& userId)
{
    m_listener = listener;
    int initial = kInitial;
    // Succeeds only from kInitial: after an early requestStop the state stays kStopRequested, and
    // m_stop then keeps requests from starting.
    m_state.compare_exchange_strong(initial, kRunning, std::memory_order_acq_rel);
    m_error.clear();

    bool result = true;
    if (!configured() && !stopping())
        result = request(m_settings.configHost, kConfigPath, "GET", std::string());
    // If the reply was not JSON with status "ok", nothing is uploaded, yet the result stays true
    // because the request itself succeeded. A configuration without prefix or suffix passes here
    // and fails in upload, but only when there is a batch to send.
    if (m_configReceived) {
        while (result && !stopping() && m_provider) {
            if (m_batches >= m_settings.maxBatches)
                break; // the rest waits for the next run
            std::string body;
            const IDataProvider::Payload payload = m_provider->buildPayload(body, userId);
            if (payload == IDataProvider::Payload::kEmpty)
                break;
            if (payload == IDataProvider::Payload::kFailed) {
                result = fail("the usage events could not be read");
                break;
            }
            result = upload(body);
        }
    }
    m_state.store(kFinished, std::memory_order_release);
    return result;
}

bool happySender::upload(const std::string& body)
{
    ++m_batches;
    // onComplete runs only for a complete reply, so without this reset the previous batch's
    // outcome could be read below.
    m_replyStatus = 0;
    m_confirmed = 0;
    const std::string host = dataHost();
    if (host.empty())
        return fail("upload failed: the configuration named no data host");
    if (!request(host, kUploadPath, "POST", body))
        return false;
    // Comes before the checks of m_confirmed, which stays 0 on a status such as 500, so that the
    // message names the status.
    if (m_replyStatus < 200 || m_replyStatus > 299)
        return fail("upload failed: the server answered " + std::to_string(m_replyStatus));
    if (m_confirmed < 0)
        return fail("upload failed: the confirmed rows could not be marked sent");
    // A partly confirmed batch is a success: with 3 of 100 rows marked, run goes on to build the
    // next batch.
    if (m_confirmed == 0)
        return fail("upload failed: the server confirmed none of the batch");
    return true;
}

bool happySender::request(
    const std::string& host, const char* path, const char* method, const std::string& body)
{
    const bool post = std::string(method) == "POST";
    const std::string what = post ? "upload" : "configuration request";
    // Bounds only the start: a request begun just before the deadline may still take up to
    // requestMs.
    if (std::chrono::steady_clock::now() >= m_deadline)
        return fail(what + " not started: the run's time limit has passed");

    std::vector<Bytef> packed;
    std::string packedLength;
    if (post) {
        // compressBound gives the most room the output can need; compress then sets size to the
        // real length, to which the buffer is cut.
        uLongf size = compressBound(static_cast<uLong>(body.size()));
        packed.resize(size);
        if (compress(packed.data(), &size, reinterpret_cast<const Bytef*>(body.data()),
                static_cast<uLong>(body.size()))
            != Z_OK)
            return fail(what + " failed: the body could not be compressed");
        packed.resize(size);
        packedLength = std::to_string(size);
    }
    // The order and spelling of these lines is what the server knows.
    std::vector<const char*> headers = {"Connection", "close", "User-Agent", kUserAgent};
    // headers keeps only a pointer to packedLength's text, so that string must outlive the
    // request. Giving the length here also stops the client from adding its own, as it compares
    // names without case.
    if (post) {
        headers.insert(headers.end(),
            {"Content-type", "application/zip, application/octet-stream", "Content-length",
                packedLength.c_str()});
    }
    headers.insert(headers.end(), {"Accept", "*/*", nullptr, nullptr});

    happyhttp::Connection connection(host.c_str(), m_settings.port);
    happyhttp::Options options;
    options.connectMs = m_settings.connectMs;
    options.requestMs = m_settings.requestMs;
    options.loopbackOnly = m_settings.loopbackOnly;
    options.cancelled = &happySender::Cancelled;
    options.cancelUser = this;
    connection.setOptions(options);
    connection.setCallbacks(nullptr, &happySender::onData, &happySender::onComplete, this);
    const bool ok = connection.request(
        method, path, headers.data(), post ? packed.data() : nullptr, static_cast<int>(packed.size()));
    connection.close();
    if (!ok) {
        // The data host is built from parts the server sent, so only a well-formed name goes into
        // the error text.
        const bool nameable = happyhttp::IsValidHostName(host) || happyhttp::IsLoopbackAddress(host);
        return fail(what + (nameable ? " to " + host : std::string()) + " failed: " + connection.error());
    }
    return true;
}

void happySender::onData(const happyhttp::Response*, void* self, const unsigned char* data, int count)
{
    auto* s = static_cast<happySender*>(self);
    // Gathers the configuration reply only; upload replies are taken whole from the Response in
    // onComplete.
    if (!s->m_configReceived)
        s->m_reply.append(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
}

void happySender::onComplete(const happyhttp::Response* r, void* self)
{
    auto* s = static_cast<happySender*>(self);
    // Tells the two kinds of reply apart: upload makes no request until configured() is true, and
    // run fetches the configuration only while it is false.
    if (s->configured()) {
        s->m_replyStatus = r->getStatus();
        // Only a success reply may confirm rows: an error page naming ids would mark rows
        // the server may not have kept.
        if (s->m_replyStatus >= 200 && s->m_replyStatus <= 299 && s->m_provider)
            s->m_confirmed = s->m_provider->takeResponse(r->getBody());
        return;
    }
    s->takeConfiguration(s->m_reply);
}

void happySender::takeConfiguration(const std::string& text)
{
    Configuration c;
    if (!ParseConfiguration(text, m_settings.defaultDomain, c))
        return;
    if (c.hasFront) {
        m_prefix = c.prefix;
        m_suffix = c.suffix;
        m_domain = c.domain;
    }
    for (const VersionMap& versions : c.versions)
        reportVersions(versions);
    // Set last, so onData and configured() change over only once the host parts are stored and the
    // versions reported.
    m_configReceived = true;
}

void happySender::reportVersions(const VersionMap& versions)
{
    if (!m_listener)
        return;
    // The order matters to StatsSender: it stores the server's map on this call and passes both
    // maps on when the installed products arrive.
    m_listener->onServerVersions(versions);
    VersionMap installed;
    if (m_provider)
        m_provider->installedProducts(installed);
    m_listener->onInstalledProducts(installed);
}

// ---------------------------------------------------------------------------------------
// Sender

Sender::Sender(const StatsSettings& settings)
    : m_exchange(settings)
{
    m_finished.Create();
}

bool Sender::send(Storage* storage, IInfoListener* listener, const std::string& userId)
{
    bool ok = false;
    try {
        m_dbId = storage ? storage->uuid(true) : std::string();
        m_storage = storage;
        m_exchange.setProvider(this);
        ok = m_exchange.run(listener, userId);
    } catch (const std::exception&) {
        ok = false; // out of memory: the exchange counts as failed
    }
    // The storage is the caller's and may be gone after send returns, so the pointer is dropped
    // before waiting threads are released.
    m_storage = nullptr;
    m_finished.Set();
    return ok;
}

void Sender::waitFinished(bool stop)
{
    if (stop)
        m_exchange.requestStop();
    m_finished.Wait();
}

IDataProvider::Payload Sender::buildPayload(std::string& out, const std::string& userId)
{
    if (!m_storage)
        return Payload::kEmpty;
    std::vector<Event> events;
    std::vector<unsigned long> ids;
    const int count = m_storage->getUnsent(events, ids, cfg::kBatchSize);
    if (count < 0)
        return Payload::kFailed;
    if (count == 0)
        return Payload::kEmpty;

    Json::Value body(Json::objectValue);
    std::string idText;
    for (unsigned long id : ids)
        idText += std::to_string(id) + ",";
    body["id"] = idText;
    body["uuid"] = m_dbId;
    Json::Value& data = body["data"] = Json::Value(Json::arrayValue);
    for (const Event& e : events)
        data.append(e.asJSON());
    body["useruuid"] = userId;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "\t";
    out = Json::writeString(writer, body);
    // Replaced only once the body is complete, so that takeResponse checks a reply against the
    // rows of that very body.
    m_batch = std::move(ids);
    return Payload::kReady;
}

int Sender::takeResponse(const std::string& reply)
{
    if (!m_storage)
        return 0;
    // For a batch of 4, 5 and 6 the reply "5,5,9" leaves only 5, and 1 is returned. Repeats are
    // dropped so that the result counts rows, not mentions. A failed setSent gives -1, which
    // upload reports differently from 0.
    std::vector<unsigned long> confirmed;
    for (unsigned long row : ParseConfirmedIds(reply)) {
        // Only rows of the batch just sent: the reply must not mark anything else.
        if (std::find(m_batch.begin(), m_batch.end(), row) != m_batch.end()
            && std::find(confirmed.begin(), confirmed.end(), row) == confirmed.end())
            confirmed.push_back(row);
    }
    if (confirmed.empty())
        return 0;
    return m_storage->setSent(confirmed) ? static_cast<int>(confirmed.size()) : -1;
}

void Sender::installedProducts(VersionMap& out)
{
    if (m_products)
        m_products(out);
}

} // namespace ZV_Logging
