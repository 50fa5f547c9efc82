#pragma once

// Six request slots over one HTTP transfer wrapper whose transfer ids are the slot numbers.
// The game-server and link-server transports both post framed JSON this way; each keeps its
// own codecs and says how a slot's JSON is framed and its answer opened.

#include "kesto/gs/Curl.h"
#include "kesto/gs/GsConfig.h"

#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace ux::kesto {

class RequestPool : public util::Base {
public:
    // The function names the pool's error reports carry, one for each public call.
    struct ReportNames {
        const char* sendData;
        const char* update;
        const char* getResult;
    };

    RequestPool(const RequestPool&) = delete;
    RequestPool& operator=(const RequestPool&) = delete;
    ~RequestPool() override;

    // Drive every transfer once: 0, -1 transfer engine failure, or -4 when not configured.
    int update();
    // 0 finished and opened (or the slot had no request); -1 opening failed or another
    // failure; -2 running; -3 slot above 5; -4 not configured; -5 timed out; -6 connection
    // failed; -7 no HTTP status. `status` gets the HTTP status and the frame's result code.
    int getResult(uint8_t slot, uint16_t status[2]);
    // 0 the slot is free; -1 the running transfer could not be removed; -3; -4.
    int clearRequest(uint8_t slot);

    bool isConfigured() const { return configured; }

protected:
    explicit RequestPool(const ReportNames& names);

    // 0 when a request may start on `slot`; -2 busy; -3 slot above 5; -4 not configured.
    int checkFreeSlot(uint8_t slot) const;
    // Frame `json` and post it on a free slot (see checkFreeSlot). The answer is opened into
    // `answer` (kept by the caller until the result is collected), or into the slot's own
    // text, dropped on collection, when `answer` is null. 0, or -1 framing or starting failed.
    int postJson(uint8_t slot, const std::string& url, const std::string& json, std::string* answer);
    // Post the text `compose()` makes, as postJson, once the slot is known to be free; -1
    // when composing it runs out of memory.
    template <class Compose>
    int postComposed(uint8_t slot, const std::string& url, Compose compose, std::string* answer)
    {
        if (const int refused = checkFreeSlot(slot))
            return refused;
        std::string json;
        try {
            json = compose();
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return postJson(slot, url, json, answer);
    }

    // The slot's codec frames `json` into `frame`: 0 or a failure.
    virtual int makeRequestData(uint8_t slot, const std::string& json, std::string& frame) = 0;
    // The slot's codec opens a received frame: 0, -1 uncompressing failed, or another failure.
    virtual int makeResponseData(uint8_t slot, const std::string& frame, std::string& answer,
                                 uint16_t& resultCode) = 0;

    impl::Curl* curl;
    bool configured = false;

private:
    ReportNames names;
    std::array<std::string, REQUEST_NUM_MAX> frames;
    std::array<std::vector<uint8_t>, REQUEST_NUM_MAX> responses;
    std::array<std::string, REQUEST_NUM_MAX> ownAnswers;
    std::array<std::string*, REQUEST_NUM_MAX> answerTargets{};
    std::array<bool, REQUEST_NUM_MAX> busy{};
};

// A pool whose slots each frame their requests through a codec of their own.
template <class Codec>
class CodecRequestPool : public RequestPool {
protected:
    using RequestPool::RequestPool;

    int makeRequestData(uint8_t slot, const std::string& json, std::string& frame) override
    {
        return codecs[slot].makeRequestData(json, frame);
    }
    int makeResponseData(uint8_t slot, const std::string& frame, std::string& answer, uint16_t& resultCode) override
    {
        return codecs[slot].makeResponseData(frame, answer, resultCode);
    }

    std::array<Codec, REQUEST_NUM_MAX> codecs;
};

} // namespace ux::kesto
