/*
 * Runs the opening and closing of a result display and picks which kind to create. State 1 is the
 * "in" animation, 2 the open display, and the last steps count back from doneState_. Callbacks
 * from the watched layer end both animations; with no watched layer, open and close skip the
 * waiting states.
 */
#include "presentation/PointGet.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/ResFlitmarkProject.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "presentation/PointGetTypeLeague.h"
#include "presentation/PointGetTypeNormal.h"
#include "runtime/SceneId.h"

#include <cstring>

namespace Nubi {

// While this is null, isLeagueResult answers false.
bool (*leagueMatchQuery)(int* matchType) = nullptr;

bool isLeagueResult(int* matchType)
{
    int type = 0;
    const bool league =
        matchSettings.matchKind == MatchKind::Network && networkManager && leagueMatchQuery && leagueMatchQuery(&type);
    // A type outside 0 to 2 is reported as 0, the same value as for no league match.
    if (matchType) *matchType = league ? (type >= 0 && type <= 2 ? type : 0) : 0;
    return league;
}

bool pointGetManualClose()
{
    const int scene = matchSettings.sceneKind;
    return (scene == SceneKind::Versus && matchSettings.matchKind != MatchKind::Network) ||
           (scene != SceneKind::Versus && scene != SceneKind::Endless);
}

PointGet::PointGet(TaskBase* owner, int layoutKind, bool localWon, int doneState)
    : TaskBase(1, owner), layoutKind_(layoutKind), localWon_(localWon ? 1 : 0), doneState_(doneState)
{
}

void PointGet::open()
{
    if (player_) {
        player_->setVisible(true);
        player_->playAnimationAllByName("in", true);
    }
    state_ = watching_ ? 1 : 2;
}

// open may leave state 1; forcing 2 spares the wait for the "in" callback.
void PointGet::openAtEnd()
{
    open();
    jumpToEnd();
    state_ = 2;
}

void PointGet::close()
{
    if (player_) player_->playAnimationAllByName("out", true);
    state_ = watching_ ? doneState_ - 1 : doneState_;
}

bool PointGet::skipStep()
{
    if (state_ == 1) {
        jumpToEnd();
        state_ = 2;
        return true;
    }
    // With doneState_ 8, states 2 to 5 may skip to 6, once minimumTime_ has run out.
    if (state_ < 2 || state_ > doneState_ - 3 || minimumTime_ > 0) return false;
    state_ = doneState_ - 2;
    return true;
}

void PointGet::onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer)
{
    if (identifier != 1 || !layer) return;
    const char* current = layer->getCurrentAnimationName();
    if (!current) return;
    // The state test ignores a late "in" callback after skipStep has moved on.
    if (std::strcmp(current, "in") == 0 && state_ == 1) {
        state_ = 2;
    } else if (std::strcmp(current, "out") == 0 && isClosing()) {
        Flitmark::LayerHandle watched = layer;
        if (player_) {
            player_->removeWatch(watched, this);
            player_->setVisible(false);
        }
        state_ = doneState_;
    }
}

PointGet::~PointGet()
{
    // The player was built from project_, so it goes first.
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
}

void PointGet::buildPlayer(const char* sceneName)
{
    if (!project_) return;
    player_ = new FlitmarkScenePlayerCallbackable(this, project_, sceneName);
    // A player without a scene is dropped, so the other methods need only test player_ for null.
    if (player_ && !player_->scene()) {
        delete player_;
        player_ = nullptr;
    }
    if (!player_) return;
    player_->layer = kDrawLayer;
}

void PointGet::jumpToEnd()
{
    Flitmark::Scene* scene = player_ ? player_->scene() : nullptr;
    if (!scene) return;
    for (auto it = scene->layersBegin(); it.notEqual(scene->layersEnd()); it.next())
        if (Flitmark::Layer* layer = it.get(); layer && layer->getCurrentAnimationName()) layer->setFrame(layer->endFrame());
}

// Call this before open, which reads watching_ to choose its state. Each call overwrites it, so
// the last layer looked up decides.
void PointGet::watch(const char* layerName, uint32_t identifier, bool everyFrame)
{
    if (!player_) return;
    Flitmark::LayerHandle layer = player_->findLayer(layerName);
    watching_ = static_cast<bool>(layer);
    player_->addWatch(identifier, layer, this, everyFrame);
}

// The league test comes first because a league result is also a network match; winStreak is not
// passed on there.
PointGet* pointGetCreate(TaskBase* owner, bool localWon, int winStreak)
{
    if (isLeagueResult()) return new League::PointGetTypeLeague(owner, localWon);
    int kind = 0;
    if (matchSettings.matchKind == MatchKind::Network) kind = 1;
    else if (arcadePlayState.flags & ArcadePlayState::kSingleMode) kind = 4;
    return new PointGetNormal::PointGetTypeNormal(owner, kind, localWon, winStreak);
}

PointGet* pointGetCreateNormal(TaskBase* owner, bool localWon)
{
    const int kind = (arcadePlayState.flags & ArcadePlayState::kSingleMode) ? 4 : 0;
    return new PointGetNormal::PointGetTypeNormal(owner, kind, localWon, 0);
}

} // namespace Nubi
