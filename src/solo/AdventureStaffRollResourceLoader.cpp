/*
 * Loads a background and two character pictures through four fixed slots, whose wanted and started
 * flags carry a request from asked for, through reading, to finished. A request just marks its
 * slots; step() opens the archive and queues the read, and a later call turns the finished record
 * into a resource. The two background slots are judged together, because one project is built from
 * both, while each picture slot stands alone. Nothing progresses unless the owner keeps calling
 * step(), and a finished resource must be taken before the same kind is requested again, because
 * the new request deletes it.
 */
#include "solo/AdventureStaffRollResourceLoader.h"

#include <utility>

#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "menu/LayoutHolder.h"
#include "presentation/Bg2P.h"
#include "runtime/FileArchive.h"

namespace Adventure::StaffRoll {

namespace {

constexpr int kTextureHeap = 3;

bool isPicture(uint8_t kind)
{
    return kind == AdventureStaffRollResourceLoader::kPictureA || kind == AdventureStaffRollResourceLoader::kPictureB;
}

} // namespace

// The kinds must sit at the positions indexOf returns. clear() leaves kind alone, so this
// assignment holds for the loader's whole life.
AdventureStaffRollResourceLoader::AdventureStaffRollResourceLoader(TaskBase* owner) : owner_(owner)
{
    slots_[0].kind = kBackgroundProject;
    slots_[1].kind = kBackgroundTexture;
    slots_[2].kind = kPictureA;
    slots_[3].kind = kPictureB;
}

AdventureStaffRollResourceLoader::~AdventureStaffRollResourceLoader()
{
    for (Slot& s : slots_) clear(s);
    delete background_;
    for (ResTex*& p : pictures_) {
        delete p;
        p = nullptr;
    }
}

int AdventureStaffRollResourceLoader::indexOf(Kind kind)
{
    switch (kind) {
    case kBackgroundProject:
        return 0;
    case kBackgroundTexture:
        return 1;
    case kPictureA:
        return 2;
    case kPictureB:
    default:
        return 3;
    }
}

void AdventureStaffRollResourceLoader::clear(Slot& s)
{
    // Closing waits for a read of the archive that is still under way.
    if (s.archive != kArchiveHandleNone) fileCloseArchive(s.archive);
    s.archive = kArchiveHandleNone;
    // The record is let go of after the close, since a read under way may still be filling it.
    s.data.reset();
    s.made = s.started = s.wanted = s.makeWhenLoaded = false;
}

bool AdventureStaffRollResourceLoader::requestBackground(int32_t id, bool makeProject)
{
    clear(slots_[0]);
    clear(slots_[1]);
    delete background_;
    background_ = nullptr;
    backgroundId_ = id;
    const LayoutDesc* row = Nubi::P2P::Bg2P::tableRow(id);
    if (!row || !row->archive) {
        // Nothing to wait for: the section shows without a background.
        backgroundRequested_ = true;
        return false;
    }
    Slot* parts[2] = {&slots_[0], &slots_[1]};
    const int32_t entries[2] = {row->projectEntry, row->textureEntry};
    for (int i = 0; i < 2; ++i) {
        parts[i]->id = id;
        parts[i]->entry = entries[i];
        parts[i]->makeWhenLoaded = makeProject;
        // A layout that carries its own textures has no pack to read.
        parts[i]->wanted = entries[i] >= 0;
    }
    backgroundRequested_ = true;
    return true;
}

void AdventureStaffRollResourceLoader::requestPicture(int32_t entry, Kind kind)
{
    if (!isPicture(kind)) return;
    Slot& s = slotOf(kind);
    clear(s);
    ResTex*& held = pictures_[kind == kPictureA ? 0 : 1];
    delete held;
    held = nullptr;
    s.id = s.entry = entry;
    // With a negative entry the slot is empty and not wanted, so pictureLoaded is true at once and
    // takePicture gives null.
    s.wanted = entry >= 0;
}

void AdventureStaffRollResourceLoader::start(Slot& s)
{
    s.started = true;
    const char* path = kPictureArchive;
    if (!isPicture(s.kind)) {
        const LayoutDesc* row = Nubi::P2P::Bg2P::tableRow(s.id);
        path = row ? row->archive : nullptr;
    }
    // Opened as a stream: only the member is read, on the file layer's thread.
    s.archive = path ? fileOpenArchive(path, 0, false) : kArchiveHandleNone;
    // The member index is passed as 16 bits; without the upper limit, entry 65536 would wrap round
    // and read member 0.
    if (s.archive != kArchiveHandleNone && s.entry >= 0 && s.entry <= 0xFFFF)
        s.data.assign(resDatGetEntryAsync(s.archive, static_cast<uint16_t>(s.entry)));
    // Without a record there is no read to wait for, so the slot is finished here and step() can
    // go on to the next one in the same call.
    if (!s.data) finish(s);
}

void AdventureStaffRollResourceLoader::finish(Slot& s)
{
    // Cleared before the check at the end, because backgroundLoaded() looks at this flag in both
    // slots. The first of the two to finish therefore builds nothing, and the second one triggers
    // the build.
    s.wanted = false;
    // A read that failed leaves the record without bytes: the slot ends without a resource.
    if (s.data && !s.data->data) s.data.reset();
    if (isPicture(s.kind)) {
        ResTex*& held = pictures_[s.kind == kPictureA ? 0 : 1];
        if (s.data) held = ResTex::ResTexFromRecord(owner_, s.data.get(), kTextureHeap);
        s.made = held != nullptr;
        s.data.reset();
        if (s.archive != kArchiveHandleNone) fileCloseArchive(s.archive);
        s.archive = kArchiveHandleNone;
        return;
    }
    if (backgroundLoaded() && slots_[0].makeWhenLoaded) buildBackground();
}

void AdventureStaffRollResourceLoader::buildBackground()
{
    Slot& layoutSlot = slots_[0];
    Slot& packSlot = slots_[1];
    if (layoutSlot.data) {
        // The project takes over one reference of each; the slots let go of theirs below.
        ResDat* layout = layoutSlot.data.get();
        ResDat* pack = packSlot.data.get();
        layout->addRef();
        if (pack) pack->addRef();
        background_ = ResFlitmarkProject::ResFlitmarkProject2(owner_, layout, pack);
        if (background_ && !background_->project()) {
            delete background_;
            background_ = nullptr;
        }
    }
    const bool made = background_ != nullptr;
    clear(layoutSlot);
    clear(packSlot);
    // Set after clear(), which resets made along with the other flags.
    layoutSlot.made = packSlot.made = made;
}

// Slots are served in index order, and the call returns at the first one still reading. A
// background requested while a picture is being read is therefore started and finished before that
// picture is looked at again.
void AdventureStaffRollResourceLoader::step()
{
    for (Slot& s : slots_) {
        if (!s.wanted) continue;
        if (!s.started) {
            start(s);
            if (s.wanted) return;  // its read is on its way
            continue;
        }
        if (s.archive != kArchiveHandleNone && fileIsArchiveBusy(s.archive)) return;
        finish(s);
    }
}

void AdventureStaffRollResourceLoader::dropPending()
{
    for (Slot& s : slots_)
        if (s.wanted && !s.started) clear(s);
}

// finish() drops the wanted flag on failure too, so a caller that loops on step() until this is
// false does not hang on an unreadable resource.
bool AdventureStaffRollResourceLoader::busy() const
{
    for (const Slot& s : slots_)
        if (s.wanted) return true;
    return false;
}

ResFlitmarkProject* AdventureStaffRollResourceLoader::takeBackground()
{
    if (!backgroundLoaded()) return nullptr;
    // A background requested without makeProject has its project built here, in the caller's
    // frame. If the layout could not be read, background_ stays null.
    if (!background_ && (slots_[0].data || slots_[1].data)) buildBackground();
    // Until the next request backgroundLoaded() is false again, so a second take returns null.
    backgroundRequested_ = false;
    clear(slots_[0]);
    clear(slots_[1]);
    return std::exchange(background_, nullptr);
}

ResTex* AdventureStaffRollResourceLoader::takePicture(Kind kind)
{
    if (!isPicture(kind) || !pictureLoaded(kind)) return nullptr;
    slotOf(kind).made = false;
    return std::exchange(pictures_[kind == kPictureA ? 0 : 1], nullptr);
}

} // namespace Adventure::StaffRoll
