#include "presentation/PauseMenu.h"

#include "runtime/ResDatPrefetch.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/MatchMenus.h"
#include "match/NetPlay.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "presentation/PauseMenuFlitmarkScenePlayer.h"
#include "presentation/PauseMenuItemTask.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>
#include <string_view>

// [SECTION] construction
// [SECTION] open, close, result
// [SECTION] each frame
// [SECTION] input and peers
// [SECTION] building the scene

namespace Nubi {

PauseMenu* pauseMenu = nullptr;

namespace {

// The input service's reading of up on a stick: 0 the menus' lighter push, 1 play's firm one.
void setStickUpMode(int mode)
{
    if (::Input::InputPf* input = ::Input::InputPf::instance()) input->setUpThresholdMode(mode);
}

constexpr const char* kMenuArchive = "vost/Nubi/menu/vyn3_nubi_menu.narc";
constexpr int kMainDrawLayer = 6;
constexpr int kOverlayDrawLayer = 7;

constexpr int kSoundRefuse = 33;
constexpr int kSoundDecide = 72;
constexpr int kSoundCursor = 75;

// The label picture of each item id 1-20 (item 20 shows its own panel).
constexpr int8_t kLabelPattern[21] = {-1, 0, 2, 3, 5, 0, 11, 4, 1, 6, 7, 8, 9, 10, 12, 13, 14, 15, 11, 17, -1};

const ::Input::InputPlayerState* menuInput()
{
    const int p = ::menuInputPlayer;
    return p >= 0 && p < ::Input::kPlayerCount ? &::Input::inputPlayerStates[p] : nullptr;
}

bool kindHasItem(const Menu::MenuKind* k, int item)
{
    if (!k) return false;
    for (int i = 0; i < k->count && i < PauseMenu::kMaxItems; ++i)
        if (k->items[i] == item) return true;
    return false;
}

// A human slot of this match: present, and neither a computer nor owned by another machine.
bool isHumanSlot(int slot)
{
    if (slot < 0 || slot >= MatchSettings::kEntries) return false;
    const MatchEntry& e = matchSettings.entries[slot];
    return !entryIsEmpty(e) && entryComputerNumber(e) == 0;
}

} // namespace

// [SECTION] construction

void PauseMenu::prefetchProject(ResDatPrefetch& reads)
{
    // The project's texture pack is the large member.
    reads.addMember(kMenuArchive, 1);
}

PauseMenu::PauseMenu(Main::Base* scene) : TaskBase(1, scene), scene_(scene)
{
    pauseMenu = this;
    const uint32_t archive = fileOpenArchive(kMenuArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        project_ = new ResFlitmarkProject(this, archive, 0, 1);
        fileCloseArchive(archive);
    }
    if (scene_) scene_->pauseMenuService = this;
}

PauseMenu::~PauseMenu()
{
    pauseGroups(false);
    if (scene_ && scene_->pauseMenuService == this) scene_->pauseMenuService = nullptr;
    if (pauseMenu == this) pauseMenu = nullptr;
}

// [SECTION] open, close, result

void PauseMenu::open(int slot, int newKind, uint32_t frame)
{
    openFlag = 1;
    cursor = 0;
    result = 0;
    decidedItem = 0;
    wishedItem = 0;
    wishFrames = 0;
    player = slot;
    kind = Menu::menuKind(newKind) ? newKind : 0;
    pauseFrame = frame;
    state = kBuild;
    if (!isNetworkKind()) {
        pauseGroups(true);
        if (isLinked()) state = kAnnounce;
    }
    // The menu reads the stick as menus do: up counts from the lighter push.
    setStickUpMode(0);
}

void PauseMenu::close()
{
    killItemTasks();
    pauseGroups(false);
    state = kClosing;
    openFlag = 0;
    // Every player takes up play without acting on what was pressed while the menu stood.
    if (managerInstance)
        for (int slot = 0; slot < MatchSettings::kEntries; ++slot)
            if (Player::IPlayer* p = managerInstance->getPlayer(slot))
                if (Operate::IOperator* op = p->getOperator()) op->resume();
    if (NetPlay::Exchange* x = exchange()) x->clearMenuCommands();
    // Back in play, up on the stick needs the firm push again.
    setStickUpMode(1);
    remoteItem = 0;
    wishedItem = 0;
}

void PauseMenu::setResult(int item)
{
    if (item == result) return;
    result = item;
    // Playing again over the internet: the peer's matching object hears of it (the flag
    // tells item 1 from item 17), while the peer is still there to hear.
    if ((item == 1 || item == 17) && internetMatch() && !peerGone())
        if (BaseMatching* m = exchange()->matchingObject()) m->setPauseRequest(true, item == 1);
    if (scene_ && item != 0) scene_->menu.chosen = item;
}

void PauseMenu::setCursor(int index)
{
    cursor = index;
    decidedItem = itemAt(index);
    soundPlaySe(kSoundDecide);
}

bool PauseMenu::choose(int index)
{
    const int item = itemAt(index);
    if (item != kItemReplay && followsLeader()) {
        cursor = index;
        soundPlaySe(kSoundDecide);
        if (item != wishedItem) {
            reportWish(item);
            wishedItem = item;
            wishFrames = 0;
        }
        return false;
    }
    // His own replay save replaces a wish: a play again he asked for is taken back, or the
    // leader's menu would go on saying that he waits for it.
    if (wishedItem != 0) reportWish(item);
    wishedItem = 0;
    setCursor(index);
    return true;
}

void PauseMenu::reportWish(int item)
{
    if (!internetMatch() || peerGone()) return;
    BaseMatching* m = exchange()->matchingObject();
    if (!m) return;
    // The peer keeps one play-again request per player: a changed wish takes the old one back.
    const bool wasPlayAgain = wishedItem == 1 || wishedItem == 17;
    if (wasPlayAgain) m->setPauseRequest(false, wishedItem == 1);
    if (item == 1 || item == 17) m->setPauseRequest(true, item == 1);
}

void PauseMenu::markUnavailable(int item)
{
    for (int i = 1; i < itemTaskCount_; ++i) {
        PauseMenuItemTask* t = items_[i];
        if (!t || t->itemId != item) continue;
        t->animationSet = 1;
        t->play(t->selected ? "loop_on" : "loop_off");
    }
}

void PauseMenu::pauseGroups(bool on)
{
    if (on && !groupPause_) groupPause_ = taskPauseCreate(this, 0xFC, 0);
    if (!on && groupPause_) {
        delete groupPause_;
        groupPause_ = nullptr;
    }
}

int PauseMenu::itemAt(int index) const
{
    const Menu::MenuKind* k = Menu::menuKind(kind);
    if (!k || index < 0 || index >= shownItemCount()) return 0;
    return k->items[index];
}

int PauseMenu::indexOf(int item) const
{
    for (int i = 0; i < shownItemCount(); ++i)
        if (itemAt(i) == item) return i;
    return -1;
}

int PauseMenu::shownItemCount() const
{
    const Menu::MenuKind* k = Menu::menuKind(kind);
    if (!k) return 0;
    const int count = k->count > kMaxItems ? kMaxItems : k->count;
    return replayHidden && kindHasItem(k, kItemReplay) ? count - 1 : count;
}

bool PauseMenu::isNetworkKind() const
{
    const Menu::MenuKind* k = Menu::menuKind(kind);
    return k && k->result != 0;
}

bool PauseMenu::hasTimeLimit() const
{
    const Menu::MenuKind* k = Menu::menuKind(kind);
    return k && k->time != 0;
}

int PauseMenu::labelPattern(int item) const
{
    // After a match, the first item of a mode-2 list plays the match again from its start
    // (a rematch, also against the same players over the internet): it shows the label of
    // item 8, which starts the match over too, never the picture of an item that leaves the
    // scene, nor item 12's, which goes on where a replay stopped.
    if (item == 1 && isNetworkKind()) {
        const Menu::MenuKind* k = Menu::menuKind(kind);
        if (k && k->mode == 2) item = 8;
    }
    return item >= 0 && item <= 20 ? kLabelPattern[item] : -1;
}

bool PauseMenu::isRefused(int item) const { return timedOut && (item == 1 || item == 17); }

void PauseMenu::timeOut()
{
    timedOut = 1;
    if (mainPlayer_) mainPlayer_->stopCountdown(0);
    markUnavailable(1);
    markUnavailable(17);
    // The countdown is the time left to play again: at 0 the match's link is given up here
    // (unless the peer has already gone), and both cabinets leave the menu as after an
    // opponent that left, instead of standing on a menu whose play-again refuses.
    if (isNetworkKind() && isLinked() && !peerGone()) cancelLink();
}

void PauseMenu::cancelLink()
{
    if (NetworkManager* net = networkManager; net && net->phase != NetworkManager::kPhaseIdle) net->cancelMatching();
}

NetPlay::Exchange* PauseMenu::exchange() const
{
    if (ownExchange_) return exchange_;
    return scene_ ? scene_->messageExchange() : nullptr;
}

bool PauseMenu::isLinked() const { return exchange() != nullptr && Replay::replayPlayer == nullptr; }

bool PauseMenu::isLeader() const
{
    NetPlay::Exchange* x = exchange();
    return !x || x->isLeader();
}

bool PauseMenu::peerGone() const
{
    NetPlay::Exchange* x = exchange();
    return x && x->countedPeers() == 0;
}

bool PauseMenu::internetMatch() const
{
    const NetworkManager* net = networkManager;
    return isLinked() && net && net->isInternetConnection();
}

bool PauseMenu::matchingWaits() const
{
    NetPlay::Exchange* x = exchange();
    const BaseMatching* m = x ? x->matchingObject() : nullptr;
    return m && m->isPauseWaiting();
}

bool PauseMenu::followsLeader() const
{
    if (!isNetworkKind() || !isLinked() || isLeader() || peerGone()) return false;
    // A countdown bounds the wait for the leader; without one, the follower's own choice
    // stands once the leader has left it unanswered for the patience's frames.
    return hasTimeLimit() || wishFrames < kFollowerPatienceFrames;
}

bool PauseMenu::isController() const
{
    NetPlay::Exchange* x = exchange();
    if (!isLinked() || isNetworkKind()) return true;
    return x->isOwnedHere(player);
}

// [SECTION] each frame

void PauseMenu::update()
{
    switch (state) {
    case kIdle:
        if (isNetworkKind() && isLinked()) {
            if (!isLeader() && decidedItem != kItemReplay) intakeNetworkCommand();
            // Once the menu has reported (or has no scene to close), a later leader's choice
            // replaces what this machine chose.
            const int item = isLeader() ? decidedItem : remoteItem;
            if (item != 0 && (mainPlayer_ == nullptr || result != 0)) setResult(item);
        }
        // A replay saved while the countdown still ran: once it has run out with the peer
        // still there, the link is given up as at the time-out. Not on a follower whose
        // leader chose in time: that choice waits for the menu's return, on the same link.
        if (cancelMatching && mainPlayer_ && mainPlayer_->countdownTimedOut && isLinked() && !peerGone()) {
            if (isLeader() || exchange()->queuedLeaderCommand() == 0) cancelLink();
            cancelMatching = 0;
        }
        break;
    case kAnnounce: {
        NetPlay::Exchange* x = exchange();
        if (!x) {
            state = kBuild;
            break;
        }
        // A refused send is tried again next frame.
        if (x->announcePause(pauseFrame, player)) state = kAgree;
        break;
    }
    case kAgree:
        if (agreeOnOpener()) state = kBuild;
        break;
    case kBuild:
        build();
        menuFrames = 0;
        resendGuard = 0;
        state = kRun;
        break;
    case kRun:
        ++menuFrames;
        if (resendGuard > 0) --resendGuard;
        if (inputStep()) state = kSend;
        break;
    case kSend: {
        NetPlay::Exchange* x = exchange();
        if (x && player >= 0 && player < MatchSettings::kEntries && !entryIsEmpty(matchSettings.entries[player]) &&
            x->isOwnedHere(player)) {
            bool sent = true;
            if (!isNetworkKind())
                sent = x->sendMenuCommand(player, static_cast<uint8_t>(cursor), decidedItem != 0, menuFrames);
            else if (decidedItem != kItemReplay && !peerGone())
                sent = x->sendMenuCommand(player, static_cast<uint8_t>(decidedItem), true, menuFrames);
            if (!sent) break;
        }
        state = kIdle;
        // Without a scene to close, the decision is the result at once.
        if (!mainPlayer_) setResult(decidedItem);
        break;
    }
    case kClosing:
        if (mainPlayer_) delete mainPlayer_;
        if (overlayPlayer_) delete overlayPlayer_;
        mainPlayer_ = overlayPlayer_ = nullptr;
        state = kIdle;
        break;
    default:
        state = kIdle;
        break;
    }
}

bool PauseMenu::agreeOnOpener()
{
    NetPlay::Exchange* x = exchange();
    if (!x) return true;
    const int players = scene_ ? scene_->playerCount : 0;
    int best = -1;
    uint32_t bestFrame = 0;
    int bestOpener = 0;
    for (int slot = 0; slot < players && slot < 4; ++slot) {
        if (!isHumanSlot(slot)) continue;
        const NetPlay::Exchange::PauseAnnouncement a = x->pauseAnnouncement(slot);
        if (a.openerPlusOne == 0) {
            // A machine that left will never answer: the agreement goes on without it.
            if (!x->isSlotMachineConnected(slot)) continue;
            return false;
        }
        if (best < 0 || a.frame < bestFrame || (a.frame == bestFrame && a.openerPlusOne < bestOpener)) {
            best = slot;
            bestFrame = a.frame;
            bestOpener = a.openerPlusOne;
        }
    }
    x->clearPauseAnnouncements();
    if (best >= 0) player = bestOpener - 1;
    return true;
}

// [SECTION] input and peers

bool PauseMenu::takeCommand(int* cursorOut, int* itemOut, bool* decidedOut)
{
    NetPlay::Exchange* x = exchange();
    if (!x) return false;
    uint8_t m[8];
    const Menu::MenuKind* k = Menu::menuKind(kind);
    while (x->takeMenuCommand(m)) {
        const int sender = NetPlay::wordSender(NetPlay::getU32(m));
        if (isNetworkKind()) {
            // Only the leading machine's choice is followed, and only an item of this menu.
            if (m[6] != 1 || m[4] == 0 || !kindHasItem(k, m[4])) continue;
            *itemOut = m[4];
            *decidedOut = true;
            return true;
        }
        // A local menu follows the machine of its opener, within its items.
        if (sender != player || m[4] >= shownItemCount()) continue;
        *cursorOut = m[4];
        *decidedOut = m[5] != 0;
        return true;
    }
    return false;
}

void PauseMenu::intakeNetworkCommand()
{
    int c = 0, item = 0;
    bool decided = false;
    if (!takeCommand(&c, &item, &decided) || item == 0) return;
    decidedItem = remoteItem = item;
    wishedItem = 0;
    // The leader's item is the one whose panel plays the press here.
    if (const int index = indexOf(item); index >= 0) cursor = index;
}

bool PauseMenu::inputStep()
{
    const int count = shownItemCount();
    const int before = cursor;
    bool decided = false;
    NetPlay::Exchange* x = exchange();
    if (isNetworkKind() && isLinked() && !isLeader() && decidedItem == 0) {
        // The leader's choice closes this machine's result menu as well.
        intakeNetworkCommand();
        if (decidedItem != 0) return true;
    }
    if (wishedItem != 0) ++wishFrames;
    if (isController()) {
        const ::Input::InputPlayerState* in = menuInput();
        if (decidedItem != 0) {
            decided = true;
        } else if (wishedItem != 0 && !followsLeader()) {
            // The leader is gone, or has let the wish wait too long: it stands as this
            // player's own choice, unless the menu now refuses it (a play again with the
            // leader gone), when he chooses again.
            const int index = isRefused(wishedItem) ? -1 : indexOf(wishedItem);
            wishedItem = 0;
            if (index >= 0) decided = choose(index);
        } else if (in) {
            const uint32_t trigger = in->trigger;
            if (!isNetworkKind() && (trigger & ::Input::kButtonKey7)) {
                cursor = 0;
                decided = true;
            } else if (!(trigger & (::Input::kButtonKey0 | ::Input::kButtonKey7))) {
                // Held keys stop at the ends; a fresh press wraps around.
                if (in->repeat & ::Input::kButtonUp) {
                    if (cursor > 0) --cursor;
                    else if (trigger & ::Input::kButtonUp) cursor = count - 1;
                } else if (in->repeat & ::Input::kButtonDown) {
                    if (cursor < count - 1) ++cursor;
                    else if (trigger & ::Input::kButtonDown) cursor = 0;
                }
                if (cursor < 0) cursor = 0;
            } else if (isRefused(itemAt(cursor))) {
                soundPlaySe(kSoundRefuse);
            } else {
                decided = choose(cursor);
            }
        }
        if (x && isLinked() && cursor != before && !decided && resendGuard == 0 && !isNetworkKind()) {
            x->sendMenuCommand(player, static_cast<uint8_t>(cursor), false, menuFrames);
            resendGuard = kResendFrames;
        }
    } else {
        int c = cursor, item = 0;
        bool d = false;
        if (takeCommand(&c, &item, &d)) {
            cursor = c;
            decided = d;
        }
    }
    if (cursor != before) soundPlaySe(kSoundCursor);
    if (decided && decidedItem == 0) setCursor(cursor);
    return decided;
}

// [SECTION] building the scene

void PauseMenu::killItemTasks()
{
    for (int i = 0; i < itemTaskCount_; ++i) {
        if (items_[i] && TaskBase::isValid(items_[i])) TaskBase::kill(items_[i]);
        items_[i] = nullptr;
    }
    itemTaskCount_ = 0;
}

void PauseMenu::build()
{
    killItemTasks();
    if (mainPlayer_) delete mainPlayer_;
    if (overlayPlayer_) delete overlayPlayer_;
    mainPlayer_ = overlayPlayer_ = nullptr;
    const bool network = isNetworkKind();
    if (project_ && project_->projectAddress()) {
        mainPlayer_ = new PauseMenuFlitmarkScenePlayer(this, project_, network ? "result_menu" : "pause_menu");
        if (mainPlayer_) {
            mainPlayer_->layer = kMainDrawLayer;
            buildScenePlayer(mainPlayer_, false);
        }
        if (!network) {
            overlayPlayer_ = new PauseMenuFlitmarkScenePlayer(this, project_, "pause_menu_s");
            if (overlayPlayer_) {
                overlayPlayer_->layer = kOverlayDrawLayer;
                buildScenePlayer(overlayPlayer_, true);
            }
        }
    }
    const int count = shownItemCount();
    items_[0] = new PauseMenuItemTask(this, -1, 0, mainPlayer_, overlayPlayer_);
    itemTaskCount_ = items_[0] ? 1 : 0;
    for (int i = 0; i < count && itemTaskCount_ <= kMaxItems; ++i) {
        PauseMenuItemTask* t = new PauseMenuItemTask(this, i, itemAt(i), mainPlayer_, nullptr);
        if (!t) continue;
        if (isRefused(t->itemId)) t->animationSet = 1;
        t->selected = i == 0 ? 1 : 0;
        t->play(i == 0 ? "in_on" : "in_off");
        items_[itemTaskCount_++] = t;
    }
}

void PauseMenu::buildScenePlayer(PauseMenuFlitmarkScenePlayer* p, bool overlay)
{
    const Menu::MenuKind* k = Menu::menuKind(kind);
    const bool network = isNetworkKind();
    const int count = shownItemCount();
    const bool replayItem = kindHasItem(k, kItemReplay) && !replayHidden;
    p->itemCount = count;
    p->network = network ? 1 : 0;
    p->hasReplayItem = replayItem ? 1 : 0;
    int plain = replayItem ? count - 1 : count;
    if (plain < 2) plain = 2;
    if (plain > 6) plain = 6;
    for (int n = 2; n <= 6; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "pause_index_%d", n);
        Flitmark::LayerHandle layer = p->findLayer(name);
        if (!layer) continue;
        layer.get()->setHidden(n != plain);
        if (n == plain) p->indexLayer = layer;
    }
    // The overlay scene holds only the index layers.
    if (!overlay) {
        if (Flitmark::LayerHandle panel = p->findLayer("pause_panel")) panel.get()->setHidden(true);
        for (const char* name : {"pause_index_4_adv", "pause_index_4_replay", "replay_panel"})
            if (!network || std::string_view(name) == "replay_panel")
                if (Flitmark::LayerHandle layer = p->findLayer(name)) layer.get()->setHidden(true);
        if (Flitmark::LayerHandle balloon = p->findLayer("pause_baloon")) balloon.get()->setHidden(true);
        p->balloonShown = 0;
    }
    if (p->indexLayer) {
        for (const char* name : {"po_logo", "nobashi_logo", "zu_logo"})
            if (Flitmark::CastHandle c = flitFindCast(p->indexLayer, name)) c.get()->setHidden(1);
        // The player-number casts name the opener on a linked machine's overlay only.
        const bool numbered = overlay && isLinked();
        for (const char* name : {"player_L", "player_R"}) {
            Flitmark::CastHandle c = flitFindCast(p->indexLayer, name);
            if (!c) continue;
            c.get()->setHidden(numbered ? 0 : 1);
            if (numbered)
                if (Flitmark::ImageCast* image = Flitmark::asImageCast(c.get())) image->setCropIndex(player);
        }
        p->playLayerAnimation(-1, "in");
    }
    if (overlay) return;
    if (Flitmark::LayerHandle time = p->findLayer("time")) {
        const bool timed = network && hasTimeLimit();
        time.get()->setHidden(!timed);
        if (timed) {
            p->startCountdown(k->time);
            time.get()->playAnimationByName("in");
        }
    }
    const Flitmark::LayerHandle panelTemplate = p->findLayer("pause_panel");
    const Flitmark::LayerHandle replayTemplate = p->findLayer("replay_panel");
    for (int i = 0; i < count && i < PauseMenuFlitmarkScenePlayer::kMaxPanels; ++i) {
        const int item = itemAt(i);
        const bool isReplay = item == kItemReplay;
        const Flitmark::LayerHandle& source = isReplay ? replayTemplate : panelTemplate;
        if (!source) continue;
        Flitmark::LayerHandle copy = p->appendLayerCopy(source);
        if (!copy) continue;
        copy.get()->setHidden(false);
        p->panels[i] = copy;
        char anchor[24];
        if (isReplay) std::snprintf(anchor, sizeof anchor, "lay_replay");
        else std::snprintf(anchor, sizeof anchor, "lay_panel_%d", i + 1);
        if (p->indexLayer) p->anchors[i] = flitFindCast(p->indexLayer, anchor);
        p->positions[i] = flitFindCast(copy, "pos");
        if (Flitmark::CastHandle font = flitFindCast(copy, "font_on"))
            if (Flitmark::ImageCast* image = Flitmark::asImageCast(font.get())) {
                p->labelSize[i][0] = image->width();
                p->labelSize[i][1] = image->height();
            }
        const int pattern = labelPattern(item);
        if (pattern >= 0)
            if (Flitmark::CastHandle label = flitFindCast(copy, "label"))
                if (Flitmark::ImageCast* image = Flitmark::asImageCast(label.get())) image->setCropIndex(pattern);
    }
}

} // namespace Nubi
