#pragma once

// One cabinet walked along the online road in the calling process: the whole game on SDL's
// offscreen window, its buttons pressed through the platform test interface as a player
// would press them on each screen it sees.

#include "OnlineRoadMydataLeg.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace support {

class OnlineRoadWalker {
public:
    enum class Area { League, Club };

    // The hands at the controls in a match: Drop holds Down so that every piece falls
    // straight into the column it enters and the side tops out within seconds; Idle leaves
    // the pieces to fall at their own pace. Two cabinets with the same hands would top out
    // together game after game (a draw is played again), so the two sides differ.
    enum class Hands { Drop, Idle };

    // What the walker does once the match has handed back: goes on in the lobby, walks my
    // data and leaves the online top for the main menu (OnlineRoadMydataLeg), or stays where
    // it is pressing nothing.
    enum class Leg { None, MyData, Stay };

    struct Options {
        std::string dataDir;        // the cabinet's data folder (its cabinet_settings.txt)
        Area area = Area::League;
        Hands hands = Hands::Drop;
        bool saveReplay = true;     // the result menu's save before going back to the lobby
        // The matches (from the first) whose result menus ask for that save (0: every one).
        int saveReplayMatches = 0;
        int32_t rule = 1;           // the club area's rule: 0 Blaze, 1 classic
        // In the club area: make a room (room making, with the fifth button on the room list)
        // rather than choose one from the list.
        bool makeRoom = false;
        // The league's rule setting chosen on the league screen before the search: -1 as it
        // stands, else 0 both families, 1 classic only, 2 Blaze only.
        int32_t leagueRules = -1;
        Leg afterMatch = Leg::None;
        // At the cabinet entry's choice of play: IN-SHOP versus rather than the nationwide
        // versus the choice starts on.
        bool inShop = false;
        // The result menu's way out: the first item (the lobby searches again), or back to
        // the online top (the leader's choice holds for both cabinets).
        bool leaveToOnlineTop = false;
        // Nothing is pressed on the result menu: its countdown (where it has one) runs out and
        // the cabinet goes where that, or the leader's choice, takes it.
        bool resultMenuIdle = false;
        // Frames the result menu has been open before the walk chooses on it (the other
        // cabinet's own choice can then come first over a slow line).
        int resultMenuWaitFrames = 0;
        // The item the walk chooses on the first match's result menu (after the replay's
        // save, once resultMenuWaitFrames have passed), by its number: 1 RETRY, 17 REMATCH,
        // 16 END, 7 QUIT. 0: the way out above. The menus of later matches take the way out.
        // Either cabinet's walk presses for it: the one whose menu leads (the link's host) and
        // the one whose menu follows.
        int resultMenuItem = 0;
        // Asked before the walk chooses on the first match's result menu (the replay's save
        // included): false holds the choice back, while the menu's countdown runs on. Unset:
        // the walk chooses at once.
        std::function<bool()> mayChoose;
        // Frames the walk leaves the replay save's question, and its notice that the replay
        // was saved, waiting for an answer before it gives one.
        int saveQuestionHoldFrames = 0;
        int saveNoticeHoldFrames = 0;
        // Asked on each frame the save's question has been held its frames: true holds it one
        // frame more (a hold as long as another cabinet needs). Unset: the frames alone.
        std::function<bool()> holdSaveQuestionWhile;
        // In the club standby room after the first match the room's owner presses START as
        // soon as the room takes it, rather than READY.
        bool startInRoomAgain = false;
        // Match scenes walked to their end before the leg after the match begins: REMATCH
        // leaves the first for the club room and plays a second scene; RETRY plays its second
        // match in the same scene.
        int matchScenes = 1;
        int seconds = 600;          // wall-clock bound of the whole walk (0: none)
        // The pace of the game's clock against the system's (sysTimeTestSpeedMonotonic): 2
        // runs the whole game twice as fast, its frames, timers and link waits alike. For a
        // walker in a process of its own whose checks count frames and messages, with every
        // cabinet of the road at the same pace. 1 (as the game runs) by default.
        uint32_t speed = 1;
        // Bound of the whole walk in the game's frames (0: none). A loaded machine runs the
        // game's frames late and does not catch them up, so a road that fits a wall-clock
        // bound at the game's pace can overrun it there while making steady progress; a
        // bound in frames holds it to what the game itself has done.
        int64_t frames = 0;
        // Nonzero: before every frame the process's alarm is set this many seconds ahead, so
        // that a frame which never ends (a hang no bound in frames can see) ends the process.
        // For a walker in a process of its own (a forked cabinet): the alarm is the process's.
        unsigned frameAlarmSeconds = 0;
        bool log = true;            // a line on standard error at each screen change
        // Told after every frame with where the game is and the frames it has been there.
        std::function<void(int32_t scene, int32_t screen, int64_t framesThere)> afterFrame;
        // Asked before each frame with the frames it will have been there: false leaves its
        // pixels unmade (nothing looks at them). Unset: every frame is drawn.
        std::function<bool(int64_t framesThere)> drawFrame;
    };

    // One place on the road: the scene and the menu screen on top (-1 outside the menus).
    struct Stop {
        int32_t scene;
        int32_t screen;
    };

    explicit OnlineRoadWalker(Options options);
    ~OnlineRoadWalker();
    OnlineRoadWalker(const OnlineRoadWalker&) = delete;
    OnlineRoadWalker& operator=(const OnlineRoadWalker&) = delete;

    // Open the window and the device and boot the game; false with `failure` set when this
    // machine cannot.
    bool start();
    // Turn frames, pressing as the screens ask, until `until` holds, the game ends or the
    // walk's time or frames are up; true when `until` held.
    template <class Until>
    bool walkUntil(Until until)
    {
        while (!until(*this)) {
            if (!step()) return false;
        }
        return true;
    }
    // One frame: this frame's input from the screen on show, then the frame; false once the
    // game has ended or the walk's time or frames are up.
    bool step();
    // Frames turned since the walk started.
    int64_t frames() const { return frame_; }

    Stop where() const;
    const std::vector<Stop>& stops() const { return stops_; }
    // Matches played to their end (the match scene left).
    int matchesPlayed() const { return matchesPlayed_; }
    // Result menus met: one for each match played to its result, a match played again in
    // the same scene (RETRY) included.
    int resultMenus() const { return resultMenus_; }
    // The walk holds one of the replay save's windows unanswered now.
    bool holdingSave() const { return holdingSave_; }
    // Each game of the matches played, as it stopped: the hash both sides of a network match
    // must agree on (the headless network cabinet's, over winner, wins, scores and fields,
    // with the seed the game was set up with) and the winner team.
    const std::vector<uint64_t>& gameHashes() const { return gameHashes_; }
    const std::vector<int>& gameWinners() const { return gameWinners_; }
    const std::string& failure() const { return failure_; }
    // The leg walked after the match (null without one).
    const OnlineRoadMydataLeg* mydataLeg() const { return mydataLeg_.get(); }

private:
    void chooseInput(const Stop& at);
    void pulse(uint32_t input);
    // The same pulse as a tap of a keyboard key (a button no cabinet switch gives).
    void pulseKey(int32_t key);
    void noteGameEnd();
    void playMatchMenus();

    Options options_;
    std::vector<Stop> stops_;
    std::string failure_;
    bool started_ = false;
    int64_t frame_ = 0;
    int64_t stopFrames_ = 0;
    uint32_t pulsed_ = 0;
    bool downHeld_ = false;
    int matchesPlayed_ = 0;
    bool gameNoted_ = false;
    bool replaySaveAsked_ = false;
    int heldWindow_ = -1;  // the save window being held (its open count)
    int heldFrames_ = 0;
    bool holdingSave_ = false;
    int menuOpenFrames_ = 0;  // frames the result menu has waited for this walk's choice
    int resultMenus_ = 0;
    bool menuCounted_ = false;  // this match's result menu was counted (until a game runs)
    std::vector<uint64_t> gameHashes_;
    std::vector<int> gameWinners_;
    std::unique_ptr<OnlineRoadMydataLeg> mydataLeg_;
    bool playingReplay_ = false;  // a replay plays in the match scene (its games are not noted)
    // The wall-clock end of the walk (the system's clock, whatever the game's pace).
    std::chrono::steady_clock::time_point deadline_{};
    bool hasDeadline_ = false;
};

} // namespace support
