#pragma once

// The game's client of the game server: player records, keyed data, liveness and
// heartbeat calls, each an HTTP POST of a framed JSON object on one of six request slots
// that the owner polls once a frame.

#include "kesto/gs/GsConfig.h"

#include <cstdint>
#include <string>

namespace ux::kesto {

class GsMain {
public:
    class ImplGs;

    GsMain();
    ~GsMain();
    GsMain(const GsMain&) = delete;
    GsMain& operator=(const GsMain&) = delete;

    // 0; -2 invalid (nothing stored); -1 the configuration completed but the request layer
    // refused it.
    int setClientConfig(const GsClientConfig& config);
    int setTitleServerConfig(const GsTitleServerConfig& config);

    // Request results: 0 posted; 1 the slot is busy; -1 framing or starting failed; -2 slot
    // 6 or more; -3 not ready. Answers stay the caller's until the result is collected.
    int requestServerAlive(uint8_t requestNo);
    int requestUserLoad(uint8_t requestNo, bool startGame, const std::string& body, std::string& answer);
    int requestUserLoadStartGame(uint8_t requestNo, const std::string& body, std::string& answer);
    int requestUserSave(uint8_t requestNo, bool endGame, const std::string& body);
    int requestUserSaveContinue(uint8_t requestNo, const std::string& body);
    int requestUserSaveEnd(uint8_t requestNo, const std::string& body);
    int requestUserHeartbeat(uint8_t requestNo, const std::string& body);
    int requestDataLoad(uint8_t requestNo, const std::string& body, std::string& answer);
    int requestDataSave(uint8_t requestNo, const std::string& body);
    // 0 the slot is free; -1 its transfer could not be removed; -2; -3.
    int clearRequest(uint8_t requestNo);

    // Drive the transfers: 0; -1 transfer error; -4 not configured.
    int update();
    // 0 finished (HTTP 200, or no request); 1 running; -1 failed; -2 slot 6 or more; -3 not
    // ready; -4 timed out; -5 HTTP status not 200, connection failed or no status.
    // `status` gets the HTTP status and the answer frame's result code.
    int getResult(uint8_t requestNo, uint16_t status[2]);

private:
    ImplGs* impl;
};

} // namespace ux::kesto
