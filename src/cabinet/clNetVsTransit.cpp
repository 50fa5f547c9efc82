#include "cabinet/clNetVsTransit.h"

#include "cabinet/NetVsMatching.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/GameSettings.h"
#include "match/MatchSetup.h"
#include "online/NetworkManager.h"
#include "rules/RuleOptions.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"

namespace {

constexpr int32_t kRuleBlaze = 0;
constexpr int32_t kRuleClassic = 1;

} // namespace

TaskBase* clNetVsTransit::create(TaskBase* parent) { return new clNetVsTransit(parent); }

clNetVsTransit::clNetVsTransit(TaskBase* parent) : TaskBase(1, parent) {}

void clNetVsTransit::setState(int32_t state)
{
    state_ = state;
    waitFrames_ = 0;
}

void clNetVsTransit::update()
{
    NetVsMatching* matching = netVsMatching();
    switch (state_) {
    case kStart:
        // A matching that stays busy for ever must not hold a paid play here: after the
        // bound it counts as no opponent found.
        if (matching && matching->isBusy() && ++waitFrames_ < kGiveUpFrames) return;
        if (matching && !matching->isBusy() && matching->isMatched()) {
            if (networkManager) networkManager->connectionOpen = 1;
            readyCountdown_ = kReadyFrames;
            // A match that cannot be opened (the peer went in between) is aborted like a link
            // that never became ready: the network result tells the player.
            setState(matching->setPlayerSlots(1, 1) ? kWaitReady : kAborting);
            return;
        }
        setState(kSingle);
        return;
    case kSingle:
        matchSetupSingle(arcadePlayState.rule);
        matchSettings.entries[0] = arcadePlayState.savedEntry;
        // The endless game plays its computer opponents in the second slot, as it does when
        // character select opens it: with one player it would have no opponent, and a game the
        // player loses would never end, leaving the play frozen on it.
        matchSettings.playerCount = 2;
        sceneChangeUnwind(SceneId::Endless);
        return;
    case kWaitReady:
        // A busy matching is waited for without spending the link's ten seconds; the wait
        // has its own bound, as in state 0, so a matching that stays busy cannot hold the
        // play: it is aborted like a link that never became ready.
        if (matching && matching->isBusy()) {
            if (++waitFrames_ < kGiveUpFrames) return;
            setState(kAborting);
            return;
        }
        if (matching && matching->isReady()) {
            if (setupOnlineMatch()) {
                sceneChangeUnwind(SceneId::CharacterSelect);
                return;
            }
            // The matching's numbers make no match: abort it as a link that never came.
            readyCountdown_ = 0;
        }
        if (--readyCountdown_ > 0) return;
        setState(kAborting);
        [[fallthrough]];
    case kAborting:
        // The network result the abort posts moves the game on; should none come, the play
        // goes on alone rather than waiting for ever.
        if (networkManager) networkManager->abortMatch();
        if (++waitFrames_ >= kGiveUpFrames) {
            if (networkManager) networkManager->disconnect();
            setState(kSingle);
        }
        return;
    default:
        setState(kSingle);
        return;
    }
}

bool clNetVsTransit::setupOnlineMatch()
{
    NetVsMatching* matching = netVsMatching();
    if (!matching) return false;
    const int count = matching->getPlayerCount();
    const int localSlot = matching->getLocalSlot();
    if (count < 2 || localSlot < 0 || localSlot >= count) return false;
    matchSetupOnline(count, localSlot);
    matching->clearReceiveHandlers();
    const bool classic = matching->matchRuleByte() == 0;
    matchSettings.rule = classic ? kRuleClassic : kRuleBlaze;
    const OnlineRuleRecord& record = arcadePlayState.hasFlag(ArcadePlayState::kInStoreMode)
                                         ? operatorSettings.inStoreRules
                                         : currentGameSettings().rules;
    netVsApplyRuleOptions(record, classic);
    return true;
}

void netVsApplyRuleOptions(const OnlineRuleRecord& record, bool classic)
{
    // The operator's and the server's values are outside input: a stored record or an
    // answer can hold anything, so each goes through the setup screens' ranges.
    if (classic) {
        classicRuleOptions.targetPoints = clampTargetPoints(record.classicTargetPoints);
        classicRuleOptions.marginTime = clampMarginTime(record.classicMarginTime);
        classicRuleOptions.gamesToWin = clampWins(record.classicWinsNeeded);
        classicRuleOptions.flag100Option = record.classicQuickDrop != 0 ? 1 : 0;
    } else {
        blazeRuleOptions.targetPoints = clampTargetPoints(record.blazeTargetPoints);
        blazeRuleOptions.marginTime = clampMarginTime(record.blazeMarginTime);
        blazeRuleOptions.blazeGaugeGain = record.blazeGaugeCountAdd;
        blazeRuleOptions.blazePowerPercent = record.blazeRevise;
        blazeRuleOptions.gamesToWin = clampWins(record.blazeWinsNeeded);
        blazeRuleOptions.flag100Option = record.blazeQuickDrop != 0 ? 1 : 0;
    }
}
