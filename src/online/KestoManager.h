#pragma once

#include "cabinet/DisconnectPenaltyRule.h"
#include "cabinet/OnlineRuleRecord.h"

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

// What the online service settles for the cabinet (the built-in values serve when no
// manager exists).
struct GameSettings {
    int32_t closingMarginMinutes = 0;
    uint8_t continuePlayByte = 0;
    uint16_t rematchLimit = 0;
    uint8_t hourOfDayStart = 7;             // "misc_hour_of_daystart"
    uint8_t otherLocationWinStreakMax = 3;  // "misc_other_location_win_streak_max"
    DisconnectPenaltyRule penalty;          // the "penalty_" keys
    OnlineRuleRecord rules;                 // the "rule_" keys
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
    uint64_t cardUserId = 0;  // the card player's user id; 0 none
    void (*answerHandler)(void* context) = nullptr;
    void* answerContext = nullptr;
    GameSettings gameSettings;

    uint32_t updateCalls = 0;
};

// The manager singleton; null when none exists.
extern KestoManager* kestoManager;

// The game settings in force: the manager's, else the built-in defaults.
const GameSettings& kestoGameSettings();

// The JSON document {"user_id": id}.
std::string buildUserIdDocument(uint64_t userId);
