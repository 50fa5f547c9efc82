/*
 * Keeps a set of player icons in step with the layout casts they belong to. setup copies the
 * entries, makes one composer per slot and opens the archives; setIcon then supplies a code and a
 * cast, and update copies that cast's world transform and alpha into the composer. Slots of the
 * same size share one entry of the archive table. Until setup has run there are no slots, so icon
 * gives null and setIcon does nothing.
 */
#include "menu/InternetMyIconTask.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/MenuText.h"
#include "runtime/FileArchive.h"

#include <utility>

InternetMyIconTask::InternetMyIconTask(TaskBase* parent) : TaskBase(1, parent)
{
    for (uint32_t& archive : archives) archive = kArchiveHandleNone;
}

InternetMyIconTask::~InternetMyIconTask()
{
    for (int32_t i = 0; i < slotCount; ++i) {
        InternetMyIconSlot& slot = slots[i];
        uint32_t& archive = archives[slot.entry.size];
        // Slots of one size share this handle, so it is marked as none after the first close. With
        // sizes 1, 1 and 3 the second slot finds nothing left to close.
        if (archive != kArchiveHandleNone) fileCloseArchive(archive);
        archive = kArchiveHandleNone;
        delete slot.composer;
        slot.composer = nullptr;
        slot.cast.release();
    }
    delete[] slots;
    slots = nullptr;
    slotCount = 0;
}

void InternetMyIconTask::setup(const InternetMyIconEntry* entries, int32_t count)
{
    // A second call is ignored once slots exist, as are a null table and a count of zero or less.
    if (slots || count <= 0 || !entries) return;
    slots = new InternetMyIconSlot[size_t(count)];
    if (!slots) return;
    slotCount = count;
    for (int32_t i = 0; i < count; ++i) {
        InternetMyIconSlot& slot = slots[i];
        // The corrected size is stored in the copy because it later indexes the archive table
        // unchecked, here and in the destructor.
        slot.entry = entries[i];
        // The archive table has four sizes; anything else reads the common one.
        if (slot.entry.size < 0 || slot.entry.size >= PlayerIconResource::kSizes) slot.entry.size = 1;
        slot.composer = new InternetMargeMyIcon(this, i, slot.entry.size, slot.entry.listener);
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t& archive = archives[slots[i].entry.size];
        if (archive != kArchiveHandleNone) continue;
        char path[32];
        PlayerIconResource::archivePath(slots[i].entry.size, path);
        archive = fileOpenArchive(path, 0, false);
    }
}

InternetMargeMyIcon* InternetMyIconTask::icon(int32_t slot) const
{
    return slot >= 0 && slot < slotCount ? slots[slot].composer : nullptr;
}

void InternetMyIconTask::setIcon(Flitmark::CastHandle cast, int32_t slot, const uint8_t code[3])
{
    InternetMargeMyIcon* composer = icon(slot);
    if (!composer) return;
    composer->setIconCode(code);
    slots[slot].cast = std::move(cast);
}

void InternetMyIconTask::update()
{
    for (int32_t i = 0; i < slotCount; ++i) {
        InternetMyIconSlot& slot = slots[i];
        InternetMargeMyIcon* composer = slot.composer;
        // A listener shows the textures itself, and without a cast there is no position to follow.
        if (!composer || composer->listener || !slot.cast) continue;
        Flitmark::Cast* cast = slot.cast.get();
        // The layout's centred coordinates (y up) to pixels of the 1920 x 1080 screen.
        const auto follow = [composer](const auto& position, const auto& scale) {
            // The origin moves from the screen centre to the top left and y is flipped: (100, 200)
            // becomes (1060, 340), and (-960, 540) becomes (0, 0).
            composer->x = position.x + 960.0f;
            composer->y = 540.0f - position.y;
            composer->scaleX = scale.x;
            composer->scaleY = scale.y;
        };
        if (cast->is3D) {
            auto* cast3 = static_cast<Flitmark::Cast3D*>(cast);
            follow(cast3->getWorldPosition(), cast3->getWorldScale());
            composer->rotation = menuAngleTurn(cast3->getWorldRotation().z);
        } else {
            // A 2D cast carries no turn over to the icon.
            auto* cast2 = static_cast<Flitmark::Cast2D*>(cast);
            follow(cast2->getWorldPosition(), cast2->getWorldScale());
            composer->rotation = 0;
        }
        // The top byte of the colour is the alpha, so 0x80FFFFFF gives 128.
        composer->alpha = uint8_t(cast->getColor() >> 24);
        composer->placeSprites();
    }
}
