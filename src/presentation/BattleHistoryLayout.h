#pragma once

#include "presentation/ReplayBattleHistory.h"

#include <cstdint>

// Where the battle history's timeline puts its boxes: which columns around the cursor are
// laid out (widened so a player's grouped rows stay joined), each box's screen x, whether it
// is on screen, its group line and timeline poses, the scroll bar; and the small tables a
// box's texts and icons are chosen from. Plain data, so the drawing only copies it onto the
// layout's casts, and a layout takes at most kMaxRows boxes without allocating.

namespace Nubi::P2P {

class BattleHistoryLayout {
public:
    static constexpr int kMaxRows = 52;
    static constexpr int32_t kScreenWidth = 1920;
    static constexpr int32_t kCentre = 960;
    static constexpr int32_t kHalfBox = 115;
    static constexpr int32_t kVisibleLeft = -175;
    static constexpr int32_t kVisibleRight = 2094;

    struct Placed {
        int32_t row = -1;
        int32_t column = -1;
        int32_t x = 0;         // the column's screen x
        int32_t shownX = 0;    // where the box is drawn (pulled in from beyond the left edge)
        float timelineFrame = 0.0f;
        float groupLineFrame = 0.0f;
        uint8_t visible = 0;   // takes a text pair
        uint8_t selected = 0;  // in the cursor's column
    };

    // Lay out the history around column `selected`, coming from `previousSelected`, with the
    // history's scroll position, for the match's players.
    void make(const ReplayBattleHistory& history, int selected, int previousSelected, int players);

    // Screen x of a row at the scroll position.
    static int32_t rowX(const ReplayBattleHistory& history, int row);
    // The group line pose frame between a box at x and its player's next box at nextX.
    static float groupLineFrame(int32_t x, int32_t nextX);

    // -- Box contents ----------------------------------------------------------------------
    // The event frame as "MM:SS.hh" (eight codes and a terminator).
    static void timeText(int32_t frame, char16_t out[9]);
    // The text table column of a box's title (row 0).
    static int titleColumn(int kind, int32_t a);
    // Whether the title carries the count in front (the chain kinds).
    static bool titleHasCount(int kind) { return kind == 0 || kind == 1; }
    // The title icons "pattern_icon_title_1".."_6": a pattern, or -1 hidden.
    static void titleIcons(int kind, int32_t c, int32_t patterns[6]);
    // The box's type pose.
    static const char* typePose(int kind, bool inBlaze);
    // The player icon of a roster entry (index 0-7, computer level 1-7; 0: a human).
    static int rosterIcon(int rosterIndex, int computerLevel);
    // The player icon of a non-roster match by the number of humans and the entry index.
    static int humanCountIcon(int humans, int entry);

    Placed placed[kMaxRows];
    int used = 0;
    int windowStart = 0;
    int windowEnd = 0;
    int firstShownColumn = -1;
    int lastShownColumn = -1;
    float scrollLengthFrame = 0.0f;
    float scrollPositionFrame = 0.0f;

private:
    void window(const ReplayBattleHistory& history, int selected, int previousSelected, int players);
    bool rowShown(const ReplayBattleHistory& history, int row, int selected) const;
    bool between(const ReplayBattleHistory& history, int row, int selected) const;
    void pullIn(const ReplayBattleHistory& history, Placed& p) const;
};

} // namespace Nubi::P2P
