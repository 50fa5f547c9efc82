#pragma once

#include <cstdint>

// Why a match scene ends (`exitMatch`), and so where it goes next. Plain ints: the pause and
// result menus hand them on, and a network match's peers agree on them.
namespace ExitReason {
constexpr int32_t GoOn = 0;             // the match goes on in this scene (next game or restart)
constexpr int32_t MainMenu = 1;         // leave for the main menu
constexpr int32_t CharacterSelect = 2;  // leave for character select
constexpr int32_t ReturnMenu = 3;       // the menus' leave: goes as Return does
constexpr int32_t Endless = 4;          // handled by the endless scene alone
constexpr int32_t ReturnOther = 5;      // goes as Return does
constexpr int32_t Return = 6;           // leave for the scene that started the match
constexpr int32_t MenuScreen21 = 7;     // leave for the menu sequence at screen 21
constexpr int32_t Rematch = 8;          // the same scene again; set counter and handicaps kept
constexpr int32_t MenuScreen22 = 9;     // the menu sequence at screen 22; the same kept
constexpr int32_t Title = 10;
constexpr int32_t NetVsTransit = 11;    // a challenger: the network-versus transit
constexpr int32_t Last = NetVsTransit;
} // namespace ExitReason
