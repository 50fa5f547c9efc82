#include "runtime/ResDatPrefetch.h"

#include "runtime/FileArchive.h"

bool ResDatPrefetch::holds(const char* path, int member) const
{
    for (int i = 0; i < count_; ++i)
        if (items_[i].member == member && items_[i].path == path) return true;
    return false;
}

void ResDatPrefetch::addMember(const char* archivePath, uint16_t index)
{
    if (!archivePath || count_ >= kCapacity || holds(archivePath, index)) return;
    Item& item = items_[count_++];
    item.path = archivePath;
    item.member = index;
}

void ResDatPrefetch::addFile(const char* path)
{
    if (!path || count_ >= kCapacity || holds(path, -1)) return;
    Item& item = items_[count_++];
    item.path = path;
    item.member = -1;
}

bool ResDatPrefetch::archiveStarted(const std::string& path) const
{
    for (int i = 0; i < count_; ++i)
        if (items_[i].member >= 0 && items_[i].archive != kArchiveHandleNone && items_[i].path == path) return true;
    return false;
}

bool ResDatPrefetch::requestFree() const { return fileFreeRequestCount() > kSpareRequests; }

void ResDatPrefetch::step(Item& item, int& starts)
{
    switch (item.state) {
    case State::Queued: {
        if (!requestFree()) return;
        // Opening a file to start its read is what costs the calling frame: members of an
        // archive whose image is already on its way are not counted.
        const bool opens = item.member < 0 || !archiveStarted(item.path);
        if (opens && starts == 0) return;
        if (opens && starts > 0) --starts;
        if (item.member < 0) {
            item.record.assign(resDatPrefetchFile(item.path.c_str()));
            item.state = item.record ? State::Reading : State::Done;
            return;
        }
        // The archive's image comes on a reader thread (at once when it is cached).
        item.archive = fileLoadArchiveAsync(item.path.c_str(), 0, false, false);
        item.state = item.archive == kArchiveHandleNone ? State::Done : State::ArchiveLoading;
        return;
    }
    case State::ArchiveLoading:
    {
        // Only the image's own load is waited for, not the member reads of the archive.
        const ArchiveSlot* slot = fileGetArchiveSlot(item.archive);
        if (!slot) {
            item.state = State::Done;
            return;
        }
        if ((slot->flags & kArchiveLoadPending) || !requestFree()) return;
    }
        // A member that is missing or empty is left to the reader that needs it.
        item.record.assign(resDatPrefetchEntry(item.archive, static_cast<uint16_t>(item.member)));
        item.state = item.record ? State::Reading : State::Done;
        return;
    case State::Reading:
        if (!resDatPending(item.record.get())) item.state = State::Done;
        return;
    case State::Done:
        return;
    }
}

bool ResDatPrefetch::poll(int starts)
{
    bool done = true;
    for (int i = 0; i < count_; ++i) {
        step(items_[i], starts);
        if (items_[i].state != State::Done) done = false;
    }
    return done;
}

void ResDatPrefetch::release()
{
    for (int i = 0; i < count_; ++i) {
        Item& item = items_[i];
        item.record.reset();
        if (item.archive != kArchiveHandleNone) fileCloseArchive(item.archive);
        item = Item{};
    }
    count_ = 0;
}
