/*
 * Starts an opening animation and, when sound allows, a sound from the constructor; update() then
 * switches the layout player to its looping animation once the opening has ended.
 */
#include "solo/NewRecordEffect.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "rules/VoiceGate.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/EndlessLayout.h"

namespace Nubi::Endless {

NewRecordEffect::NewRecordEffect(TaskBase* scene) : TaskBase(6, scene)
{
    project_ = loadLayoutProject(this, 3, 4);
    player_ = makeLayoutPlayer(this, project_, "newrecord", 16, true);
    if (player_) player_->playAnimationAllByName("in", true);
    if (voiceIsEnabled() && !soundIsAttractMuted() && soundSystem) soundSystem->playSe(kFanfare, 1.0f);
}

NewRecordEffect::~NewRecordEffect() { releaseLayouts(); }

void NewRecordEffect::releaseLayouts()
{
    // The player was made from the project, so it goes first. Nulling both lets the destructor run
    // after an explicit release without deleting twice.
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
}

void NewRecordEffect::update()
{
    if (state == 0 && layoutAnimationDone(player_)) {
        if (player_) player_->playAnimationAllByName("loop", true);
        state = 1;
    }
}

} // namespace Nubi::Endless
