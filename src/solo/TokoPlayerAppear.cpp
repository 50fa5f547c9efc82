#include "solo/TokoPlayerAppear.h"

#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/Effect2P.h"
#include "presentation/FieldBgBlaze2P.h"
#include "presentation/NubiField2P.h"
#include "rules/FieldCell.h"
#include "rules/NubiFieldBase.h"
#include "solo/FieldMoveSmokeEff.h"

namespace Nubi::P2P {

TokoPlayerAppear::TokoPlayerAppear(TaskBase* fieldView, int slot)
    : TaskBase(6, fieldView), view_(static_cast<NubiField2P*>(fieldView)), slot_(slot)
{
    restart();
}

void TokoPlayerAppear::restart()
{
    x = kStartX;
    y = 0.0f;
    framesLeft = kSlideFrames;
    vx = -2.0f * kStartX / kSlideFrames;
    vy = 0.0f;
    ax = -vx / kSlideFrames;
    ay = 0.0f;
    amplitude = 1.0f;
    angle = 0;
    phase = 0;
    // A Blaze field's background bends with the leaning rows and leaves its frame off while
    // the field comes in.
    setBlazeBackgroundSliding(true);
    applyOffset();
}

void TokoPlayerAppear::setBlazeBackgroundSliding(bool sliding)
{
    auto* background = view_ ? dynamic_cast<FieldBgBlaze2P*>(view_->getBackground()) : nullptr;
    if (!background) return;
    background->setWarp(sliding);
    background->setShowFrame(!sliding);
}

Field::NubiFieldBase* TokoPlayerAppear::field() const
{
    Manager* manager = managerInstance;
    Player::NubiPlayerBase* player = manager ? manager->getMatchPlayer(slot_) : nullptr;
    return player ? player->getField() : nullptr;
}

float TokoPlayerAppear::rowLean(int row, int rows, uint16_t angle, float amplitude)
{
    // The rows lean like a jelly: the top row by twice the swing, the bottom not at all.
    const float b = tableSine(static_cast<uint16_t>(angle + kQuarterTurn)) * amplitude;
    const int steps = rows > 1 ? rows - 1 : 1;
    const uint16_t theta = static_cast<uint16_t>((row - 1) * kQuarterTurn / steps);
    const float c = tableSine(static_cast<uint16_t>(theta + kQuarterTurn));
    return 2.0f * b * c * c;
}

void TokoPlayerAppear::applyOffset()
{
    // A display drawn mirrored (the right-hand side) takes its offset mirrored too: the field
    // always comes in from outside the screen on its own side.
    if (view_) view_->offset = {view_->localScale.x < 0.0f ? -x : x, y};
    if (Field::NubiFieldBase* f = field()) {
        const int rows = f->getRowCount() - 2;
        for (int row = 1; row <= rows; ++row) f->setRowOffset(row, rowLean(row, rows, angle, amplitude));
    }
}

void TokoPlayerAppear::startOpponent(int slot)
{
    Manager* manager = managerInstance;
    if (!manager) return;
    Player::NubiPlayerBase* player = manager->getMatchPlayer(slot);
    if (!player) return;
    // The human always plays slot 0 here, whichever slot a network match left as the local one.
    if (Player::NubiPlayerBase* human = manager->getMatchPlayer(0)) player->setFrame(human->getFrame());
    manager->startPlayer(player);
    // The computers of the match woke when play started; this one joins later.
    player->wakeThink();
}

void TokoPlayerAppear::update()
{
    if (phase == 0) {
        x += vx;
        y += vy;
        vx += ax;
        vy += ay;
        --framesLeft;
        if (x <= 0.0f || framesLeft <= 0) {
            x = 0.0f;
            phase = 1;
        }
        // Dust rises under the field every third frame of the slide.
        if (framesLeft % 3 == 0) new FieldMoveSmokeEff(view_, effect2P ? effect2P->getEffectTexture(1) : nullptr);
    } else {
        angle = static_cast<uint16_t>(angle + 4096);
        amplitude -= 0.0625f;
        if (amplitude <= 0.0f) {
            amplitude = 0.0f;
            applyOffset();
            if (Field::NubiFieldBase* f = field()) f->clearRowOffsets();
            startOpponent(slot_);
            setBlazeBackgroundSliding(false);
            kill(this);
            return;
        }
    }
    applyOffset();
}

} // namespace Nubi::P2P
