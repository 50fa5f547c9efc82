/*
 * Keeps a knockout tournament in one flat array of nodes that refer to each other by round and
 * index, not by pointer. initBracket lays out the tree from the entrant counts, and fillLeaves
 * later ties the seats to their entrants. takeCurrentParticipants resolves the seats of the
 * current match, which prepareMatchCard and simulateCurrent then read, so it has to run before
 * them. advanceMatch moves the curRound/curIndex cursor, and whatever lies before that cursor
 * counts as decided. Winners are not copied upwards: resolveNode finds them by walking down from a
 * node.
 */
#include "solo/TournamentModel.h"

#include "match/MatchSetup.h"
#include "rules/RuleOptions.h"
#include "runtime/Random.h"
#include "solo/TournamentHost.h"

#include <cstring>

// The bracket: eight leaves (one per seat) and the matches of rounds 1-3 built over them,
// walked match by match; byes for missing entrants; the third-place match; the simulation
// that decides computer matches without playing them.

namespace {

// Handicap levels 0-5 (5 weighs nothing); 6 and 7 weigh nothing too.
constexpr int kHandicapFactors[8] = {6, 5, 4, 2, 1, 0, 0, 0};
// Chances by class 0-10.
constexpr int kClassChances[11] = {1, 2, 4, 6, 8, 10, 25, 50, 100, 500, 1000};

// Whether a node lies before the current match, that is, has been decided.
bool decidedBefore(const BracketNode& n, int curRound, int curIndex)
{
    // The current match itself is still undecided: with the cursor at round 2, index 1, node (2,0)
    // and rounds 0 and 1 are decided, while (2,1) and the final are not.
    return n.round < curRound || (n.round == curRound && n.index < curIndex);
}

} // namespace

// Handicap 3 (factor 2) and class 7 (chance 50) give 100; the largest weight is 6 * 1000 = 6000. A
// handicap outside the table weighs nothing, while a class outside it is clamped to the nearest
// end.
int tournamentWeight(int handicap, int characterClass)
{
    const int factor = handicap >= 0 && handicap < 8 ? kHandicapFactors[handicap] : 0;
    const int cls = characterClass < 0 ? 0 : (characterClass > 10 ? 10 : characterClass);
    return factor * kClassChances[cls];
}

// A rule set to fewer than one game or set would never decide a match.
int tournamentGamesNeeded()
{
    // Rules other than 0 and 1 keep this single game.
    int n = 1;
    if (matchSettings.rule == 0) n = blazeRuleOptions.gamesToWin;
    else if (matchSettings.rule == 1) n = classicRuleOptions.gamesToWin;
    return n < 1 ? 1 : n;
}

int tournamentSetsNeeded()
{
    int n = 1;
    if (matchSettings.rule == 0) n = blazeRuleOptions.setsToWin;
    else if (matchSettings.rule == 1) n = classicRuleOptions.setsToWin;
    // With 0 here, simulateMatch would leave its loop before drawing a game and name participant 0
    // the winner.
    return n < 1 ? 1 : n;
}

// The constructor relies on this function to give the fields their first values, so a new field
// has to be set here too.
void TournamentModel::reset()
{
    frames = 0;
    state = kStateNew;
    std::memset(seats, 0, sizeof seats);
    std::memset(entrants, 0, sizeof entrants);
    std::memset(nodes, 0, sizeof nodes);
    rounds = 0;
    curRound = curIndex = 0;
    perMatch = kParticipants;
    cursorSeat = placed = 0;
    entrantCount = kSeats;
    computerCount = 0;
    std::memset(participants, 0, sizeof participants);
    participantCount = assignIndex = 0;
    // Zero is not kNoController; prepareMatchCard writes that value for each match card.
    std::memset(controllers, 0, sizeof controllers);
    std::memset(computerNumbers, 0, sizeof computerNumbers);
    thirdPlaceOption = thirdPlaceActive = thirdPlaceDone = 0;
    std::memset(&thirdPlaceNode, 0, sizeof thirdPlaceNode);
}

// The frame count restarts with the state, even when the same state is set again.
void TournamentModel::setState(int newState)
{
    state = static_cast<uint16_t>(newState);
    frames = 0;
}

void TournamentModel::initBracket(TournamentHost& host)
{
    curRound = 1;
    curIndex = 0;
    for (int i = 0; i < kSeats; ++i) {
        // Computers follow the people in the roster: with 5 entrants, 2 of them computers,
        // entrants 3 and 4 get numbers 1 and 2, and the three people come out at 0 or below and
        // are stored as 0.
        const int number = computerCount - entrantCount + 1 + i;
        entrants[i].computerNumber = static_cast<uint8_t>(number > 0 ? number : 0);
        entrants[i].absent = i >= entrantCount ? 1 : 0;
    }
    buildBracket();
    for (int s = 0; s < kSeats; ++s) seats[s].closed = entrantCount < s + 1 ? 1 : 0;
    // The host is handed this model, so the nodes and closed seats must be in place before the
    // call.
    host.startBracket(*this);
    setState(kStateSeating);
}

void TournamentModel::buildBracket()
{
    // buildRounds claims slots by looking for kFree. The leaves take slots 0-7, which fillLeaves
    // counts on; a full tree needs 8 + 4 + 2 + 1 = 15 of the 16.
    for (BracketNode& n : nodes) n.kind = BracketNode::kFree;
    for (int j = 0; j < kSeats; ++j) {
        BracketNode& leaf = nodes[j];
        leaf = BracketNode{};
        leaf.round = 0;
        leaf.index = static_cast<uint8_t>(j);
        leaf.kind = j < entrantCount ? BracketNode::kSeat : BracketNode::kEmpty;
    }
    const int made = buildRounds(0);
    rounds = static_cast<uint8_t>(made);
}

// The construction of one round over the previous one (round 0: the leaves): participants are
// taken perMatch at a time in index order; a match whose participants are all empty is itself
// empty. A round of fewer than two matches is the final.
int TournamentModel::buildRounds(int round)
{
    const int next = round + 1;
    int made = 0;
    for (int sum = 0, k = 0; sum < kSeats; sum += perMatch, ++k) {
        int present = 0;
        for (int a = 0; a < perMatch; ++a)
            if (find(round, sum + a)) ++present;
        // Empty nodes are present too, so even two entrants get a tree of three rounds; only
        // running past the end of the previous round stops the loop here.
        if (present < 2) break;
        BracketNode* node = nullptr;
        for (BracketNode& n : nodes)
            if (n.kind == BracketNode::kFree) {
                node = &n;
                break;
            }
        if (!node) break;
        *node = BracketNode{};
        node->kind = BracketNode::kMatch;
        node->round = static_cast<uint8_t>(next);
        node->index = static_cast<uint8_t>(k);
        node->count = static_cast<uint8_t>(present);
        for (int a = 0; a < present && a < kParticipants; ++a) {
            BracketNode* child = find(round, sum + a);
            if (child->kind == BracketNode::kEmpty) ++node->emptyCount;
            // Links hold the index within the neighbouring round, not the slot in the array, and
            // have to be looked up with find.
            node->children[a] = static_cast<uint8_t>(sum + a);
            child->parent = static_cast<uint8_t>(k);
        }
        // With five entrants, seats 5-7 are empty: match 2 of round 1 keeps one real participant
        // and stays a match, while match 3 becomes empty and advanceMatch skips it.
        if (node->emptyCount == node->count) node->kind = BracketNode::kEmpty;
        ++made;
    }
    if (made < 2) return next;
    return buildRounds(next);
}

// Until this has run, resolveNode ends at null, because it accepts only kLeaf nodes as an
// entrant's place.
void TournamentModel::fillLeaves()
{
    for (int i = 0; i < kSeats; ++i) {
        BracketNode& leaf = nodes[i];
        if (i < entrantCount && seats[i].taken) {
            leaf.kind = BracketNode::kLeaf;
            leaf.children[0] = seats[i].entrant;
        } else {
            leaf.kind = BracketNode::kEmpty;
        }
    }
}

// The kind is tested because a slot marked free by buildBracket can still carry its old round and
// index.
BracketNode* TournamentModel::find(int round, int index)
{
    for (BracketNode& n : nodes)
        if (n.kind != BracketNode::kFree && n.round == round && n.index == index) return &n;
    return nullptr;
}

const BracketNode* TournamentModel::find(int round, int index) const
{
    return const_cast<TournamentModel*>(this)->find(round, index);
}

// Each step goes one round down through the winning child, so the walk from the final takes at
// most three steps. A leaf without an entrant gives null.
const BracketNode* TournamentModel::resolveNode(const BracketNode* n) const
{
    while (n) {
        if (n->kind == BracketNode::kLeaf) return n;
        if (n->round == 0) return nullptr;
        n = find(n->round - 1, n->children[n->winnerIndex()]);
    }
    return nullptr;
}

// The third-place match is recognised by its address, so callers must pass the member itself, not
// a copy.
int TournamentModel::matchParticipants(const BracketNode& node, uint8_t out[kParticipants]) const
{
    // The third-place match is no part of the tree: its participants are seats already.
    if (&node == &thirdPlaceNode) {
        int count = 0;
        for (int a = 0; a < kParticipants && a < node.count; ++a) {
            out[a] = node.children[a];
            ++count;
        }
        return count;
    }
    int count = 0;
    for (int a = 0; a < perMatch && a < kParticipants; ++a) {
        if (node.round == 0) break;
        const BracketNode* leaf = resolveNode(find(node.round - 1, node.children[a]));
        if (!leaf) continue;
        // The result is the seat number; the entrant is a further step, through the seat.
        out[a] = leaf->index;
        ++count;
    }
    return count;
}

// The current match is included and byes are not. The third-place match lies outside the array and
// is never counted.
int TournamentModel::countRemainingMatches() const
{
    int count = 0;
    for (const BracketNode& n : nodes) {
        if (n.kind != BracketNode::kMatch || decidedBefore(n, curRound, curIndex)) continue;
        if (n.count - n.emptyCount >= 2) ++count;
    }
    return count;
}

int TournamentModel::collectAdvancers(int round, uint8_t out[kSeats]) const
{
    std::memset(out, 0, kSeats);
    int written = 0;
    for (const BracketNode& p : nodes) {
        if (p.kind == BracketNode::kFree || p.round != round || !decidedBefore(p, curRound, curIndex)) continue;
        const BracketNode* q = find(round + 1, p.parent);
        // An entrant that won the match above is reported by that higher round instead, so nobody
        // appears in two rounds.
        const bool wonAbove = q && decidedBefore(*q, curRound, curIndex) && p.index == q->children[q->winnerIndex()];
        if (wonAbove || written >= kSeats) continue;
        const BracketNode* leaf = p.kind == BracketNode::kLeaf ? &p : (p.kind == BracketNode::kMatch ? resolveNode(&p) : nullptr);
        if (leaf) out[written++] = leaf->index;
    }
    return written;
}

// After the third-place match the cursor stays put, since it already stood on the final when that
// match was slipped in.
void TournamentModel::advanceMatch(TournamentHost& host)
{
    if (thirdPlaceActive) {
        thirdPlaceActive = 0;
        thirdPlaceDone = 1;
        setState(kStateNextCard);
        return;
    }
    for (;;) {
        ++curIndex;
        const BracketNode* n = find(curRound, curIndex);
        if (!n) {
            ++curRound;
            curIndex = 0;
            n = find(curRound, 0);
            if (!n) break;
        }
        if (n->kind == BracketNode::kEmpty) continue;
        // With eight entrants this holds once the cursor reaches the final: round 2 then yields
        // the two finalists and round 1 the two semifinal losers, who become the third-place pair.
        // Without two seats on both sides no such match is made.
        if (thirdPlaceOption && !thirdPlaceDone && countRemainingMatches() == 1) {
            uint8_t above[kSeats];
            uint8_t below[kSeats];
            int a = 0;
            int b = 0;
            int r = rounds;
            for (; r >= 1; --r)
                if ((a = collectAdvancers(r, above)) != 0) break;
            for (int r2 = r - 1; r2 >= 0; --r2)
                if ((b = collectAdvancers(r2, below)) != 0) break;
            if (a == 2 && b == 2) {
                thirdPlaceNode.children[0] = below[0];
                thirdPlaceNode.children[1] = below[1];
                thirdPlaceNode.count = 2;
                thirdPlaceActive = 1;
            }
        }
        setState(kStateNextCard);
        return;
    }
    // The cursor now stands one round past the final, so the whole tree counts as decided.
    if (const BracketNode* champion = resolveNode(find(rounds, 0))) {
        const int entrant = champion->children[0] & 7;
        host.championFound(entrant, entrants[entrant].character);
    }
    setState(kStateChampionWait);
}

// Games are drawn one at a time until a side has enough sets. Starting from the node's recorded
// score lets a match that was already under way be finished.
void TournamentModel::simulateMatch(BracketNode& node, int count, const uint8_t seatsOf[kParticipants])
{
    int weight[kParticipants] = {};
    for (int k = 0; k < kParticipants && k < count; ++k) {
        const int e = seats[seatsOf[k] & 7].entrant & 7;
        const int handicap = matchRoster.entries[e].slotFlags & kSlotKindMask;
        weight[k] = tournamentWeight(handicap, characterClass(entrants[e].character));
    }
    const int setsNeeded = tournamentSetsNeeded();
    const int gamesNeeded = tournamentGamesNeeded();
    int games[kParticipants] = {node.games[0], node.games[1]};
    int sets[kParticipants] = {node.sets[0], node.sets[1]};
    for (;;) {
        if (sets[0] >= setsNeeded || sets[1] >= setsNeeded) break;
        const int setWinner = games[0] >= gamesNeeded ? 0 : (games[1] >= gamesNeeded ? 1 : -1);
        if (setWinner >= 0) {
            if (++sets[setWinner] >= setsNeeded) break;
            // Games restart only when another set follows; the deciding set keeps its games for
            // the display.
            games[0] = games[1] = 0;
            continue;
        }
        // Two weights of at most 6000 add up to 12000, which fits 16 bits; larger factors or
        // chances must keep the sum below 65536.
        const uint16_t total = static_cast<uint16_t>(weight[0] + weight[1]);
        uint32_t v = randNext(total);
        int gameWinner = 0;
        // The draw is walked through the weights: with weights 6 and 2, a draw of 7 is above 6,
        // leaves 1, and falls to participant 1.
        for (int k = 0; k < kParticipants; ++k) {
            if (v <= static_cast<uint32_t>(weight[k])) {
                gameWinner = k;
                break;
            }
            v -= static_cast<uint32_t>(weight[k]);
        }
        ++games[gameWinner];
    }
    node.winner = sets[0] >= setsNeeded ? 0 : (sets[1] >= setsNeeded ? 1 : BracketNode::kNoWinner);
    for (int k = 0; k < kParticipants; ++k) {
        node.games[k] = static_cast<uint8_t>(games[k] > 255 ? 255 : games[k]);
        node.sets[k] = static_cast<uint8_t>(sets[k] > 255 ? 255 : sets[k]);
        // A match of one set shows its games, a longer one its sets.
        node.shown[k] = setsNeeded < 2 ? node.games[k] : node.sets[k];
    }
}

BracketNode* TournamentModel::currentNode()
{
    return thirdPlaceActive ? &thirdPlaceNode : find(curRound, curIndex);
}

int TournamentModel::takeCurrentParticipants()
{
    const BracketNode* node = currentNode();
    participantCount = node ? static_cast<uint8_t>(matchParticipants(*node, participants)) : 0;
    return participantCount;
}

// The result goes into the node itself, where resolveNode later reads the winner.
void TournamentModel::simulateCurrent()
{
    if (BracketNode* node = currentNode()) simulateMatch(*node, participantCount, participants);
}

bool TournamentModel::prepareMatchCard()
{
    assignIndex = 0;
    bool human = false;
    for (int k = 0; k < kParticipants; ++k) {
        // A participant without a controller must not inherit the one an earlier match's
        // person took.
        controllers[k] = kNoController;
        computerNumbers[k] = 0;
        // An unfilled place keeps computer number 0 but must not pass for a person, so it is left
        // before the test below.
        if (k >= participantCount) continue;
        computerNumbers[k] = entrants[seats[participants[k] & 7].entrant & 7].computerNumber;
        if (computerNumbers[k] == 0) human = true;
    }
    setState(human ? kStateControllers : kStateAskSimulate);
    return human;
}
