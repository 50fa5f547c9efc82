#pragma once

// The link server's client: the alive check, the relay information, the match settings
// and the matching poll, each an HTTP POST on one of six slots, driven once a turn on the
// link's state-machine thread.

#include "kesto/gs/Task.h"
#include "kesto/link/LinkRequest.h"

#include <array>
#include <cstdint>
#include <string>

namespace ux::kesto::link {

class Task : public util::Base {
public:
    Task() = default;
    ~Task() override = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // 0 set up; 1 the request layer refused the configuration.
    int setLinkParam(const LinkHttpConfig& http, const LinkTitleServerConfig& title, const LinkClientConfig& client);

    // Each: 0 started, 1 failed to start, 2 slot busy (nothing sent). The answer text stays
    // the caller's and must live until the slot is free again.
    int checkServer(uint8_t slot);
    int getTurnServerInfo(uint8_t slot, std::string* answer);
    int getMatchSetting(uint8_t slot, const std::string& body, std::string* answer);
    // Also 1, without sending, when the JSON is not an object with a "match" object.
    int requestMatch(uint8_t slot, uint8_t ready, const std::string& matchJson, std::string* answer);
    int sendRequest(uint8_t slot, const std::string& url, const std::string& body, std::string* answer);

    // 0 finished, 1 failed, 2 still running, 3 timed out, 4 server not reachable. `status`
    // gets the HTTP status and the answer frame's result code.
    int getResult(uint8_t slot, uint16_t status[2]);
    // 0; -1 the transfer engine failed; -4 before setLinkParam.
    int update();
    // 0 the slot is free; 1 the cancel was refused.
    int clearRequest(uint8_t slot);

    const GsClientInfo& info() const { return clientInfo; }
    const std::string& getBaseUrl() const { return baseUrl; }

private:
    Request request;
    GsClientInfo clientInfo;
    std::string baseUrl;
    std::array<bool, REQUEST_NUM_MAX> busy{};
    std::array<std::string*, REQUEST_NUM_MAX> answerTargets{};
};

} // namespace ux::kesto::link
