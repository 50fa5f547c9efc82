#pragma once

// What the league standby's 16-byte room message (standby::Message) carries: the sender's
// readiness in the first word and a greeting in the second, a countdown command in byte 8
// (0xF7 start, else seconds left + 1), a ready state in byte 9 (1 not ready, 2 ready), a
// league mark in byte 10 (1 hidden, type + 2 shown), the guest's start acknowledgement in
// byte 11, and in the host's start message the match's rule family in byte 13 (1 classic,
// 2 Blaze; 0 from a peer that names none).

#include <cstddef>
#include <cstdint>

struct LeagueStandbyMessage {
    static constexpr size_t kSize = 16;
    static constexpr size_t kRuleByte = 13;
    static constexpr uint8_t kCommandStart = 0xF7;
    // Command values of the seconds: seconds left 0 to 5, plus 1.
    static constexpr uint8_t kCommandSecondsLast = 6;
    static constexpr uint8_t kReadyNot = 1;
    static constexpr uint8_t kReadyYes = 2;
    static constexpr uint8_t kMarkHidden = 1;
    static constexpr uint8_t kMarkTypes = 6;
    static constexpr uint8_t kRuleNone = 0;
    static constexpr uint8_t kRuleClassic = 1;
    static constexpr uint8_t kRuleBlaze = 2;
    // Greeting values: greeting id + 1 of a built-in greeting.
    static constexpr uint32_t kGreetingLast = 15;

    uint32_t ready = 0;
    uint32_t greeting = 0;
    uint8_t command = 0;
    uint8_t readyState = 0;
    uint8_t leagueMark = 0;
    uint8_t acknowledge = 0;
    uint8_t ruleFamily = 0;

    // The bytes as this cabinet sends them.
    void write(uint8_t out[kSize]) const;
    // Read a received message; false, and nothing to use, unless the room message is well
    // formed and every field is in its range (readiness 0 or 1, a built-in greeting, a
    // command of start or seconds, ready state 0-2, league mark at most 7, acknowledgement 0
    // or 1, rule family 0-2).
    bool read(const uint8_t* bytes, size_t length);
};
