#pragma once

#include <cstdint>

// What the network error screen (scene 17) takes from the online services. Least form until
// the network result dispatcher exists: the two entry values it sets before it asks for
// scene 17, the game-server failure flag and the waiting disconnect penalty that a
// game-server answer reports. Nothing of this build sets them except tests.

// The error kind (0-16) the screen shows, and the code that came with it; the screen copies
// both when it is built and resets them to 0.
extern int32_t networkErrorScreenId;
extern int32_t networkPendingErrorCode;

// Set when a game-server request does not answer with HTTP status 200; the error screen
// reads and clears it.
extern uint8_t kestoRequestFailed;

// The online-service manager runs (its session is up). Least form: it exists.
bool kestoManagerRunning();

// The error screen is done with the current network result: it is consumed (the next one is
// dispatched by the result queue once that exists).
void networkResultNext();

// A disconnect penalty reported by a game-server answer, waiting to be copied into the
// card player's record: the penalty state (1 classic, 2 Blaze), its points and both ratings.
struct WaitingPenaltyUpdate {
    uint8_t waiting = 0;
    uint8_t penaltyKind = 0;
    uint8_t penaltyPoints = 0;
    uint16_t classicRating = 0;
    uint16_t blazeRating = 0;
};

extern WaitingPenaltyUpdate cardWaitingPenalty;
