#pragma once

#include "solo/BracketNode.h"
#include "match/MatchSetup.h"
#include "solo/BracketSeat.h"
#include "solo/TournamentEntrant.h"

#include <cstdint>

class TournamentHost;

// The tournament without its screen: a single-elimination bracket of two to eight entrants
// over eight seats, the seating of people and computer players, the controllers of a match's
// people, the simulation of computer matches, and the hand-over of each played match to the
// 2-player match scene with the state saved in the roster (TournamentSaveBlock). The scene
// task holds one, steps it by its tournament state and shows it through a TournamentHost.
class TournamentModel {
public:
    static constexpr int kSeats = 8;
    static constexpr int kNodes = 16;
    static constexpr int kParticipants = 2;
    // The controller of a participant that took none (a computer player): no input device.
    static constexpr uint8_t kNoController = 4;

    // Tournament states the model moves to (the scene task's state table).
    enum State : uint16_t {
        kStateNew = 0,
        kStateResumed = 1,
        kStateSeating = 2,
        kStateComputers = 3,
        kStateReveal = 4,
        kStateConfirm = 5,
        kStateNextCard = 7,
        kStateControllers = 13,
        kStateStartMatch = 14,
        kStateAskSimulate = 15,
        kStateChampionWait = 21,
        kStateLeaving = 26,
    };

    // Buttons (triggered bits of a player's input).
    static constexpr uint32_t kButtonDecide = 0x1;
    static constexpr uint32_t kButtonBack = 0x2;
    static constexpr uint32_t kButtonAllRandom = 0x8;
    static constexpr uint32_t kButtonRight = 0x10;
    static constexpr uint32_t kButtonLeft = 0x20;
    static constexpr uint32_t kButtonRandom = 0x400;

    TournamentModel() { reset(); }

    // Every field back to a tournament not yet begun (eight entrants, two per match).
    void reset();

    // ---- Entering the scene ----------------------------------------------------------------
    // Enter the tournament's scene. From a match scene (Match2P or Match8P) the saved state is
    // restored; otherwise, or when the saved state is invalid, a new tournament starts from the
    // roster header; when that is invalid too the scene is left for the menus (MainMenu).
    // Returns the tournament state reached (1, 0 or 26).
    int enterScene(int previousScene, TournamentHost& host);
    // A new tournament from the roster header: false (and nothing kept) when its counts are
    // not a tournament.
    bool startFresh();

    // ---- The bracket -----------------------------------------------------------------------
    // Seats, entrants and the empty bracket; the screen opens the seating page; state 2.
    void initBracket(TournamentHost& host);
    void buildBracket();
    // Build the round after `round` from its nodes; returns the final's round number.
    int buildRounds(int round);
    // Turn the seats into leaves once the bracket is confirmed.
    void fillLeaves();
    // The node of a round and index (never the third-place match), or null.
    BracketNode* find(int round, int index);
    const BracketNode* find(int round, int index) const;
    // Follow a node's winners down to the seat whose entrant it stands for, or null.
    const BracketNode* resolveNode(const BracketNode* node) const;
    // The seats of a match's participants whose entrants are known; returns their number.
    int matchParticipants(const BracketNode& node, uint8_t out[kParticipants]) const;
    // Matches with two real participants from the current one on.
    int countRemainingMatches() const;
    // The seats of the entrants that came out of a round's decided nodes and have not won the
    // match above (they lost it, or it is still to be played); returns their number.
    int collectAdvancers(int round, uint8_t out[kSeats]) const;
    // Move on to the next match (or the third-place match) once a match is shown; state 7, or
    // 21 when the tournament is over.
    void advanceMatch(TournamentHost& host);
    // Decide a match by weighted draws from its recorded score on.
    void simulateMatch(BracketNode& node, int count, const uint8_t seats[kParticipants]);

    // The match being played: the third-place node while it is active, else the node of
    // (curRound, curIndex).
    BracketNode* currentNode();
    // The current match's participants into `participants`; returns participantCount.
    int takeCurrentParticipants();
    // Decide the current match by simulation (a computer match not watched).
    void simulateCurrent();
    // The match card: computer numbers of the participants, controllers cleared; state 13
    // when a person plays, else 15. Returns whether a person plays.
    bool prepareMatchCard();
    // Whether a seat is neither taken nor closed.
    bool seatFree(int seat) const;
    // The entrant seated on a seat (its roster index).
    int seatEntrant(int seat) const { return seats[seat & 7].entrant; }

    // ---- Seating and controllers -----------------------------------------------------------
    // One frame of seating from player 0's triggered buttons (state 2).
    void updateEntry(uint32_t player0Triggered, TournamentHost& host);
    void placeEntrant(TournamentHost& host);
    void placeRandom(TournamentHost& host);
    // Take the last placement back; false when nobody is seated.
    bool undoPlacement(TournamentHost& host);
    // Computer characters and seats (state 3).
    void addComputerEntrants(TournamentHost& host);
    // One frame of the controller choice from controllers 0-3's triggered buttons (state 13).
    void assignControllers(const uint32_t triggered[4], TournamentHost& host);

    // ---- Hand-off to the match scene -----------------------------------------------------
    // Write the state into the roster and the match settings' header.
    void saveState();
    // Set the current match up in the match settings and leave for the match scene.
    void startMatch(TournamentHost& host);
    // Back out of seating to the settings before a game.
    void backToSettings(TournamentHost& host);
    // Rebuild everything from the saved state and take the finished match's outcome from the
    // match settings; false (model undefined, start afresh) when the saved state is invalid.
    bool restoreState(TournamentHost& host);

    int humans() const { return entrantCount - computerCount; }

    uint32_t frames;
    uint16_t state;
    BracketSeat seats[kSeats];
    TournamentEntrant entrants[kSeats];
    BracketNode nodes[kNodes];
    uint8_t rounds;
    uint8_t curRound, curIndex;
    uint8_t perMatch;
    uint8_t cursorSeat;
    uint8_t placed;
    uint8_t entrantCount;
    uint8_t computerCount;
    uint8_t participants[kParticipants];  // seats of the current match's participants
    uint8_t participantCount;
    uint8_t assignIndex;
    uint8_t controllers[kParticipants];
    uint8_t computerNumbers[kParticipants];
    uint8_t thirdPlaceOption;
    uint8_t thirdPlaceActive;
    uint8_t thirdPlaceDone;
    BracketNode thirdPlaceNode;

private:
    int firstFreeSeat() const;
    int nextFreeSeat(int seat) const;
    void setState(int newState);
};

// Games to win a set and sets to win the match under the current rule (at least 1).
int tournamentGamesNeeded();
int tournamentSetsNeeded();
// The weight of an entrant in a simulated game: its handicap level's factor (levels 5-7
// weigh nothing) times its class's chances (classes above 10 count as 10).
int tournamentWeight(int handicap, int characterClass);
