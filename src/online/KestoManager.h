#pragma once

#include "online/GameSettings.h"

#include <cstdint>
#include <string>

// The online-service manager: it owns the game-server client and the card player's online
// session. Until the online subsystem exists the manager has no game-server client and no
// card player; its per-frame step only counts.

// The game-server client as the manager uses it (request slots 0 to 3).
class KestoGsClient {
public:
    virtual ~KestoGsClient() = default;
    // Queue the final user save of a play in a request slot; 0 when accepted.
    virtual int requestUserSaveEnd(int slot, const std::string& document) = 0;
    // 1 while the slot's request runs, 0 when done, negative on failure.
    virtual int getResult(int slot) = 0;
    // Drive the transfers.
    virtual void update() = 0;
    // Free a request slot.
    virtual void clearRequest(int slot) = 0;
};

class KestoManager {
public:
    static constexpr int kRequestSlots = 4;

    struct RequestSlot {
        void* request = nullptr;
        int32_t value = 0;
    };

    virtual ~KestoManager() = default;

    // One step of the online session, every frame while the manager exists.
    virtual void update();

    KestoGsClient* gsClient = nullptr;  // the game-server client; may be absent
    RequestSlot requests[kRequestSlots];
    uint32_t currentUserId = 0;  // the user id of the card play open on the server; 0 none
    void (*answerHandler)(void* context) = nullptr;
    void* answerContext = nullptr;
    GameSettings settings;  // the server's game settings; the defaults until an answer is taken

    uint32_t updateCalls = 0;
};

// The manager singleton; null when none exists.
extern KestoManager* kestoManager;
