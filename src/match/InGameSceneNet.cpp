#include "match/InGameScene.h"

#include "match/ArcadeRules.h"
#include "match/MatchDialog.h"
#include "match/NetPlay.h"
#include "match/NetPlayMessage.h"
#include "match/NubiManager.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
#include "platform/SysTime.h"
#include "rules/GameMode.h"
#include "rules/RuleOptions.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"

#include <cstring>

// The match scene's side of a network match: the seed and the rule options the host hands
// over, the meeting points of the peers between the steps of each game, and leaving the
// match when the scene ends. Two carriers exist: the in-match message exchange of an
// internet match, and the matching object's exchange records with its barriers; the first
// game of an internet match is set up over the records, every later one over the exchange.

namespace Nubi::Main {

namespace {

constexpr uint8_t kRecordRuleOptions = 17;
constexpr size_t kRecordTurn = 2;
constexpr size_t kRecordValue = 4;
constexpr size_t kRecordOptions = 8;
// How long a rematch message shows, and how long a play-again waits for the opponent.
constexpr int32_t kRematchMessageFrames = 120;
constexpr int32_t kRematchGiveUpFrames = 3600;

bool replayPlays() { return Replay::replayPlaying(); }

// The result menu's item that saves the match's replay.
constexpr int kItemSaveReplay = 20;
// The notices of the play-again wait in the match's message window.
constexpr int kNoticeWaitingForPeer = 20;   // shown with the busy icon
constexpr int kNoticeOpponentLeft = 21;
constexpr int kNoticeRematchRefused = 22;
constexpr int kNoticeOpponentComing = 23;
constexpr int kNoticeOpponentNotBack = 25;

bool isHumanSlot(int slot)
{
    if (slot < 0 || slot >= MatchSettings::kEntries) return false;
    const MatchEntry& e = matchSettings.entries[slot];
    return !entryIsEmpty(e) && entryComputerNumber(e) == 0;
}

} // namespace

BaseMatching* Base::matching() const { return networkManager ? networkManager->matching : nullptr; }

bool Base::isNetworkConnected() const
{
    const NetworkManager* net = networkManager;
    return net && net->phase != NetworkManager::kPhaseIdle && net->connectionOpen == 1 && !replayPlays();
}

bool Base::isNetworkMatch() const
{
    const BaseMatching* m = matching();
    return isNetworkConnected() && m && m->isNetworkMatchRunning();
}

bool Base::matchFound() const
{
    const NetworkManager* net = networkManager;
    if (!net || net->phase == NetworkManager::kPhaseIdle || !net->matching) return false;
    BaseMatching* m = net->matching;
    if (m->isNetworkMatchRunning()) return true;
    // An internet search has found its opponent once the peer is linked and both cabinets
    // hold each other's profile (with only the peer's, the peer may still lose the link and
    // search on): the match itself is begun by the network-versus transit, which this scene
    // leaves for, so waiting here for a running match would wait for ever.
    auto* inet = dynamic_cast<MatchingInet_Win*>(m);
    return inet && !inet->isBusy() && inet->isSucceeded() && inet->isMeetingComplete();
}

void Base::createMessageExchange()
{
    NetworkManager* net = networkManager;
    if (exchange_ || matchKind == MatchKind::Replay || replayPlays() || !isNetworkConnected() ||
        net->connectionKind != NetworkManager::kConnectionInternet)
        return;
    NetPlay::ExchangeConfig config;
    config.playerCount = playerCount;
    config.localSlot = localSlot;
    for (int slot = 0; slot < 4; ++slot) config.slotFlags[slot] = matchSettings.entries[slot].slotFlags;
    config.matching = net->matching;
    config.network = net;
    config.hooks = &netHooks_;
    const int mode = (playerCount > 4 || matchKind == MatchKind::Network) ? 1 : 0;
    // A Work item of the scene: it runs after the task updates and goes with the scene.
    exchange_ = new NetPlay::Exchange(this, mode, config);
}

bool Base::syncBarrier(int id)
{
    if (replayPlays()) return true;
    const NetworkManager* net = networkManager;
    if (!net || net->phase == NetworkManager::kPhaseIdle || net->connectionOpen != 1 ||
        net->connectionKind != NetworkManager::kConnectionInternet)
        return true;
    BaseMatching* m = net->matching;
    if (!m || !m->isNetworkMatchRunning()) return true;
    if (exchange_) return exchange_->runStartBarrier();
    return recordBarrier(id);
}

void Base::boundSetupStep()
{
    // Before each game the peers agree on its seed and rule options while the loading screen
    // (or the black between games) stands. The meeting points on the way have limits of their
    // own, but the waits around them (the game exchange that must have begun, records that
    // must have become readable, the host's options and their echo) hang on the peer and the
    // matching alone. None of them may hold the cabinet for good: a step still waiting after
    // twice a meeting point's limit ends the match once through the network manager, which
    // shows the network error.
    const bool settingUp = state >= SceneState::Seed && state <= SceneState::StartBarrier;
    if (!settingUp || !isNetworkConnected()) {
        setupStepStartMs_ = 0;
        return;
    }
    const uint64_t now = sysMonotonicMs();
    if (!setupStepStartMs_ || setupStepState_ != state) {
        setupStepState_ = state;
        setupStepStartMs_ = now ? now : 1;
        return;
    }
    if (!setupStepAborted_ && now - setupStepStartMs_ >= kSetupStepLimitMs) {
        setupStepAborted_ = 1;
        networkManager->abortMatch();
    }
}

bool Base::recordBarrier(int id)
{
    BaseMatching* m = matching();
    if (!m) return true;
    // The matching object's meeting points wait no longer in real time than the exchange's:
    // a peer that never arrives ends the match once through the network manager.
    if (recordBarrierId_ != id) {
        recordBarrierId_ = id;
        recordBarrierStartMs_ = sysMonotonicMs();
        recordBarrierAborted_ = 0;
    }
    if (m->isRecordExchangeReady() && m->barrier(id)) {
        recordBarrierId_ = -1;
        return true;
    }
    if (!recordBarrierAborted_ && sysMonotonicMs() - recordBarrierStartMs_ >= NetPlay::Exchange::kBarrierLimitMs) {
        recordBarrierAborted_ = 1;
        networkManager->abortMatch();
    }
    return false;
}

void Base::resetMatchingGameRecord()
{
    if (BaseMatching* m = matching()) m->resetGameRecord();
}

bool Base::sendSeedRecord(uint32_t seed)
{
    // The 8-byte record {1, seed}: the exchange's seed message as every peer decodes it.
    uint8_t record[8];
    NetPlay::putU32(record, 1);
    NetPlay::putU32(record + 4, seed);
    BaseMatching* m = matching();
    return m && m->sendToAll(record, sizeof record);
}

bool Base::seedStep()
{
    const bool connected = isNetworkConnected();
    BaseMatching* m = matching();
    if (!seedSendPending_) {
        if (!connected || !m) {
            // A local match takes its seed from the process generator once, as it begins;
            // every later game goes on from the match's own source where the last game left
            // it. The process generator also feeds the presentation (effects, idle sprites,
            // the collapse), so a seed drawn from it for each game would make every game after
            // the first depend on what was shown, and the headless form of the same match
            // would play other games.
            if (newMatch) {
                randState = randStep(randState);
                lastSeed = randState >> 16;
                manager->setSeed(lastSeed);
            }
            return true;
        }
        randState = randStep(randState);
        lastSeed = randState >> 16;
        if (!exchange_ || !exchange_->sceneFlag) {
            // Every machine offers its seed in its record; the seed exchange of a network
            // match picks one for all. Without a network match no exchange follows, so the
            // game plays this machine's own seed.
            manager->setSeed(lastSeed);
            if (uint8_t* record = m->ownExchangeRecord()) {
                m->resetGameRecord();
                record[1] = 0;
                NetPlay::putU32(record + kRecordValue, lastSeed);
            }
            return true;
        }
        // The peers take the host's seed from its message.
        if (!m->isHost()) return true;
        manager->setSeed(lastSeed);
    }
    // A refused send is tried again with the same seed: the manager already holds it. Once
    // the match has ended (a watchdog gave the peers up) nobody waits for it.
    if (!sendSeedRecord(lastSeed)) {
        if (!isNetworkMatch()) {
            seedSendPending_ = 0;
            return true;
        }
        seedSendPending_ = 1;
        ++seedSendRetries;
        return false;
    }
    seedSendPending_ = 0;
    return true;
}

bool Base::seedExchange()
{
    if (!isNetworkMatch()) return true;
    if (!seedExchangeBegun_) {
        if (exchange_) exchange_->reset();
        seedExchangeBegun_ = 1;
    }
    if (exchange_ && exchange_->sceneFlag) return exchange_->runStartBarrier();
    BaseMatching* m = matching();
    if (!m->isRecordExchangeReady()) return false;
    // The exchange's meeting point runs on its own messages, and a peer can pass it while the
    // record that carries its seed is still on its way (records travel in groups, frames
    // behind): the seed read then is an older record's, and the cabinets play different
    // games. So the seeds are read only at the records' own meeting point, which a peer
    // shows in a record written after its seed.
    if (exchange_ && seedExchangeBegun_ == 1) {
        if (!exchange_->runStartBarrier()) return false;
        seedExchangeBegun_ = 2;
    }
    if (!recordBarrier(16)) return false;
    // Every machine takes the last human slot's seed, so all play the same one.
    for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
        if (!isHumanSlot(slot)) continue;
        if (const uint8_t* record = m->peerExchangeRecord(slot)) manager->setSeed(NetPlay::getU32(record + kRecordValue));
    }
    m->resetGameRecord();
    if (exchange_) {
        exchange_->sceneFlag = 1;
        m->beginGameExchange();
    }
    return true;
}

bool Base::ruleOptionsHandshake()
{
    if (matchKind == MatchKind::Replay || replayPlays() || !isNetworkConnected() || !isNetworkMatch()) return true;
    BaseMatching* m = matching();
    RuleOptionsExchange options{};
    if (exchange_) {
        if (!m->isHost()) return true;
        // The lead goes with the options, so the round trip is measured first.
        if (!exchange_->agreeLead()) return false;
        const bool complete = !gameMode || gameMode->getRuleOptions(options);
        if (!exchange_->sendRuleOptions(options, static_cast<uint8_t>(handshakeCounter))) return false;
        ++handshakeCounter;
        return complete;
    }
    uint8_t* own = m->ownExchangeRecord();
    if (!own) return true;
    if (m->isHost()) {
        const bool complete = !gameMode || gameMode->getRuleOptions(options);
        if (!ruleTurnWritten_) {
            own[0] = kRecordRuleOptions;
            NetPlay::putU16(own + kRecordTurn, static_cast<uint16_t>(handshakeCounter));
            std::memcpy(own + kRecordOptions, options.bytes, sizeof options.bytes);
            ruleTurnWritten_ = 1;
        }
        for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
            if (slot == m->ownSlot() || !isHumanSlot(slot)) continue;
            const uint8_t* peer = m->peerExchangeRecord(slot);
            if (!peer || NetPlay::getU16(peer + kRecordTurn) != static_cast<uint16_t>(handshakeCounter + 1)) return false;
        }
        if (complete) return true;
        ++handshakeCounter;
        ruleTurnWritten_ = 0;
        return false;
    }
    const uint8_t* host = m->peerExchangeRecord(m->hostSlot());
    if (!host || host[0] != kRecordRuleOptions) return false;
    std::memcpy(options.bytes, host + kRecordOptions, sizeof options.bytes);
    const bool applied = !gameMode || gameMode->setRuleOptions(options);
    NetPlay::putU16(own + kRecordTurn, static_cast<uint16_t>(NetPlay::getU16(host + kRecordTurn) + 1));
    if (applied) ruleOptionsTaken = 1;
    return applied;
}

bool isLobbyMatchKind(int32_t kind) { return kind == MatchKind::Network && matchReturnSceneId == SceneId::MainMenu; }

bool Base::isLobbyMatch() const { return isLobbyMatchKind(matchKind); }

bool Base::networkMatchReported(const BaseMatching* m) const
{
    return m && (m->isNetworkMatchRunning() || (resultBooked == 1 && m->isGameLinkOpen()));
}

bool Base::leaveNetworkMatch()
{
    NetworkManager* net = networkManager;
    if (net && net->isBusy()) return false;
    if (matchKind != MatchKind::Network) return true;
    if (net) {
        if (!net->isMatchingIdle()) return false;
        BaseMatching* m = net->matching;
        if (!keepLink && networkMatchReported(m)) {
            // The opponent is still linked: what this cabinet last sent it (the leader's
            // result-menu choice among it) is given the time to reach it and be acknowledged,
            // so that both cabinets go the same way, before the link ends here. A link that
            // does not settle is left after a bound.
            const bool queued = exchange_ && exchange_->ringCount() > 0;
            if ((queued || !m->isLinkSettled()) && leaveSettleFrames < kLeaveSettleFrames) {
                ++leaveSettleFrames;
                return false;
            }
            if (!arcade_ && !resultBooked && manager && manager->isSetDecided() && m->isNetworkMatchRunning()) {
                // A decided set nobody booked (without a paid play nothing else closes it) is
                // closed once as played, so it is counted; a cancel would leave it open.
                net->endMatch(true);
                resultBooked = 2;
            } else {
                net->cancelMatching();
                // A booked match's link is asked to end once; the matching's own wait covers
                // the rest.
                if (resultBooked) resultBooked = 2;
            }
            return false;
        }
        if (m) {
            if (!leaveRequested) {
                m->leave();
                leaveRequested = 1;
            }
            if (m->isGameExchangeActive()) return false;
        }
        // The exchange is the game's receive handler: it goes now, closing its game link,
        // so that a rematch on the same link starts from a link set up again.
        delete exchange_;
        exchange_ = nullptr;
        if (m && exitReason == 8) m->setupRematchSlots();
        // Played again in the club room: the lobby's wait goes on to the room with this link
        // rather than taking a success it did not search for as a failure.
        if (m && keepLink && exitReason == 9) m->keepLinkForLobby();
        net->setReceiveHandler(nullptr, nullptr);
    }
    if (exitReason != 7 && exitReason != 8) {
        if (!playOver && isLobbyMatch()) {
            // The lobby's player is still signed in: searching again goes back to the wait of
            // the area the match was found in (a rated match the league's, else the club's),
            // any other end to the online top menu, both on the open connection.
            const BaseMatching* m = net ? net->matching : nullptr;
            const int32_t wait = m && !m->isUnratedMatch() ? SceneId::MenuScreen21 : SceneId::MenuScreen22;
            nextSceneId = exitReason == 9 ? wait : SceneId::MenuOnlineTop;
            return true;
        }
        if (net) net->connectionOpen = 0;
        // A network match ends at the game over when the paid play is over, else back at
        // the waiting game or the network transit.
        nextSceneId = playOver ? SceneId::GameOver
                               : (sceneKind == SceneKind::Endless ? SceneId::Endless : SceneId::NetVsTransit);
    }
    return true;
}

bool Base::restartMatchSearch()
{
    BaseMatching* m = matching();
    if (!m) return false;
    m->searchAgain(matchSettings.rule == 1 ? 1 : 2);
    return true;
}

bool Base::rematchNoticeShown(int message)
{
    ReplayDlg::MatchDialog* window = ReplayDlg::matchDialog;
    // Without a window the notice counts as shown at once.
    if (!window) return true;
    if (rematchNotice_ != message) {
        // Another notice of the wait goes first; a message that is not ours is waited out.
        if (rematchNotice_ != 0 && window->isOpen()) window->close();
        rematchNotice_ = 0;
        if (window->isOpen()) return false;
        window->open(message, ReplayDlg::MatchDialog::kButtonsNone, nullptr, 0);
        rematchNotice_ = message;
        return false;
    }
    return window->isOpen() && !window->isOpening();
}

void Base::closeRematchNotice()
{
    ReplayDlg::MatchDialog* window = ReplayDlg::matchDialog;
    if (rematchNotice_ != 0 && window && window->isOpen()) window->close();
    rematchNotice_ = 0;
}

Menu::Choice Base::menuChoice(int item) const
{
    const BaseMatching* m = matching();
    Menu::ChoiceContext cc;
    cc.menuMode = menuMode_;
    cc.internetMatch = isNetworkConnected() && networkManager->connectionKind == NetworkManager::kConnectionInternet;
    cc.unrated = m && m->isUnratedMatch();
    return Menu::chooseItem(item, cc);
}

void Base::followLeaderOutOfLockstep()
{
    // The leader that leaves for the club room ends the match's lock-step as it goes (the
    // room begins the next one afresh). This machine may still be in its own replay save or
    // on its result screens, and its menu takes the leader's choice only when it comes back:
    // until then its lock-step would wait for records that no longer come, and the frame
    // loop's watchdog would end the match (and the save with it) as a lost link.
    if (leaderLeftLockstep_ || !exchange_ || exchange_->isLeader() || !isNetworkConnected()) return;
    const int item = exchange_->queuedLeaderCommand();
    if (item == 0) return;
    const Menu::Choice choice = menuChoice(item);
    if (!choice.keepLink || choice.exitReason != ExitReason::MenuScreen22) return;
    leaderLeftLockstep_ = 1;
    if (BaseMatching* m = matching()) m->endMatchLockstep();
}

bool Base::networkChoiceReady(int& item)
{
    NetworkManager* net = networkManager;
    BaseMatching* m = matching();
    // A play again is allowed while the play's rating value is within the operator's rematch
    // limit, and always in the in-shop mode.
    const bool allowed =
        !arcade_ || arcade_->inShop() || arcade_->rematchRating <= currentGameSettings().rateDiffRematch;
    // The opponent is gone, or no rematch is allowed: the menu closes and, after the
    // message, the scene leaves.
    const bool opponentGone = matchKind == MatchKind::Network && m && !networkMatchReported(m);
    // This player's own save of the replay needs no opponent and is not cut off by its
    // leaving: it runs once the menu has reported it (reported or still closing, it is not
    // turned into a play again), and the result menu that comes back after it meets the
    // opponent's absence as any menu would.
    const int own = item != 0 ? item : (pauseMenuService ? pauseMenuService->pendingChoice() : 0);
    if (opponentGone && own == kItemSaveReplay) return item == kItemSaveReplay;
    // Any other choice, made or not, becomes a play again that meets the message that the
    // opponent left (or that no rematch is allowed) and then leaves.
    if (opponentGone || !allowed) {
        if (menu.open) menuClose();
        item = 1;
        if (!rematchWaiting) {
            // What the window asked or told of this match gives way to the wait's notice.
            if (ReplayDlg::MatchDialog* window = ReplayDlg::matchDialog)
                if (window->isOpen()) window->close();
            rematchNotice_ = 0;
            rematchWaitFrames = kRematchMessageFrames;
            rematchWaiting = 1;
            if (!allowed && net && net->phase != NetworkManager::kPhaseIdle) net->cancelMatching();
        }
    } else if (item == 0) {
        return false;
    }
    if (!isNetworkConnected() || !m) return true;
    // The records carry the menu's traffic: they must be there, and start clean. A gone
    // opponent's lock-step ended with its link, and a leader's that left for the club room
    // with its leaving: there is no traffic to wait for.
    if (!m->isRecordExchangeReady() && !opponentGone && !leaderLeftLockstep_) return false;
    m->resetGameRecord();
    if (item != kItemSaveReplay && net->connectionKind == NetworkManager::kConnectionLocal && !syncBarrier(24)) return false;
    if (item != kItemSaveReplay && net->connectionKind == NetworkManager::kConnectionInternet) {
        if (item == 1) {
            if (!rematchWaiting && !opponentWaiting) {
                if (!networkMatchReported(m)) closeRematchNotice();
                const bool linked = m->connectedPeerCount() == m->expectedPeerCount();
                // The leader goes on once the other cabinet has taken the play again too (its
                // request stands beside the leader's own). A follower still in his own replay
                // save takes it only when his menu comes back; gone on to the new match
                // meanwhile, the leader would wait in its set-up for a peer still in this one
                // until the set-up's bound gave the link up as lost.
                const bool peerFollows = !exchange_ || !exchange_->isLeader() || !m->isPauseWaiting();
                if (!linked || !peerFollows) {
                    rematchNoticeShown(kNoticeWaitingForPeer);
                    if (++rematchRetryFrames == kRematchGiveUpFrames) {
                        // An opponent that never comes back ends the match. One still linked
                        // but in his save past the bound: the link is given up, as the menu's
                        // countdown gives it up, and both leave as after an opponent that left,
                        // this side saying that he did not come back in time.
                        if (linked) {
                            net->cancelMatching();
                            peerNotBack_ = 1;
                        } else {
                            net->abortMatch();
                        }
                    }
                    return false;
                }
                closeRematchNotice();
                opponentWaitFrames = kRematchMessageFrames;
                opponentWaiting = 1;
            }
            if (m->presentPeerCount() != playerCount) {
                // The message that the opponent left replaces the one that waits for it.
                item = 16;
                opponentWaiting = 0;
                if (!rematchWaiting) {
                    rematchWaitFrames = kRematchMessageFrames;
                    rematchWaiting = 1;
                }
            }
            // Each notice counts its frames while it shows, and closes at the end of them.
            if (rematchWaiting) {
                const int notice = !allowed ? kNoticeRematchRefused : peerNotBack_ ? kNoticeOpponentNotBack : kNoticeOpponentLeft;
                if (!rematchNoticeShown(notice)) return false;
                if (--rematchWaitFrames > 0) return false;
                closeRematchNotice();
                rematchWaiting = 0;
            }
            if (opponentWaiting) {
                if (!rematchNoticeShown(kNoticeOpponentComing)) return false;
                if (--opponentWaitFrames > 0) return false;
                closeRematchNotice();
                opponentWaiting = 0;
            }
        } else {
            m->onGameChoice(item);
        }
    }
    m->resetGameRecord();
    return true;
}

} // namespace Nubi::Main
