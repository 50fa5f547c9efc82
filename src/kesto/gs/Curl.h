#pragma once

// Non-blocking HTTP POST transfers over libcurl's multi interface. The owner starts a
// transfer under a small id, drives every transfer once a frame with update, and collects
// each outcome once by its id.

#include "kesto/util/Base.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef void CURLM;
typedef void CURL;
struct curl_slist;

namespace impl {

class Curl : public util::Base {
public:
    // The process-wide start-up of libcurl, counted over every wrapper.
    class Context : public util::ModuleContext {
    public:
        Context() : ModuleContext(1, true) {}
        ~Context() override {}

    protected:
        uint32_t* refCounter() override;
        int initialize() override;
        int finalize() override;
    };

    // The transfers and settings of one wrapper.
    class Impl : public util::Base {
    public:
        struct Transfer {
            CURL* easy = nullptr;  // null once finished
            int32_t curlCode = 0;
            int32_t httpStatus = 0;
            std::vector<uint8_t>* response = nullptr;  // the caller's answer bytes
        };

        Impl();
        ~Impl() override;

        CURLM* multi = nullptr;
        std::map<uint8_t, Transfer> transfers;
        int32_t runningCount = 0;
        std::string userAgent;
        curl_slist* headers = nullptr;
        std::string contentType;
        std::string contentEncoding;
        int32_t timeoutSec = 5;
        uint32_t overallTimeoutMs = kOverallTimeoutMs;
        uint32_t maxSpeedKiB = 0;
    };

    // The most transfers recorded at once.
    static constexpr size_t kMaxTransfers = 6;
    // The longest a whole transfer may run. The low-speed limit alone would let a server that
    // trickles just above it keep a transfer (and the caller waiting on it) going for as long
    // as the answer cap allows, over an hour; no answer of this library needs a minute.
    static constexpr uint32_t kOverallTimeoutMs = 60000;
    // Answers above this size abort their transfer: no server answer of this library comes
    // near it, and an endless body must not grow without bound.
    static constexpr size_t kMaxResponseBytes = 4u * 1024u * 1024u;

    // Throws std::bad_alloc without a multi handle, a runtime error when libcurl cannot be
    // started or configured.
    Curl();
    ~Curl() override;
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;

    // 0, or -3 for an empty text.
    int setUserAgent(const std::string& agent);
    // The full header line, e.g. "Content-Type: application/octet-stream": 0, -1 when the
    // header list cannot be built, -3 for an empty line.
    int setContentType(const std::string& line);
    // Connect time-out and low-speed time: 0, or -3 for 0 seconds.
    int setTimeout(uint32_t seconds);
    // The whole transfer's limit (kOverallTimeoutMs unless set): 0, or -3 for 0.
    int setOverallTimeoutMs(uint32_t milliseconds);
    // Upload and download cap in KiB per second (0: none).
    int setMaxSpeed(uint32_t kibPerSecond);

    // Start posting `length` bytes (kept by the caller, not copied, until the outcome is
    // collected or cancelled); the answer is appended to `response` (emptied first).
    // 0; -2 id in use; -3 bad arguments; -4 no user agent or header list; -5 six transfers
    // recorded; -6 libcurl refused the transfer.
    int request(uint8_t id, const std::string& url, const void* bytes, int32_t length,
                std::vector<uint8_t>* response);
    // Advance every transfer without waiting: 0, or -1 after a multi-interface error.
    int update();
    // The outcome, collected once: 0 finished with an HTTP status (written); -2 running;
    // -3 unknown id; -7 connection failed; -8 timed out; -9 no HTTP status.
    int getResult(uint8_t id, uint16_t* httpStatus);
    // Drop a transfer: 0, or -1 when the multi handle refuses to remove it.
    int cancel(uint8_t id);

private:
    Context* context;
    Impl* impl;
};

} // namespace impl
