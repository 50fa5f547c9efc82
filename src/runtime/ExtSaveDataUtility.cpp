#include "runtime/ExtSaveDataUtility.h"

#include "platform/ByteReader.h"
#include "platform/Crc.h"
#include "platform/vyn/VynBackup.h"
#include "runtime/ByteStore.h"
#include "runtime/Memory.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"
#include "runtime/SaveIconBase.h"
#include "runtime/Stats.h"
#include "runtime/UserIdManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kMagic[4] = {'T', 'R', 'L', 'B'};
constexpr char kInUse[4] = {'P', 'R', 'E', 'P'};
constexpr char kSumsMagic[4] = {'T', 'R', 'L', 'S'};

ExtSaveDataUtility* utilityInstance = nullptr;
ExtSaveDataUtility::ReplayCheck replayCheck = nullptr;
ExtSaveDataUtility::SameReplay sameReplay = nullptr;

uint8_t* allocBytes(size_t bytes, bool zero)
{
    return static_cast<uint8_t*>(memAlloc(bytes, kHeapThreadDefault, 16, zero ? 1u : 0u));
}

uint32_t readLe32(const uint8_t* p)
{
    ByteReader reader(p, 4, ByteReader::Order::Little);
    return reader.u32();
}

// Check the payload of a library file as a library: the index must be whole and carry the
// checksum the image's own check expects.
SaveFile::Status checkLibrary(const uint8_t* payload, size_t length)
{
    if (length < ExtSaveDataUtility::kBodiesOffset) return SaveFile::Status::Truncated;
    if (readLe32(payload) != crcCompute(payload + ExtSaveDataUtility::kIndexOffset, ExtSaveDataUtility::kChecksumSpan))
        return SaveFile::Status::BadChecksum;
    return SaveFile::Status::Intact;
}

// Check a library file image and copy its payload into `image` (kImageBytes, zeroed by the
// caller). The stored end comes back in *storedEnd.
SaveFile::Status decodeLibrary(const uint8_t* file, size_t size, uint8_t* image, size_t* storedEnd)
{
    const uint8_t* payload = nullptr;
    size_t length = 0;
    SaveFile::Status status = SaveFile::decode(file, size, kMagic, ExtSaveDataUtility::kFileFormat,
                                               ExtSaveDataUtility::kImageBytes, &payload, &length);
    if (status == SaveFile::Status::Intact) status = checkLibrary(payload, length);
    if (status != SaveFile::Status::Intact) return status;
    if (image) std::memcpy(image, payload, length);
    if (storedEnd) *storedEnd = length;
    return SaveFile::Status::Intact;
}

// What is left of a library file that fails its check: the bytes behind its 16-byte header
// (at most an image), however its magic, format or length read, and the payload checksum its
// header names. A cut, a wrong length or a bad header costs only the slots it reaches. False
// when the file cannot be read at all or is longer than any library.
bool salvageLibrary(const std::string& path, std::vector<uint8_t>& payload, uint32_t& headerChecksum)
{
    payload.clear();
    headerChecksum = 0;
    std::vector<uint8_t> bytes;
    if (!Vyn::readSmallFile(path, SaveFile::kHeaderSize + ExtSaveDataUtility::kImageBytes, bytes)) return false;
    if (bytes.size() >= SaveFile::kHeaderSize) {
        headerChecksum = readLe32(bytes.data() + 12);
        payload.assign(bytes.begin() + SaveFile::kHeaderSize, bytes.end());
    }
    return true;
}

void encodeSums(const ExtSaveDataUtility::Sums& sums, uint8_t* out)
{
    storeU32Le(out, sums.library);
    for (int32_t i = 0; i < ExtSaveDataUtility::kSlots; ++i) {
        uint8_t* at = out + 4 + ExtSaveDataUtility::kSumsSlotBytes * size_t(i);
        storeU32Le(at, sums.slots[i].inUse);
        storeU32Le(at + 4, sums.slots[i].header);
        storeU32Le(at + 8, sums.slots[i].body);
    }
}

bool decodeSums(const std::vector<uint8_t>& payload, ExtSaveDataUtility::Sums& sums)
{
    ByteReader reader(payload.data(), payload.size(), ByteReader::Order::Little);
    sums.library = reader.u32();
    for (int32_t i = 0; i < ExtSaveDataUtility::kSlots; ++i) {
        sums.slots[i].inUse = reader.u32();
        sums.slots[i].header = reader.u32();
        sums.slots[i].body = reader.u32();
    }
    return reader.ok() && reader.remaining() == 0;
}

} // namespace

// [SECTION] Life

void ExtSaveDataUtility::setReplayCheck(ReplayCheck check)
{
    replayCheck = check;
}

void ExtSaveDataUtility::setSameReplay(SameReplay same)
{
    sameReplay = same;
}

bool ExtSaveDataUtility::repairFrom(const std::vector<uint8_t>& payload, const Sums* sums, std::string& dropped,
                                    int& kept)
{
    if (!replayCheck) return false;
    const size_t length = std::min(payload.size(), kImageBytes);
    std::memcpy(image, payload.data(), length);
    std::vector<uint8_t> replay(kReplayBytes);
    kept = 0;
    for (int32_t i = 0; i < kSlots; ++i) {
        uint8_t* header = image + kIndexOffset + kHeaderBytes * size_t(i);
        uint8_t* body = image + kBodiesOffset + kBodyBytes * size_t(i);
        const bool recorded = sums && sums->slots[i].inUse != 0;
        if (!slotInUse(header) && !recorded) continue;
        const char* why = nullptr;
        if (length < kBodiesOffset + kBodyBytes * size_t(i + 1)) {
            why = "the file ends before it";
        } else if (!slotInUse(header)) {
            why = "its header is damaged";
        } else {
            std::memcpy(replay.data(), header, kHeaderBytes);
            std::memcpy(replay.data() + kHeaderBytes, body, kBodyBytes);
            why = replayCheck(replay.data(), replay.size());
            // A changed name, kind or seed still reads as a replay, but plays another match.
            if (!why && sums &&
                (crcCompute(header, kHeaderBytes) != sums->slots[i].header || crcCompute(body, kBodyBytes) != sums->slots[i].body))
                why = "its bytes differ from those stored";
        }
        if (!why) {
            ++kept;
            continue;
        }
        std::memset(header, 0, kHeaderBytes);
        std::memset(body, 0, kBodyBytes);
        dropped += (dropped.empty() ? "" : ", ") + std::to_string(i) + " (" + why + ")";
    }
    // The index now holds the headers of the kept slots only: its checksum is made for them.
    const uint32_t checksum = computeChecksum();
    storeU32Le(image, checksum);
    return true;
}

ExtSaveDataUtility* ExtSaveDataUtility::create()
{
    if (utilityInstance) return utilityInstance;
    ExtSaveDataUtility* utility = new ExtSaveDataUtility;
    utility->image = allocBytes(kImageBytes, true);
    if (!utility->image) {
        delete utility;
        return nullptr;
    }
    utility->writer_ = new SaveFileWriter(kFileName, kMagic, kFileFormat, kImageBytes);
    // The sums of an empty slot, while the image is still all zero.
    const SlotSums empty{0, crcCompute(utility->image + kIndexOffset, kHeaderBytes),
                         crcCompute(utility->image + kBodiesOffset, kBodyBytes)};
    for (SlotSums& slot : utility->sums_.slots) slot = empty;

    const std::string path = SaveFile::pathOf(kFileName);
    std::vector<uint8_t> payload;
    SaveFile::Status status = SaveFile::read(path, kMagic, kFileFormat, kImageBytes, payload, true);
    if (status == SaveFile::Status::Intact) status = checkLibrary(payload.data(), payload.size());

    // The slot sums stored beside the library, when they are whole.
    Sums stored;
    std::vector<uint8_t> sumsPayload;
    const SaveFile::Status sumsStatus =
        SaveFile::read(SaveFile::pathOf(kSumsFileName), kSumsMagic, kSumsFormat, kSumsBytes, sumsPayload);
    const bool haveSums = sumsStatus == SaveFile::Status::Intact && decodeSums(sumsPayload, stored);

    // A library that is missing while one set aside is beside it (a store that never reached
    // the disk, or a library moved away by hand): its good slots are taken from that one.
    std::string source = path;
    if (status == SaveFile::Status::Missing) {
        const std::string aside = SaveFile::newestSetAside(path);
        if (!aside.empty()) {
            source = aside;
            status = SaveFile::read(aside, kMagic, kFileFormat, kImageBytes, payload, true);
            if (status == SaveFile::Status::Intact) status = checkLibrary(payload.data(), payload.size());
            // Even a set-aside library that reads whole goes through the slot check: it was set
            // aside for a reason.
            if (status == SaveFile::Status::Intact) status = SaveFile::Status::BadChecksum;
        }
    }
    const bool fromSetAside = source != path;

    std::string dropped;
    std::string note;
    int kept = 0;
    bool repaired = false;
    const bool damaged = status != SaveFile::Status::Intact && status != SaveFile::Status::Missing;
    if (damaged && status != SaveFile::Status::Directory && status != SaveFile::Status::NotRegular) {
        // Whatever the header says, the slots behind it are looked at one by one. The sums
        // are used only when they belong to this very store: the file's header names the
        // same payload checksum, or the payload is whole and gives it.
        uint32_t headerChecksum = 0;
        if (salvageLibrary(source, payload, headerChecksum)) {
            const bool sumsFit =
                haveSums && (stored.library == headerChecksum || stored.library == crcCompute(payload.data(), payload.size()));
            repaired = utility->repairFrom(payload, sumsFit ? &stored : nullptr, dropped, kept);
            if (repaired && kept == 0 && dropped.empty()) {
                // Nothing of a library in it: it starts empty, as any damaged file.
                std::memset(utility->image, 0, std::min(payload.size(), kImageBytes));
                repaired = false;
            }
            if (repaired && !sumsFit) {
                std::string sumsText = "the slot sums belong to another store";
                if (sumsStatus == SaveFile::Status::Missing)
                    sumsText = "no slot sums beside it";
                else if (!haveSums)
                    sumsText = std::string("the slot sums beside it are ") +
                               (sumsStatus == SaveFile::Status::Intact ? "malformed" : SaveFile::statusText(sumsStatus));
                note = "; " + sumsText + ", so the replay check alone decided";
            }
        }
    }
    if (fromSetAside && !repaired) {
        std::fprintf(stderr, "save: %s is missing; the set-aside library %s beside it gives no replay%s; the replay "
                     "library starts empty\n", path.c_str(), source.c_str(),
                     replayCheck ? "" : " (no replay check to read it by)");
        status = SaveFile::Status::Missing;
    }
    if (repaired) {
        // One bad byte costs the replay it is in, not the library: the file is kept aside as
        // it was and the repaired library stored at once in its place, so that a restart
        // before the next commit finds it. The damaged file keeps its name until the repaired
        // one replaces it atomically, so no moment leaves the folder without a library.
        const std::string aside = fromSetAside ? source : SaveFile::keepAside(path);
        if (fromSetAside)
            std::fprintf(stderr, "save: %s is missing; the set-aside library %s is read instead: %d replays are kept, "
                         "%s%s\n", path.c_str(), source.c_str(), kept,
                         dropped.empty() ? "none is dropped" : ("dropped slots " + dropped).c_str(), note.c_str());
        else
            std::fprintf(stderr, "save: %s is %s; %d replays are kept, %s%s%s%s\n", path.c_str(),
                         SaveFile::statusText(status), kept,
                         dropped.empty() ? "none is dropped" : ("dropped slots " + dropped).c_str(),
                         aside.empty() ? "" : "; the file is kept as ", aside.c_str(), note.c_str());
        const size_t length = std::max(std::min(payload.size(), kImageBytes), kBodiesOffset);
        utility->storedEnd_ = length;
        utility->dirty_[0] = Range{0, length};
        utility->dirtyCount_ = 1;
        utility->handOver();
        utility->handOverPending_ = utility->dirtyCount_ != 0;
    } else if (status == SaveFile::Status::Intact) {
        std::memcpy(utility->image, payload.data(), payload.size());
        utility->storedEnd_ = payload.size();
        // The writer's copy starts equal to what is stored.
        if (uint8_t* shadow = utility->writer_->tryBegin()) {
            std::memcpy(shadow, payload.data(), payload.size());
            utility->writer_->cancel();
        }
        // The sums are made anew from a sound library: they may be missing, from a store
        // that did not reach the disk, or left from before a game that keeps none.
        utility->resum(0, payload.size());
        utility->sums_.library = crcCompute(payload.data(), payload.size());
        if (!haveSums || std::memcmp(&stored, &utility->sums_, sizeof stored) != 0) {
            utility->sumsWriter_ = new SaveFileWriter(kSumsFileName, kSumsMagic, kSumsFormat, kSumsBytes);
            if (uint8_t* out = utility->sumsWriter_->tryBegin()) {
                encodeSums(utility->sums_, out);
                utility->sumsWriter_->commit(kSumsBytes);
            }
        }
    } else {
        if (status != SaveFile::Status::Missing) {
            // The next commit would store the empty library over it: the damaged file is kept
            // under another name for whoever wants to look at it.
            const std::string aside = SaveFile::setAside(path);
            std::fprintf(stderr, "save: %s is %s; the replay library starts empty%s%s\n", path.c_str(),
                         SaveFile::statusText(status), aside.empty() ? "" : ", the file is kept as ", aside.c_str());
        }
        // An empty library carries the checksum of its empty index.
        storeU32Le(utility->image, utility->computeChecksum());
    }
    utilityInstance = utility;
    return utility;
}

ExtSaveDataUtility* ExtSaveDataUtility::instance()
{
    return utilityInstance;
}

void ExtSaveDataUtility::destroy()
{
    ExtSaveDataUtility* utility = utilityInstance;
    if (!utility) return;
    utilityInstance = nullptr;
    delete utility;
}

ExtSaveDataUtility::~ExtSaveDataUtility()
{
    // Changes that were committed but not yet handed over are stored before the end.
    if (handOverPending_ && writer_) {
        writer_->flush();
        handOver();
    }
    // The sums follow the library they belong to.
    if (writer_) writer_->flush();
    storeSums();
    delete writer_;
    delete sumsWriter_;
    for (int i = 0; i < queueCount; ++i)
        if (queue[i].ownsData) memFree(queue[i].data);
    memFree(ownedBuffer);
    memFree(indexCopy);
    memFree(replayBuffer);
    memFree(image);
}

// [SECTION] Requests

bool ExtSaveDataUtility::queueReplaySave(const uint8_t* replay)
{
    if (!replay || queueCount >= kQueueSize) return false;
    uint8_t* copy = allocBytes(kReplayBytes, false);
    if (!copy) return false;
    std::memcpy(copy, replay, kReplayBytes);
    if (!queueRequest(kSaveReplay, copy, 0, true)) {
        memFree(copy);
        return false;
    }
    uint64_t user = 0;
    if (userIdCurrentUser(&user)) {
        if (IStats* stats = statsService()) stats->countEvent(user, "TotalReplaySave");
    }
    return true;
}

bool ExtSaveDataUtility::queueRequest(int32_t kind, uint8_t* data, int32_t argument, bool ownsData)
{
    if (queueCount >= kQueueSize) return false;
    switch (kind) {
    case kWriteHeader:
    case kClearSlot:
    case kReadSlot:
    case kWriteSlot:
        if (argument < 0 || argument >= kSlots) return false;
        break;
    case kSaveReplay:
    case kWriteIndex:
    case kReadIndex:
    case kCopyReplay:
    case kVerify:
        break;
    default:
        return false;
    }
    const bool needsData = kind == kSaveReplay || kind == kWriteHeader || kind == kWriteIndex || kind == kReadIndex ||
                           kind == kWriteSlot || kind == kCopyReplay;
    if (needsData && !data) return false;
    queue[queueCount] = Request{kind, data, argument, ownsData};
    ++queueCount;
    return true;
}

void ExtSaveDataUtility::removeFront()
{
    if (queue[0].ownsData) memFree(queue[0].data);
    for (int i = 1; i < queueCount; ++i) queue[i - 1] = queue[i];
    --queueCount;
    queue[queueCount] = Request{};
}

void ExtSaveDataUtility::startFront()
{
    const Request& front = queue[0];
    switch (front.kind) {
    case kSaveReplay:
        slot = 1;
        status = kStatusRead;
        currentData = front.data;
        setState(State::CopyIndex);
        break;
    case kWriteHeader:
        // The header comes from the request: the header write takes the current data.
        slot = front.argument;
        currentData = front.data;
        setState(State::WriteHeader);
        break;
    case kWriteIndex:
        currentData = front.data;
        setState(State::WriteIndex);
        break;
    case kClearSlot:
        slot = front.argument;
        memFree(ownedBuffer);
        ownedBuffer = allocBytes(kReplayBytes, true);
        currentData = ownedBuffer;
        status = kStatusRead;
        setState(ownedBuffer ? State::WriteBody : State::Idle);
        break;
    case kReadIndex:
        readDestination = front.data;
        setState(State::ReadIndex);
        break;
    case kReadSlot:
        memFree(replayBuffer);
        replayBuffer = allocBytes(kReplayBytes, false);
        replaySlot = front.argument;
        setState(replayBuffer ? State::ReadSlot : State::Idle);
        break;
    case kWriteSlot:
        slot = front.argument;
        currentData = front.data;
        setState(State::WriteBody);
        break;
    case kCopyReplay:
        setState(State::CopyReplay);
        break;
    case kVerify:
        setState(State::VerifyBegin);
        break;
    default:
        setState(State::Idle);
        break;
    }
    frontStarted = 1;
}

void ExtSaveDataUtility::update()
{
    if (state == State::Idle && queueCount > 0) {
        if (frontStarted) {
            frontStarted = 0;
            removeFront();
        }
        if (queueCount > 0) startFront();
    }
    runState();
    if (handOverPending_) handOver();
    storeSums();
    if (playerStorePending_ && (playerTable.entries[0].userId == 0 || PlayerSaveFile::store()))
        playerStorePending_ = false;
    saveIconSetShown(busy() || storePending());
}

bool ExtSaveDataUtility::slotInUse(const uint8_t* record) const
{
    return std::memcmp(record, kInUse, 4) == 0;
}

// The current data belongs to the request (freed when it is removed) or is the owned
// buffer: only the owned buffer is freed here, once.
void ExtSaveDataUtility::dropCurrent()
{
    currentData = nullptr;
    memFree(ownedBuffer);
    ownedBuffer = nullptr;
}

void ExtSaveDataUtility::runState()
{
    switch (state) {
    case State::CopyIndex:
        status = kStatusRead;
        memFree(indexCopy);
        indexCopy = allocBytes(kIndexBytes, false);
        if (!indexCopy) {
            setState(State::Idle);
            break;
        }
        std::memcpy(indexCopy, image + kIndexOffset, kIndexBytes);
        setState(State::CheckStored);
        break;
    case State::CheckStored: {
        // The same replay is not stored twice.
        bool stored = false;
        for (int32_t i = 1; i < kSlots && !stored; ++i) {
            const uint8_t* record = indexCopy + kHeaderBytes * size_t(i);
            stored = sameReplay ? sameReplay(currentData, record)
                                : std::memcmp(currentData, record, kHeaderBytes) == 0;
        }
        if (stored) {
            memFree(indexCopy);
            indexCopy = nullptr;
            status = kStatusAlreadySaved;
            setState(State::Idle);
        } else {
            setState(State::FindFreeSlot);
        }
        break;
    }
    case State::FindFreeSlot: {
        int32_t free = -1;
        for (int32_t i = slot; i < kSlots; ++i) {
            if (!slotInUse(indexCopy + kHeaderBytes * size_t(i))) {
                free = i;
                break;
            }
        }
        memFree(indexCopy);
        indexCopy = nullptr;
        if (free < 0) {
            status = kStatusFull;
            setState(State::Idle);
        } else {
            slot = free;
            setState(State::WriteBody);
        }
        break;
    }
    case State::WriteBody:
        if (slot < 0 || slot >= kSlots) {
            dropCurrent();
            setState(State::Idle);
            break;
        }
        writeImage(currentData + kHeaderBytes, kBodyBytes, kBodiesOffset + kBodyBytes * size_t(slot));
        setState(State::WriteHeader);
        break;
    case State::WriteHeader:
        writeImage(currentData, kHeaderBytes, kIndexOffset + kHeaderBytes * size_t(slot));
        dropCurrent();
        status = kStatusWritten;
        setState(State::BeforeCommit);
        break;
    case State::WriteIndex:
        for (int32_t i = 0; i < kSlots; ++i)
            writeImage(currentData + kHeaderBytes * size_t(i), kHeaderBytes, kIndexOffset + kHeaderBytes * size_t(i));
        dropCurrent();
        status = kStatusWritten;
        setState(State::BeforeCommit);
        break;
    case State::ReadIndex:
        std::memcpy(readDestination, image + kIndexOffset, kIndexBytes);
        status = kStatusRead;
        setState(State::Idle);
        break;
    case State::ReadSlot:
        std::memcpy(replayBuffer, image + kIndexOffset + kHeaderBytes * size_t(replaySlot), kHeaderBytes);
        std::memcpy(replayBuffer + kHeaderBytes, image + kBodiesOffset + kBodyBytes * size_t(replaySlot), kBodyBytes);
        setState(State::Idle);
        break;
    case State::CopyReplay:
        memFree(replayBuffer);
        replayBuffer = allocBytes(kReplayBytes, false);
        if (replayBuffer) std::memcpy(replayBuffer, queue[0].data, kReplayBytes);
        setState(State::Idle);
        break;
    case State::BeforeCommit:
        setState(State::Commit);
        break;
    case State::Commit:
        commit();
        setState(State::Committed);
        break;
    case State::VerifyBegin:
        verifyResult = 1;
        setState(State::Verify);
        break;
    case State::Verify:
        verifyResult = readLe32(image) == computeChecksum() ? 1 : 0;
        setState(State::Verified);
        break;
    default:
        setState(State::Idle);
        break;
    }
}

// [SECTION] Image

uint32_t ExtSaveDataUtility::computeChecksum() const
{
    return crcCompute(image + kIndexOffset, kChecksumSpan);
}

void ExtSaveDataUtility::writeImage(const void* data, size_t length, size_t offset)
{
    if (!data || offset > kImageBytes || length > kImageBytes - offset) return;
    std::memcpy(image + offset, data, length);
    const size_t end = offset + length;
    if (writtenRange.highestEnd == 0 || offset < writtenRange.lowest) writtenRange.lowest = offset;
    if (end > writtenRange.highestEnd) writtenRange.highestEnd = end;

    // Remember the range for the writer; neighbours merge, and when the list is full the
    // last entry grows to cover the new range.
    for (int i = 0; i < dirtyCount_; ++i) {
        Range& r = dirty_[i];
        if (offset <= r.end && end >= r.offset) {
            r.offset = std::min(r.offset, offset);
            r.end = std::max(r.end, end);
            return;
        }
    }
    if (dirtyCount_ < kDirtyRanges) {
        dirty_[dirtyCount_++] = Range{offset, end};
    } else {
        Range& last = dirty_[kDirtyRanges - 1];
        last.offset = std::min(last.offset, offset);
        last.end = std::max(last.end, end);
    }
}

void ExtSaveDataUtility::commit()
{
    const uint32_t checksum = computeChecksum();
    uint8_t word[4];
    for (int i = 0; i < 4; ++i) word[i] = static_cast<uint8_t>(checksum >> (8 * i));
    writeImage(word, 4, 0);
    writtenRange.lowest = 0;
    writtenRange.highestEnd = 0;
    handOverPending_ = true;
    handOver();
    playerStorePending_ = true;
}

void ExtSaveDataUtility::handOver()
{
    if (!writer_) return;
    // The writer may be storing the previous commit: then the ranges wait for a later step.
    uint8_t* shadow = writer_->tryBegin();
    if (!shadow) return;
    for (int i = 0; i < dirtyCount_; ++i) {
        const Range& r = dirty_[i];
        std::memcpy(shadow + r.offset, image + r.offset, r.end - r.offset);
        storedEnd_ = std::max(storedEnd_, r.end);
        resum(r.offset, r.end);
    }
    dirtyCount_ = 0;
    // Store whole slots: the library never ends inside the index.
    storedEnd_ = std::max(storedEnd_, kBodiesOffset);
    writer_->commit(storedEnd_);
    handOverPending_ = false;
    sumsPending_ = true;
}

void ExtSaveDataUtility::resum(size_t offset, size_t end)
{
    end = std::min(end, kImageBytes);
    for (int32_t i = 0; i < kSlots; ++i) {
        const size_t headerAt = kIndexOffset + kHeaderBytes * size_t(i);
        const size_t bodyAt = kBodiesOffset + kBodyBytes * size_t(i);
        const bool header = offset < headerAt + kHeaderBytes && end > headerAt;
        const bool body = offset < bodyAt + kBodyBytes && end > bodyAt;
        if (header) {
            sums_.slots[i].header = crcCompute(image + headerAt, kHeaderBytes);
            sums_.slots[i].inUse = slotInUse(image + headerAt) ? 1u : 0u;
        }
        if (body) sums_.slots[i].body = crcCompute(image + bodyAt, kBodyBytes);
    }
}

void ExtSaveDataUtility::storeSums()
{
    // Only once the library store they describe has reached the disk; a failed store leaves
    // an older library there, which the sums of this image would not fit.
    if (!sumsPending_ || !writer_ || writer_->pending()) return;
    if (writer_->lastStoreFailed()) {
        sumsPending_ = false;
        return;
    }
    if (!sumsWriter_) sumsWriter_ = new SaveFileWriter(kSumsFileName, kSumsMagic, kSumsFormat, kSumsBytes);
    uint8_t* out = sumsWriter_->tryBegin();
    if (!out) return;
    sums_.library = writer_->lastStoredChecksum();
    encodeSums(sums_, out);
    sumsWriter_->commit(kSumsBytes);
    sumsPending_ = false;
}

bool ExtSaveDataUtility::storePending() const
{
    return handOverPending_ || playerStorePending_ || sumsPending_ || (writer_ && writer_->pending()) ||
           (sumsWriter_ && sumsWriter_->pending());
}

void ExtSaveDataUtility::flush()
{
    if (!writer_) return;
    if (handOverPending_) {
        writer_->flush();
        handOver();
    }
    writer_->flush();
    storeSums();
    if (sumsWriter_) sumsWriter_->flush();
}

int replayLibraryFuzzOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> image(ExtSaveDataUtility::kImageBytes);
    size_t end = 0;
    decodeLibrary(data, size, image.data(), &end);
    return 0;
}
