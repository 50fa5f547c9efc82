#pragma once

#include <cstdint>

#include "menu/ErrorBase.h"

class NetworkIndicator;

// Scene 17: the online connection broke. The screen shows the error kind's explanation with
// an OK button and a busy icon while the network settles, applies a disconnect penalty a
// game-server answer reported, tidies the connection up and leaves to the main menu after a
// disconnect. Otherwise a match the online lobby started (every network match outside a paid
// play) goes back to the online top menu while the connection is up (else, closed, to the
// main menu's online panel) unless a paid play has no lives left; a paid play's own match goes
// to the network-versus transit while it has lives left, or to game over.
class ErrorInet : public ErrorBase {
public:
    static constexpr int32_t kKinds = 17;              // error kinds 0-16
    static constexpr int32_t kRequestWaitFrames = 60;  // after a network request
    static constexpr int32_t kBusyWaitLimit = 600;     // a wait for the network ends here
    static constexpr int32_t kCountdownSeconds = 5;
    static constexpr int32_t kCountdownAnchor = 9;  // "pos_win_1"

    explicit ErrorInet(TaskBase* parent);

    void update() override;
    int32_t hitTestPointer(int16_t x, int16_t y) override;

    int32_t errorState = 0;
    int32_t errorKind = 0;
    int32_t waitFrames = 0;
    uint8_t startedBusy = 0;
    NetworkIndicator* busyIcon = nullptr;  // a child task
    // Frames the current state has waited for the network manager to go idle.
    int32_t busyWaitFrames = 0;

private:
    // Whether the network manager is idle, or has been busy for kBusyWaitLimit frames of
    // this state (a manager that never settles must not hold the player for ever).
    bool networkSettled();
    void setErrorState(int32_t next);
    void showBusyIconAtOk();
    void applyWaitingPenalty();
    void actOnKind();
    void leaveTo(int32_t scene);
    // The main menu, its cursor on the online panel.
    void leaveToOnlinePanel();
    // Close the connection with the disconnecting message and the busy icon (state 10 next).
    void beginDisconnect();
    // A lobby match's player who may play on goes back towards the lobby; false (nothing
    // done) for a paid play's own match or a paid play without lives.
    bool leaveLobbyMatch();
};

// The scene factory of scene 17.
TaskBase* CreateErrorInetScene(TaskBase* parent);
