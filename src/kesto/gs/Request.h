#pragma once

// The transport of the game-server client: six request slots, each with its own frame
// codec, and one HTTP transfer wrapper whose transfer ids are the slot numbers.

#include "kesto/gs/Curl.h"
#include "kesto/gs/GsConfig.h"
#include "kesto/gs/HttpData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ux::kesto {

class Request : public util::Base {
public:
    Request();
    ~Request() override;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // User agent, content type, every slot's codec, speed cap and time-out: 0, or -1 when a
    // codec refuses its parameters.
    int setConfig(const GsHttpConfig& http, const GsTitleServerConfig& title, const GsClientConfig& client);
    // Compose body + client member + control member into one JSON object, frame it and post
    // it. The answer is opened into `answer` (kept by the caller until the result is
    // collected), or into the slot's own text when `answer` is null.
    // 0; -1 framing or starting failed; -2 slot busy; -3 slot above 5; -4 not configured.
    int sendData(uint8_t slot, const std::string& url, const std::string& clientMember,
                 const std::string& controlMember, const std::string& body, std::string* answer);
    int sendData(uint8_t slot, const std::string& url, const std::string& clientMember,
                 const std::string& controlMember, const std::string& body);
    // Drive every transfer once: 0, -1, or -4 when not configured.
    int update();
    // 0 finished and opened (or the slot had no request); -1 opening failed or another
    // failure; -2 running; -3 slot above 5; -4 not configured; -5 timed out; -6 connection
    // failed; -7 no HTTP status. `status` gets the HTTP status and the frame's result code.
    int getResult(uint8_t slot, uint16_t status[2]);
    // 0 the slot is free; -1 the running transfer could not be removed; -3; -4.
    int clearRequest(uint8_t slot);

    bool isConfigured() const { return configured; }

private:
    std::array<HttpData, REQUEST_NUM_MAX> codecs;
    std::array<std::string, REQUEST_NUM_MAX> frames;
    std::array<std::vector<uint8_t>, REQUEST_NUM_MAX> responses;
    std::array<std::string, REQUEST_NUM_MAX> ownAnswers;
    std::array<std::string*, REQUEST_NUM_MAX> answerTargets{};
    impl::Curl* curl;
    bool configured = false;
    std::array<bool, REQUEST_NUM_MAX> busy{};
};

} // namespace ux::kesto
