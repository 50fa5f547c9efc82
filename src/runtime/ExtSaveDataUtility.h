#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SaveFileWriter;

// The save-data utility: it keeps the replay library, an image of 0x900000 bytes holding an
// index of 101 replay headers and 101 replay bodies, edited through a queue of requests that
// a per-frame state machine works off one by one. Writes go into the utility's own image; a
// commit recomputes the image's checksum and hands the changed bytes to a writer thread that
// stores the library in the data folder atomically; the local player's save data is stored
// with every commit too. The stored library is read back when the utility is made. Main
// thread only.
//
// Image layout: 0 checksum (little-endian, crcCompute over the 4096 bytes at 8), 4 unused,
// 8 the index (header record of slot i at 8 + 368 i), 37176 the bodies (slot i at
// 37176 + 92416 i), zero to the end. A slot is in use when its record starts with "PREP".
//
// Beside the library file stands its slot sums file (kSumsFileName): the checksum of the
// library file it belongs to, then for each slot whether it is in use and the checksums of
// its header record and its body. It is stored after each library store has reached the
// disk, and made anew at start from a library that passes its check. Only a library file
// that fails its check reads it: a slot whose bytes no longer give its sums is dropped as
// damaged, even when its replay still reads as one. A library without a sums file (or with
// one of another store) is repaired by the replay check alone.
class ExtSaveDataUtility {
public:
    static constexpr size_t kImageBytes = 0x900000;
    static constexpr size_t kHeaderBytes = 368;
    static constexpr size_t kBodyBytes = 92416;
    static constexpr size_t kReplayBytes = kHeaderBytes + kBodyBytes;  // 92784
    static constexpr int32_t kSlots = 101;
    static constexpr size_t kIndexOffset = 8;
    static constexpr size_t kIndexBytes = kHeaderBytes * kSlots;  // 37168
    static constexpr size_t kBodiesOffset = kIndexOffset + kIndexBytes;  // 37176
    static constexpr size_t kChecksumSpan = 4096;
    static constexpr int kQueueSize = 16;
    static constexpr const char* kFileName = "replay_library.bin";
    // A library file that fails its check is kept under this name (a later one with ".2",
    // ".3", ...: none replaces another; SaveFile::setAside's) before anything is stored over
    // it. A repaired library replaces the damaged file only once it is whole on disk; a start
    // that finds no library but one set aside takes the good slots from the newest one.
    static constexpr const char* kSetAsideSuffix = ".damaged";
    static constexpr uint32_t kFileFormat = 1;
    static constexpr const char* kSumsFileName = "replay_library.sums";
    static constexpr uint32_t kSumsFormat = 1;
    // Sums payload: library checksum (u32), then per slot in use (u32, 0 or 1), header
    // checksum (u32) and body checksum (u32); little-endian.
    static constexpr size_t kSumsSlotBytes = 12;
    static constexpr size_t kSumsBytes = 4 + kSumsSlotBytes * kSlots;

    // The check a stored replay (header and body, kReplayBytes) must pass to be kept from a
    // library file whose checksum fails: null when it is sound, else why not. The game sets
    // its replay check here before the library is made; without one such a file is not used.
    using ReplayCheck = const char* (*)(const uint8_t* replay, size_t size);

    // What the sums file holds.
    struct SlotSums {
        uint32_t inUse = 0;
        uint32_t header = 0;
        uint32_t body = 0;
    };
    struct Sums {
        uint32_t library = 0;  // the payload checksum of the library file they belong to
        SlotSums slots[kSlots];
    };
    static void setReplayCheck(ReplayCheck check);

    // Whether two stored replay headers (kHeaderBytes each, in the same byte order) record
    // the same match: a save of a replay already in the library is refused by it. The game
    // sets the replay format's comparison here; without one, only identical headers count.
    using SameReplay = bool (*)(const uint8_t* a, const uint8_t* b);
    static void setSameReplay(SameReplay same);

    enum RequestKind : int32_t {
        kSaveReplay = 1,   // a whole replay: into the first free slot from 1 unless already stored
        kWriteHeader = 2,  // one header record into a slot
        kWriteIndex = 3,   // the whole index
        kClearSlot = 4,    // a zero replay into a slot
        kReadIndex = 5,    // the index to a destination
        kReadSlot = 6,     // a slot into the replay buffer
        kWriteSlot = 7,    // a whole replay into a slot
        kCopyReplay = 8,   // a whole replay into the replay buffer
        kVerify = 9,       // check the image's checksum
    };

    enum Status : int32_t {
        kStatusRead = 0,
        kStatusWritten = 1,
        kStatusAlreadySaved = 2,
        kStatusFull = 3,
    };

    struct Request {
        int32_t kind = 0;
        uint8_t* data = nullptr;
        int32_t argument = 0;
        bool ownsData = false;  // allocated with memAlloc; freed when the request is removed
    };

    // Make the one utility (its image read back from the data folder, else zero).
    static ExtSaveDataUtility* create();
    static ExtSaveDataUtility* instance();
    // Store what is pending and free everything.
    static void destroy();

    ~ExtSaveDataUtility();

    // Queue a save of a whole replay (copied) and count it for the statistics. False when the
    // queue is full or the copy cannot be made.
    bool queueReplaySave(const uint8_t* replay);
    // Queue a request. Refused (false; the caller keeps its data) when the queue holds 16,
    // the kind is unknown, a slot is outside 0-100 or the data a kind needs is missing.
    bool queueRequest(int32_t kind, uint8_t* data, int32_t argument, bool ownsData);
    // The request machine: idle; a replay is saved through the index copy, the check that
    // it is not stored yet and the search for a free slot, then its body and header are
    // written; a header or the whole index is written; the index, a slot or a replay is
    // read; every write ends through the commit, the verify through its check.
    enum class State : int32_t {
        Idle = 0,
        CopyIndex = 1,
        CheckStored = 2,
        FindFreeSlot = 3,
        WriteBody = 4,
        WriteHeader = 5,
        WriteIndex = 6,
        ReadIndex = 7,
        ReadSlot = 8,
        CopyReplay = 9,
        BeforeCommit = 10,
        Commit = 11,
        Committed = 12,
        VerifyBegin = 13,
        Verify = 14,
        Verified = 15,
    };

    // One step: start or remove the front request, then one state of the machine.
    void update();
    // Busy while a request runs or waits; callers wait before reading the results.
    bool busy() const { return state != State::Idle || queueCount != 0; }
    // Whether changes still wait for the writer.
    bool storePending() const;
    // The library file's writer (null until the library is opened).
    const SaveFileWriter* libraryWriter() const { return writer_; }
    // Wait until the stored library matches the last commit.
    void flush();
    // Store the image's changes and the local player's save data (what the screens ask for
    // after they change saved values).
    void requestCommit() { commit(); }

    // Copy bytes into the image and widen the written range.
    void writeImage(const void* data, size_t length, size_t offset);
    // The checksum the image's first 4096 index bytes should carry.
    uint32_t computeChecksum() const;

    State state = State::Idle;
    Request queue[kQueueSize];
    uint8_t queueCount = 0;
    uint8_t frontStarted = 0;
    int32_t slot = 0;
    const uint8_t* currentData = nullptr;
    uint8_t* ownedBuffer = nullptr;
    uint8_t* indexCopy = nullptr;
    uint8_t* readDestination = nullptr;
    uint8_t* replayBuffer = nullptr;
    int32_t replaySlot = 0;
    int32_t status = 0;
    uint8_t* image = nullptr;
    uint8_t verifyResult = 0;
    struct {
        size_t lowest = 0;
        size_t highestEnd = 0;
    } writtenRange;

private:
    ExtSaveDataUtility() = default;
    void startFront();
    void removeFront();
    void runState();
    // Every change of the state goes through here.
    void setState(State next) { state = next; }
    void commit();
    // Hand the changed bytes to the writer when it is free.
    void handOver();
    void dropCurrent();
    bool slotInUse(const uint8_t* record) const;

    // Keep the slots of a damaged library payload that pass the replay check and, when
    // `sums` is given, still give their stored sums; false when it cannot be used at all (no
    // replay check). The dropped slots are named in `dropped`.
    bool repairFrom(const std::vector<uint8_t>& payload, const Sums* sums, std::string& dropped, int& kept);
    // The sums of the slots that overlap [offset, end) of the image, taken anew.
    void resum(size_t offset, size_t end);
    // Hand the sums to their writer once the library store they belong to is on disk.
    void storeSums();

    // Byte ranges changed since the last hand-over to the writer.
    static constexpr int kDirtyRanges = 8;
    struct Range {
        size_t offset;
        size_t end;
    };
    Range dirty_[kDirtyRanges] = {};
    int dirtyCount_ = 0;
    bool handOverPending_ = false;
    // The player's data is stored with every commit too (retried while its writer is busy).
    bool playerStorePending_ = false;
    size_t storedEnd_ = 0;  // the library file holds the image up to here
    SaveFileWriter* writer_ = nullptr;
    // The slot sums of the image as last handed to the library writer, and their own writer.
    Sums sums_;
    bool sumsPending_ = false;
    SaveFileWriter* sumsWriter_ = nullptr;
};

// The fuzz entry of the library file reader: any bytes, never a crash.
int replayLibraryFuzzOneInput(const uint8_t* data, size_t size);
