#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

// The result sequence of a decided match: the winner dialogue, then the point display that
// suits the match (normal, league or single arcade play), then in a set match the set
// display, and finally all of them close together. The manager creates the windows, starts
// each when the previous one is ready, passes the player's confirm on as a skip, and reports
// when everything has closed.

namespace Nubi {
class PointGet;
}

namespace Nubi::P2P {

class WinDialogue;

// What a result request reads of the match.
struct ResultContext {
    int sceneKind = SceneKind::Versus;
    int matchKind = MatchKind::Ordinary;
    bool replay = false;       // a replay is played back
    bool leagueMatch = false;  // an active internet league match
    int winnerCharacter = -1;
    bool localWon = true;
    int winStreak = 0;
    int setLength = 0;
};

class ResultWindowManager {
public:
    // The operations a step starts with and waits on.
    enum Operation : uint8_t {
        kNone = 0,
        kOpenDialogue,
        kWaitDialogue,
        kOpenPoint,
        kWaitPoint,
        kOpenSet,
        kWaitSet,
        kLeagueThenNormal,
        kCloseAll,
        kWaitAllClosed,
    };
    static constexpr int kSteps = 4;

    explicit ResultWindowManager(TaskBase* owner);
    virtual ~ResultWindowManager();
    ResultWindowManager(const ResultWindowManager&) = delete;
    ResultWindowManager& operator=(const ResultWindowManager&) = delete;

    // Whether a decided match shows result windows: not while a replay plays back, nor in the
    // attract demo.
    static bool showsResult(int sceneKind, int matchKind)
    {
        return matchKind != MatchKind::Replay && sceneKind != SceneKind::AttractDemo;
    }
    // The sequence type of a request: 0 (nothing to show) for a no-result request, 7 for a
    // league match, else 2.
    static int sequenceType(bool noResult, const ResultContext& context);
    // Build the sequence of a type and its windows, then start its first step.
    void start(int type, const ResultContext& context);
    // The per-frame poll with this frame's confirm; true once everything has finished.
    bool poll(bool confirm);
    // Ask the point display to close early; whether there was one.
    bool closePanels();

    bool isDone() const { return done_ != 0; }
    int stepIndex() const { return stepIndex_; }
    WinDialogue* dialogue() const;
    PointGet* pointDisplay() const;
    PointGet* setDisplay() const;

private:
    struct Step {
        Operation start = kNone;
        Operation wait = kNone;
    };
    bool advanceStep();
    bool run(Operation operation);
    void killWindows();

    TaskBase* owner_;
    ResultContext context_;
    uint8_t confirm_ = 0;
    uint8_t done_ = 0;
    int8_t stepIndex_ = -1;
    Step steps_[kSteps];
    Operation currentWait_ = kNone;
    TaskHandle dialogue_;
    TaskHandle point_;
    TaskHandle set_;
};

// The one manager while it lives (null otherwise).
extern ResultWindowManager* resultWindowManager;

} // namespace Nubi::P2P
