#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

// While a replay plays, which playback speed is chosen: pause bars and play arrows with a
// speed label, faded in when the speed changes and out after a while, and a banner shown
// while the match has not started that fades out once it has. A game's end (decided,
// settling, stopped) is still a started match: the banner stays away and the marks stay.

class Graphic_if;
class ResTex;

namespace Nubi::P2P {

class ReplayPlaySpeed2P : public DrawList::Obj {
public:
    static constexpr int kPaused = -1;
    static constexpr int kLastIndex = 6;
    static constexpr int kFull = 31;
    static constexpr int kHoldFrames = 60;

    // Draw layer 10; the sheet comes from "vost/replay/replay.narc" member 0.
    explicit ReplayPlaySpeed2P(TaskBase* owner);

    void draw() override;
    // One frame: the match is still being set up (not started) or not, the replay seeks, the
    // player's paused flag and speed step (-2..4); draws through `g` with the sheet set.
    void render(Graphic_if& g, bool notStarted, bool seeking, bool paused, int speedStep);

    // The index shown for the player's state: -1 paused, else step + 2.
    static int indexFor(bool paused, int speedStep) { return paused ? kPaused : speedStep + 2; }
    // The x positions of the marks of an index (pause bars first, then arrows); their count,
    // 0 for an index that has none.
    static int markPositions(int index, float* pauseX, int* pauseCount, float* arrowX);

    ResTex* texture = nullptr;
    int32_t speedIndex = 2;
    int8_t labelAlpha = 0;
    int8_t bannerAlpha = 0;
    int32_t hold = 0;
    uint8_t fadingIn = 0;

private:
    void drawMarks(Graphic_if& g, int index);
};

} // namespace Nubi::P2P
