#pragma once

// The link server's transport: six request slots over one HTTP transfer wrapper, like the
// game-server request layer, but only the "client" member is appended to a body.

#include "kesto/gs/Curl.h"
#include "kesto/gs/GsConfig.h"
#include "kesto/link/LinkHttpData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ux::kesto::link {

class Request : public util::Base {
public:
    Request();
    ~Request() override;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // User agent, content type, every slot's codec, speed cap and time-out: 0, or -1 when any
    // of them is refused (`configured` then stays as it was).
    int setConfig(const LinkHttpConfig& http, const LinkTitleServerConfig& title, const LinkClientConfig& client);
    // Append the client member before the body's last "}" ("{}" for an empty body), frame
    // and post. 0; -1 framing or starting failed; -2 busy; -3 slot above 5; -4 not configured.
    int sendData(uint8_t slot, const std::string& url, const std::string& clientMember, const std::string& body,
                 std::string* answer);
    // The same with the answer kept in the slot's own text.
    int sendDataInternal(uint8_t slot, const std::string& url, const std::string& clientMember,
                         const std::string& body);
    // 0, -1 transfer engine failure, -4 not configured.
    int update();
    // 0 finished (or idle); -1 answer unusable; -2 running; -3; -4; -5 timed out; -6 no
    // connection; -7 no HTTP status.
    int getResult(uint8_t slot, uint16_t status[2]);
    // 0 the slot is free; -1 cancel refused; -3; -4.
    int clearRequest(uint8_t slot);

    bool isConfigured() const { return configured; }

    // The body as it is framed: `body` with the client member appended.
    static std::string composeBody(const std::string& body, const std::string& clientMember);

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

} // namespace ux::kesto::link
