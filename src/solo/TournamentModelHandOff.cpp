#include "runtime/SceneId.h"
#include "solo/TournamentModel.h"

#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "solo/TournamentHost.h"
#include "solo/TournamentSaveBlock.h"

#include <cstring>
#include <iterator>

// Every match of the tournament is played in the 2-player match scene, so the scene (and the
// model with it) ends before each match. The state is kept in the roster until the tournament's
// scene is entered again from the match, and the match's outcome is then taken from the
// match settings.

namespace {


uint8_t* rosterArea() { return reinterpret_cast<uint8_t*>(&matchRoster); }

// Copy a name of at most 17 characters; the last unit is always the terminator, whatever the
// source holds.
void copyNameBounded(char16_t (&out)[MatchEntry::kNameUnits], const char16_t (&in)[MatchEntry::kNameUnits])
{
    std::memcpy(out, in, sizeof out);
    out[MatchEntry::kNameUnits - 1] = 0;
}

uint8_t clampByte(uint16_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

} // namespace

static_assert(sizeof(MatchRoster) == TournamentSaveBlock::kAreaBytes);
static_assert(offsetof(MatchRoster, entrantCount) == TournamentSaveBlock::kEntrantCountOffset);
static_assert(offsetof(MatchRoster, computerCount) == TournamentSaveBlock::kComputerCountOffset);
static_assert(offsetof(MatchRoster, thirdPlace) == TournamentSaveBlock::kThirdPlaceOptionOffset);
static_assert(offsetof(MatchRoster, setupCounter) == TournamentSaveBlock::kCurRoundOffset);
static_assert(offsetof(MatchRoster, tournamentTrailer) == TournamentSaveBlock::kTrailerOffset);

int TournamentModel::enterScene(int previousScene, TournamentHost& host)
{
    if (previousScene == SceneId::Match2P || previousScene == SceneId::Match8P) {
        if (restoreState(host)) return state;
    }
    if (startFresh()) return state;
    // Neither a saved tournament nor a roster to begin one with: back to the menus.
    reset();
    host.leaveForScene(SceneId::MainMenu);
    setState(kStateLeaving);
    return state;
}

bool TournamentModel::startFresh()
{
    reset();
    const int count = matchRoster.entrantCount;
    const int computers = matchRoster.computerCount;
    if (count < 2 || count > kSeats || computers > count) return false;
    entrantCount = static_cast<uint8_t>(count);
    computerCount = static_cast<uint8_t>(computers);
    thirdPlaceOption = matchRoster.thirdPlace != 0 ? 1 : 0;
    for (int i = 0; i < kSeats; ++i) {
        const int32_t c = matchRoster.entries[i].character;
        entrants[i].character = c >= 0 && c < TournamentEntrant::kNoCharacter ? static_cast<uint8_t>(c)
                                                                             : TournamentEntrant::kNoCharacter;
    }
    setState(kStateNew);
    return true;
}

void TournamentModel::saveState()
{
    matchSettings.sceneKind = SceneKind::Roster;
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.playerCount = 2;

    TournamentSaveBlock block;
    block.readArea(rosterArea(), sizeof matchRoster);
    for (int i = 0; i < kSeats; ++i) {
        block.characters[i] = entrants[i].character;
        block.seatEntrants[i] = seats[i].entrant;
    }
    block.curRound = curRound;
    block.curIndex = curIndex;
    block.entrantCount = entrantCount;
    block.computerCount = computerCount;
    block.remainingMatches = static_cast<uint8_t>(countRemainingMatches());
    block.thirdPlaceOption = thirdPlaceOption;
    block.thirdPlaceActive = thirdPlaceActive;
    block.thirdPlaceDone = thirdPlaceDone;
    for (const BracketNode& n : nodes) {
        const int u = n.kind == BracketNode::kMatch ? TournamentSaveBlock::matchNumber(n.round, n.index) : -1;
        if (u < 0) continue;
        block.matchResults[u][0] = n.winner;
        block.matchResults[u][1] = n.shown[0];
        block.matchResults[u][2] = n.shown[1];
    }
    for (int k = 0; k < kParticipants; ++k) {
        block.thirdPlaceSeats[k] = thirdPlaceNode.children[k];
        block.thirdPlaceScore[k] = thirdPlaceNode.shown[k];
        if (k < perMatch) block.participants[k] = seats[participants[k] & 7].entrant;
    }
    block.thirdPlaceWinner = thirdPlaceNode.winner;
    block.writeArea(rosterArea(), sizeof matchRoster);
}

void TournamentModel::startMatch(TournamentHost& host)
{
    matchSetupLocal(matchSettings.rule, 2, 0);
    // Each match slot names the roster entry that plays in it: the saved replay tags every
    // player with it, and the result windows show the entry's number. A slot without a
    // participant names itself; nothing of an earlier match or replay may stay in the table.
    for (size_t k = 0; k < std::size(matchRoster.slotTable); ++k) matchRoster.slotTable[k] = static_cast<uint8_t>(k);
    for (int k = 0; k < kParticipants && k < perMatch; ++k) {
        const int e = seats[participants[k] & 7].entrant & 7;
        matchRoster.slotTable[k] = static_cast<uint8_t>(e);
        const MatchEntry& r = matchRoster.entries[e];
        MatchEntry& m = matchSettings.entries[k];
        copyNameBounded(m.name, r.name);
        copyNameBounded(m.secondName, r.secondName);
        const uint16_t owner = static_cast<uint16_t>((entrants[e].computerNumber & 0xF) << kSlotComputerShift);
        m.slotFlags = static_cast<uint16_t>((m.slotFlags & ~(kSlotKindMask | kSlotComputerMask)) |
                                            (r.slotFlags & kSlotKindMask) | owner);
        const int character = entrants[e].character;
        m.character = character < TournamentEntrant::kNoCharacter ? character : -1;
        m.comFlags = static_cast<uint16_t>((m.comFlags & 0x3) | ((characterClass(m.character) << kComStrengthShift) & kComStrengthMask));
        m.inputSlot = controllers[k];
        m.keyLayout = static_cast<uint8_t>((m.keyLayout & kKeySubstitute) | (r.keyLayout & kKeyLayoutMask));
    }
    saveState();
    Nubi::Main::matchReturnSceneId = SceneId::Tournament;
    host.leaveForScene(SceneId::Match2P);
    setState(kStateLeaving);
}

void TournamentModel::backToSettings(TournamentHost& host)
{
    saveState();
    host.leaveForScene(SceneId::PreGameSettings);
    setState(kStateLeaving);
}

bool TournamentModel::restoreState(TournamentHost& host)
{
    TournamentSaveBlock block;
    if (!block.readArea(rosterArea(), sizeof matchRoster) || !block.valid()) return false;
    reset();
    curRound = block.curRound;
    curIndex = block.curIndex;
    entrantCount = block.entrantCount;
    computerCount = block.computerCount;
    thirdPlaceOption = block.thirdPlaceOption != 0 ? 1 : 0;
    thirdPlaceActive = block.thirdPlaceActive != 0 ? 1 : 0;
    thirdPlaceDone = block.thirdPlaceDone != 0 ? 1 : 0;
    for (int i = 0; i < kSeats; ++i) {
        seats[i] = BracketSeat{block.seatEntrants[i], 1, static_cast<uint8_t>(i >= entrantCount ? 1 : 0)};
        const int number = computerCount - entrantCount + 1 + i;
        entrants[i] = TournamentEntrant{block.characters[i], static_cast<uint8_t>(number > 0 ? number : 0),
                                        static_cast<uint8_t>(i >= entrantCount ? 1 : 0), 0};
    }
    buildBracket();
    fillLeaves();
    const BracketNode* current = find(curRound, curIndex);
    if (!current || current->kind != BracketNode::kMatch) {
        reset();
        return false;
    }
    for (BracketNode& n : nodes) {
        const int u = n.kind == BracketNode::kMatch ? TournamentSaveBlock::matchNumber(n.round, n.index) : -1;
        if (u < 0) continue;
        n.winner = block.matchResults[u][0];
        n.shown[0] = block.matchResults[u][1];
        n.shown[1] = block.matchResults[u][2];
    }
    thirdPlaceNode.winner = block.thirdPlaceWinner;
    for (int k = 0; k < kParticipants; ++k) {
        thirdPlaceNode.shown[k] = block.thirdPlaceScore[k];
        thirdPlaceNode.children[k] = block.thirdPlaceSeats[k];
    }
    thirdPlaceNode.count = kParticipants;

    // The match just played: its outcome as the match scene left it.
    BracketNode& played = *currentNode();
    const int setsNeeded = tournamentSetsNeeded();
    const int gamesNeeded = tournamentGamesNeeded();
    bool shortOf[kParticipants] = {};
    for (int j = 0; j < kParticipants; ++j) {
        const MatchEntry& e = matchSettings.entries[j];
        if (e.slotFlags & kSlotSetWinner) played.winner = static_cast<uint8_t>(j);
        played.games[j] = clampByte(e.gameWins);
        played.sets[j] = clampByte(e.setWins);
        if (setsNeeded < 2) {
            played.shown[j] = played.games[j];
            shortOf[j] = played.games[j] < gamesNeeded;
        } else {
            played.shown[j] = played.sets[j];
            shortOf[j] = played.sets[j] < setsNeeded;
        }
    }
    // A watched computer match left before its end is finished by simulation from its score.
    if (entryComputerNumber(matchSettings.entries[0]) != 0 && entryComputerNumber(matchSettings.entries[1]) != 0 &&
        shortOf[0] && shortOf[1]) {
        participantCount = static_cast<uint8_t>(matchParticipants(played, participants));
        simulateMatch(played, participantCount, participants);
    }
    host.restoreDisplay(*this);
    // The scene came back without the seating page: every present entrant's face is put on
    // its seat again.
    for (int s = 0; s < kSeats; ++s) {
        if (entrants[s].absent) continue;
        host.setSeatFace(s, entrants[seats[s].entrant & 7].character, true);
    }
    setState(kStateResumed);
    return true;
}
