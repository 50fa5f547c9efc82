#include "solo/cTokoBG.h"

#include "graphic/Sprite.h"
#include "online/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "rules/NubiFieldBase.h"
#include "rules/VoiceGate.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace Nubi::P2P {

namespace {

// The local player's level: both level values of its field.
int localLevel()
{
    Manager* manager = managerInstance;
    if (!manager) return 0;
    Player::NubiPlayerBase* player = manager->getMatchPlayer(matchSettings.localSlot);
    const Field::NubiFieldBase* field = player ? player->getFieldConst() : nullptr;
    return field ? field->getLevel() + field->getLevelOverflow() : 0;
}

} // namespace

cTokoBG::cTokoBG(TaskBase* scene) : Bg2P(scene)
{
    flash_ = new Sprite(this, nullptr);
    if (flash_) {
        flash_->layer = 108;
        flash_->position = {0.0f, 0.0f};
        flash_->width = 1920.0f;
        flash_->height = 1080.0f;
        flash_->alpha = 0;
        flash_->updateQuad();
        flash_->setVisible(true);
    }
}

cTokoBG::~cTokoBG()
{
    delete flash_;
    flash_ = nullptr;
}

void cTokoBG::update()
{
    Bg2P::update();
    // Endless play itself has no level steps to mark.
    if (matchSettings.sceneKind == SceneKind::Endless) return;
    stepFlash(managerInstance && managerInstance->isRunning(), localLevel());
}

void cTokoBG::stepFlash(bool running, int level)
{
    // The frames that raise and lower the flash set its opacity, the last of each too: the
    // flash shows fully white at its peak and leaves nothing over the screen once it is gone.
    const int stepped = watch.state();
    if (watch.step(running, level) && voiceIsEnabled() && soundSystem) soundSystem->playSe(kFlashSound, 1.0f);
    if (flash_ && (stepped == 3 || stepped == 7)) flash_->alpha = static_cast<uint8_t>(watch.alpha() * 255.0f);
}

} // namespace Nubi::P2P
