#pragma once

// The walk through my data after a lobby match: from the lobby to the online top, my data's
// records, the viewing screen's replay library (the saved replay watched and the row found
// again), the sound test, a value changed and saved on the option and player screens, then
// out of the online top with yes to the disconnect question; each step picked from the state
// of the screen on show.

#include <cstdint>
#include <string>

namespace support {

class OnlineRoadMydataLeg {
public:
    // The places of the leg, in the order it reaches them.
    enum Step : int32_t {
        kToOnlineTop = 0,  // back from the lobby screens to the online top
        kToMydata,         // the online top's my-data panel
        kRecords,          // the records page read
        kLibrary,          // the viewing screen's replay library listed
        kReplay,           // the saved replay played in the match scene
        kBackAtRow,        // the library again, the focus on the row it was left from
        kSoundTest,        // a tune played from the sound test
        kOptions,          // a value changed and saved on the option screen
        kPlayer,           // the same on the player screen
        kLeaveMydata,      // back to the online top
        kDisconnect,       // back there, yes to the disconnect question
        kDone,             // the main menu
        kSteps
    };

    // What the leg saw, for the road test's checks (plain data: it crosses a pipe).
    struct Findings {
        int32_t reached[kSteps];  // frame the step was first reached, -1 never
        // The records page as it read the player's figures (rated: wins, matches, rating).
        int32_t recordsWins;
        int32_t recordsMatches;
        int32_t recordsRating;
        int32_t recordsTextsShown;  // the page's shown texts (its last shown index + 1)
        // The replay library: replays listed and the row decided (cursor, top row), then the
        // same after the replay, with the focus in the list or not.
        int32_t libraryCount;
        int32_t rowCursor;
        int32_t rowTop;
        int32_t backCount;
        int32_t backCursor;
        int32_t backTop;
        int32_t backInList;
        // The replay's scene and match kind, and whether its match ran to its end there.
        int32_t replayScene;
        int32_t replayMatchKind;
        int32_t replayEnded;
        int32_t replayFrames;
        // The sound test: the tune chosen, the one stream slot 0 holds and its player's state
        // (2 playing, 1 preparing; 0 stopped).
        int32_t soundChosen;
        int32_t soundPrepared;
        int32_t soundStatus;
        int32_t soundStarted;  // a playback id was given
        // The option and player screens: the saved notice seen, the save file's hash before
        // the change and after the notice (the writer idle).
        int32_t savedNotice[2];
        uint64_t saveBefore[2];
        uint64_t saveAfter[2];
        int32_t disconnectAsked;  // the online top's disconnect question was open
    };

    OnlineRoadMydataLeg();

    // This frame's button (a VynInput index) at (scene, screen); -1 presses nothing. `frame`
    // counts the walker's frames.
    int32_t choose(int32_t scene, int32_t screen, int64_t frame);
    bool done() const { return step_ == kDone; }
    Step step() const { return step_; }
    const Findings& findings() const { return findings_; }
    // Why the leg is stuck, when it gave up on a step (empty otherwise).
    const std::string& failure() const { return failure_; }

    // The 64-bit FNV-1a hash of a file's bytes; 0 when it cannot be read.
    static uint64_t fileHash(const std::string& path);

private:
    void reach(Step step, int64_t frame);
    int32_t onlineTop(int32_t screen);
    int32_t mydataMenu();
    int32_t records(int64_t frame);
    int32_t viewing(int64_t frame);
    int32_t replay(int64_t frame);
    int32_t rowScreen(int index, int64_t frame);

    Step step_ = kToOnlineTop;
    Findings findings_{};
    std::string failure_;
    int64_t waitFrom_ = -1;  // frame a settled wait began (-1: none)
    bool saveRead_[2] = {};
    bool soundPlayed_ = false;
    bool recordsRead_ = false;
};

} // namespace support
