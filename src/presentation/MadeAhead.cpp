/*
 * Builds textures and layout projects from archive members ahead of demand and hands them over
 * when the same member is asked for. Items wait in a fixed array: queue appends them, makeQueued
 * works through them in order under a byte budget, and made_ marks how far it has come. The take
 * methods search only the part before made_, move the object to the asking task and close the
 * item's archive. The free functions at the end ask the scene's store first and otherwise make the
 * object on the spot.
 */
#include "presentation/MadeAhead.h"

#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "runtime/FileArchive.h"

#include <cstdio>

namespace Nubi::P2P {

namespace {

// Not owned: ~MadeAhead does not clear this pointer, so it must be set back to null before the
// store it names is destroyed.
MadeAhead* g_store = nullptr;

// Heap 3, as the scene's own textures and layouts are made.
constexpr int kHeap = 3;

// The bytes a member of an archive whose image is in memory unpacks to (0 when missing).
uint32_t memberBytes(uint32_t archive, int member)
{
    // The cast below would turn -1 into 65535, a different member number.
    if (member < 0) return 0;
    uint32_t stored = 0;
    const uint32_t unpacked = fileQueueArchiveEntry(archive, static_cast<uint16_t>(member), &stored);
    return stored == 0 ? 0 : unpacked;
}

} // namespace

MadeAhead* sceneMadeAhead() { return g_store; }

void setSceneMadeAhead(MadeAhead* store) { g_store = store; }

MadeAhead::Item* MadeAhead::queue(Kind kind, const char* archivePath, int first, int second, bool keepImage)
{
    if (!archivePath || count_ >= kCapacity || first < 0) return nullptr;
    Item& item = items_[count_];
    // A slot may still carry the state of an item from before release, opened and begun included,
    // so it starts afresh.
    item = Item{};
    const int length = std::snprintf(item.path, sizeof item.path, "%s", archivePath);
    // The item is not counted yet, so a path that does not fit (96 characters or more) leaves the
    // queue as it was.
    if (length < 0 || length >= kPathMax) return nullptr;
    item.kind = kind;
    item.keepImage = keepImage;
    item.first = first;
    item.second = second;
    ++count_;
    return &item;
}

void MadeAhead::queueTexture(const char* archivePath, int member, bool keepImage)
{
    queue(Kind::Texture, archivePath, member, -1, keepImage);
}

void MadeAhead::queueProject(const char* archivePath, int layoutEntry, int packEntry)
{
    queue(Kind::Project, archivePath, layoutEntry, packEntry, false);
}

bool MadeAhead::makeQueued(uint32_t bytes)
{
    ++calls_;
    lastMade_ = 0;
    lastSteps_ = 0;
    lastBytes_ = 0;
    while (made_ < count_) {
        Item& item = items_[made_];
        const uint32_t size = weigh(item);
        // With a budget of 1000 and textures of 300 and 600 bytes, the first takes both its steps
        // (600 in all); the second would bring the sum to 1200 and waits. The sum is 64-bit, so
        // adding kUnknownSize cannot wrap it.
        if (lastSteps_ > 0 && lastBytes_ + size > bytes) break;
        ++lastSteps_;
        lastBytes_ += size;
        // A texture goes in two steps, each of its size: the device's texture, then the copy
        // into texture memory.
        if (item.kind == Kind::Texture && !item.begun) {
            begin(item);
            // made_ stays put, so the same item is weighed again for its second step, perhaps only
            // on a later call.
            continue;
        }
        make(item);
        // Failed items are passed as well, so a missing member cannot hold up the queue.
        ++made_;
        ++lastMade_;
    }
    return made_ >= count_;
}

void MadeAhead::open(Item& item)
{
    if (item.opened) return;
    // Set before the attempt, so an archive that fails to open is not tried again.
    item.opened = true;
    item.archive = fileOpenArchive(item.path, 0, true);
}

uint32_t MadeAhead::weigh(Item& item)
{
    open(item);
    if (item.archive == kArchiveHandleNone) return 0;
    // Looking a member up in an archive read as a stream reads the file on this frame.
    const ArchiveSlot* slot = fileGetArchiveSlot(item.archive);
    if (!slot || !slot->image) return kUnknownSize;
    const uint64_t size = uint64_t(memberBytes(item.archive, item.first)) +
                          (item.kind == Kind::Project ? memberBytes(item.archive, item.second) : 0);
    return size < kUnknownSize ? static_cast<uint32_t>(size) : kUnknownSize;
}

void MadeAhead::begin(Item& item)
{
    item.begun = true;
    open(item);
    if (item.archive == kArchiveHandleNone) return;
    // Made for no task: run by none and deleted by none until it is taken. The scene keeps
    // images (resTexKeepData), so this makes the device's texture only.
    item.texture = ResTex::ResTexFromArchive(nullptr, item.archive, item.first, kHeap);
}

void MadeAhead::make(Item& item)
{
    open(item);
    const uint32_t archive = item.archive;
    if (archive == kArchiveHandleNone) return;
    if (item.kind == Kind::Texture) {
        // As ResTex::uploadedFromArchive finishes it.
        if (item.texture && !item.texture->data) {
            // A texture that came without image data counts as failed: the item ends up empty and
            // find passes over it.
            delete item.texture;
            item.texture = nullptr;
        }
        if (item.texture) {
            item.texture->uploadIfNeeded();
            if (!item.keepImage) item.texture->data.reset();
        }
    } else {
        item.project = new ResFlitmarkProject(nullptr, archive, item.first, item.second);
    }
    // Nothing can be taken from a failed item, so its archive is closed now instead of at release.
    if (!item.texture && !item.project) {
        fileCloseArchive(archive);
        item.archive = kArchiveHandleNone;
    }
}

MadeAhead::Item* MadeAhead::find(Kind kind, uint32_t archive, int first, int second, bool keepImage)
{
    if (archive == kArchiveHandleNone) return nullptr;
    for (int i = 0; i < made_; ++i) {
        Item& item = items_[i];
        // A taken item holds neither object, so a second ask for the same member moves on to the
        // next equal item, if one was queued.
        if (item.kind == kind && item.archive == archive && item.first == first && item.second == second &&
            item.keepImage == keepImage && (item.texture || item.project))
            return &item;
    }
    return nullptr;
}

ResTex* MadeAhead::takeTexture(uint32_t archive, int member, bool keepImage, TaskBase* owner)
{
    Item* item = find(Kind::Texture, archive, member, -1, keepImage);
    if (!item) return nullptr;
    ResTex* texture = item->texture;
    // drop deletes whatever the item still points to, so the pointer is cleared first.
    item->texture = nullptr;
    texture->moveTo(owner);
    drop(*item);
    ++taken_;
    return texture;
}

ResFlitmarkProject* MadeAhead::takeProject(uint32_t archive, int layoutEntry, int packEntry, TaskBase* owner)
{
    Item* item = find(Kind::Project, archive, layoutEntry, packEntry, false);
    if (!item) return nullptr;
    ResFlitmarkProject* project = item->project;
    item->project = nullptr;
    project->moveTo(owner);
    drop(*item);
    ++taken_;
    return project;
}

void MadeAhead::drop(Item& item)
{
    delete item.texture;
    delete item.project;
    item.texture = nullptr;
    item.project = nullptr;
    if (item.archive != kArchiveHandleNone) fileCloseArchive(item.archive);
    item.archive = kArchiveHandleNone;
}

void MadeAhead::release()
{
    // Has to come before the loop: held counts the objects that drop deletes.
    wasted_ += held();
    // Items weighed or begun and not made hold their archives (and textures) too.
    for (int i = 0; i < count_; ++i) drop(items_[i]);
    count_ = 0;
    made_ = 0;
}

int MadeAhead::held() const
{
    int n = 0;
    for (int i = 0; i < count_; ++i)
        if (items_[i].texture || items_[i].project) ++n;
    return n;
}

ResTex* madeAheadTexture(TaskBase* owner, uint32_t archive, int member, bool keepImage)
{
    if (g_store) {
        if (ResTex* texture = g_store->takeTexture(archive, member, keepImage, owner)) return texture;
        g_store->noteMissed();
    }
    return ResTex::uploadedFromArchive(owner, archive, member, kHeap, keepImage);
}

ResFlitmarkProject* madeAheadProject(TaskBase* owner, uint32_t archive, int layoutEntry, int packEntry)
{
    if (g_store) {
        if (ResFlitmarkProject* project = g_store->takeProject(archive, layoutEntry, packEntry, owner))
            return project;
        g_store->noteMissed();
    }
    return new ResFlitmarkProject(owner, archive, layoutEntry, packEntry);
}

} // namespace Nubi::P2P
