#pragma once

// The staff roll's reads run on the file layer's thread, and headless frames take far less
// time than a read: a test that wants the roll at the game's pace waits, before each frame,
// for the reads its loader has under way (they are delivered while waiting).

#include "runtime/FileArchive.h"
#include "solo/AdventureStaffRollResourceLoader.h"

inline void staffRollFinishReads(const Adventure::StaffRoll::AdventureStaffRollResourceLoader* loader)
{
    using Loader = Adventure::StaffRoll::AdventureStaffRollResourceLoader;
    if (!loader) return;
    for (Loader::Kind k : {Loader::kBackgroundProject, Loader::kBackgroundTexture, Loader::kPictureA, Loader::kPictureB}) {
        const Loader::Slot& slot = loader->slot(k);
        if (slot.wanted && slot.started && slot.data) fileWaitRequest(slot.data->key);
    }
}
