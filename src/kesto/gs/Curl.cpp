/*
 * Runs several HTTP POST transfers side by side on one libcurl multi handle without blocking the
 * caller. A request is refused until a user agent and a header list are set; it then prepares an
 * easy handle and records it under the caller's id. Repeated updates move the bytes, and a
 * callback adds the answer to the caller's vector. When a transfer ends, update keeps its result
 * codes and frees the handle, while the record holds the id until the result is collected or the
 * transfer cancelled. One counter shared by the wrappers ties them to libcurl's global start-up
 * and clean-up.
 */
#include "kesto/gs/Curl.h"

#include <curl/curl.h>

#include <new>
#include <stdexcept>

namespace util {
const char* const bannerImplCurl = "ImplCurl Build:Nov  9 2018 13:56:59($Rev$)\n";
}

namespace impl {

namespace {

uint32_t gCurlStartCount = 0;

// Appends an answer's bytes to the caller's vector; returning less than offered aborts the
// transfer (no memory, or an answer beyond the cap).
size_t appendResponse(char* bytes, size_t size, size_t count, void* target)
{
    const size_t total = size * count;
    auto* response = static_cast<std::vector<uint8_t>*>(target);
    if (!response || !bytes)
        return total;
    // The request empties the vector and this check bounds each addition, so the size stays within
    // the cap and the subtraction cannot wrap. With 4194000 bytes held, 304 more just reach the
    // cap of 4194304, while 305 end the transfer.
    if (total > Curl::kMaxResponseBytes - response->size())
        return 0;
    try {
        if (response->capacity() < total)
            response->reserve(total);
        response->insert(response->end(), bytes, bytes + total);
    } catch (const std::bad_alloc&) {
        // An exception must not travel through libcurl's C code, so it becomes a short count here.
        return 0;
    }
    return total;
}

} // namespace

uint32_t* Curl::Context::refCounter() { return &gCurlStartCount; }

int Curl::Context::initialize()
{
    const CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    if (code != CURLE_OK) {
        if (logLevel >= 1)
            util::logPrint("[Error ] curl_global_init failed. %d\n", static_cast<int>(code));
        return -1;
    }
    return 0;
}

int Curl::Context::finalize()
{
    curl_global_cleanup();
    return 0;
}

Curl::Impl::Impl() = default;

Curl::Impl::~Impl()
{
    curl_slist_free_all(headers);
    for (auto& [id, transfer] : transfers) {
        // A finished transfer gave up its handle in update, so only those still running are
        // detached, each before its own clean-up.
        if (transfer.easy) {
            curl_multi_remove_handle(multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
        }
    }
    transfers.clear();
    // Null when the constructor got no multi handle and deletes the half-built object.
    if (multi)
        curl_multi_cleanup(multi);
}

Curl::Curl() : Base(util::bannerImplCurl), context(new Context), impl(nullptr)
{
    try {
        // The first wrapper of the process runs libcurl's global start-up, which must come
        // before any other libcurl call.
        context->init(true);
        impl = new Impl;
        impl->multi = curl_multi_init();
        if (!impl->multi)
            throw std::bad_alloc();
        if (curl_multi_setopt(impl->multi, CURLMOPT_PIPELINING, 1L) != CURLM_OK)
            throw std::runtime_error("curl_multi_setopt(..., CURLMOPT_PIPELINING, 1L) failed.\n");
    } catch (...) {
        // A constructor that throws does not get its destructor run, so the same steps are taken
        // here in the same order. If the failure came before impl was made, it is still null and
        // the delete does nothing.
        delete impl;
        context->term();
        delete context;
        throw;
    }
}

Curl::~Curl()
{
    // Every easy and multi handle goes before the global clean-up that the last context's
    // end runs.
    delete impl;
    context->term();
    delete context;
}

int Curl::setUserAgent(const std::string& agent)
{
    if (agent.empty())
        return -3;
    // libcurl copies this text while a request is set up, so a change reaches later requests only.
    impl->userAgent = agent;
    return 0;
}

int Curl::setContentType(const std::string& line)
{
    if (line.empty())
        return -3;
    impl->contentType = line;
    // libcurl keeps a pointer to the header list, not a copy, so transfers set up with the old
    // list must have ended before it is replaced.
    curl_slist_free_all(impl->headers);
    impl->headers = curl_slist_append(nullptr, impl->contentType.c_str());
    if (!impl->headers) {
        KESTO_REPORT("impl::Curl::Impl::setContentType", "Error: failed to set content type.\n");
        return -1;
    }
    curl_slist* more = curl_slist_append(impl->headers, impl->contentEncoding.c_str());
    if (!more) {
        KESTO_REPORT("impl::Curl::Impl::setContentType", "Error: failed to set content encoding.\n");
        return -1;
    }
    impl->headers = more;
    return 0;
}

int Curl::setTimeout(uint32_t seconds)
{
    if (seconds == 0)
        return -3;
    impl->timeoutSec = static_cast<int32_t>(seconds);
    return 0;
}

int Curl::setOverallTimeoutMs(uint32_t milliseconds)
{
    if (milliseconds == 0)
        return -3;
    impl->overallTimeoutMs = milliseconds;
    return 0;
}

int Curl::setMaxSpeed(uint32_t kibPerSecond)
{
    impl->maxSpeedKiB = kibPerSecond;
    return 0;
}

int Curl::request(uint8_t id, const std::string& url, const void* bytes, int32_t length,
                  std::vector<uint8_t>* response)
{
    if (url.empty() || !bytes || length <= 0 || !response)
        return -3;
    if (impl->userAgent.empty() || !impl->headers)
        return -4;
    // A finished transfer still holds its id, and one of the six places counted below, until
    // getResult or cancel removes it.
    if (impl->transfers.count(id) != 0)
        return -2;
    if (impl->transfers.size() >= kMaxTransfers)
        return -5;
    // Emptied only after the checks above, so a call they refuse leaves the earlier answer in
    // place.
    response->clear();

    CURL* easy = curl_easy_init();
    if (!easy)
        return -6;
    const long timeout = impl->timeoutSec;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl->headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, impl->userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // The servers are reached over HTTP or HTTPS. Nothing else is spoken: a URL from a
    // server's settings must never make the transfer read a local file or talk another
    // protocol. HTTPS keeps libcurl's certificate and host checks, set here so that no
    // default can switch them off.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // One setting serves two limits. With 15 seconds, the connection must stand within 15 seconds,
    // and a rate below 1024 bytes per second lasting 15 seconds ends the transfer; getResult
    // reports either as -8.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(impl->overallTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(length));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendResponse);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, response);
    if (impl->maxSpeedKiB != 0) {
        // Widened before multiplying, so a large setting cannot wrap in 32 bits. A setting of 128
        // gives 131072 bytes per second, for each direction and each transfer separately.
        const curl_off_t cap = static_cast<curl_off_t>(impl->maxSpeedKiB) * 1024;
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, cap);
        curl_easy_setopt(easy, CURLOPT_MAX_SEND_SPEED_LARGE, cap);
    }
    if (curl_multi_add_handle(impl->multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        return -6;
    }
    try {
        impl->transfers[id] = Impl::Transfer{easy, 0, 0, response};
    } catch (const std::bad_alloc&) {
        // Without a record, neither update nor cancel could find this handle again, so it leaves
        // the multi handle before it is freed.
        curl_multi_remove_handle(impl->multi, easy);
        curl_easy_cleanup(easy);
        return -6;
    }
    return 0;
}

int Curl::update()
{
    bool anyRunning = false;
    // Records that only wait to be collected have a null handle and need no work from libcurl.
    for (const auto& [id, transfer] : impl->transfers)
        anyRunning = anyRunning || transfer.easy != nullptr;
    if (!anyRunning)
        return 0;

    CURLMcode code;
    int running = 0;
    do {
        code = curl_multi_perform(impl->multi, &running);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    impl->runningCount = running;
    if (code != CURLM_OK) {
        KESTO_REPORT("impl::Curl::Impl::update",
                     "Error: failed to request. curl multi error code is %d.\n", static_cast<int>(code));
        return -1;
    }
    if (impl->runningCount != 0) {
        // A poll that never waits: transfers only move on inside the next update.
        if (curl_multi_poll(impl->multi, nullptr, 0, 0, nullptr) != CURLM_OK) {
            KESTO_REPORT("impl::Curl::Impl::update", "Error: failed to select.\n");
            return -1;
        }
    }

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl->multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (auto& [id, transfer] : impl->transfers) {
            if (transfer.easy != message->easy_handle)
                continue;
            // The message is no longer valid once its handle is removed, and the status needs a
            // live handle, so both codes are saved before the clean-up below.
            transfer.curlCode = message->data.result;
            long status = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            transfer.httpStatus = static_cast<int32_t>(status);
            // A transfer cut short after its status line (lost connection, an answer over
            // the cap) must not leave a partial body that could pass for an answer.
            if (transfer.curlCode != CURLE_OK && transfer.response)
                transfer.response->clear();
            curl_multi_remove_handle(impl->multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
            break;
        }
    }
    return 0;
}

int Curl::getResult(uint8_t id, uint16_t* httpStatus)
{
    auto found = impl->transfers.find(id);
    if (found == impl->transfers.end()) {
        KESTO_REPORT("impl::Curl::Impl::getResult", "Error: invalid request id %u.\n", unsigned(id));
        return -3;
    }
    // Copied because the erase below destroys the record while its codes are still needed.
    const Impl::Transfer transfer = found->second;
    if (transfer.easy)
        return -2;
    impl->transfers.erase(found);
    // These two codes are tested before the status: a transfer that timed out after a 200 status
    // line gives -8, not 0.
    if (transfer.curlCode == CURLE_COULDNT_CONNECT)
        return -7;
    if (transfer.curlCode == CURLE_OPERATION_TIMEDOUT)
        return -8;
    // Any status counts as finished, a 404 too, so the caller must judge it. A body cut short by
    // another error also arrives here, with its vector already emptied by update.
    if (transfer.httpStatus != 0) {
        if (httpStatus)
            *httpStatus = static_cast<uint16_t>(transfer.httpStatus);
        return 0;
    }
    KESTO_REPORT("impl::Curl::Impl::getResult",
                 "Error: failed to access server. curl error code is %d.\n", transfer.curlCode);
    return -9;
}

int Curl::cancel(uint8_t id)
{
    auto found = impl->transfers.find(id);
    if (found == impl->transfers.end())
        return 0;
    // If libcurl refuses the removal, the record stays and cancel can be tried again. Bytes
    // already received remain in the caller's vector.
    if (found->second.easy) {
        if (curl_multi_remove_handle(impl->multi, found->second.easy) != CURLM_OK)
            return -1;
        curl_easy_cleanup(found->second.easy);
    }
    impl->transfers.erase(found);
    return 0;
}

} // namespace impl
