#pragma once

// The request tasks of the game-server client: the API calls, the "client" and "control"
// members they send, and the sequence id and token each slot keeps from its answers.

#include "kesto/gs/Request.h"

#include <array>
#include <cstdint>
#include <string>

namespace ux::kesto {

// Values of the "client" member.
struct GsClientInfo {
    std::string serial;
    std::string gameId;
    std::string gameVer;
    uint16_t locationId = 0;
};

// What the last finished load or save of a slot answered.
struct GsSlotTokens {
    std::string token;
    std::string seqId;
};

class Task : public util::Base {
public:
    enum STATUS : int {
        STATUS_DONE = 0,
        STATUS_FAILED = 1,
        STATUS_BUSY = 2,
        STATUS_TIMEOUT = 3,
        STATUS_UNREACHABLE = 4,
    };

    Task() = default;
    ~Task() override = default;

    // Configure the request layer, the client member's values and the base URL: 0 or -1.
    int setConfig(const GsHttpConfig& http, const GsTitleServerConfig& title, const GsClientConfig& client);

    STATUS serverAlive(uint8_t slot);
    STATUS userLoad(uint8_t slot, bool startGame, const std::string& body, std::string* answer);
    STATUS userSave(uint8_t slot, bool endGame, const std::string& body);
    STATUS userHeartbeat(uint8_t slot, const std::string& body);
    STATUS dataLoad(uint8_t slot, const std::string& body, std::string* answer);
    STATUS dataSave(uint8_t slot, const std::string& body);
    STATUS clearRequest(uint8_t slot);

    int update();
    // Collect a slot's outcome; `status` gets the HTTP status and the frame's result code.
    STATUS getResult(uint8_t slot, uint16_t status[2]);

    // The value of the "client" member, stamped with the local time of the call: "serial",
    // "game_id", "game_ver", "location_id" and "create_time", in this order.
    util::json::Members makeClientMember() const;
    // The same for any client values (the link server's client sends this member too).
    static util::json::Members makeClientMember(const GsClientInfo& info);
    const GsSlotTokens& tokens(uint8_t slot) const { return slotTokens[slot]; }
    const GsClientInfo& info() const { return clientInfo; }

private:
    // `control` is the "control" member's value, or no object for a request without one.
    STATUS send(uint8_t slot, const char* path, const util::json::Members& control, const std::string& body,
                std::string* answer, bool keepAnswer);

    Request request;
    GsClientInfo clientInfo;
    std::array<GsSlotTokens, REQUEST_NUM_MAX> slotTokens;
    std::array<std::string, REQUEST_NUM_MAX> saveAnswers;
    std::string baseUrl;
    std::array<bool, REQUEST_NUM_MAX> busy{};
    std::array<std::string*, REQUEST_NUM_MAX> answerTargets{};
};

} // namespace ux::kesto
