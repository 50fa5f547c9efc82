#pragma once

#include "runtime/SystemTasks.h"

#include <cstdint>

// The whole game once the window and the graphics device exist: the online-service
// manager, the system services, the loading-time thread, the first task and the network
// manager are made, the frame loop runs until the game is to end, and everything is torn
// down in a fixed order.

// The values of the process's options "/name" and "/addr" (null when absent). Nothing reads
// them; the program takes no options of its own.
class CommnadLine {
public:
    CommnadLine() = default;
    // Frees the values.
    virtual ~CommnadLine();

    CommnadLine(const CommnadLine&) = delete;
    CommnadLine& operator=(const CommnadLine&) = delete;

    // Free the values held.
    void clear();

    char* name = nullptr;
    char* addr = nullptr;
};

// Fill `commandLine` from the wide command line: tokens split at blanks and tabs; the token
// after "/name" or "/addr" becomes its value (a missing one leaves the value empty).
void ParseCommandLine(CommnadLine* commandLine, const char16_t* text);

// Run the game (the command line may be null): gameMainStart, the frame loop, gameMainFinish.
void GameMain(const char16_t* commandLine);
// The game's start before the frame loop (the services, the first task, the managers), and
// its end after it. Headless runs drive the frame loop's turns themselves between the two.
void gameMainStart();
void gameMainFinish();

// The online-service manager's part of shut-down: free its request slots, send the card
// player's final save and wait for it at most 3000 ms, then delete the manager.
void kestoManagerShutdown();
