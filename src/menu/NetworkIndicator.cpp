/*
 * Shows an animated icon that plays "in", repeats "loop" and leaves with "out". show and hide only
 * start an animation and set the state; update, called each frame, moves on once that animation
 * has finished.
 */
#include "menu/NetworkIndicator.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"

namespace {

constexpr int kMenuGroup = 1;
constexpr const char* kArchive = "common/window_error_icon.narc";
constexpr const char* kScene = "window_error_icon";
constexpr const char* kLayer = "window_error_icon";
constexpr float kScreenCentreX = 960.0f;
constexpr float kScreenCentreY = 540.0f;

} // namespace

void NetworkIndicator::readAhead() { fileLoadArchiveAsync(kArchive, 0, true, false); }

NetworkIndicator::NetworkIndicator(TaskBase* parent, uint8_t drawLayer) : TaskBase(kMenuGroup, parent)
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    // Without the archive the player and project stay null, so later uses of the player check for
    // it.
    if (archive == kArchiveHandleNone) return;
    project = new ResFlitmarkProject(nullptr, archive, 0, 1);
    fileCloseArchive(archive);
    player = new FlitmarkScenePlayer(this, project, kScene);
    player->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    player->layer = drawLayer;
    player->mode = 0;
    player->setVisible(false);
}

NetworkIndicator::~NetworkIndicator()
{
    // The player was built on the project, so it goes first.
    delete player;
    player = nullptr;
    delete project;
    project = nullptr;
}

bool NetworkIndicator::layerDone() const
{
    Flitmark::LayerHandle layer = popupFindLayer(player, kLayer);
    // A layer that cannot be found counts as finished, so the states still advance without one.
    return !layer || menuLayerPlayDone(*layer);
}

void NetworkIndicator::play(const char* animation) { popupPlay(popupFindLayer(player, kLayer), animation); }

void NetworkIndicator::show(float x, float y)
{
    if (player) {
        // The layout is centred with y up; the player's position moves it in pixels.
        player->position[0] = x - kScreenCentreX;
        // Screen y 300 becomes 240 above the centre.
        player->position[1] = kScreenCentreY - y;
        player->setVisible(true);
    }
    play("in");
    iconState = kAppearing;
}

void NetworkIndicator::hide()
{
    play("out");
    iconState = kDisappearing;
}

void NetworkIndicator::update()
{
    if (iconState == kAppearing && layerDone()) {
        play("loop");
        iconState = kLooping;
    } else if (iconState == kDisappearing && layerDone()) {
        // Hidden only after "out" has ended; hiding earlier would cut the animation off.
        if (player) player->setVisible(false);
        iconState = kHidden;
    }
}
