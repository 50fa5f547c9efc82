#include "online/NetworkManager.h"

#include "online/ArcadePlayState.h"
#include "online/AuthenticationInet_Win.h"
#include "online/DataStore_Win.h"
#include "online/MatchSettings.h"
#include "online/MatchingInet_Win.h"
#include "online/MatchingLocal_Win.h"
#include "online/NetworkRankingManager.h"
#include "online/Ranking_Win.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

NetworkManager* networkManager = nullptr;

namespace {

// The rated-match-open bit of the player's online flags.
constexpr uint8_t kRatedMatchOpen = 0x01;
constexpr int32_t kCodeOpponentSilentRated = -22;
constexpr int32_t kCodeAborted = -11;

// Whether the current match's set has been decided on this cabinet: the match scene marks the
// set's winners in the match entries then, and the match set-up clears every mark.
bool matchSetDecided()
{
    for (const MatchEntry& entry : matchSettings.entries)
        if (entry.slotFlags & kSlotSetWinner) return true;
    return false;
}

} // namespace

NetworkManager::~NetworkManager()
{
    for (int slot = kObjectSlots - 1; slot >= 0; --slot) {
        delete objects[slot];
        objects[slot] = nullptr;
    }
    delete rankingList;
    delete results;
    if (networkManager == this) networkManager = nullptr;
}

void NetworkManager::setConnectionKind(int32_t kind)
{
    requestedKind = kind;
    connectionKind = kind;
}

bool NetworkManager::registerObject(NetworkObject* object)
{
    for (NetworkObject*& slot : objects) {
        if (slot) continue;
        slot = object;
        object->results = results;
        ++subObjectCount;
        return true;
    }
    delete object;
    return false;
}

void NetworkManager::createLocalObjects()
{
    auto* local = new MatchingLocal_Win;
    if (registerObject(local)) matching = local;
}

void NetworkManager::createInternetObjects()
{
    auto* auth = new AuthenticationInet_Win;
    if (registerObject(auth)) authentication = auth;
    auto* inet = new MatchingInet_Win(results);
    if (registerObject(inet)) matching = inet;
    auto* rank = new Ranking_Win;
    if (registerObject(rank)) ranking = rank;
    auto* store = new DataStore_Win;
    if (registerObject(store)) dataStore = store;
    delete rankingList;
    rankingList = new NetworkRankingManager(ranking);
}

bool NetworkManager::connect(int32_t kind)
{
    if (phase != kPhaseIdle || subObjectCount != 0) return false;
    connectionOpen = 1;
    setConnectionKind(kind);
    delete results;
    results = new NetworkResult;
    if (kind == kConnectionLocal) {
        createLocalObjects();
    } else if (kind == kConnectionInternet) {
        createInternetObjects();
    }
    phase = kPhaseRunning;
    if (connectionKind == kConnectionInternet) onConnectInet();
    if (subObjectCount > 0) {
        startIndex = 0;
        objects[0]->start();
        phase = kPhaseStarting;
    }
    return true;
}

void NetworkManager::disconnect()
{
    connectionOpen = 0;
    delete rankingList;
    rankingList = nullptr;
    if (subObjectCount > 0) {
        if (NetworkObject* last = objects[subObjectCount - 1]) last->stop();
        phase = kPhaseStopping;
    } else if (phase != kPhaseIdle) {
        // A connection that made no object has nothing to stop; it must not stay running
        // for good (no later connect would be taken, and shut-down would wait for it).
        finishDisconnect();
    }
}

void NetworkManager::finishDisconnect()
{
    authentication = nullptr;
    matching = nullptr;
    ranking = nullptr;
    dataStore = nullptr;
    delete results;
    results = nullptr;
    onDisconnected();
    connectionKind = kConnectionNone;
    phase = kPhaseIdle;
}

void NetworkManager::deleteLastObject()
{
    const int slot = subObjectCount - 1;
    NetworkObject* object = objects[slot];
    if (object == authentication) authentication = nullptr;
    if (object == matching) matching = nullptr;
    if (object == ranking) ranking = nullptr;
    if (object == dataStore) dataStore = nullptr;
    delete object;
    objects[slot] = nullptr;
    --subObjectCount;
}

void NetworkManager::update()
{
    switch (phase) {
    case kPhaseStarting: {
        NetworkObject* object = startIndex < kObjectSlots ? objects[startIndex] : nullptr;
        if (!object) {
            phase = kPhaseRunning;
            break;
        }
        object->update();
        if (object->isBusy()) break;
        ++startIndex;
        if (startIndex < kObjectSlots && objects[startIndex]) objects[startIndex]->start();
        else phase = kPhaseRunning;
        break;
    }
    case kPhaseRunning:
        if (rankingList) rankingList->update();
        for (NetworkObject* object : objects) {
            if (object) object->update();
        }
        break;
    case kPhaseStopping: {
        if (subObjectCount <= 0) {
            finishDisconnect();
            break;
        }
        NetworkObject* last = objects[subObjectCount - 1];
        if (last) {
            last->update();
            if (last->isBusy()) break;
        }
        deleteLastObject();
        if (subObjectCount == 0) finishDisconnect();
        else if (NetworkObject* next = objects[subObjectCount - 1]) next->stop();
        break;
    }
    default:
        break;
    }
    onUpdate();
}

bool NetworkManager::isBusy() const
{
    if (phase == kPhaseStarting) return true;
    for (NetworkObject* object : objects) {
        if (object && object->isBusy()) return true;
    }
    return false;
}

void NetworkManager::abortMatch()
{
    ++abortCalls;
    if (!results) return;
    int32_t code = kCodeAborted;
    const int localSlot = matchSettings.localSlot & 3;
    // The player whose data the matching books: the cabinet's own player, whichever seat of
    // the match it holds (on the link's guest the match seat is 1, while the player is still
    // this cabinet's first).
    PlayerTableEntry* local = localPlayerEntry();
    const bool ratedOpen = matching && local && (local->net.onlineFlags & kRatedMatchOpen) != 0 &&
                           matching->matchKind() == 0 && dataStore;
    if (ratedOpen && matchSetDecided()) {
        // The set was played out here before the opponent went: it books once both cabinets
        // have met after the last game and may leave at once, and its leave can end the link
        // before this cabinet has seen the meeting point passed and booked. The match is
        // booked as it was played; credited as a silent opponent's, a cabinet that had lost
        // the set booked a win, and both players of the match a win.
        endMatch(true);
    } else if (ratedOpen && (!matching->hasPlayBegun() || matching->hasOutlastedOpponentsPatience())) {
        // The match never began: the cabinets never met at its first game's start (the wait
        // for the link, the seed, the rule options or the start itself gave up). Nothing was
        // played, so nothing is booked for either side: credited as a silent opponent's, the
        // match gave this cabinet a win, and both cabinets one when each had waited for the
        // other. It is closed without a match counted and without easing a penalty. So is a
        // match during which this cabinet itself stood still for longer than its opponent
        // waits for a silent peer: the opponent has ended it as its own win, and a win here
        // too would book one match as won on both sides.
        if (matching->isInternetMatching()) matching->endMatch(false, false, false);
    } else if (ratedOpen) {
        // The opponent fell silent in play: the match is this cabinet's win. It is booked as
        // a won match, the rating and the counts together, so that the records never show a
        // rating moved by a match they do not count.
        MatchEntry& entry = matchSettings.entries[localSlot];
        entry.slotFlags = static_cast<uint16_t>(entry.slotFlags | kSlotSetWinner);
        arcadePlayState.opponentRating = opponentRating;
        endMatch(true);
        code = kCodeOpponentSilentRated;
    }
    results->push(code, NetworkResult::kLevelCutOther);
}

void NetworkManager::endMatch(bool counted)
{
    if (matching && matching->isInternetMatching()) matching->endMatch(counted, false, true);
}

bool NetworkManager::isMatchingIdle() const
{
    return matching && matching->isInternetMatching() && matching->isIdle();
}

void NetworkManager::cancelMatching()
{
    if (matching) matching->cancelMatch();
}

void NetworkManager::setReceiveHandler(BaseMatching::ReceiveCallback handler, void* user)
{
    receiveHandler = handler;
    receiveHandlerUser = handler ? user : nullptr;
    if (isInternetConnection() && matching) matching->setReceiveCallback(handler, receiveHandlerUser);
}

bool NetworkManager_Win::makePlaceholderProfile(uint8_t* profile)
{
    if (!profile) return false;
    std::memset(profile, 0, 64);
    static const char16_t kName[] = u"PC版は仮データ";
    std::memcpy(profile, kName, sizeof kName);
    // The profile travels in its sender's byte order: values are stored as this machine
    // holds them.
    auto put16 = [&](int offset, uint32_t value) {
        const uint16_t word = static_cast<uint16_t>(value);
        std::memcpy(profile + offset, &word, sizeof word);
    };
    auto put32 = [&](int offset, uint32_t value) { std::memcpy(profile + offset, &value, sizeof value); };
    static const uint8_t kCharacters[3] = {2, 1, 0};
    profile[36] = kCharacters[randNext(3)];
    profile[37] = static_cast<uint8_t>(randNext(53) + 1);
    const uint32_t region = randNext(184);
    if (region >= 1 && region <= 47) profile[38] = static_cast<uint8_t>(region);
    else profile[58] = static_cast<uint8_t>(region);
    profile[39] = static_cast<uint8_t>(randNext(15) + 1);
    put32(40, randNext(9998) + 1);
    put32(44, randNext(9998) + 1);
    put16(48, randNext(50000));
    return true;
}

void ratingAfterMatch(uint16_t own, uint16_t opponent, uint16_t handicap, uint16_t* winnerOut, uint16_t* loserOut)
{
    if (!winnerOut && !loserOut) return;
    // A stored rating outside its range (a damaged record, a peer's profile) must not move the
    // result out of range, nor the power out of what a float holds.
    const uint16_t ownKept = std::min<uint16_t>(own, 50000);
    const float ownRating = static_cast<float>(ownKept);
    const float opponentRating = static_cast<float>(std::min<uint16_t>(opponent, 50000));
    const float level = static_cast<float>(handicap);
    const float x = (opponentRating - ownRating) / 400.0f;
    const float expected = 1.0f / (1.0f + powf(10.0f, x));
    const float factor = winnerOut ? 1.05f - level * 0.05f : level * 0.05f - 0.05f;
    const int value = static_cast<int>(floorf((factor - expected) * 32.0f + ownRating + 0.5f));
    const int kept = std::clamp(value, 0, 50000);
    // The handicap takes from the winner's gain and from the loser's loss, but a win never
    // costs rating and a loss never earns it. Left to the factors alone, a loser's level of 2
    // would take a point from a winner rated some 580 above the loser (and give one to a loser
    // that far below), 12 would do so between equal ratings and 22 in every pairing.
    if (winnerOut) *winnerOut = static_cast<uint16_t>(std::max<int>(kept, ownKept));
    else *loserOut = static_cast<uint16_t>(std::min<int>(kept, ownKept));
}

