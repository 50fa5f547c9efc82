#include "solo/TokoPlayerAppear.h"

#include "match/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/NubiField2P.h"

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
    applyOffset();
}

void TokoPlayerAppear::applyOffset()
{
    // A display drawn mirrored (the right-hand side) takes its offset mirrored too: the field
    // always comes in from outside the screen on its own side.
    if (view_) view_->offset = {view_->localScale.x < 0.0f ? -x : x, y};
}

void TokoPlayerAppear::startOpponent(int slot)
{
    Manager* manager = managerInstance;
    if (!manager) return;
    Player::NubiPlayerBase* player = manager->getMatchPlayer(slot);
    if (!player) return;
    if (Player::NubiPlayerBase* local = manager->getMatchPlayer(matchSettings.localSlot)) player->setFrame(local->getFrame());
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
    } else {
        angle = static_cast<uint16_t>(angle + 4096);
        amplitude -= 0.0625f;
        if (amplitude <= 0.0f) {
            amplitude = 0.0f;
            applyOffset();
            startOpponent(slot_);
            kill(this);
            return;
        }
    }
    applyOffset();
}

} // namespace Nubi::P2P
