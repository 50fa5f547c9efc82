#pragma once

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class TaskBase;

// How the cabinet overlays load their layouts: the project of an archive (opened and
// closed again), and players of its scenes. Both give null when the archive or the scene is
// missing, so that an overlay without its layout simply has nothing to animate.

// The project of the archive's members 0 (layout) and 1 (textures), owned by `owner`.
ResFlitmarkProject* overlayProject(TaskBase* owner, const char* archive);
// A player of the named scene on draw layer `layer`, mode 0, shown or hidden; with
// `selfUpdated` the overlay advances it itself rather than the draw list.
FlitmarkScenePlayer* overlayPlayer(TaskBase* owner, ResFlitmarkProject* project, const char* scene, uint8_t layer,
                                   bool selfUpdated, bool visible);
