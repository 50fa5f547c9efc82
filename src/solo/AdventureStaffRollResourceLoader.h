#pragma once

#include <cstdint>

#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"

class ResFlitmarkProject;
class ResTex;
class TaskBase;

namespace Adventure::StaffRoll {

// Reads the staff roll's section resources in the background while the roll plays: a stage
// background (its layout and texture pack) and the two character pictures of a section. One
// slot loads at a time, a frame at a time: the archive is opened, the member read queued,
// and the slot finishes once the archive is no longer busy. A slot whose archive or member
// cannot be read finishes without a resource, so the show goes on without it rather than
// waiting for ever.
class AdventureStaffRollResourceLoader {
public:
    // Kind bits, one slot each.
    enum Kind : uint8_t {
        kBackgroundProject = 1,
        kBackgroundTexture = 2,
        kPictureA = 4,
        kPictureB = 8,
    };
    static constexpr int kSlots = 4;
    static constexpr char kPictureArchive[] = "adventure/staffroll/chara_texture/staffroll_chara_tex.narc";

    struct Slot {
        uint8_t kind = 0;
        int32_t entry = -1;  // member index (a background slot: the member of its layout or pack)
        int32_t id = -1;     // background id or picture entry
        uint32_t archive = kArchiveHandleNone;
        RefPtr<ResDat> data;
        bool makeWhenLoaded = false;
        bool made = false;
        bool started = false;
        bool wanted = false;
    };

    // Resources are made as work items of `owner`.
    explicit AdventureStaffRollResourceLoader(TaskBase* owner);
    // Closes the archives still held and deletes what nobody took.
    ~AdventureStaffRollResourceLoader();

    AdventureStaffRollResourceLoader(const AdventureStaffRollResourceLoader&) = delete;
    AdventureStaffRollResourceLoader& operator=(const AdventureStaffRollResourceLoader&) = delete;

    // Load stage background `id` (a row of the 44-row background table); with `makeProject`
    // its project is built as soon as both members are in, else the data waits for
    // takeBackground. An id outside the table is refused (false): there is nothing to load.
    bool requestBackground(int32_t id, bool makeProject);
    // Load character picture `entry` into the slot of `kind` (kPictureA or kPictureB); a
    // negative entry means no picture (nothing to load).
    void requestPicture(int32_t entry, Kind kind);

    // One step of loading (once a frame).
    void step();
    // Forget the requests whose reads have not started; started reads still finish.
    void dropPending();

    // Whether any slot still wants its resource.
    bool busy() const;
    // Whether the last background request has finished (with or without data).
    bool backgroundLoaded() const { return backgroundRequested_ && !slots_[0].wanted && !slots_[1].wanted; }
    // Whether the picture of `kind` has finished (true when none was asked for).
    bool pictureLoaded(Kind kind) const { return !slot(kind).wanted; }

    // The finished background's project: the one already made, or made now from the loaded
    // data (the archives are closed either way). Null when it could not be read. The caller
    // owns it.
    ResFlitmarkProject* takeBackground();
    // The finished picture of `kind` as a texture (null when none was asked for or it could
    // not be read). The caller owns it.
    ResTex* takePicture(Kind kind);

    const Slot& slot(Kind kind) const { return slots_[indexOf(kind)]; }
    int32_t backgroundId() const { return backgroundId_; }

private:
    static int indexOf(Kind kind);
    Slot& slotOf(Kind kind) { return slots_[indexOf(kind)]; }
    void start(Slot& slot);
    void finish(Slot& slot);
    void buildBackground();
    void clear(Slot& slot);

    TaskBase* owner_;
    Slot slots_[kSlots];
    ResFlitmarkProject* background_ = nullptr;
    ResTex* pictures_[2] = {};
    int32_t backgroundId_ = -1;
    bool backgroundRequested_ = false;
};

} // namespace Adventure::StaffRoll
