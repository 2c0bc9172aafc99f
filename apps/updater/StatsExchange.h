#pragma once
// The statistics exchange of one usage-event database: a GET of "/vostxxxcfg" from the
// configuration host, whose reply names the data host and the latest product versions,
// then POSTs of "/vostxxx" to the data host, one batch of at most 100 unsent events each
// as a zlib stream of indented JSON, until nothing is left, a request fails, the batch
// limit is reached or the run's deadline has passed.
//
// Rows are marked sent only for what the server confirmed: ids of the batch just sent,
// named in the "id" member of a complete reply with a 2xx status, all marks of a batch in
// one transaction. A reply that confirms none of its batch ends the exchange as failed,
// since sending the same batch again would never end.
//
// Thread roles: everything runs on the thread that calls Sender::send, handlers
// included. requestStop and waitFinished may be called from another thread; a stop takes
// effect before the configuration request, before each batch, and within about a second
// during a request (which then fails).

#include "HttpClient.h"
#include "StatsSettings.h"

#include "base/UsageLog.h"
#include "base/XThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ZV_Logging {

using VersionMap = std::map<std::string, std::string>;

// What an exchange reports to.
class IInfoListener {
public:
    virtual ~IInfoListener() = default;
    // The latest versions that the server named, by the server's product codes.
    virtual void onServerVersions(const VersionMap& versions) = 0;
    // The products installed on this machine, name to version.
    virtual void onInstalledProducts(const VersionMap& products) = 0;
    virtual bool isCheckEnabled() = 0;
    virtual bool isCancelled() = 0;
};

// What an exchange uploads.
class IDataProvider {
public:
    enum class Payload {
        kReady, // out holds the next body
        kEmpty, // nothing left to send
        kFailed, // the events could not be read
    };

    virtual ~IDataProvider() = default;
    virtual Payload buildPayload(std::string& out, const std::string& userId) = 0;
    // Marks sent what the reply confirms of the last payload. The number of rows marked,
    // or -1 when they could not be marked.
    virtual int takeResponse(const std::string& reply) = 0;
    virtual void installedProducts(VersionMap& out) = 0;
};

class happySender {
public:
    enum State {
        kInitial = 1,
        kRunning = 2,
        kFinished = 3,
        kStopRequested = 4,
    };

    static constexpr const char* kConfigPath = "/vostxxxcfg";
    static constexpr const char* kUploadPath = "/vostxxx";
    static constexpr const char* kUserAgent = "Zorvanta log agent/1.2 (MacOSX)";

    explicit happySender(const StatsSettings& settings);

    void setProvider(IDataProvider* provider) { m_provider = provider; }
    // No request starts from this time on.
    void setDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }

    // The exchange. True when every request it made succeeded.
    bool run(IInfoListener* listener, const std::string& userId);
    // One request and its reply; the handlers below process the reply.
    bool request(const std::string& host, const char* path, const char* method, const std::string& body);

    // [any]
    void requestStop();
    // [any]
    int state() const { return m_state.load(std::memory_order_acquire); }

    // A configuration reply with "status" "ok" was processed.
    bool configurationReceived() const { return m_configReceived; }
    // ...and it named a prefix and a suffix.
    bool configured() const { return m_configReceived && !m_prefix.empty() && !m_suffix.empty(); }
    // A data host, the suffix character picked at random; empty when not configured.
    std::string dataHost() const;
    // Why the exchange failed; empty when it did not.
    const std::string& error() const { return m_error; }
    // Upload requests made.
    int batches() const { return m_batches; }

private:
    static void onData(const happyhttp::Response* r, void* self, const unsigned char* data, int count);
    static void onComplete(const happyhttp::Response* r, void* self);
    static bool Cancelled(void* self);
    bool stopping() const;
    void takeConfiguration(const std::string& text);
    void reportVersions(const VersionMap& versions);
    bool upload(const std::string& body);
    bool fail(const std::string& why);

    StatsSettings m_settings;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_reply; // the configuration reply as it arrives
    std::string m_prefix;
    std::string m_suffix;
    std::string m_domain;
    bool m_configReceived = false;
    std::atomic<int> m_state {kInitial};
    std::atomic<bool> m_stop {false};
    IDataProvider* m_provider = nullptr;
    IInfoListener* m_listener = nullptr;
    std::string m_error;
    int m_batches = 0;
    // The outcome of the last upload reply, set by onComplete.
    int m_replyStatus = 0;
    int m_confirmed = 0;
};

// Finds the installed products for the version report.
using ProductFinder = std::function<void(VersionMap& out)>;

class Sender : public IDataProvider {
public:
    explicit Sender(const StatsSettings& settings);

    void setProductFinder(ProductFinder finder) { m_products = std::move(finder); }
    void setDeadline(std::chrono::steady_clock::time_point deadline) { m_exchange.setDeadline(deadline); }

    // Runs the exchange for the open database behind storage (null: none), then sets the
    // finished event, on every path. The exchange's result.
    bool send(Storage* storage, IInfoListener* listener, const std::string& userId);
    // Sets the finished event without an exchange.
    void skip() { m_finished.Set(); }
    // [any] With stop, first asks the exchange to stop; then waits for the finished event.
    void waitFinished(bool stop);

    Payload buildPayload(std::string& out, const std::string& userId) override;
    int takeResponse(const std::string& reply) override;
    void installedProducts(VersionMap& out) override;

    happySender& exchange() { return m_exchange; }
    const std::string& error() const { return m_exchange.error(); }

private:
    std::string m_dbId;
    Storage* m_storage = nullptr;
    happySender m_exchange;
    Zorvanta::nortwick::CXEvent m_finished;
    std::vector<unsigned long> m_batch; // row ids of the last payload
    ProductFinder m_products;
};

// The row ids of an upload reply's "id" text: pieces between commas, blanks and tabs,
// each of decimal digits; other pieces are skipped.
std::vector<unsigned long> ParseIdList(const std::string& text);
// The ids an upload reply confirms: its "id" member (a text) split as above; none when the
// reply is not a JSON object with such a member.
std::vector<unsigned long> ParseConfirmedIds(const std::string& reply);

// What a configuration reply says. Members of another JSON type than the expected one
// count as absent.
struct Configuration {
    bool hasFront = false; // "front" is an object: the three parts below are from it
    std::string prefix;
    std::string suffix;
    std::string domain; // defaultDomain when "front" names none
    // The version maps to report, in order: "versionsEx"."mac" (else "versionsEx"
    // itself), then "versions" when "versionsEx" has no "mac". Only text values count.
    std::vector<VersionMap> versions;
};
// False when the reply is not JSON or its "status" is not "ok".
bool ParseConfiguration(const std::string& text, const std::string& defaultDomain, Configuration& out);

} // namespace ZV_Logging
