#pragma once

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class TaskBase;

// The endless scene's layouts: "toko/toko.narc" holds the score and win-count project
// (members 0 and 1), a texture (member 2) and the new-record project (members 3 and 4).

namespace Nubi::Endless {

constexpr char kLayoutArchive[] = "toko/toko.narc";

// The project of a pair of members of the archive, owned by `owner`; null when the archive
// or the project is missing (the displays then show nothing and finish at once).
ResFlitmarkProject* loadLayoutProject(TaskBase* owner, int layoutEntry, int packEntry);
// A player of a scene of the project on a draw layer, shown or hidden; null without one.
FlitmarkScenePlayer* makeLayoutPlayer(TaskBase* owner, ResFlitmarkProject* project, const char* scene, int drawLayer,
                                      bool visible);
// Write a number with "%03d" into an image cast of a layer of the player.
void showLayoutNumber(FlitmarkScenePlayer* player, const char* layer, const char* cast, int value);
// Whether every layer of the player has finished its animation (true without a player).
bool layoutAnimationDone(FlitmarkScenePlayer* player);

} // namespace Nubi::Endless
