/*
 * Runs the offset cut-in as a small state machine: intro, running, settling, ending, gone. A setup
 * override must build the scene player and find the bar before the first update, otherwise update
 * kills the task. Each update reads the slot's pending total, poses the bar by frame number, moves
 * the eased value toward its target and then advances the scene. Field callbacks steer it from
 * outside: events are stored for the running state to act on, while a lost or stopped field calls
 * finish directly. The two-player variant shares one bar and mirrors it for the right-hand side,
 * and the other variant keeps only its own slot's bar.
 */
#include "presentation/CutinSousaiTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/CharacterTextureReplacement.h"
#include "presentation/CutIn2P.h"
#include "rules/NubiFieldBase.h"

#include <cmath>

namespace Nubi::P2P {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSwaySpeedA = 1.1780972f;  // 3π/8 radians per frame
constexpr float kSwaySpeedB = 0.19634954f; // π/16 radians per frame
constexpr float kEasingEpsilon = 1.1920929e-07f;

// The 16-bit angle of radians: truncated, clamped to 0..65535.
int angle16(float radians)
{
    const float units = radians / kTwoPi * 65535.0f;
    // The negated test also sends NaN to 0, so the cast below only sees values in range.
    if (!(units > 0.0f)) return 0;
    return units >= 65535.0f ? 65535 : static_cast<int>(units);
}

// The sine of a 16-bit angle on the 4096-step table (its top 12 bits), kept to three
// decimals.
float sine4096(int angle)
{
    // The mask wraps an angle pushed past 65535 by an added offset, and the shift drops the low
    // four bits: 0x555 (1365) becomes step 85, about 7.5 degrees.
    const int step = (angle & 0xFFFF) >> 4;
    const double value = std::sin(static_cast<double>(step) * 6.283185307179586 / 4096.0);
    return static_cast<float>(std::round(value * 1000.0) / 1000.0);
}

// Slot i's picture takes the stand-in of slot i's display position (with two players both
// pictures go in; with more, only the cut-in's own).
class SousaiCutinTextureReplacement : public CharacterTextureReplacement {
public:
    SousaiCutinTextureReplacement(FlitmarkScenePlayer* player, ResFlitmarkProject* project, int slot, int players,
                                  ResTex* const* textures)
        : CharacterTextureReplacement(player, project, nullptr), slot_(slot), players_(players), textures_(textures)
    {
        static constexpr const char* kNames[4] = {"dummy_sousai_chara_tex_1p", "dummy_sousai_chara_tex_2p",
                                                  "dummy_sousai_chara_tex_3p", "dummy_sousai_chara_tex_4p"};
        // Positions beyond the player count, or a missing project, get -1, which replace skips.
        for (int i = 0; i < 4; ++i) indices_[i] = i < players && project ? project->findTextureIndex(kNames[i]) : -1;
    }
    void replace(int slot) override
    {
        if (players_ > 2 && slot != slot_) return;
        const int p = displayPosition(slot);
        if (p < 0 || p >= 4 || indices_[p] < 0 || !textures_[slot]) return;
        player_->setTextureOverride(indices_[p], textures_[slot], false);
    }

private:
    int slot_;
    int players_;
    int indices_[4];
    ResTex* const* textures_;
};

} // namespace

float CutinSousaiTask::swayed(float value, float phaseA, float phaseB)
{
    // The sway strays at most 0.027 from the value. With both phases 0, a value of 0.5 gives 0.5 +
    // 0.02 * 0.130 = 0.5026.
    const float v = value + 0.007f * sine4096(angle16(phaseA)) + 0.02f * sine4096(angle16(phaseB) + 0x555);
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float CutinSousaiTask::eased(float value, float target, float dt)
{
    if (std::fabs(dt) <= kEasingEpsilon) return value;
    // A step of 1 closes half the gap, a step of 2 about 0.71 of it and a step of 0.5 a quarter.
    // The check above keeps 1 / dt from dividing by zero.
    return value + std::pow(0.5f, 1.0f / dt) * (target - value);
}

float CutinSousaiTask::wrapped(float x, float dt, float period)
{
    const float sum = dt + x;
    // A period of 0 (a layer without a "loop" animation) has nothing to wrap by.
    if (!(period > 0.0f)) return sum;
    const float q = sum / period;
    // Using floor keeps the result from going negative even for a negative sum; a sum of 31 with
    // period 30 gives 1.
    return (q - std::floor(q)) * period;
}

// The starting amount seeds largest_, the denominator of ratio; update raises it if more becomes
// pending later.
CutinSousaiTask::CutinSousaiTask(CutIn2P* owner, int slot, int amount)
    : TaskBase(5, owner), owner_(owner), slot_(slot), largest_(amount)
{
}

CutinSousaiTask::~CutinSousaiTask()
{
    // Unregister first so the field keeps no pointer to a deleted task. The bar handle refers to a
    // layer of the player's scene, so it is released before the player is deleted.
    if (field_) field_->removeListener(this);
    field_ = nullptr;
    bar_.release();
    delete player_;
}

void CutinSousaiTask::attachField(Field::NubiFieldBase* field)
{
    if (field_) field_->removeListener(this);
    field_ = field;
    if (field_) field_->addListener(this);
}

void CutinSousaiTask::onFieldDestroyed()
{
    // The field goes before this task is deleted at the frame's end: forget it now.
    field_ = nullptr;
    TaskBase::kill(this);
}

void CutinSousaiTask::onFieldEvent(int32_t type)
{
    // Only the latest event is kept. One that arrives during the intro waits here until the first
    // running frame.
    fieldEvent_ = type;
    // The counter-attack cut-in the dispatcher holds back while this cut-in runs.
    if (type == Field::kFieldEventOffset && owner_) owner_->showChainCutIn(static_cast<uint8_t>(slot_), 5);
}

int CutinSousaiTask::displayPositionOfSlot() const { return owner_ ? owner_->displayPositionOf(slot_) : 0; }

void CutinSousaiTask::createPlayer(const OffsetSetup& setup, const char* sceneName)
{
    if (!setup.project) return;
    player_ = new FlitmarkScenePlayer(this, setup.project, sceneName);
    // A player without its scene is discarded, so a non-null player_ tells setup that the scene
    // was found.
    if (player_ && !player_->scene()) {
        delete player_;
        player_ = nullptr;
    }
    if (!player_) return;
    player_->mode = CutIn2P::viewByteOf(slot_);
    player_->layer = static_cast<uint8_t>(setup.drawLayer);
    // The task advances the scene itself, through updateScene at the end of update.
    player_->playerFlags |= playerflag::kNoUpdateOnEnqueue;
}

void CutinSousaiTask::readLoopPeriod()
{
    // "loop" is started only so that the bar's frame range can be read; "in" then replaces it as
    // the intro. bar_ must be set before this call, or the period stays 0.
    player_->playAnimationAllByName("loop", true);
    loopPeriod_ = bar_ ? bar_->endFrame() - bar_->startFrame() : 0.0f;
    player_->playAnimationAllByName("in", true);
}

void CutinSousaiTask::poseBar(float x)
{
    if (!player_ || !bar_) return;
    // The "length" animation serves as a scale of 100 frames, so x = 0.65 poses frame 65. The
    // "loop" pose runs on its own clock, loopTime_.
    player_->applyAnimationPose(bar_, "length", true, x * 100.0f);
    player_->applyAnimationPose(bar_, "loop", true, loopTime_);
}

void CutinSousaiTask::ease(float dt)
{
    displayed_ = eased(displayed_, target_, dt);
    loopTime_ = wrapped(loopTime_, dt, loopPeriod_);
}

float CutinSousaiTask::ratio()
{
    Player::NubiPlayerBase* player = managerInstance ? managerInstance->getMatchPlayer(slot_) : nullptr;
    current_ = player ? static_cast<int>(player->pendingTotal()) : 0;
    if (largest_ <= 0) return 1.0f;
    // With a largest amount of 20 and 5 still pending this gives 0.75. update raises largest_
    // before asking, so a growing attack cannot push the share below 0.
    return 1.0f - static_cast<float>(current_) / static_cast<float>(largest_);
}

void CutinSousaiTask::finish(bool towardWinner)
{
    if (bar_) bar_->setFrame(displayed_ * 100.0f);
    target_ = towardWinner ? 1.0f : 0.0f;
    state_ = kSettling;
}

void CutinSousaiTask::update()
{
    const float dt = managerInstance ? managerInstance->getSpeedFactor() : 1.0f;
    Player::NubiPlayerBase* player = managerInstance ? managerInstance->getMatchPlayer(slot_) : nullptr;
    current_ = player ? static_cast<int>(player->pendingTotal()) : 0;
    if (current_ > largest_) largest_ = current_;
    if (!player_) {
        TaskBase::kill(this);
        return;
    }
    player_->frameStep = dt;
    switch (state_) {
    case kIntro:
        if (player_->isAnimationEndAll()) {
            // The share is squeezed into 0.2 to 0.8, so 0.75 becomes 0.65. The ends of the bar
            // stay reserved for a decided exchange.
            target_ = ratio() * 0.6f + 0.2f;
            player_->playAnimationAllByName("loop", true);
            poseBar(displayed_);
            ease(dt);
            state_ = kRunning;
        }
        break;
    case kRunning:
        target_ = ratio() * 0.6f + 0.2f;
        // The sway goes into the pose only; displayed_ stays free of it, so easing and settling
        // start from the steady value.
        poseBar(swayed(displayed_, phaseA_, phaseB_));
        ease(dt);
        phaseA_ = wrapped(phaseA_, dt * kSwaySpeedA, kTwoPi);
        phaseB_ = wrapped(phaseB_, dt * kSwaySpeedB, kTwoPi);
        if (fieldEvent_ == Field::kFieldEventOffset) finish(true);
        else if (fieldEvent_ == Field::kFieldEventGarbageDrop) finish(false);
        else if (fieldEvent_ == Field::kFieldEventOffsetEmpty) {
            poseBar(displayed_);
            player_->playAnimationAllByName("out_draw", true);
            state_ = kEnding;
        }
        break;
    case kSettling:
        // Easing never quite reaches the target, so a small remaining gap is snapped shut. At dt
        // 1, going from 0.5 to 1 takes five eased frames, leaving 0.0156, and the sixth snaps.
        if (std::fabs(target_ - displayed_) <= 0.025f) {
            poseBar(target_);
            player_->playAnimationAllByName(target_ >= 0.5f ? winEndingName() : loseEndingName(), true);
            player_->rewindAll();
            state_ = kEnding;
        } else {
            poseBar(displayed_);
            ease(dt);
        }
        break;
    case kEnding:
        if (player_->isAnimationEndAll()) {
            state_ = kGone;
            TaskBase::kill(this);
        }
        break;
    case kGone:
        break;
    }
    player_->updateScene();
}

bool CutinSousaiTask2p::setup(const OffsetSetup& setup)
{
    createPlayer(setup, "sousai_2p");
    if (!player_) return false;
    bar_ = player_->findLayer("sousai_2p");
    readLoopPeriod();
    // With a player count of 2 both slots pass the filter in replace, so the shared bar gets both
    // pictures.
    SousaiCutinTextureReplacement replacement(player_, setup.project, slot_, 2, setup.textures);
    for (int i = 0; i < 2; ++i) replacement.replace(i);
    return true;
}

float CutinSousaiTask2p::ratio()
{
    const float r = CutinSousaiTask::ratio();
    // An odd display position is the right-hand side: a share of 0.75 there becomes 0.25, which
    // update turns into a target of 0.35.
    return (displayPositionOfSlot() & 1) ? 1.0f - r : r;
}

void CutinSousaiTask2p::finish(bool towardWinner)
{
    CutinSousaiTask::finish(towardWinner);
    // Flipping the target also selects the ending. A right-hand winner gets target 0, and update
    // then plays loseEndingName, here "out_win_2p".
    if (displayPositionOfSlot() & 1) target_ = 1.0f - target_;
}

bool CutinSousaiTask4p::setup(const OffsetSetup& setup)
{
    createPlayer(setup, "sousai_4p");
    if (!player_) return false;
    static constexpr const char* kBars[4] = {"sousai_1p", "sousai_2p", "sousai_3p", "sousai_4p"};
    const int own = slot_ >= 0 && slot_ < 4 ? slot_ : 0;
    bar_ = player_->findLayer(kBars[own]);
    Flitmark::Scene* scene = player_->scene();
    for (int i = 0; i < 4; ++i) {
        // The scene holds a bar for each of four slots; the others are removed so that only this
        // slot's bar is drawn.
        if (i == own || !scene) continue;
        Flitmark::LayerHandle other = player_->findLayer(kBars[i]);
        if (other) scene->removeLayer(other);
    }
    readLoopPeriod();
    SousaiCutinTextureReplacement replacement(player_, setup.project, slot_, owner_ ? owner_->playerCount() : 4, setup.textures);
    // All four slots are offered, but with more than two players replace lets only slot_ through.
    for (int i = 0; i < 4; ++i) replacement.replace(i);
    return true;
}

} // namespace Nubi::P2P
