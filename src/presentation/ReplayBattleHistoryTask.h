#pragma once

#include "match/ReplayPlayer.h"
#include "presentation/ReplayBattleHistory.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// While a replay plays: the battle history the replay player opens on a page key, rebuilt
// from the event log each time playback (re)starts; the cursor walks its columns and
// confirming jumps the replay back to the chosen moment. It also keeps the replay's time
// counter. The timeline draws it; its opening and closing animations pace the display steps.

class ResTex;

namespace Nubi::P2P {

class BattleHistoryTimecountDraw;
class BattleHistoryTimeline;

class ReplayBattleHistoryTask : public TaskBase, public Replay::BattleHistoryControl {
public:
    enum DisplayState : int32_t {
        kIdle = 0,
        kOpening = 1,
        kOpened = 2,
        kClosing = 3,
        kClosed = 4,
        kScrolling = 5,
    };
    static constexpr uint32_t kDecide = 0x1;

    ReplayBattleHistoryTask(TaskBase* scene, ResTex* digitSheet);
    ~ReplayBattleHistoryTask() override;

    // Rebuild from the replay being played (its current game's event log).
    void clear();
    // Rebuild from an event region directly (a replay not in the player).
    void clearFrom(const uint8_t* region, size_t length, int players);
    // Open (true) or close (false); nothing when the value equals the last one given.
    void setShown(bool shown, int32_t localFrame);
    // The replay is played again from its start: the history closes at once, without its
    // closing animation and without a jump it was asked for, and waits to be opened again.
    void stopFollowing();
    // For the replay player: shown with no display step running or due, and the close on
    // its button (next state 3, the last given value cleared).
    bool isShownAndIdle() const override { return shown && displayState == kIdle && nextState == kIdle; }
    void closeWithoutJump() override;
    // The listener side: the cursor back on a column.
    void resetCursor(int column) { history.resetCursor(column); }
    void update() override;
    // One frame of the menu player's words (repeat, trigger, held) while shown and idle.
    void input(uint32_t repeat, uint32_t trigger, uint32_t held);
    // One step of the display states; the jump goes to `player` when given.
    void stepDisplay(Replay::Player* player);

    ReplayBattleHistory history;
    BattleHistoryTimecountDraw* timecount = nullptr;
    BattleHistoryTimeline* timeline = nullptr;
    int32_t playerCount = 0;
    int32_t displayState = kIdle;
    int32_t nextState = kIdle;
    int32_t selected = -1;
    int32_t previousSelected = -1;
    uint8_t shown = 0;
    uint8_t lastGiven = 0;
    uint8_t jumpRequested = 0;
    uint8_t moved = 0;
    int32_t jumpTarget = 0;
};

// The history of the current replay scene (null while none exists).
extern ReplayBattleHistoryTask* battleHistory;

} // namespace Nubi::P2P
