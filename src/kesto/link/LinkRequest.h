#pragma once

// The link server's transport: six request slots over one HTTP transfer wrapper, like the
// game-server request layer, but only the "client" member is appended to a body.

#include "kesto/gs/RequestPool.h"
#include "kesto/link/LinkHttpData.h"
#include "kesto/util/JsonMember.h"

#include <array>
#include <cstdint>
#include <string>

namespace ux::kesto::link {

class Request : public CodecRequestPool<HttpData> {
public:
    Request();

    // User agent, content type, every slot's codec, speed cap and time-out: 0, or -1 when any
    // of them is refused (`configured` then stays as it was).
    int setConfig(const LinkHttpConfig& http, const LinkTitleServerConfig& title, const LinkClientConfig& client);
    // Append the "client" member before the body's last "}" ("{}" for an empty body), frame
    // and post. 0; -1 framing or starting failed; -2 busy; -3 slot above 5; -4 not configured.
    int sendData(uint8_t slot, const std::string& url, const util::json::Members& client, const std::string& body,
                 std::string* answer);
    // The same with the answer kept in the slot's own text.
    int sendDataInternal(uint8_t slot, const std::string& url, const util::json::Members& client,
                         const std::string& body);

    // The body as it is framed: `body` with the member "client" (its value `client`, its
    // members in their order) inserted before the last "}"; a body without one is sent unchanged. The
    // body is the caller's finished document and is kept byte for byte, not parsed.
    static std::string composeBody(const std::string& body, const util::json::Members& client);
};

} // namespace ux::kesto::link
