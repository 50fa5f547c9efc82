#include "presentation/PointGet.h"

#include "cabinet/ArcadePlayState.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/MatchSettings.h"
#include "online/NetworkManager.h"
#include "presentation/PointGetTypeLeague.h"
#include "presentation/PointGetTypeNormal.h"

namespace Nubi {

bool (*leagueMatchQuery)(int* matchType) = nullptr;

bool isLeagueResult(int* matchType)
{
    int type = 0;
    const bool league = matchSettings.matchKind == 2 && networkManager && leagueMatchQuery && leagueMatchQuery(&type);
    if (matchType) *matchType = league ? (type >= 0 && type <= 2 ? type : 0) : 0;
    return league;
}

bool pointGetManualClose()
{
    const int scene = matchSettings.sceneKind;
    return (scene == 1 && matchSettings.matchKind != 2) || (scene != 1 && scene != 2);
}

PointGet::PointGet(TaskBase* owner, int layoutKind, bool localWon)
    : TaskBase(1, owner), layoutKind_(layoutKind), localWon_(localWon ? 1 : 0)
{
}

PointGet::~PointGet()
{
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
}

void PointGet::buildPlayer(const char* sceneName)
{
    if (!project_) return;
    player_ = new FlitmarkScenePlayerCallbackable(this, project_, sceneName);
    if (player_ && !player_->scene()) {
        delete player_;
        player_ = nullptr;
    }
    if (!player_) return;
    player_->layer = kDrawLayer;
    player_->setVisible(false);
}

void PointGet::jumpToEnd()
{
    Flitmark::Scene* scene = player_ ? player_->scene() : nullptr;
    if (!scene) return;
    for (auto it = scene->layersBegin(); it.notEqual(scene->layersEnd()); it.next())
        if (Flitmark::Layer* layer = it.get(); layer && layer->getCurrentAnimationName()) layer->setFrame(layer->endFrame());
}

void PointGet::watch(const char* layerName, uint32_t identifier, bool everyFrame)
{
    if (!player_) return;
    Flitmark::LayerHandle layer = player_->findLayer(layerName);
    watching_ = static_cast<bool>(layer);
    player_->addWatch(identifier, layer, this, everyFrame);
}

PointGet* pointGetCreate(TaskBase* owner, bool localWon, int winStreak)
{
    if (isLeagueResult()) return new League::PointGetTypeLeague(owner, localWon);
    int kind = 0;
    if (matchSettings.matchKind == 2) kind = 1;
    else if (arcadePlayState.flags & ArcadePlayState::kSingleMode) kind = 4;
    return new PointGetNormal::PointGetTypeNormal(owner, kind, localWon, winStreak);
}

PointGet* pointGetCreateNormal(TaskBase* owner, bool localWon)
{
    const int kind = (arcadePlayState.flags & ArcadePlayState::kSingleMode) ? 4 : 0;
    return new PointGetNormal::PointGetTypeNormal(owner, kind, localWon, 0);
}

} // namespace Nubi
