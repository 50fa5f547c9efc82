#pragma once

// A screen's row of player icons (the card entry's player information, the online lobby and
// ranking screens): one composer per slot, and the player-icon archives the slots read, each
// size opened once for the task's life. Slots without a listener are drawn by the task: every
// frame their sprites follow the slot's cast. The cabinet's entry uses it as well as the
// lobby, so it lives here, below both.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/InternetMyIconSlot.h"
#include "menu/PlayerIconResource.h"
#include "runtime/TaskBase.h"

class InternetMyIconTask : public TaskBase {
public:
    // A child of `parent` in update group 1, with no slots and no archive open.
    explicit InternetMyIconTask(TaskBase* parent);
    // Closes each open archive once, deletes the composers (and their textures) and lets go
    // of the casts; the sprites go with the task.
    ~InternetMyIconTask() override;

    // Build one slot per entry and open the archives they read. Runs once, after construction.
    void setup(const InternetMyIconEntry* entries, int32_t count);
    // Give a slot's composer a code and bind the slot to `cast` (empty: to none). The handle
    // is taken; a slot index out of range changes nothing.
    void setIcon(Flitmark::CastHandle cast, int32_t slot, const uint8_t code[3]);
    // The composer of a slot (null out of range).
    InternetMargeMyIcon* icon(int32_t slot) const;
    // Place the self-drawn slots' sprites over their casts.
    void update() override;

    InternetMyIconSlot* slots = nullptr;
    int32_t slotCount = 0;
    // One per size, kArchiveHandleNone while not open.
    uint32_t archives[PlayerIconResource::kSizes];
};
