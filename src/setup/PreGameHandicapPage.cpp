// The handicap page of the pre-game settings screen (a level 0-4 per player), the OK marks on
// the player panel and the ready page of a network match.

#include <cstdio>

#include "online/MatchSettings.h"
#include "online/LockstepExchange.h"
#include "runtime/Input.h"
#include "runtime/SceneId.h"
#include "setup/PreGameSettingTask.h"

namespace {

// Up and down are tested against the repeat word, and decide, back and start against the trigger
// word.
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kStart = 0x8, kUp = 0x40, kDown = 0x80;

// The mask wraps an out-of-range player into the table instead of reading past it; this works only
// while kPlayerCount is a power of two.
const Input::InputPlayerState& inputOf(int player)
{
    return Input::inputPlayerStates[player & (Input::kPlayerCount - 1)];
}

} // namespace

// There are two sets of balloons: the first serves players 0 to 3 of a match without a roster, the
// second everybody else. Player 2 gets balloons[0][2] without a roster and balloons[1][2] with
// one.
PreGameSetting::LayerControlHandiBalloon& PreGameSettingTask::balloonOf(int player)
{
    player &= kPlayers - 1;
    return balloons[player < 4 && !useRoster ? 0 : 1][player];
}

// Must choose its set by the same test as balloonOf, or a player's arrow and balloon would come
// from different sets.
PreGameSetting::LayerControlHandiArrow& PreGameSettingTask::arrowOf(int player)
{
    player &= kPlayers - 1;
    return handiArrows[player < 4 && !useRoster ? 0 : 1][player];
}

// When this holds and there is no exchange, runHandicapInput reads no buttons for the page. It
// also drops the 30 frames at the end, and leaveHandicapPage leaves the OK marks alone.
bool PreGameSettingTask::skipsLocalHandicap() const
{
    return matchSettings.matchKind == MatchKind::Legacy && isOnline();
}

// The seat check keeps marks to players who have a place on the panel. okMarkPosition writes 0, 0
// before it looks for the cast, so x and y are defined even when the lookup fails.
void PreGameSettingTask::showOkMark(int player)
{
    if (player < 0 || player >= kPlayers || player >= playerInfo.seats) return;
    float x, y;
    playerInfo.okMarkPosition(player, &x, &y);
    okMarks[player].setVisible(true);
    okMarks[player].moveTo(x, y);
    okMarks[player].playIn();
}

// Prepares every slot of the page; showHandicapPage runs after it, since that reads the slot
// positions this layout animation sets, and then hides the balloons that are not to be set here.
void PreGameSettingTask::enterHandicapPage()
{
    cursor = 0;
    handiSet.setVisible(true);
    handiSet.setLayoutPosition(layoutKind);
    for (int n = 0; n < playerCount(); ++n) {
        PreGameSetting::LayerControlHandiBalloon& balloon = balloonOf(n);
        balloon.setVisible(true);
        // The picture counts from the balloon's shared value: player 5 on a balloon with shared 4
        // shows picture 1. A negative result leaves the picture as it is.
        balloon.setCastPattern("hand_bg", n - balloon.shared);
        arrowOf(n).setVisible(true);
        char style[24];
        std::snprintf(style, sizeof style, "style_%dp", n + 1);
        arrowOf(n).play(style);
    }
    playerInfo.play("in_hande");
    // play does not touch the state here, and a leftover kOut would make the panel's update hide
    // it when this animation ends.
    playerInfo.state = 0;
    mainSet.play("in_hande");
    for (PreGameSetting::LayerControlMainItem& item : mainItems) item.play("in_hande");
    for (PreGameSetting::LayerControlMainButton& button : mainButtons) button.playOut();
    upArrow.playOut();
    okMask = 0;
}

void PreGameSettingTask::showHandicapPage()
{
    handiSet.playIn();
    const int count = playerCount();
    for (int n = 0; n < count; ++n) {
        float x, y;
        handiSet.slotPosition(n, &x, &y);
        balloonOf(n).moveTo(x, y);
        arrowOf(n).moveTo(x, y);
        const int level = handicapOf(n);
        // A level of 5 or more is not put on the balloon, which then keeps the level it had.
        if (level < 5) balloonOf(n).setLevel(level);
    }
    const bool online = exchange() != nullptr;
    for (int n = 0; n < count; ++n) {
        // Online every cabinet sets its own player's level; the others arrive by the exchange.
        const bool human = online ? n == localSlot() : !isComputer(n) && (!useRoster || n == 0);
        // Offline, computers start hidden, and with a roster so does everyone but player 0.
        // focusHandicap brings their balloons in when the cursor reaches them.
        if (human) {
            balloonOf(n).setVisible(true);
            balloonOf(n).playIn();
            arrowOf(n).setVisible(true);
            arrowOf(n).playIn();
        } else {
            balloonOf(n).setVisible(false);
            arrowOf(n).setVisible(false);
        }
    }
}

// Up lowers the number and down raises it, wrapping at both ends: up from 0 gives 4, down from 4
// gives 0. Up wins if both bits are set. Only the balloon changes; the panel takes the level in
// confirmHandicap.
void PreGameSettingTask::stepHandicapLevel(int player, uint32_t directions)
{
    PreGameSetting::LayerControlHandiBalloon& balloon = balloonOf(player);
    PreGameSetting::LayerControlHandiArrow& arrow = arrowOf(player);
    int level = balloon.level;
    if (directions & kUp) {
        // An arrow on its way out must keep kArrowOut, because its update hides the layer only
        // from that state.
        if (arrow.state != PreGameSetting::LayerControlArrow::kArrowOut) {
            arrow.play("press_up", true);
            arrow.state = PreGameSetting::LayerControlArrow::kPressA;
        }
        level = level == 0 ? 4 : level - 1;
        playSe(kSeMove);
    } else if (directions & kDown) {
        if (arrow.state != PreGameSetting::LayerControlArrow::kArrowOut) {
            arrow.play("press_down", true);
            arrow.state = PreGameSetting::LayerControlArrow::kPressB;
        }
        level = level >= 4 ? 0 : level + 1;
        playSe(kSeMove);
    }
    balloon.setLevel(level);
}

// Copies the balloon's level to the panel, from which runHandicapInput later fills the entries.
// The caller sets the player's okMask bit itself.
void PreGameSettingTask::confirmHandicap(int player)
{
    playSe(kSeDecide);
    balloonOf(player).playOut();
    arrowOf(player).playOut();
    playerInfo.setLevel(player, balloonOf(player).level);
    showOkMark(player);
}

void PreGameSettingTask::focusHandicap(int player, bool on)
{
    if (on) {
        balloonOf(player).setVisible(true);
        balloonOf(player).playIn();
        arrowOf(player).setVisible(true);
        arrowOf(player).playIn();
        // The panel holds the level last confirmed, so stepping back to a player shows that choice
        // again. The range test is needed because levels is indexed directly, while balloonOf
        // masks its argument.
        if (player >= 0 && player < kPlayers) balloonOf(player).setLevel(playerInfo.levels[player]);
    } else {
        balloonOf(player).playOut();
        arrowOf(player).playOut();
    }
}

void PreGameSettingTask::runHandicapOnline()
{
    // Only the local player is set here, with the menu player's input; the peers' levels are
    // theirs to set and are not waited for.
    const int self = localSlot();
    const int count = playerCount();
    // With the peers' bits set in advance, the local confirmation alone completes the mask: for
    // four players and self 1 this gives 0xD, and confirming adds 0x2 to make 0xF.
    for (int n = 0; n < count; ++n)
        if (n != self) okMask = static_cast<uint8_t>(okMask | (1u << n));
    // Once confirmed, the local player's buttons are ignored, so a second press cannot change the
    // level or replay the sound.
    if (self >= count || (okMask & (1u << self))) return;
    const Input::InputPlayerState& in = inputOf(menuInputPlayer);
    if (in.repeat & (kUp | kDown)) stepHandicapLevel(self, in.repeat);
    if (in.trigger & (kDecide | kStart)) {
        okMask = static_cast<uint8_t>(okMask | (1u << self));
        confirmHandicap(self);
    } else if (in.trigger & kBack) {
        playSe(kSeBack);
        // The own bit stays clear and the state is no longer kInput, so runHandicapInput returns
        // before it writes any level.
        state = kPageOutWait;
    }
}

void PreGameSettingTask::runHandicapInput()
{
    const int count = playerCount();
    const bool online = exchange() != nullptr;
    if (online) runHandicapOnline();
    else if (!skipsLocalHandicap()) {
        // With several pads in play each human sets their own level at the same time; otherwise
        // the menu player's pad goes through the players one after another.
        if ((!hasComputer || severalHumans) && layoutKind != 0 && !useRoster) runHandicapTogether();
        else runHandicapTurns();
    }
    // Back may have ended the page in the handlers above; going on could store levels the player
    // has just left.
    if (state != kInput) return;
    for (int n = 0; n < count; ++n)
        if (!(okMask & (1u << n))) return;
    // Everybody confirmed: the levels the panel keeps become the entries' (online only the
    // local player's: the others come from their cabinets).
    for (int n = 0; n < count; ++n)
        if (!online || n == localSlot()) setHandicap(n, playerInfo.levels[n]);
    frames = skipsLocalHandicap() ? 0 : 30;
    state = kPageOutWait;
}

// The cursor is the player being set. Decide confirms and moves on, and on the last player the
// cursor stays put while the full okMask lets runHandicapInput finish the page.
void PreGameSettingTask::runHandicapTurns()
{
    const Input::InputPlayerState& in = inputOf(menuInputPlayer);
    const int count = playerCount();
    if (count <= 0) return;
    if (cursor >= count) cursor = static_cast<int8_t>(count - 1);
    if (in.repeat & (kUp | kDown)) stepHandicapLevel(cursor, in.repeat);
    if (in.trigger & kDecide) {
        okMask = static_cast<uint8_t>(okMask | (1u << cursor));
        confirmHandicap(cursor);
        if (cursor + 1 < count) {
            ++cursor;
            focusHandicap(cursor, true);
        }
    } else if (in.trigger & kStart) {
        // Start takes the current and every later player with the levels they show.
        for (int n = cursor; n < count; ++n) okMask = static_cast<uint8_t>(okMask | (1u << n));
        // Only the cursor's balloon is copied to the panel; later players go into the match with
        // the levels the panel already keeps for them.
        confirmHandicap(cursor);
        for (int n = cursor; n < count; ++n) showOkMark(n);
    } else if (in.trigger & kBack) {
        if (cursor == 0) {
            playSe(kSeBack);
            state = kPageOutWait;
            return;
        }
        // The previous player has to confirm again, so their bit is cleared: from cursor 2 with
        // mask 0x3, the cursor becomes 1 and the mask 0x1.
        const int old = cursor--;
        okMask = static_cast<uint8_t>(okMask & ~(1u << cursor));
        focusHandicap(old, false);
        playSe(kSeBack);
        focusHandicap(cursor, true);
        if (hasComputer || useRoster) okMarks[cursor].playOut();
    }
}

// Humans each use their own pad, while computers are set one at a time with pad 0, and only when
// the cursor stands on them.
void PreGameSettingTask::runHandicapTogether()
{
    const int count = playerCount();
    for (int k = 0; k < count; ++k) {
        const bool computer = isComputer(k);
        if (computer && k != cursor) continue;
        const Input::InputPlayerState& in = inputOf(computer ? 0 : k);
        const uint8_t bit = static_cast<uint8_t>(1u << k);
        if (!(okMask & bit) && (in.repeat & (kUp | kDown))) stepHandicapLevel(k, in.repeat);
        if (!(in.trigger & (kDecide | kStart))) continue;
        if (!(okMask & bit)) {
            okMask |= bit;
            confirmHandicap(k);
        }
        if (severalHumans && k == cursor) {
            // The menu player goes on to set the computers' levels one by one.
            int next = cursor;
            // Looks for the next computer after the cursor, passing over humans. With players 0
            // and 1 human and 2 and 3 computers, the cursor goes 0, 2, 3 and then stays at 3.
            for (int turn = 0; turn < count; ++turn) {
                ++next;
                if (next >= count || isComputer(next)) break;
            }
            if (next < count) {
                cursor = static_cast<int8_t>(next);
                focusHandicap(cursor, true);
            } else {
                cursor = static_cast<int8_t>(count - 1);
            }
            // Leaving the loop here matters: computers read pad 0, so the same press would
            // otherwise confirm the newly focused computer in this very frame.
            return;
        }
    }
}

void PreGameSettingTask::leaveHandicapPage()
{
    handiSet.playOut();
    for (int n = 0; n < kPlayers; ++n) {
        balloonOf(n).playOut();
        arrowOf(n).playOut();
    }
    playerInfo.play("out_hande");
    playerInfo.state = 0;
    mainSet.play("out_hande");
    for (PreGameSetting::LayerControlMainItem& item : mainItems) item.play("out_hande");
    for (int n = 0; n < playerCount(); ++n) {
        // Reloads the panel from the entries, so levels confirmed on the page but dropped by going
        // back do not stay on display.
        if (hasComputer) playerInfo.setLevel(n, handicapOf(n));
        if (!skipsLocalHandicap()) okMarks[n].playOut();
    }
    cursor = 1;
}

// Each cabinet marks itself ready, but only the host judges whether all are: three players need
// mask 0x7. A guest waits for leaving to be set, even if its own mask is full.
void PreGameSettingTask::runReadyPage()
{
    const Input::InputPlayerState& in = inputOf(menuInputPlayer);
    const int self = localSlot();
    readyMask = static_cast<uint8_t>(readyMask | (1u << self));
    if (isHost()) {
        const int count = playerCount();
        bool all = true;
        for (int n = 0; n < count; ++n)
            if (!(readyMask & (1u << n))) all = false;
        if (all) leaving = 1;
    }
    // Tested before back, so a player can no longer withdraw once the start is decided.
    if (leaving) {
        choice = kChoiceStart;
        state = kPageOutWait;
        playSe(kSeDecide);
        frames = 30;
    } else if (in.trigger & kBack) {
        state = kPageOutWait;
        readyMask = static_cast<uint8_t>(readyMask & ~(1u << self));
        playSe(kSeBack);
    }
}

void PreGameSettingTask::leaveReadyPage()
{
    for (PreGameSetting::LayerControlOkMark& mark : okMarks) mark.playOut();
    // Going back keeps the main page's parts on screen; only a start plays them out.
    if (choice == kChoiceStart) {
        for (PreGameSetting::LayerControlMainButton& button : mainButtons) button.playOut();
        mainSet.playOut();
        for (PreGameSetting::LayerControlMainItem& item : mainItems) item.playOut();
        playerInfo.playOut();
    }
    cursor = 0;
}

// Brings the OK marks and shown levels in line with readyMask and the entries. Animations start
// only where a mark differs from its wanted state, so repeated calls do no harm.
void PreGameSettingTask::refreshNetworkMarks()
{
    const int count = playerCount();
    // The comparison with kInput relies on the order of the state values: the marks appear on the
    // main page only from the input state on.
    const bool marksPage = ((page == kMainPage || page == kMainKept) && state >= kInput) || page == kReadyPage;
    for (int n = 0; n < count; ++n) {
        PreGameSetting::LayerControlOkMark& mark = okMarks[n];
        const bool shown = mark.shown();
        const bool ready = (readyMask & (1u << n)) != 0;
        if (marksPage && ready && !shown && mark.present()) {
            mark.setVisible(true);
            mark.playIn();
        } else if (shown && (!marksPage || !ready) && mark.state != PreGameSetting::LayerControlBase::kOut) {
            // playOut sets kOut, which bars this branch while the animation runs. A mark made
            // ready again meanwhile still counts as shown and returns only after it has been
            // hidden.
            mark.playOut();
        }
        if (n < playerInfo.seats) {
            float x, y;
            playerInfo.okMarkPosition(n, &x, &y);
            mark.moveTo(x, y);
        }
        playerInfo.setLevel(n, handicapOf(n));
    }
    if (!isHost()) mirrorHostValues();
}
