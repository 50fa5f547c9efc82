#pragma once

#include "runtime/SceneId.h"

#include <cstdint>

// The pause and result menus of a match: which kind of menu a scene shows and what each
// item of a menu leads to. The menu task itself (drawing, cursor) lives with the match
// presentation; this is the decision half.

namespace Nubi::Menu {

struct MenuKind {
    uint8_t count;
    uint8_t result;   // 1: a result menu (stays open after play-again)
    uint8_t time;
    int32_t mode;     // 2: item 1 also restarts the match and resets the set counter
    uint8_t items[5];
};

constexpr int kMenuKindCount = 45;

// The row of a kind; null outside 0-44.
const MenuKind* menuKind(int kind);

// What the scene needs to know to pick a kind.
struct MenuContext {
    int sceneKind = SceneKind::Versus;
    int matchKind = MatchKind::Ordinary;
    int returnSceneId = SceneId::None;  // the scene the match returns to
    bool anyHuman = true;
    bool decided = true;      // the match is decided
    bool listPlayback = false;
    bool connectedNotHost = false;
    bool rated = false;
};

int pauseMenuKind(const MenuContext& c);
int resultMenuKind(const MenuContext& c);

// What choosing an item does.
enum class Step {
    Resume,       // play again / resume: the scene takes its resume state
    Leave,        // leave the scene with `exitReason`
    RestartHere,  // the match starts again in this scene (exit reason 0, restart requested)
    ToggleInfo,   // the replay information display is shown or hidden; the menu closes
    SaveReplay,   // save the replay; the result menu opens again afterwards
    Nothing,
    Unknown,      // not an item of any menu: handled like leaving with reason 6
};

struct Choice {
    Step step;
    int exitReason;           // for Leave (0 otherwise)
    bool restartMatch;        // restart requested and set wins cleared (item 1 in mode 2, items 8/9/13)
    bool resetSetCounter;
    bool keepLink;            // keep the network link (internet play-again)
};

struct ChoiceContext {
    int menuMode = 0;
    bool internetMatch = false;
    bool unrated = false;
};

Choice chooseItem(int item, const ChoiceContext& c);

} // namespace Nubi::Menu
