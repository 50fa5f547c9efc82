#pragma once

#include "runtime/SceneId.h"

#include <cstdint>

class ResDat;
class ResDatPrefetch;
class ResFlitmarkProject;
class ResTex;
class TaskBase;

// The preloaded resources of the result windows: the winner dialogue's layout, the point
// displays' layouts and one winner picture per character, read when a match (re)starts so
// that the windows open without a loading pause. The endless solo mode uses the same cache
// for its character pictures. Main thread only.

namespace Nubi::P2P {

// Resource kinds of the cache slots.
enum ResultResourceKind : int {
    kResultCharacterPicture = 1,
    kResultDialogueLayout = 2,   // and 3: the dialogue's texture pack
    kResultPointLayout = 4,      // and 5
    kResultSetLayout = 8,        // and 9
};

// What decides which point-display layout is preloaded.
struct ResultPreloadContext {
    int sceneKind = SceneKind::Versus;
    bool leagueMatch = false;  // a network league match
    bool singlePlay = false;   // single arcade play
};

// The entry of a character's winner picture in "nubi/result/result_01_chara_tex/
// result_01_chara_tex.narc"; -1 for an id outside 0..23.
int characterPictureEntry(int character);

// Read a character's picture (unless cached) and every layout not yet cached, and queue the
// winner dialogue's font and text table. Ignored for an id outside 0..23 (-1 included). In
// scene kind 2 only one picture stays cached and it is read in the background.
void resultPreloadCharacter(int character, const ResultPreloadContext& context);
// Queue on `reads` what resultPreloadCharacter reads at once for the character (its winner
// picture and the layouts, those not held yet), so that it finds them read and unpacked.
void resultPrefetchCharacter(int character, const ResultPreloadContext& context, ResDatPrefetch& reads);
// Release every slot (closing archives still held, dropping the data).
void resultWindowsRelease();

// The project of a result layout: from the two cached entries of `kind` when both are ready
// (and their variant matches), otherwise read from the archive at once. Null when neither
// gives a project.
ResFlitmarkProject* resultLayoutProject(TaskBase* owner, int kind, int variant, const char* archivePath);
// The winner picture of a character: from the cache when ready, else read at once; null for
// an id outside 0..23 or a missing picture.
ResTex* resultCharacterPicture(TaskBase* owner, int character);

// For tests and benchmarks: the state of a cache slot (0 empty, 1 queued, 2 ready), and how
// many archives the result windows have opened synchronously since the start.
int resultCacheSlotState(int kind, int characterOrEntry);
int resultSynchronousOpens();
// The state of text slot 0 (the winner dialogue's font) or 1 (its table): 1 queued, 0 not.
int resultTextSlotState(int index);

} // namespace Nubi::P2P
