/*
 * The base draw runs with or without an observer; the extra zero-time scene update needs one.
 */
#include "menu/FlitmarkScenePlayerWithObserver.h"

#include "graphic/Flitmark/Scene.h"
#include "menu/FMCObserverProtocol.h"

void FlitmarkScenePlayerWithObserver::draw()
{
    if (observer) {
        observer->onSceneDraw(this);
        if (scene()) scene()->update(0.0f);
    }
    FlitmarkScenePlayer::draw();
}
