#pragma once

// The transport of the game-server client: six request slots, each with its own frame
// codec, and one HTTP transfer wrapper whose transfer ids are the slot numbers.

#include "kesto/gs/HttpData.h"
#include "kesto/gs/RequestPool.h"
#include "kesto/util/JsonMember.h"

#include <array>
#include <cstdint>
#include <string>

namespace ux::kesto {

class Request : public CodecRequestPool<HttpData> {
public:
    Request();

    // User agent, content type, every slot's codec, speed cap and time-out: 0, or -1 when a
    // codec refuses its parameters.
    int setConfig(const GsHttpConfig& http, const GsTitleServerConfig& title, const GsClientConfig& client);
    // Compose body + "client" member + "control" member into one JSON object (composeBody),
    // frame it and post it. The answer is opened into `answer` (kept by the caller until the
    // result is collected), or into the slot's own text when `answer` is null.
    // 0; -1 framing or starting failed; -2 slot busy; -3 slot above 5; -4 not configured.
    int sendData(uint8_t slot, const std::string& url, const util::json::Members& client,
                 const util::json::Members& control, const std::string& body, std::string* answer);
    int sendData(uint8_t slot, const std::string& url, const util::json::Members& client,
                 const util::json::Members& control, const std::string& body);

    // The text that is framed: the body ("{}" when empty) with the members "client" and then
    // "control" (left out when `control` is no object) inserted before its last character,
    // each with its members in the order they were added. The body is the caller's finished
    // document and is kept byte for byte: it is not parsed, so its member order and its
    // numbers pass as written.
    static std::string composeBody(const std::string& body, const util::json::Members& client,
                                   const util::json::Members& control);
};

} // namespace ux::kesto
