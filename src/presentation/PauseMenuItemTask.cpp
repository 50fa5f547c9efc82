#include "presentation/PauseMenuItemTask.h"

#include "graphic/Flitmark/Layer.h"

#include "match/MatchMenus.h"
#include "presentation/PauseMenu.h"
#include "presentation/PauseMenuFlitmarkScenePlayer.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>

namespace Nubi {

namespace {

constexpr int kSoundRefuse = 33;
constexpr int kSoundCursor = 75;

} // namespace

PauseMenuItemTask::PauseMenuItemTask(PauseMenu* menu, int taskIndex, int item, PauseMenuFlitmarkScenePlayer* mainPlayer,
                                     PauseMenuFlitmarkScenePlayer* overlay)
    : TaskBase(kUpdateGroup, menu), menu_(menu), main_(mainPlayer), overlay_(overlay)
{
    index = taskIndex;
    reset(item);
}

void PauseMenuItemTask::reset(int item)
{
    state = 0;
    itemId = item;
    replayItem = item == PauseMenu::kItemReplay ? 1 : 0;
    selected = 0;
    pointerPressed = 0;
    // The machine of the opener drives the menu (every machine in a roster match).
    owner = menu_ && menu_->isController() ? 1 : 0;
}

void PauseMenuItemTask::play(const char* name)
{
    if (!main_ || index < 0) return;
    char full[24];
    std::snprintf(full, sizeof full, "%s%s", name, animationSet == 1 ? "2" : "");
    main_->playLayerAnimation(index, full);
}

void PauseMenuItemTask::update()
{
    if (!menu_ || !menu_->openFlag) {
        TaskBase::kill(this);
        return;
    }
    if (index < 0) updateHeader();
    else updateItem();
}

void PauseMenuItemTask::updateHeader()
{
    const bool open = !main_ || main_->openState == PauseMenuFlitmarkScenePlayer::kOpen;
    switch (state) {
    case 0:
        // A decision taken while the menu was still coming in has already started the way
        // out (its item played "out" on the index layer): the menu must not be opened again
        // over it, or the close it waits for would never come.
        if (main_ && main_->openState == PauseMenuFlitmarkScenePlayer::kClosing) {
            if (overlay_) overlay_->playLayerAnimation(-1, "out");
            state = 3;
            break;
        }
        if (!main_ || main_->isLayerAnimationEnded(-1)) {
            if (main_) {
                main_->playLayerAnimation(-1, "loop");
                main_->openState = PauseMenuFlitmarkScenePlayer::kOpen;
                main_->computeHitRectangles();
                // The time to choose is counted from when the menu stands open, not from when
                // it was built: its way in takes none of it.
                if (menu_->isNetworkKind() && menu_->hasTimeLimit())
                    if (const Menu::MenuKind* k = Menu::menuKind(menu_->kind)) main_->startCountdown(k->time);
            }
            if (overlay_) overlay_->playLayerAnimation(-1, "loop");
            state = 1;
        }
        break;
    case 1:
        // A peer that left ends a timed menu's countdown at once.
        if (menu_->isNetworkKind() && menu_->hasTimeLimit() && !menu_->timedOut && menu_->peerGone()) menu_->timeOut();
        if (main_ && main_->countdownTimedOut && !menu_->timedOut) menu_->timeOut();
        // Over the internet the balloon says that a play again waits for the other side; on a
        // follower it also says that his choice waits for the leader's.
        if (main_ && !main_->balloonShown &&
            ((menu_->internetMatch() && menu_->matchingWaits()) || menu_->wish() != 0))
            main_->showBalloon();
        if (menu_->timedOut && (!main_ || !main_->countdownRunning)) {
            if (main_) main_->hideBalloon();
            state = 2;
            break;
        }
        if (!open) {
            if (overlay_) overlay_->playLayerAnimation(-1, "out");
            if (main_) main_->hideBalloon();
            state = 3;
        }
        break;
    case 2:
        if (!open) {
            if (overlay_) overlay_->playLayerAnimation(-1, "out");
            state = 3;
        }
        break;
    case 3:
        if (!main_ || main_->isLayerAnimationEnded(-1)) {
            if (main_) main_->openState = PauseMenuFlitmarkScenePlayer::kClosed;
            menu_->setResult(menu_->decidedItem);
            if (menu_->isNetworkKind() && menu_->decidedItem == PauseMenu::kItemReplay && main_ && main_->secondsLeft > 0)
                menu_->cancelMatching = 1;
            state = 4;
        }
        break;
    default:
        break;
    }
}

void PauseMenuItemTask::pointerStep()
{
    if (!owner || !main_ || main_->openState != PauseMenuFlitmarkScenePlayer::kOpen) return;
    if (menu_->result != 0 || menu_->decidedItem != 0) return;
    const int p = ::menuInputPlayer;
    if (p < 0 || p >= ::Input::kPlayerCount) return;
    const ::Input::InputPlayerState& in = ::Input::inputPlayerStates[p];
    const float* r = main_->hit[index < PauseMenuFlitmarkScenePlayer::kMaxPanels ? index : 0];
    const bool inside = inputPointerInRect(r[0], r[1], r[2], r[3]);
    if (in.held & ::Input::kButtonPointer) {
        if (inside && menu_->cursor != index) {
            menu_->cursor = index;
            soundPlaySe(kSoundCursor);
        }
        if (inside && (in.trigger & ::Input::kButtonPointer)) pointerPressed = 1;
        return;
    }
    if (pointerPressed && inside) {
        if (menu_->isRefused(itemId)) soundPlaySe(kSoundRefuse);
        else menu_->choose(index);
    }
    pointerPressed = 0;
}

void PauseMenuItemTask::updateItem()
{
    pointerStep();
    const bool atCursor = menu_->cursor == index;
    switch (state) {
    case 0:
        if (main_ && main_->openState == PauseMenuFlitmarkScenePlayer::kClosing) {
            if (atCursor) main_->countdownRunning = 0;
            play(atCursor ? "out_on" : "out_off");
            state = 3;
        } else if ((selected != 0) != atCursor) {
            selected = atCursor ? 1 : 0;
            play(atCursor ? "on" : "off");
            state = 1;
        } else if (selected && menu_->decidedItem != 0) {
            play("press");
            if (main_) main_->pressed = 1;
            state = 2;
        }
        break;
    case 1:
        if (!main_ || main_->isLayerAnimationEnded(index)) {
            play(selected ? "loop_on" : "loop_off");
            state = 0;
        }
        break;
    case 2:
        if (!main_ || main_->isLayerAnimationEnded(index)) {
            if (main_) {
                main_->openState = PauseMenuFlitmarkScenePlayer::kClosing;
                main_->playLayerAnimation(-1, "out");
                if (Flitmark::LayerHandle time = main_->findLayer("time")) time.get()->playAnimationByName("out");
                main_->pressed = 0;
            }
            play("out_on");
            state = 3;
        }
        break;
    default:
        break;
    }
}

} // namespace Nubi
