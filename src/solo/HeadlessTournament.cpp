/*
 * Plays a tournament to its end without showing anything. setupRoster writes the global match
 * settings and roster, and must come before run, which drives the model from scene entry through
 * seating to the confirmed bracket. run then takes one card at a time, simulates it, copies the
 * result into cards and advances the model until it leaves the next-card state.
 */
#include "solo/HeadlessTournament.h"

#include "match/MatchSetup.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "solo/TournamentHost.h"
#include "solo/TournamentModel.h"

#include <cstring>

namespace {

constexpr uint16_t kDefaultHandicap = 2;

} // namespace

bool HeadlessTournament::setupRoster(int rule, int entrants, int computers, bool thirdPlace)
{
    // Checked before anything is written, so a refused call leaves the settings and roster as they
    // were.
    if (entrants < 2 || entrants > MatchRoster::kEntries || computers < 0 || computers > entrants) return false;
    matchSettings.sceneKind = SceneKind::Roster;
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.rule = rule;
    matchSettings.localSlot = 0;
    matchSettings.playerCount = 2;
    matchRoster.setupCounter = 0;
    matchRoster.entrantCount = static_cast<uint8_t>(entrants);
    matchRoster.computerCount = static_cast<uint8_t>(computers);
    matchRoster.thirdPlace = thirdPlace ? 1 : 0;
    for (int i = 0; i < MatchRoster::kEntries; ++i) {
        MatchEntry& e = matchRoster.entries[i];
        e = MatchEntry{};
        e.slotFlags = kDefaultHandicap;
        // With 6 entrants and 2 computers, the entries from index 4 up get their own index in the
        // computer bits.
        if (i >= entrants - computers)
            e.slotFlags = static_cast<uint16_t>(e.slotFlags | ((i << kSlotComputerShift) & kSlotComputerMask));
    }
    // Must follow the loop, which resets every entry and would wipe the characters and names.
    rosterSetDefaultCharacters();
    rosterFillNames();
    return true;
}

bool HeadlessTournament::run(TournamentModel& model, TournamentHost& host)
{
    // Reset first, so a refused run does not show the results of an earlier one.
    cardCount = 0;
    champion = -1;
    if (model.enterScene(kSceneNone, host) != TournamentModel::kStateNew) return false;
    model.initBracket(host);
    model.updateEntry(TournamentModel::kButtonAllRandom, host);
    model.addComputerEntrants(host);
    model.fillLeaves();
    model.state = TournamentModel::kStateNextCard;

    // Each card ends in advanceMatch, which reaches the champion after at most eight.
    for (int guard = 0; guard < 2 * kMaxCards && model.state == TournamentModel::kStateNextCard; ++guard) {
        const bool thirdPlace = model.thirdPlaceActive != 0;
        const int count = model.takeCurrentParticipants();
        BracketNode* node = model.currentNode();
        // A card with fewer than two known participants is not simulated, yet it is still recorded
        // and advanced so that the bracket moves on.
        if (count >= 2) {
            model.prepareMatchCard();
            model.simulateCurrent();
        }
        // The card is copied before advanceMatch moves the model on. Third place takes priority
        // over the other kinds, and a bye names participant 0 as its winner.
        if (node && cardCount < kMaxCards) {
            Card& c = cards[cardCount++];
            c.kind = thirdPlace ? Card::kThirdPlace : (count >= 2 ? Card::kMatch : Card::kBye);
            c.round = node->round;
            c.index = node->index;
            c.count = static_cast<uint8_t>(count);
            c.winner = static_cast<uint8_t>(count >= 2 ? node->winnerIndex() : 0);
            for (int k = 0; k < 2; ++k) {
                c.seats[k] = model.participants[k];
                c.entrants[k] = static_cast<uint8_t>(model.seatEntrant(model.participants[k]));
                c.shown[k] = node->shown[k];
            }
        }
        model.advanceMatch(host);
    }
    // The entrant is read from the leaf's children[0]; if no leaf is found, champion stays -1.
    if (const BracketNode* leaf = model.resolveNode(model.find(model.rounds, 0))) champion = leaf->children[0];
    return true;
}
