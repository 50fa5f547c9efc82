#pragma once

#include <cstdint>

// Names for the scene ids of the scene table, the scene kinds and the match kinds of the
// match settings. Plain ints: the values are stored in save data, replays and network
// records and must never change.

// The scene table's ids (a scene id picks the factory of the scene's root task).
namespace SceneId {
constexpr int32_t Logo = 0;
constexpr int32_t Notice = 1;
constexpr int32_t AutoSaveCheck = 2;
constexpr int32_t Title = 3;
constexpr int32_t DemoPlay = 4;
constexpr int32_t MainMenu = 5;            // the menu sequence from the main menu
constexpr int32_t Endless = 6;             // endless solo mode
constexpr int32_t CharacterSelect = 7;
constexpr int32_t PreGameSettings = 8;
constexpr int32_t Match2P = 9;             // the 2-player match
constexpr int32_t StaffRoll = 10;
constexpr int32_t MenuOnlineTop = 11;      // the menu sequence from menu screen 9
constexpr int32_t MenuScreen21 = 12;       // the menu sequence from menu screen 21
constexpr int32_t MenuScreen22 = 13;       // the menu sequence from menu screen 22
constexpr int32_t MenuReplayPosting = 14;  // the menu sequence from menu screen 25
constexpr int32_t MenuReplayBrowser = 15;  // the menu sequence from menu screen 24
constexpr int32_t MenuClubRoomList = 16;   // the menu sequence from menu screen 13
constexpr int32_t NetworkError = 17;
constexpr int32_t MenuClubStandby = 18;    // the menu sequence from menu screen 20
constexpr int32_t OnlineTop = 19;          // the online top menu on its own
constexpr int32_t Match8P = 20;            // the 8-player match (20 to 23, one factory)
constexpr int32_t Match8PLast = 23;
constexpr int32_t Tournament = 24;
constexpr int32_t CabinetEntry = 25;
constexpr int32_t GameOver = 26;
constexpr int32_t NetVsTransit = 27;       // network versus transit
constexpr int32_t TestMode = 28;           // the operator test mode
constexpr int32_t None = 29;               // no scene (the previous scene at start)
} // namespace SceneId

// The match settings' scene kind: who plays and where.
namespace SceneKind {
constexpr int32_t Single = 0;       // one player against computer players
constexpr int32_t Versus = 1;       // versus play, local or network
constexpr int32_t Endless = 2;      // endless play in the endless scene
constexpr int32_t AttractDemo = 3;  // the attract demo
constexpr int32_t Roster = 4;       // local games prepared in the roster (tournament, party)
} // namespace SceneKind

// The match settings' match kind.
namespace MatchKind {
constexpr int32_t Ordinary = 0;
constexpr int32_t Legacy = 1;   // written by no set-up; the menu and exit tables keep its row
constexpr int32_t Network = 2;
constexpr int32_t Replay = 3;   // replay playback
} // namespace MatchKind
