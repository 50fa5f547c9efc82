#pragma once

#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"

#include <cstdint>
#include <string>

// Archive members and files read and unpacked on the reader threads ahead of the frame that
// builds from them. Each is held as a record until release: the frame that later reads the
// same member or file synchronously finds the record ready and reads nothing. Main thread only.
class ResDatPrefetch {
public:
    // Items a prefetch holds; further ones are not read ahead (they are read when used).
    static constexpr int kCapacity = 48;
    // Requests of the pool left to the rest of the game.
    static constexpr int kSpareRequests = 4;

    ResDatPrefetch() = default;
    ResDatPrefetch(const ResDatPrefetch&) = delete;
    ResDatPrefetch& operator=(const ResDatPrefetch&) = delete;
    ~ResDatPrefetch() { release(); }

    // Queue a member of an archive (a path as fileOpenArchive takes it), or a whole file; one
    // already queued is not queued twice.
    void addMember(const char* archivePath, uint16_t index);
    void addFile(const char* path);
    // Start the queued reads as far as the request pool allows (an archive's image is read
    // first, then its member), and no more than `starts` of them when that is not negative;
    // true once every queued item has arrived or cannot be read.
    bool poll(int starts = -1);
    // Let the records and the archive references go.
    void release();
    // Items queued and not released.
    int size() const { return count_; }
    // Whether a member of an archive (-1: the whole file) is queued.
    bool holds(const char* path, int member) const;

private:
    enum class State : uint8_t { Queued, ArchiveLoading, Reading, Done };
    struct Item {
        std::string path;
        int member = -1;  // -1: a whole file
        uint32_t archive = kArchiveHandleNone;
        RefPtr<ResDat> record;
        State state = State::Queued;
    };
    bool requestFree() const;
    // Whether an item of this archive has started its image's load.
    bool archiveStarted(const std::string& path) const;
    void step(Item& item, int& starts);

    Item items_[kCapacity];
    int count_ = 0;
};
