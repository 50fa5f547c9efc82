/*
 * Loads projects from the endless archive, makes players for their scenes, writes numbers into
 * them and tells when they have finished. Missing pieces travel through as null pointers: a failed
 * load gives no project, and the number and animation helpers accept a null player.
 */
#include "solo/EndlessLayout.h"

#include "cabinet/OverlayLayout.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"

#include <cstdio>

namespace Nubi::Endless {

ResFlitmarkProject* loadLayoutProject(TaskBase* owner, int layoutEntry, int packEntry)
{
    const uint32_t archive = fileOpenArchive(kLayoutArchive, 0, true);
    if (archive == kArchiveHandleNone) return nullptr;
    auto* project = new ResFlitmarkProject(owner, archive, layoutEntry, packEntry);
    fileCloseArchive(archive);
    // The object can exist without a loaded project inside; deleting it here leaves callers a
    // single null test.
    if (project && !project->project()) {
        delete project;
        return nullptr;
    }
    return project;
}

FlitmarkScenePlayer* makeLayoutPlayer(TaskBase* owner, ResFlitmarkProject* project, const char* scene, int drawLayer,
                                      bool visible)
{
    // The draw list advances these players.
    return overlayPlayer(owner, project, scene, static_cast<uint8_t>(drawLayer), false, visible);
}

void showLayoutNumber(FlitmarkScenePlayer* player, const char* layer, const char* cast, int value)
{
    if (!player) return;
    char text[16];
    // Pads to three digits without cutting longer values: 7 gives "007", 1234 gives "1234".
    std::snprintf(text, sizeof text, "%03d", value);
    if (Flitmark::CastHandle c = flitFindCast(player->findLayer(layer), cast))
        if (Flitmark::ImageCast* image = Flitmark::asImageCast(c.get())) image->setText(text);
}

bool layoutAnimationDone(FlitmarkScenePlayer* player) { return !player || player->isAnimationEndAll(); }

} // namespace Nubi::Endless
