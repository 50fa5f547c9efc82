/*
 * Shows only the dimming mask of the pause menu by loading the whole menu scene and stripping it
 * down. The constructor removes the other layers, hides the mask layer's own casts and leaves the
 * result invisible. fadeIn() shows it and starts its animation, fadeOut() starts the closing one,
 * ended() tells when it is over and hide() switches the drawing off. If loading fails, layer stays
 * empty and these calls do no harm.
 */
#include "presentation/ToneDownFilter.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"

namespace Nubi::P2P {

namespace {

constexpr const char* kMenuArchive = "vost/Nubi/menu/vyn3_nubi_menu.narc";
// Everything of the pause menu but the mask layer: its pages, panels, countdown and balloon.
constexpr const char* kRemovedLayers[] = {"pause_index_3", "pause_index_4",        "pause_index_5",
                                          "pause_index_6", "pause_index_4_replay", "pause_index_4_adv",
                                          "pause_panel",   "replay_panel",         "time",
                                          "pause_baloon"};
// The mask layer's own board, title and logos.
constexpr const char* kHiddenCasts[] = {"board", "title", "po_logo", "nobashi_logo", "zu_logo", "player_L", "player_R"};

} // namespace

ToneDownFilter::ToneDownFilter(TaskBase* owner)
{
    const uint32_t archive = fileOpenArchive(kMenuArchive, 0, true);
    if (archive == kArchiveHandleNone) return;
    project_ = new ResFlitmarkProject(owner, archive, 0, 1);
    // The archive is closed before the project is checked, so the handle is released on the
    // failing path too.
    fileCloseArchive(archive);
    if (!project_ || !project_->projectAddress()) return;
    player_ = new FlitmarkScenePlayer(owner, project_, "pause_menu");
    if (!player_ || !player_->scene()) return;
    player_->layer = kDrawLayer;
    for (const char* name : kRemovedLayers) {
        Flitmark::LayerHandle removed = player_->findLayer(name);
        // Names that the scene does not have are skipped.
        if (removed) player_->scene()->removeLayer(removed);
    }
    layer = player_->findLayer("pause_index_2");
    if (layer)
        for (const char* name : kHiddenCasts) {
            Flitmark::CastHandle cast = flitFindCast(layer, name);
            if (cast) cast.get()->setHidden(1);
        }
    // Nothing may show until fadeIn() is called.
    player_->setVisible(false);
}

ToneDownFilter::~ToneDownFilter()
{
    // Released in reverse order of creation: the layer handle came from the player, and the player
    // was built on the project.
    layer.reset();
    delete player_;
    delete project_;
}

void ToneDownFilter::fadeIn()
{
    if (!player_ || !layer) return;
    player_->setVisible(true);
    layer.get()->playAnimationByName("in");
}

void ToneDownFilter::fadeOut()
{
    // The player stays visible while this runs; a caller that wants it gone calls hide() after
    // ended() turns true.
    if (layer) layer.get()->playAnimationByName("out");
}

void ToneDownFilter::hide()
{
    if (player_) player_->setVisible(false);
}

// Without a layer there is nothing to wait for, so the answer is true and a waiting caller is not
// held up.
bool ToneDownFilter::ended() const { return !layer || layer.get()->ended(); }

} // namespace Nubi::P2P
