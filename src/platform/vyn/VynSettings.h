#pragma once

// The cabinet settings file: "key = value" lines, '#' starts a comment. Written with the
// defaults and a comment per key when it is missing; bad lines are reported and skipped.

#include "platform/vyn/Vyn.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vyn {

// The things a key can be bound to: the cabinet's inputs plus coins and the card touch.
enum Binding : int {
    kBindTest,
    kBindService,
    kBindUp,
    kBindDown,
    kBindLeft,
    kBindRight,
    kBindButton1,
    kBindButton2,
    kBindButton3,
    kBindButton4,
    kBindTitleExit,
    kBindCoin1,
    kBindCoin2,
    kBindCard,
    // Player 1's fifth button: no cabinet switch gives it, so it reaches the game on that
    // player's pad (room making, the favourite and post buttons).
    kBindButton5,
    // Player 2's block of keys: that player's pad.
    kBindP2Up,
    kBindP2Down,
    kBindP2Left,
    kBindP2Right,
    kBindP2Button1,
    kBindP2Button2,
    kBindP2Button3,
    kBindP2Button4,
    kBindCount
};

constexpr int kKeysPerBinding = 4;

// The input id of a binding, or -1 for coins, the card and player 2's keys.
int bindingInput(int binding);
// The SDL key names a binding has when the settings do not change it ("Z, Return, 1"), or
// an empty text for a binding out of range. The guide captions of the keyboard are drawn
// from them.
const char* bindingDefaultKeys(int binding);

struct KeyList {
    int32_t keys[kKeysPerBinding] = {};  // SDL keycodes
    int count = 0;
};

struct Settings {
    bool freePlay = true;
    int32_t coinsPerCredit = 1;
    int32_t gameCost = 1;
    int32_t closingMinute = -1;  // minute of the day, -1 when no closing time is set
    char matchingGroup = 0;      // 'A'..'Z', 0 for none
    bool attractSound = true;
    bool fixedTitle = false;
    // The operator's and tester's shortcut: start straight into a match (0 off, 1 against a
    // computer) under a rule (0 Blaze, 1 classic).
    int32_t startMatch = 0;
    int32_t startMatchRule = 1;
    // That match opens the handicap menu once a match, before its first game.
    bool startMatchHandicap = false;
    // The tester's shortcut into the menus: start at the main menu (scene 5).
    bool startMenu = false;
    // Whether the game writes the time of every frame to a file in the data folder.
    bool frameLog = false;
    uint32_t locationId = 1;
    std::string countryCode = "JPN";
    std::string gsServer = "127.0.0.1";
    std::string linkServer = "127.0.0.1";
    // The servers' ports and the key material. Keys are taken as written: the online
    // services check them and stay offline when one is not right (a wrong key must not
    // quietly give way to another one).
    VynOnlineSettings online;
    std::string gameId = "TMBL";
    std::string boardId = "TMB00000001";
    std::string serial = "TMS00000001";
    uint32_t cardId = 1;
    std::string cardAccessCode = "00000000000000000001";
    KeyList keys[kBindCount];

    Settings();
};

// Read settings text over the defaults. Every line that is not used gives one problem
// text (line number and why; never the value, which may be a card id); so does a key given
// again (the later line is used) and a last line without its newline (a file cut short).
Settings parseSettings(const std::string& text, std::vector<std::string>& problems);

// The settings file with the defaults, every key documented.
std::string defaultSettingsText();

} // namespace Vyn
