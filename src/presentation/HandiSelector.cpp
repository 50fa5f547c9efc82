#include "presentation/HandiSelector.h"

#include "graphic/Sprite.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/HandiDrawerTex.h"
#include "presentation/HandiMenu.h"
#include "runtime/Input.h"
#include "runtime/SceneId.h"
#include "runtime/SineTable.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cmath>

namespace Nubi {

namespace {

constexpr int kSoundDecide = 72;
constexpr int kSoundCancel = 73;
constexpr int kSoundMove = 75;

// The corner of a window where a slot's marker sits.
constexpr float kCorner[4][2] = {{-40.0f, -14.0f}, {40.0f, -14.0f}, {-40.0f, 14.0f}, {40.0f, 14.0f}};

// Cells of the window sheet: markers 20 x 20 by slot, labels 80 x 40 by slot and by whose
// slot it is (this machine's player, another human, a computer or another machine's slot).
constexpr float kMarkerU = 272.0f, kMarkerV = 0.0f, kMarkerSize = 20.0f;
constexpr float kLabelV = 176.0f, kLabelWidth = 80.0f, kLabelHeight = 40.0f;
// The marker and the label stand on the same point, on the line half-way between the row of
// the level and the next row up (upper corners) or down (lower corners). A label's tag lies
// on that line too, in the gap between the two rows' letters, toward the window's middle: it
// names the chooser without hiding a level's name, and by the window at the screen's left
// edge it stays on the screen. The cell starts beside the marker; an upper corner's tag
// stands at the cell's near end, a lower corner's past the window's middle, since a lower
// slot one level above its window's upper partner shares his line.
SprPair labelPivot(int slot)
{
    const bool left = kCorner[slot & 3][0] < 0.0f;
    const float half = kMarkerSize / 2.0f;
    return {left ? -half : kLabelWidth + half, kLabelHeight / 2.0f};
}

const ::Input::InputPlayerState* inputOf(int player)
{
    return player >= 0 && player < ::Input::kPlayerCount ? &::Input::inputPlayerStates[player] : nullptr;
}

} // namespace

HandiSelector::HandiSelector(HandiMenu* menu, int selectorSlot, int startLevel)
    : TaskBase(4, menu), slot(selectorSlot), controller(selectorSlot), level(startLevel), menu_(menu)
{
    Main::Base* scene = menu ? menu->scene() : nullptr;
    Manager* manager = scene ? scene->getManager() : nullptr;
    windowIndex = manager ? (manager->getPosition(slot) & 1) : (slot & 1);
    if (scene && scene->sceneKind == SceneKind::Endless) windowIndex = 0;
    ResTex* sheet = menu ? menu->windowSheet() : nullptr;
    marker = new Sprite(this, sheet);
    label = new Sprite(this, sheet);
    int whose = 2;
    if (menu && menu->isHumanSlot(slot)) whose = menu->isLocalSlot(slot) ? 0 : 1;
    if (marker) {
        marker->u = kMarkerU + kMarkerSize * static_cast<float>(slot & 3);
        marker->v = kMarkerV;
        marker->width = marker->height = kMarkerSize;
        marker->pivot = {kMarkerSize / 2.0f, kMarkerSize / 2.0f};
        marker->layer = 9;
        marker->updateQuad();
    }
    if (label) {
        label->u = kLabelWidth * static_cast<float>(slot & 3);
        label->v = kLabelV + kLabelHeight * static_cast<float>(whose);
        label->width = kLabelWidth;
        label->height = kLabelHeight;
        label->pivot = labelPivot(slot);
        label->layer = 9;
        label->updateQuad();
    }
    showSprites(false);
}

void HandiSelector::showSprites(bool shown)
{
    spritesShown = shown ? 1 : 0;
    if (marker) marker->setVisible(shown);
    if (label) label->setVisible(shown);
}

void HandiSelector::activate(int player, int startDelay, bool shown)
{
    active = 1;
    controller = player;
    delay = startDelay;
    frames = 0;
    showSprites(shown);
}

void HandiSelector::confirmNow()
{
    state = kConfirmed;
    decided = 1;
    active = 1;
    showSprites(false);
}

void HandiSelector::applyLevel()
{
    Main::Base* scene = menu_ ? menu_->scene() : nullptr;
    Manager* manager = scene ? scene->getManager() : nullptr;
    if (!manager) return;
    Player::NubiPlayerBase* p = manager->getMatchPlayer(slot);
    if (!p) return;
    p->applyHandicap(level, false);
    p->setComputerSubstitute(variant != 0);
}

void HandiSelector::update()
{
    if (!active || !menu_ || !menu_->active || menu_->done) return;
    const bool local = menu_->isLocalSlot(slot);
    // The outgoing queue is full: wait until the peers have taken what waits.
    if (local && menu_->isLinked() && menu_->queueCount >= HandiMenu::kQueueBlocks) return;
    HandiDrawerTex* window = menu_->window(windowIndex);
    if (delay > 0) {
        --delay;
        if (window) window->focusedPlayerPlusOne = slot + 1;
        return;
    }
    switch (state) {
    case kChoosing: {
        showSprites(true);
        bool allOk = false;
        if (input(&allOk)) {
            menu_->received[slot] = 0;
            frames = 0;
            state = kConfirming;
            if (allOk) menu_->confirmAll();
        } else if (isComputerSlotChoosing()) {
            cancel();
        }
        break;
    }
    case kConfirming:
        ++frames;
        if (marker) marker->setVisible((frames & 4) == 0);
        if (label) label->setVisible((frames & 4) == 0);
        if (frames >= kBlinkFrames) {
            if (controller == 0) {
                for (int next = slot + 1; next < HandiMenu::kSlots; ++next) {
                    HandiSelector* s = menu_->selector(next);
                    if (!s || !menu_->isComputerSlot(next) || s->decided) continue;
                    s->state = kChoosing;
                    s->activate(0, 1, false);
                    break;
                }
            }
            showSprites(false);
            decided = 1;
            state = kConfirmed;
        }
        break;
    case kConfirmed:
        cancel();
        break;
    default:
        break;
    }
    if (state == kConfirmed || !active) return;
    if (window) {
        window->focusedPlayerPlusOne = slot + 1;
        if (level >= 0 && level < HandiDrawerTex::kRows) window->highlight[level] = 1;
    }
    placeSprites();
}

bool HandiSelector::isComputerSlotChoosing() const { return menu_ && menu_->isComputerSlot(slot) && state == kChoosing; }

void HandiSelector::placeSprites()
{
    HandiDrawerTex* window = menu_->window(windowIndex);
    if (!window) return;
    const uint32_t matchFrame = static_cast<uint32_t>(menu_->frames);
    float sway = 0.0f;
    if (state == kChoosing) {
        const uint32_t angle = (static_cast<uint32_t>(level) * 0x300u + 0x400u) * matchFrame + static_cast<uint32_t>(slot) * 0x2000u;
        float sine = 0.0f, cosine = 0.0f;
        sineTable256SinCos16(static_cast<uint16_t>(angle), &sine, &cosine);
        sway = 3.0f * sine;
    }
    // The row follows the window's size as it grows and opens; the corner offset does not.
    const float step = HandiDrawerTex::kRowSpacing * window->scale * window->openness;
    const float rowY = static_cast<float>(level) * step - 2.0f * step + window->y;
    const SprPair at{window->x + sway + kCorner[slot & 3][0], rowY + kCorner[slot & 3][1]};
    if (marker) marker->position = at;
    if (label) label->position = at;
}

int HandiSelector::levelAtPointer(float px, float py) const
{
    const HandiDrawerTex* window = menu_ ? menu_->window(windowIndex) : nullptr;
    if (!window) return -1;
    // Each row's area is 80 wide around the window's middle and 20 high, the rows 28 apart
    // at the window's scale around its middle row (level 2).
    const float step = HandiDrawerTex::kRowSpacing * window->scale;
    const int rowStep = menu_->mode == 3 ? 2 : 1;
    for (int row = 0; row < HandiDrawerTex::kRows; row += rowStep) {
        const float y = static_cast<float>(row) * step - 2.0f * step + window->y;
        if (std::fabs(px - window->x) <= 40.0f && std::fabs(py - y) <= 10.0f) return row;
    }
    return -1;
}

int HandiSelector::inputPlayer() const { return menu_->isLinked() ? ::menuInputPlayer : controller; }

bool HandiSelector::input(bool* allOk)
{
    Main::Base* scene = menu_->scene();
    const int matchKind = scene ? scene->matchKind : 0;
    const bool ownSlot = scene && slot == scene->localSlot && menu_->isHumanSlot(slot);
    const bool forPlayerOne = slot == 0 || menu_->isComputerSlot(slot);
    const int oldLevel = level;
    bool decidedNow = false;
    // An online player who does not choose plays with the level shown. The all-OK goes with
    // it only where its button stands (slot 0's machine, with computers to choose for): any
    // other machine deciding for player 1 would take his choice out of his hands.
    const bool timedOut = matchKind == MatchKind::Network && ownSlot && menu_->frames >= HandiMenu::kAutoDecideFrames;
    const bool chosenHere = menu_->isLocalSlot(slot) && (ownSlot || menu_->isComputerSlot(slot) || !menu_->isLinked());
    if (timedOut) {
        decidedNow = true;
        *allOk = menu_->allOkDisplay() && menu_->allReady();
    } else if (chosenHere) {
        const ::Input::InputPlayerState* in = inputOf(inputPlayer());
        if (!in) return false;
        const uint32_t trigger = in->trigger;
        // A pointer press: on the all-OK button, or on a level row of the window.
        const ::Input::InputPointer* pointer =
            (trigger & ::Input::kButtonPointer) && in == inputOf(0) ? &::Input::inputPointers[0] : nullptr;
        const int pointed = pointer ? levelAtPointer(pointer->x, pointer->y) : -1;
        if (forPlayerOne && menu_->hasComputerSlots && menu_->allReady() &&
            ((trigger & ::Input::kButtonKey7) || (pointer && onAllOkButton(pointer->x, pointer->y)))) {
            *allOk = true;
            decidedNow = true;
        } else if (pointed >= 0) {
            level = pointed;
            if (HandiDrawerTex* window = menu_->window(windowIndex)) window->highlight[pointed] = 1;
            decidedNow = true;
        } else if (trigger & (::Input::kButtonKey0 | ::Input::kButtonKey7)) {
            decidedNow = true;
        } else {
            const int step = menu_->mode == 3 ? 2 : 1;
            if (in->repeat & ::Input::kButtonUp) {
                level -= step;
                if (level < 0) level = (trigger & ::Input::kButtonUp) ? 4 : 0;
            } else if (in->repeat & ::Input::kButtonDown) {
                level += step;
                if (level > 4) level = (trigger & ::Input::kButtonDown) ? 0 : 4;
            }
        }
        if (decidedNow && matchKind != MatchKind::Network) {
            // In a local match the menu player gives every other slot's choice (a computer's
            // or a second person's) its variant with key 6; his own choice takes it from key 4.
            const ::Input::InputPlayerState* menuIn = inputOf(::menuInputPlayer);
            if (!ownSlot && matchKind == MatchKind::Ordinary)
                variant = menuIn && (menuIn->held & ::Input::kButtonKey6) ? 1 : 0;
            else
                variant = (in->held & ::Input::kButtonKey4) ? 1 : 0;
        }
    } else {
        uint8_t block = 0;
        if (!menu_->receiveSlot(slot, &block)) return false;
        if (block & HandiMenu::kCancel) return false;
        level = block & HandiMenu::kLevelMask;
        decidedNow = (block & (HandiMenu::kDecidedBit | HandiMenu::kAllOk)) != 0;
        // Only player 1's choices confirm the rest of his: an all-OK from another slot's
        // machine decides that slot alone.
        *allOk = (block & HandiMenu::kAllOk) && forPlayerOne;
        variant = (block & HandiMenu::kVariant) ? 1 : 0;
    }
    // What is chosen on this machine goes out to the peers, the choice made for a player who
    // ran out of time too: they wait for every slot's decision.
    if ((timedOut || chosenHere) && menu_->isLinked() && (decidedNow || level != oldLevel)) {
        uint8_t block = static_cast<uint8_t>(level & HandiMenu::kLevelMask);
        if (decidedNow) block |= HandiMenu::kDecidedBit;
        if (*allOk) block |= HandiMenu::kAllOk;
        if (variant) block |= HandiMenu::kVariant;
        menu_->enqueueBlock(slot, block);
    }
    if (decidedNow || *allOk) soundPlaySe(kSoundDecide);
    else if (level != oldLevel) soundPlaySe(kSoundMove);
    if (decidedNow || level != oldLevel) applyLevel();
    return decidedNow;
}

bool HandiSelector::cancel()
{
    Main::Base* scene = menu_->scene();
    const int matchKind = scene ? scene->matchKind : 0;
    const bool ownSlot = scene && slot == scene->localSlot && menu_->isHumanSlot(slot);
    if (matchKind == MatchKind::Network && ownSlot && menu_->frames >= HandiMenu::kAutoDecideFrames) return false;
    bool wanted = false;
    const bool local = menu_->isLocalSlot(slot);
    if (local) {
        // Only the last choice of a chain steps back: a confirmed slot 0 waits while the
        // computer it handed over to is being chosen for or is decided.
        if (state == kConfirmed && controller == 0) {
            for (int next = slot + 1; next < HandiMenu::kSlots; ++next) {
                const HandiSelector* s = menu_->selector(next);
                if (s && menu_->isComputerSlot(next) && s->active && (s->decided || s->state == kChoosing)) return false;
            }
        }
        const ::Input::InputPlayerState* in = inputOf(inputPlayer());
        bool anyUndecided = false;
        for (int s = 0; s < HandiMenu::kSlots; ++s)
            if (menu_->selector(s) && !menu_->selector(s)->decided) anyUndecided = true;
        wanted = in && (in->trigger & ::Input::kButtonKey1) && menu_->ownPhase == 0 && anyUndecided;
    } else if (menu_->isLinked()) {
        uint8_t block = 0;
        if (menu_->receiveSlot(slot, &block) && (block & HandiMenu::kCancel)) wanted = true;
    }
    if (!wanted) return false;
    if (state == kChoosing) {
        // A computer's window gives the choice back to the slot before it.
        showSprites(false);
        active = 0;
        menu_->reopenPrevious(slot);
    } else {
        state = kChoosing;
        decided = 0;
        frames = 0;
        showSprites(true);
    }
    soundPlaySe(kSoundCancel);
    if (local && menu_->isLinked()) menu_->enqueueBlock(slot, static_cast<uint8_t>((level & HandiMenu::kLevelMask) | HandiMenu::kCancel));
    return true;
}

} // namespace Nubi
