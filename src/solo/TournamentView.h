#pragma once

#include <cstdint>

#include "solo/TournamentBracketLayers.h"
#include "solo/TournamentHost.h"

class TournamentTask;
class TournamentModel;
struct BracketNode;

// The bracket screen of the tournament: its own state machine, which loads the screen and runs
// one page at a time (seating, computer reveal, match card, controller window, result lines,
// champion page) while the tournament waits for it to be idle, and the cache of every value
// the pages set (seat-line frames, faces, badges, score texts, champion, music timer). The
// layers (TournamentBracketLayers) show the cache every frame, so after a resume the whole
// screen comes back from it.
class TournamentView final : public TournamentHost {
public:
    enum State : uint8_t {
        kStateLoad = 1,
        kStateBuild = 2,
        kStateBracketIn = 3,
        kStateIdle = 4,
        kStateCard = 6,
        kStateHold = 7,
        kStateResultLines = 8,
        kStateByeLine = 9,
        kStateControllerIn = 10,
        kStateControllerClose = 11,
        kStateChampionIn = 12,
        kStateChampionOut = 13,
        kStateReveal = 14,
    };
    static constexpr int kPositions = 17;
    static constexpr int kBadges = 10;
    static constexpr int kTextUnits = 128;
    static constexpr int kCardFrames = 30;
    static constexpr int kHoldFrames = 60;
    static constexpr int kLineFrames = 45;
    static constexpr int kControllerCloseFrames = 61;
    static constexpr int kRevealFirst = 60;
    static constexpr int kRevealStep = 20;
    static constexpr int kRevealAfter = 60;
    static constexpr uint32_t kMusicSeMs = 9000;
    static constexpr uint32_t kMusicAgainMs = 10000;
    static constexpr int32_t kSeCursor = 75;
    static constexpr int32_t kMusicTournament = 45;
    static constexpr int32_t kMusicChampion = 36;

    explicit TournamentView(TournamentTask* owner = nullptr) : owner_(owner) {}

    // One frame of the view's state machine, with the runtime's millisecond clock.
    void update(uint64_t nowMs);
    // A decide during a page: the running step finishes on its next frame.
    void skipAnimation();
    bool loading() const { return state == kStateLoad || state == kStateBuild; }

    // ---- Pages the tournament starts --------------------------------------------------------
    void startMatchCard(const TournamentModel& model);
    void startThirdPlaceCard(const TournamentModel& model);
    // The controller window of the current match (state 10).
    void startControllerWindow(const TournamentModel& model);
    void showSimulatedResult(TournamentModel& model);
    void showMatchResult(TournamentModel& model);
    void showThirdPlaceResult(const TournamentModel& model);
    // The champion page with a name (stripped and bounded to 17 units), or unfilled.
    void showChampion(int entrant, int character, const char16_t* name, uint64_t nowMs);
    void startChampionOut();
    void setScoreText(int position, int a, int b, bool sets);
    // The score of a decided match at `position`, the winner's count first: the text stands
    // on the winner's line, so "WIN 2 - 0" whichever side won.
    void setNodeScore(int position, const BracketNode& node, bool sets);
    // The bottom bar's draw layer (115 over the bracket, 80 over the champion page).
    void setGuideLayer(uint8_t layer) { guideLayer = layer; }
    // Whether the champion's icon is still being read (the champion page waits for it).
    bool iconsLoading() const { return layers.iconsLoading(); }

    // ---- Pause window (the tournament runs it; the rest of the screen stands still) --------
    void openPause(int cursor);
    void movePause(int from, int to);
    void pressPause(int cursor);
    bool pausePanelEnded(int cursor) const;
    void closePause(int cursor);
    void stepPause(int cursor) { layers.stepPause(cursor); }

    // ---- TournamentHost ---------------------------------------------------------------------
    bool viewIdle() override { return state == kStateIdle; }
    void playSe(int id) override;
    void startBracket(const TournamentModel& model) override;
    void showSeatCursor(int seat, int entrant) override;
    void hideSeatCursor(int seat) override;
    void setSeatFace(int seat, int character, bool visible) override;
    void showEntryArrows(bool shown) override { arrowsShown = shown; }
    void placeEntryArrows(int seat, bool leftOpen, bool rightOpen) override
    {
        arrowSeat = static_cast<uint8_t>(seat & 7);
        arrowLeftOpen = leftOpen;
        arrowRightOpen = rightOpen;
    }
    void setGuideCaption(int caption) override { guideCaption = caption; }
    void startComputerReveal(int count, const uint8_t* seats) override;
    void askController(int panel, int playerNumber) override;
    void controllerTaken(int panel) override { layers.controllerPanelTaken(panel); }
    void controllerGivenBack(int fromPanel, int toPanel) override { layers.controllerPanelGivenBack(fromPanel, toPanel); }
    void hidePrompt() override;
    void closeControllerWindow() override { setState(kStateControllerClose); }
    void restoreDisplay(const TournamentModel& model) override;
    void championFound(int entrant, int character) override;
    void leaveForScene(int scene) override;

    const TournamentModel* model() const { return model_; }

    uint8_t state = kStateLoad;
    uint8_t counter = 0;

    // The cache of what the pages show.
    float seatLine[8] = {};     // seat-line frames: 0 at the seat ... 100 at the final
    int8_t badgeEntrant[kBadges] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t badgeLost[kBadges] = {};
    uint8_t badgeCharacter[kBadges] = {};
    // A badge's cursor cast: hidden while a computer's face is still being drawn at random.
    uint8_t badgeCursorShown[kBadges] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t faceCharacter[kPositions] = {};
    uint8_t faceShown[kPositions] = {};
    char16_t scoreText[kPositions][kTextUnits] = {};
    uint8_t scoreShown[kPositions] = {};
    char16_t prompt[kTextUnits] = {};
    bool promptShown = false;
    int promptNumber = 0;
    bool arrowsShown = false;
    uint8_t arrowSeat = 0;
    bool arrowLeftOpen = true;
    bool arrowRightOpen = true;
    int guideCaption = 27;
    uint8_t guideLayer = 115;
    // The highlights of the current match's participants: at seat lines 0-7 or at the
    // third-place positions 15 and 16.
    bool highlightShown = false;
    uint8_t highlightTargets[2] = {};
    // The pause window as the tournament last set it.
    bool pauseShown = false;
    uint8_t pauseCursor = 0;
    uint8_t thirdPlaceArea = 0;
    // The running page.
    uint8_t pageSeats[2] = {};
    uint8_t pageTargets[2] = {};
    uint8_t pageWinner = 0;
    uint8_t pageRound = 1;
    uint8_t pageIndex = 0;
    bool controllerClosing = false;
    uint8_t revealSeats[8] = {};
    uint8_t revealCount = 0;
    uint8_t revealed = 0;
    uint8_t blink = 0;
    uint8_t afterReveal = 0;
    // The champion.
    int8_t championEntrant = -1;
    uint8_t championCharacter = 0;
    char16_t championName[18] = {};
    bool musicTimerOn = false;
    bool musicSeDone = false;
    uint64_t musicStart = 0;
    int32_t seCount = 0;  // sound effects played (the view's own and the model's)
    int32_t musicRestarts = 0;

    TournamentBracketLayers layers;

private:
    void setState(uint8_t s)
    {
        state = s;
        counter = 0;
    }
    void stepReveal();
    void stepMusic(uint64_t nowMs);
    void startResultLines(int round, int index, const uint8_t seats[2], int winner);
    // The participants' highlights at two seat lines (0-7) or third-place positions (15, 16).
    void showHighlights(int first, int second);
    void showWinnerFace(int round, int index, int entrant, const TournamentModel& model);
    // A decided match: the winner's face, the result lines and the score text.
    void showDecided(const TournamentModel& model, const BracketNode& node);
    // After a resume: the decided matches' faces and scores, the third-place area, and how
    // far every entrant came.
    void redrawBracket(const TournamentModel& model);
    void redrawAdvances(const TournamentModel& model);

    TournamentTask* owner_;
    const TournamentModel* model_ = nullptr;
};

// The controller prompt from the text table's message (up to its end tag or `end`): the
// circle U+25CB becomes the player's number; at most 127 units and a terminator.
void tournamentFillPrompt(char16_t (&out)[TournamentView::kTextUnits], const char16_t* message, const char16_t* end,
                          int playerNumber);
// The bracket position of a match: 8 + index in round 1, 12 + index in round 2, 14 in round 3.
int tournamentMatchPosition(int round, int index);
// Seat-line frames of a round's match: start, middle and end (round 1: 0, 20, 33; round 2:
// 33, 45, 60; round 3: 60, 75, 100).
void tournamentLineFrames(int round, float out[3]);
