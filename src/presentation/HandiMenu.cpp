/*
 * Runs the level choice before a match. The owner calls setTextures and then build, which makes
 * windows and selectors from the match entries; after that, update runs once a frame. Selectors
 * mark themselves decided and queue their changes as blocks, update sends the head of that queue,
 * and receiveSlot hands the peers' blocks back to the selectors. Once all selectors are decided,
 * the machines step through phases 0, 1 and 2 together, and a peer falling back to 0 reopens the
 * choice. Without a link the phase checks pass at once, so the same states run through in
 * successive frames.
 */
#include "presentation/HandiMenu.h"

#include "match/InGameScene.h"
#include "match/NetPlay.h"
#include "match/ReplayPlayer.h"
#include "online/MatchSettings.h"
#include "presentation/HandiAllRetDisp.h"
#include "presentation/HandiDrawerTex.h"
#include "presentation/HandiSelector.h"
#include "runtime/SceneId.h"

#include <cstring>

// [SECTION] construction and build
// [SECTION] each frame
// [SECTION] blocks and phases
// [SECTION] slots

namespace Nubi {

HandiMenu* handicapMenu = nullptr;

// [SECTION] construction and build

HandiMenu::HandiMenu(Main::Base* scene, int menuMode) : TaskBase(3, scene), scene_(scene)
{
    // Any mode other than 3 becomes 5, so the rest of the code has two cases to handle.
    mode = menuMode == 3 ? 3 : 5;
    handicapMenu = this;
}

HandiMenu::~HandiMenu()
{
    // A newer menu may already have taken the global, and its pointer must survive the end of this
    // one.
    if (handicapMenu == this) handicapMenu = nullptr;
}

void HandiMenu::setTextures(ResTex* windowSheet, ResTex* buttonSheet, ResTex* buttonKeysSheet)
{
    windowSheet_ = windowSheet;
    buttonSheet_ = buttonSheet;
    buttonKeysSheet_ = buttonKeysSheet;
}

void HandiMenu::build()
{
    active = 1;
    done = 0;
    frames = 0;
    ownPhase = 0;
    if (!windowSheet_ || !buttonSheet_) {
        // Nothing to show a choice with: every level stays as the entries have it.
        done = 1;
        state = kDone;
        return;
    }
    const int players = scene_ ? scene_->playerCount : 0;
    // Endless play has one window whatever the player count. Otherwise there is one per player up
    // to two, so four players share two windows.
    const int windowCount = (scene_ && scene_->sceneKind == SceneKind::Endless) ? 1 : (players < 2 ? players : 2);
    for (int i = 0; i < windowCount; ++i) windows_[i] = new HandiDrawerTex(this, i, windowSheet_, mode);
    for (int slot = 0; slot < players && slot < kSlots; ++slot) {
        const MatchEntry& e = matchSettings.entries[slot];
        if (entryIsEmpty(e)) continue;
        // The entry keeps the level the players apply (2: the plain game).
        int level = e.slotFlags & kSlotKindMask;
        if (level > 4) level = 4;
        HandiSelector* s = new HandiSelector(this, slot, level);
        selectors_[slot] = s;
        if (!s) continue;
        if (isComputerSlot(slot)) {
            // Computer selectors stay inactive here; each is activated when the choice before it
            // in the chain is confirmed.
            hasComputerSlots = 1;
            continue;
        }
        s->activate(slot, 0, true);
    }
    // Without a human in slot 0, player 1 starts with the first computer, so the chain of
    // computer choices has a start.
    bool anyActive = false;
    for (HandiSelector* s : selectors_)
        if (s && s->active) anyActive = true;
    // The loop stops at the first computer found, since the chain passes the choice on from there.
    for (int slot = 0; slot < players && slot < kSlots && !anyActive; ++slot)
        if (selectors_[slot] && isComputerSlot(slot)) {
            // Controller 0 gives player 1 the input while the selector keeps its own slot number.
            selectors_[slot]->activate(0, 0, true);
            anyActive = true;
        }
    // A window that only computers choose in wears the computer's look.
    for (HandiDrawerTex* w : windows_) {
        if (!w) continue;
        bool computer = false, human = false;
        for (int slot = 0; slot < kSlots; ++slot) {
            const HandiSelector* s = selectors_[slot];
            if (!s || s->windowIndex != w->index) continue;
            (isComputerSlot(slot) ? computer : human) = true;
        }
        w->computerWindow = computer && !human ? 1 : 0;
    }
    if (scene_ && scene_->localSlot == 0 && hasComputerSlots) allOk_ = new HandiAllRetDisp(this);
    state = kChoosing;
}

void HandiMenu::closeWindows()
{
    // This just sets the flag: step() does the shrinking, by 0.125 a frame, so a fully open window
    // needs eight more updates before windowsClosed() holds.
    for (HandiDrawerTex* w : windows_)
        if (w) w->closing = 1;
    for (HandiSelector* s : selectors_)
        if (s) s->showSprites(false);
}

bool HandiMenu::windowsClosed() const
{
    for (HandiDrawerTex* w : windows_)
        if (w && w->openness > 0.0f) return false;
    return true;
}

int HandiMenu::levelOf(int slot) const
{
    // An index outside the slots reads as level 2, the plain game.
    if (slot < 0 || slot >= kSlots) return 2;
    if (selectors_[slot]) return selectors_[slot]->level;
    const int level = matchSettings.entries[slot].slotFlags & kSlotKindMask;
    return level > 4 ? 4 : level;
}

// [SECTION] each frame

void HandiMenu::update()
{
    // There is no exit on done, because the windows still have to animate shut after the choice
    // has ended.
    if (!active) return;
    ++frames;
    receivePhases();
    NetPlay::Exchange* x = exchange();
    if (!done && x && isLinked()) sendQueuedBlock();
    for (HandiDrawerTex* w : windows_) {
        if (!w) continue;
        // step() must come before clearFocus(): it reads the focus the selectors have set since
        // the last clear. Clearing first would leave the windows at their resting size.
        w->step();
        w->clearFocus();
    }
    if (x && sendPhaseFlag) {
        // A refused phase message is tried again next frame.
        if (!sendPhase()) return;
        sendPhaseFlag = 0;
    }
    ++messageCounter;
    if (resendGuard > 0) --resendGuard;
    switch (state) {
    case kChoosing:
        if (everySelectorDecided()) {
            setPhase(1);
            state = kDecided;
        }
        break;
    case kDecided:
        // A peer's cancel can reopen a selector in this state; a local cancel is accepted only
        // while ownPhase is 0.
        if (!everySelectorDecided()) {
            setPhase(0);
            state = kChoosing;
        } else if (allPhasesAtLeast(1)) {
            setPhase(2);
            state = kConfirming;
        }
        break;
    case kConfirming:
        if (allPhasesAtLeast(2)) {
            done = 1;
            state = kDone;
        } else if (!allPhasesAtLeast(1)) {
            setPhase(0);
            state = kChoosing;
        }
        break;
    default:
        break;
    }
}

void HandiMenu::setPhase(int phase)
{
    ownPhase = phase;
    // Only a flag is set, and update sends the phase on a later frame, repeating it until it is
    // accepted.
    if (exchange()) sendPhaseFlag = 1;
}

bool HandiMenu::everySelectorDecided() const
{
    for (int slot = 0; slot < kSlots; ++slot) {
        const HandiSelector* s = selectors_[slot];
        if (!s || s->decided) continue;
        // A machine that left decides nothing more: its slot keeps the level it had.
        NetPlay::Exchange* x = exchange();
        if (x && isLinked() && !isLocalSlot(slot) && !x->isSlotMachineConnected(slot)) continue;
        return false;
    }
    return true;
}

// [SECTION] blocks and phases

void HandiMenu::enqueueBlock(int slot, uint8_t stateByte)
{
    const uint8_t block[4] = {kMarker, stateByte, static_cast<uint8_t>(slot), 0};
    // A level move that finds a block waiting or the guard running is dropped, not postponed. The
    // peers still end on the right level, as the selector's decision block carries it too.
    if (!(stateByte & (kCancel | kDecidedBit | kAllOk))) {
        // A level move replaces what waits, and only while nothing reliable waits.
        if (queueCount != 0 || resendGuard != 0) return;
        std::memcpy(queue[0], block, 4);
        queue[0][1] = static_cast<uint8_t>(stateByte & ~kReliable);
        queueCount = 1;
        return;
    }
    // The selectors of this machine stand still while the queue is full, so their decisions wait
    // there and are not lost here.
    if (queueCount >= kQueueBlocks) return;
    std::memcpy(queue[queueCount], block, 4);
    queue[queueCount][1] = static_cast<uint8_t>(stateByte | kReliable);
    ++queueCount;
}

void HandiMenu::sendQueuedBlock()
{
    NetPlay::Exchange* x = exchange();
    if (!x || queueCount == 0 || !scene_) return;
    const uint8_t* b = queue[0];
    const bool reliable = (b[1] & kReliable) != 0;
    // An unreliable block with the slot and level of the last one sent, itself unreliable, is not
    // sent again. It is still recorded and taken off the queue below.
    const bool repeat = !reliable && lastSent[0] == kMarker && lastSent[2] == b[2] &&
                        (lastSent[1] & kLevelMask) == (b[1] & kLevelMask) && !(lastSent[1] & kReliable);
    if (!repeat) {
        const NetPlay::Message m =
            NetPlay::buildHandicapMenu(scene_->localSlot, messageCounter, b[0], b[1], b[2], b[3]);
        const bool sent = reliable ? x->sendToPeers(m) : x->sendDirect(m);
        // A refused block stays at the head and is tried again next frame, which keeps the blocks
        // in order.
        if (!sent) return;
        // The guard drops to 3 at the end of this same update and reaches 0 three updates later,
        // so level moves go out at least four updates apart.
        if (!reliable) resendGuard = kResendFrames;
        std::memcpy(lastSent, b, 4);
    }
    if (b[2] < kSlots) {
        receivedState[b[2]] = b[1];
        received[b[2]] = 1;
    }
    std::memmove(queue[0], queue[1], sizeof queue[0] * static_cast<size_t>(kQueueBlocks - 1));
    --queueCount;
}

bool HandiMenu::receiveSlot(int slot, uint8_t* stateByte)
{
    NetPlay::Exchange* x = exchange();
    if (!x || slot < 0 || slot >= kSlots || !selectors_[slot]) return false;
    uint8_t block[4];
    // A block that fails the check is passed over and the next is tried, until one fits or both
    // sources are empty.
    for (;;) {
        uint8_t message[NetPlay::kMessageSize];
        if (x->peekMessage(4 + slot, NetPlay::kTypeHandicapMenu, message, true)) std::memcpy(block, message + 4, 4);
        else if (!x->takeHandicapValue(slot, block)) return false;
        // The block must speak for this slot, with a level of the menu.
        if (block[0] != kMarker || block[2] != slot || (block[1] & kLevelMask) > 4) continue;
        break;
    }
    const uint8_t previous = receivedState[slot];
    // After a cancel, decision or all-OK, an unreliable block is refused so that a late level move
    // cannot override it. Setting received to 0 lifts this.
    if (received[slot] && (previous & (kCancel | kDecidedBit | kAllOk)) && !(block[1] & kReliable)) return false;
    // A slot another machine has decided takes what its machine sends on: the level and
    // variant of a later block reach the player here, whoever reads the block.
    HandiSelector* s = selectors_[slot];
    if (!isLocalSlot(slot) && s->decided && !(block[1] & kCancel)) {
        s->level = block[1] & kLevelMask;
        s->variant = (block[1] & kVariant) ? 1 : 0;
        s->applyLevel();
    }
    receivedState[slot] = block[1];
    received[slot] = 1;
    *stateByte = block[1];
    return true;
}

void HandiMenu::receivePhases()
{
    NetPlay::Exchange* x = exchange();
    if (!x || !scene_) return;
    for (int slot = 0; slot < kSlots && slot < scene_->playerCount; ++slot) {
        if (slot == scene_->localSlot || !isHumanSlot(slot)) continue;
        const int b = x->handicapStep(slot);
        // Phases are 0-2; anything else is not a phase of this menu.
        if (b >= 1 && b <= 3) peerPhase[slot] = b - 1;
    }
    peerPhase[scene_->localSlot & 3] = ownPhase;
}

bool HandiMenu::allPhasesAtLeast(int phase) const
{
    NetPlay::Exchange* x = exchange();
    if (!x || !isLinked() || !scene_) return true;
    // The own phase counts too: a machine cannot pass a phase it has not reached itself.
    if (ownPhase < phase) return false;
    for (int slot = 0; slot < kSlots && slot < scene_->playerCount; ++slot) {
        if (slot == scene_->localSlot || !isHumanSlot(slot)) continue;
        // A machine that left is not waited for.
        if (!x->isSlotMachineConnected(slot)) continue;
        if (peerPhase[slot] < phase) return false;
    }
    return true;
}

bool HandiMenu::sendPhase()
{
    NetPlay::Exchange* x = exchange();
    // With nobody to tell, this reports success so that update clears the flag and carries on.
    if (!x || !scene_) return true;
    const int local = scene_->localSlot;
    // The phase travels plus one, 1 to 3, because ordinary blocks carry 0 in that byte;
    // receivePhases takes the one off again.
    return x->sendToPeers(NetPlay::buildHandicapMenu(local, 0, 0, 0, static_cast<uint8_t>(local),
                                                     static_cast<uint8_t>(ownPhase + 1)));
}

bool HandiMenu::allReady() const
{
    for (int slot = 0; slot < kSlots; ++slot) {
        const HandiSelector* s = selectors_[slot];
        // Other humans' slots are left out, as player 1 cannot decide for them.
        if (s && (slot == 0 || isComputerSlot(slot)) && !s->decided) return true;
    }
    return false;
}

void HandiMenu::confirmAll()
{
    // The peers get a single all-OK block and each runs this same loop on its own selectors.
    // Levels stay as they stand, and confirmNow skips the blinking.
    for (int slot = 0; slot < kSlots; ++slot) {
        HandiSelector* s = selectors_[slot];
        if (!s || !(slot == 0 || isComputerSlot(slot))) continue;
        s->confirmNow();
        received[slot] = 0;
        receivedState[slot] = static_cast<uint8_t>((receivedState[slot] | kDecidedBit) & ~kCancel);
    }
}

void HandiMenu::reopenPrevious(int fromSlot)
{
    // Other humans are skipped: with humans in slots 0 and 1 and computers in 2 and 3, a cancel
    // from slot 2 reopens slot 0.
    for (int slot = fromSlot - 1; slot >= 0; --slot) {
        HandiSelector* s = selectors_[slot];
        if (!s || !(slot == 0 || isComputerSlot(slot))) continue;
        s->state = HandiSelector::kChoosing;
        s->decided = 0;
        s->activate(0, 0, true);
        return;
    }
}

// [SECTION] slots

NetPlay::Exchange* HandiMenu::exchange() const
{
    // The flag decides, not the pointer, so an exchange set to null through useExchange still
    // hides the scene's.
    if (ownExchange_) return exchange_;
    return scene_ ? scene_->messageExchange() : nullptr;
}

// During a replay the menu counts as unlinked even if an exchange exists, which makes all slots
// local and lets the phase checks pass.
bool HandiMenu::isLinked() const { return exchange() != nullptr && Replay::replayPlayer == nullptr; }

bool HandiMenu::isHumanSlot(int slot) const
{
    if (slot < 0 || slot >= kSlots) return false;
    const MatchEntry& e = matchSettings.entries[slot];
    return !entryIsEmpty(e) && entryComputerNumber(e) == 0;
}

bool HandiMenu::isComputerSlot(int slot) const
{
    if (slot < 0 || slot >= kSlots) return false;
    const MatchEntry& e = matchSettings.entries[slot];
    return !entryIsEmpty(e) && entryComputerNumber(e) != 0;
}

bool HandiMenu::isLocalSlot(int slot) const
{
    if (!isLinked() || !scene_) return true;
    // Player 1 chooses for the computers: they belong to slot 0's machine.
    if (isComputerSlot(slot)) return scene_->localSlot == 0;
    return slot == scene_->localSlot;
}

} // namespace Nubi
