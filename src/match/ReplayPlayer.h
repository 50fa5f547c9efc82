#pragma once

#include "match/ReplayBase.h"
#include "online/MatchSettings.h"

#include <cstdint>

// Playback of a replay: the recorded match runs again through the same match code, with every
// operator's commands taken from the replay's input streams and every game's seed from its
// game entry, at a chosen speed, with pause, the battle-history view and seeking to a frame.

namespace Nubi { class Manager; }
namespace TaskManager { class Pause; }

namespace Nubi::Replay {

class InfoDispTask;
class InfoButtonDisp;

// The battle history as the replay player closes it (the scene's history registers itself).
class BattleHistoryControl {
public:
    // Open and at rest: not opening, closing or scrolling.
    virtual bool isShownAndIdle() const = 0;
    // Start closing without a jump, as if it had never been asked open.
    virtual void closeWithoutJump() = 0;

protected:
    ~BattleHistoryControl() = default;
};

class Player : public ReplayBase {
public:
    static constexpr int kSpeedIndexMin = -2;
    static constexpr int kSpeedIndexMax = 4;
    enum SeekMode : int32_t { kSeekNone = 0, kSeeking = 1, kSeekArriving = 2 };

    // One slot's input-stream reader.
    struct Reader {
        uint32_t position = 0;
        uint8_t lastValue = 0;
        uint8_t repeat = 0;
    };

    // The speed factor of a speed index (-2..4: 0.5, 0.75, 1, 1.5, 2, 2.5, 3).
    static float speedForIndex(int index);

    // Saves the match settings' four entries (restored on destruction) and makes the
    // information displays and a replay-save dialog under the owner.
    Player(TaskBase* owner, uint32_t archive);
    ~Player() override;

    // Check the replay once, copy it, and set the match up from it: entries, slot table,
    // settings, rule options and the information panels. False (and not valid) when refused.
    bool start(const uint8_t* source, uint32_t size);
    // The recorded set wins and games per set into the manager (match start).
    void applySetWins(Manager& manager) const;
    // Once a frame: the playback controls, then the save flow.
    void update() override;

    // The scene at each game start: position the readers at the current game and give the
    // manager its seed (and start a requested seek).
    void beginGame(Manager& manager);
    // The scene when play starts: the speed of the speed index, or a seek's first step.
    void playStart(Manager& manager);
    // The scene at each game end: the next game (not while a seek is requested).
    void endGame();
    // The operator's playback source: a slot's command byte of this frame.
    uint8_t readInput(int slot);

    // Every game of the replay has been played.
    bool hasPlayedLastGame() const;
    // Every slot's stream of the current game has been played to its end (or no game was
    // left). A game's last byte is read on its last frame of play, and nothing asks for one
    // past it: a stream whose bytes are all read has ended too.
    bool hasDataEnded() const;

    // The timeline's request: go to a frame of the current game (step 0: automatic).
    void requestSeek(uint32_t target, uint32_t step);
    bool isSeekRequested() const { return seekRequest != 0; }
    // Playing stops for a restart from the replay's start (the menu's "from the start"):
    // a pause, an open battle history and a seek end, their sound and speed changes are
    // undone, and the next game the scene begins is the replay's first.
    void stopPlaying();
    // The scene tells whether its pause menu is open and shows the battle history.
    void setPauseMenuOpen(bool open) { pauseMenuOpen = open ? 1 : 0; }
    void setBattleHistoryShown(bool shown);

    // The header block of the replay being played (native order), or null.
    const uint8_t* header() const { return playing; }
    // A network match's replay: the frame the current game declared a slot's player the
    // winner on (0: none recorded, the manager decides as it always does).
    uint32_t declaredFrame(int slot) const;

    const uint8_t* playing = nullptr;
    uint8_t* buffer = nullptr;  // the replay's own copy (92,784 bytes)
    MatchEntry* entryPointers[4] = {};
    MatchEntry entries[4] = {};
    MatchEntry savedEntries[4] = {};
    const uint8_t* gameEntry = nullptr;
    const uint8_t* input[4] = {};
    uint32_t inputLength[4] = {};
    Reader readers[4];
    int32_t endedCount = 0;
    uint8_t endedMask = 0;
    uint32_t stopFrame = 0;
    int32_t gameIndex = 0;
    int32_t gameCount = 0;
    int32_t playerCount = 0;
    TaskBase* ownerTask = nullptr;
    TaskManager::Pause* pauseMarker = nullptr;
    uint8_t paused = 0;
    int32_t speedIndex = 0;
    uint32_t seekTarget = 0;
    uint32_t seekStep = 0;
    int32_t seekMode = kSeekNone;
    uint8_t seekRequest = 0;
    uint8_t seekPlaying = 0;  // the restarted game of a seek has begun to play
    uint8_t valid = 0;
    uint8_t pauseMenuOpen = 0;
    uint8_t battleHistoryShown = 0;
    // The timeline's shared transition value: counted down to 0 after a seek arrives.
    float transition = 0.0f;
    // The frames the current game's longest input stream covers (seeks stop there).
    uint32_t gameFrames = 0;
    uint8_t returnedToPreviousScene = 0;
    // The replay of a network match plays by the network match's rules on its lead from start
    // until the player goes.
    uint8_t networkRules = 0;

private:
    void setNetworkRules(uint32_t lead);
    void controls();
    void applySpeed();
    void setPaused(bool on);
    void finishSeek();
    uint32_t localFrame() const;
};

// The live replay player (null while none exists).
extern Player* replayPlayer;
// The history of the replay scene; null while none exists.
extern BattleHistoryControl* battleHistoryControl;

// The replay the next replay match plays (native order; the caller keeps it alive until the
// match scene has started it). The replay library and the online lists hand it over here.
void setReplayToPlay(const uint8_t* block, uint32_t size);
const uint8_t* replayToPlay(uint32_t* size);
// For a screen that goes with the scene change: a copy of the block is kept here and handed
// over, until the screen is back and lets it go (or the next replay replaces it).
void keepReplayToPlay(const uint8_t* block, uint32_t size);
void releaseKeptReplay();

} // namespace Nubi::Replay
