/*
 * Runs one replay request at a time as a numbered state machine: a request method checks its
 * arguments and sets a first state, then each update() call runs one state, which waits, starts
 * one job on another object, or takes that job's answer. The station chain fills three lists and
 * merges them; other chains download a listed replay, read or write headers, load, delete or post
 * a local replay. Download and post share one held buffer, whose last byte names its byte order
 * and which must be left alone while a worker conversion runs. State 0 means idle, and the result
 * is read after it.
 */
#include "online/NetworkRadioManager.h"

#include "graphic/TextCodes.h"
#include "online/AuthenticationInet_Win.h"
#include "online/DataStore_Win.h"
#include "online/Ranking_Win.h"
#include "online/ReplayFormat.h"
#include "platform/ByteReader.h"
#include "runtime/Clock.h"
#include "runtime/DataConvert.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/Memory.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

NetworkRadioManager* g_instance = nullptr;

// Byte offsets into a replay header. All of them lie below kHeaderBytes (368), so the copy taken
// into `post` holds every field that the posting step writes.
constexpr size_t kFlagWordOffset = 0x0C;
constexpr size_t kPostedOffset = 0x11;
constexpr size_t kGameCountOffset = 0x14;
constexpr size_t kPosterOffset = 316;
constexpr size_t kPosterBytes = 36;
constexpr size_t kRankingValue1Offset = 308;
constexpr size_t kRankingValue2Offset = 312;
constexpr size_t kPostDateOffset = 352;
constexpr size_t kHomeOffset = 358;
constexpr uint8_t kVersion = 22;
// Set in a fetched station replay: byte 16 keeps it out of the player's own list, byte 30
// marks the station's own pick.
constexpr size_t kStationPickOffset = 30;

// The worker's form of the conversion.
void convertOnWorker(uint8_t* replay, uint8_t order) { NetworkRadioManager::setReplayByteOrder(replay, order); }

// Takes one field out of a packed stamp. With shift 11 and mask 0x1F, a stamp holding 15 << 11
// gives 15, whatever the bits above and below hold.
int stampField(uint32_t stamp, int shift, uint32_t mask) { return static_cast<int>((stamp >> shift) & mask); }

// stepAskList copies up to kStationEntries ids into one row of this table, so a smaller row must
// fail the build rather than be overrun.
static_assert(sizeof(PlayerSaveNet::radioListIds[0]) / sizeof(uint32_t) >= NetworkRadioManager::kStationEntries,
              "the player's online data holds a whole list of ids");

// Whether the cached ranking pages are stale: more than a day (month, year) apart, or another
// hour.
bool needsRefresh(uint32_t now, uint32_t cached)
{
    // The fields are compared one by one, not as elapsed time. Going from day 31 to day 1 is 30
    // apart and so stale, while day 14 to day 15 is 1 apart and leaves the decision to the hour.
    const auto apart = [&](int shift, uint32_t mask) {
        return std::abs(stampField(now, shift, mask) - stampField(cached, shift, mask)) > 1;
    };
    // The hour is tested for any difference: a cache filled at 10:59 is stale at 11:00, and one
    // from the same hour of the day before still counts as fresh.
    return apart(20, 0x7F) || apart(16, 0xF) || apart(11, 0x1F) || stampField(now, 6, 0x1F) != stampField(cached, 6, 0x1F);
}

uint8_t smallestTag(const ReplayListEntry& entry)
{
    // A tag of 0 means no tag and must not win the minimum: tags 0 and 5 give 5, 7 and 3 give 3,
    // and 0 comes back only when both are 0.
    const uint8_t a = entry.header.tags[0], b = entry.header.tags[1];
    if (a == 0) return b;
    if (b == 0) return a;
    return std::min(a, b);
}

bool samePoster(const ReplayListEntry& a, const ReplayListEntry& b)
{
    // Compares the whole name field, bytes after the terminator included. This works because
    // setStationList fills everything after the name with zeros.
    return std::memcmp(a.header.ownerName, b.header.ownerName, sizeof a.header.ownerName) == 0;
}

} // namespace

NetworkRadioManager::NetworkRadioManager(Ranking_Win* ranking, DataStore_Win* dataStore, AuthenticationInet_Win* authentication)
    : ranking(ranking), dataStore(dataStore), authentication(authentication), replay(kHeldReplayBytes, 0)
{
    // The buffer starts as zeros, and 0 in the last byte would label it big-endian.
    replay[kReplayBytes] = kOrderLittle;
    g_instance = this;
    // The registered function drops the conversion's return value, so a refusal on the worker
    // shows only in the order byte, which the states test after convertHeld has finished.
    DataConvert::setConverter(&convertOnWorker);
}

NetworkRadioManager::~NetworkRadioManager()
{
    // A conversion handed to the worker writes into `replay`. The worker converts under its
    // lock: taking the lock waits for one that runs, and one the worker has not begun yet is
    // withdrawn (without a replay the command only reports done).
    if (DataConvert* worker = DataConvert::instance()) {
        CriticalSection::CriticalSectionObj::ScopedLock guard(worker->lock);
        // Only a job on this manager's own buffer is withdrawn; a pointer to another buffer is
        // left in place.
        if (worker->replay == replay.data()) worker->replay = nullptr;
    }
    // A manager created later has already replaced the pointer, and deleting the older one must
    // not clear it.
    if (g_instance == this) g_instance = nullptr;
}

NetworkRadioManager* NetworkRadioManager::instance() { return g_instance; }

void NetworkRadioManager::destroyInstance()
{
    // Deleting null does nothing, so this may be called when no manager exists.
    delete g_instance;
    g_instance = nullptr;
}

// -- Byte order --------------------------------------------------------------------------------

bool NetworkRadioManager::setReplayByteOrder(uint8_t* held, uint8_t order)
{
    // Refuses null and unknown orders before the order byte is read. The buffer must be
    // kHeldReplayBytes long, since that byte lies just past the replay.
    if (!held || (order != kOrderLittle && order != kOrderBig)) return false;
    const uint8_t current = held[kReplayBytes];
    if (current == order) return true;
    if (current != kOrderLittle && current != kOrderBig) return false;
    // The count has to be read in the order the buffer has now: a count of 3 stored as 03 00 would
    // read as 768 the other way round and be refused.
    ByteReader reader(held + kGameCountOffset, 2, current == kOrderLittle ? ByteReader::Order::Little : ByteReader::Order::Big);
    // A game count past the game area would make the conversion run beyond the replay.
    if (reader.u16() > Nubi::Replay::kMaxGames) return false;
    const auto from = current == kOrderLittle ? Nubi::Replay::ReplayByteOrder::Native : Nubi::Replay::ReplayByteOrder::Stored;
    if (!Nubi::Replay::convertReplayByteOrder(held, kReplayBytes, from)) return false;
    // The label changes only after the conversion succeeded, so a refused buffer still names its
    // former order and callers can tell by comparing.
    held[kReplayBytes] = order;
    return true;
}

bool NetworkRadioManager::convertHeld(uint8_t order)
{
    // Meant to be called once a frame until it returns true. The first call hands the job over,
    // later calls only poll it and ignore `order`. True means the attempt is over, not that it
    // worked; the caller checks the order byte for that.
    DataConvert* worker = DataConvert::instance();
    if (!worker) {
        setReplayByteOrder(replay.data(), order);
        return true;
    }
    if (!converting) {
        worker->lock->enter();
        worker->replay = replay.data();
        worker->byteOrder = order;
        // Cleared together with the new command under the lock, so the end of an earlier job
        // cannot be taken for the end of this one.
        worker->done = 0;
        worker->command = DataConvert::kCommandConvert;
        worker->lock->leave();
        // When the worker cannot be woken, the command is taken back first and the replay is
        // converted here, so the request still goes on in the same frame.
        if (worker->thread->kick() != 0) {
            worker->lock->enter();
            worker->command = DataConvert::kCommandNone;
            worker->lock->leave();
            setReplayByteOrder(replay.data(), order);
            return true;
        }
        converting = true;
        return false;
    }
    worker->lock->enter();
    // Both signs are read under the lock: the worker has reported done and no command is pending.
    // Until then the buffer belongs to the worker.
    const bool finished = worker->done != 0 && worker->command == DataConvert::kCommandNone;
    if (finished) worker->replay = nullptr;
    worker->lock->leave();
    if (finished) converting = false;
    return finished;
}

// -- Requests ----------------------------------------------------------------------------------

bool NetworkRadioManager::startRequest(int32_t firstState)
{
    if (isBusy()) return false;
    // Clearing the result here makes failure the default: a later state that merely returns to 0
    // ends the request as failed. Nothing else runs until the next update().
    result = 0;
    state = firstState;
    return true;
}

bool NetworkRadioManager::requestStationLists()
{
    if (isBusy()) return false;
    if (done & kStationMerged) {
        result = 1;
        return false;
    }
    return startRequest(1);
}

bool NetworkRadioManager::requestReplay(uint8_t* out, int index, int kind)
{
    if (isBusy() || index < 0 || !out) return false;
    // chosenEntry() reads these members, so the new values are set before the check and put back
    // when it refuses. A refused request thus leaves the earlier choice intact.
    const int32_t oldArgument = argument, oldKind = listKind;
    argument = index;
    listKind = kind;
    // The index names an entry of the chosen list, which may be shorter than the merged one.
    if (!chosenEntry()) {
        argument = oldArgument;
        listKind = oldKind;
        return false;
    }
    // Only the pointer is kept. State 21 writes kReplayBytes through it some frames later, so the
    // caller's buffer must live until the request ends.
    destination = out;
    return startRequest(20);
}

const ReplayListEntry* NetworkRadioManager::chosenEntry() const
{
    // The entry is looked up afresh at each use instead of being stored, because a list can be
    // cleared or refilled between frames. The pointer returned is good only until the list
    // changes.
    const std::vector<ReplayListEntry>& list = sortList(listKind);
    return argument >= 0 && static_cast<size_t>(argument) < list.size() ? &list[size_t(argument)] : nullptr;
}

bool NetworkRadioManager::requestLocalHeaders()
{
    if (isBusy()) return false;
    // The flag falls again after a deletion, so the next request then reads the index anew.
    if (done & kLocalHeadersLoaded) {
        result = 1;
        return false;
    }
    return startRequest(25);
}

bool NetworkRadioManager::startLocal(int n, int32_t firstState)
{
    if (isBusy()) return false;
    // The visible number n is turned into a slot once, here. The later states use only the slot,
    // so changing showAll while the request runs cannot redirect it to another replay.
    const int found = findLocalHeaderIndex(n);
    if (found < 0) {
        result = 0;
        return false;
    }
    slot = found;
    argument = n;
    return startRequest(firstState);
}

// The first states open these chains: 27, 28, 36, 29 for a post, 30 and 31 for a deletion, 32 and
// 33 for a load, 34 and 35 for saving one header.
bool NetworkRadioManager::requestPostReplay(int n) { return startLocal(n, 27); }
bool NetworkRadioManager::requestDeleteLocalReplay(int n) { return startLocal(n, 30); }
bool NetworkRadioManager::requestLoadLocalReplay(int n) { return startLocal(n, 32); }
bool NetworkRadioManager::requestSaveLocalHeader(int n) { return startLocal(n, 34); }

bool NetworkRadioManager::requestSaveLocalHeaders()
{
    if (isBusy() || headers.size() < kHeaderBytes * kLocalSlots) return false;
    return startRequest(37);
}

// -- Local headers -----------------------------------------------------------------------------

uint8_t* NetworkRadioManager::getReplay(int n)
{
    const int found = findLocalHeaderIndex(n);
    // Points into the manager's own header buffer. State 25 clears and refills that buffer, so the
    // pointer should be fetched again after a header request.
    return found < 0 ? nullptr : headers.data() + kHeaderBytes * size_t(found);
}

int NetworkRadioManager::findLocalHeaderIndex(int n) const
{
    // Before the headers are loaded the buffer is too short, and every lookup answers -1 instead
    // of reading past it.
    if (n < 0 || headers.size() < kHeaderBytes * kLocalSlots) return -1;
    int seen = 0;
    for (int i = 0; i < kLocalSlots; ++i) {
        const uint8_t* h = headers.data() + kHeaderBytes * size_t(i);
        if (std::memcmp(h, "PREP", 4) != 0) continue;
        if (!showAll && h[ReplayListBytes::kHiddenByte] != 0) continue;
        // Counts only the headers that passed both tests. If slots 0, 2 and 5 hold replays and
        // slot 2 is hidden, n = 1 gives slot 5 with showAll off and slot 2 with it on.
        if (seen++ == n) return i;
    }
    return -1;
}

// -- Station lists -----------------------------------------------------------------------------

void NetworkRadioManager::setStationList(int list, const ReplayListEntry* entries, size_t count)
{
    if (list < 0 || list >= kStationLists) return;
    // A null `entries` adds 0 to the pointer and gives an empty list, whatever `count` says.
    lists[list].assign(entries, entries + (entries ? std::min<size_t>(count, kStationEntries) : 0));
    // The poster's name is shown and compared: terminated, without control codes, and zero
    // after its end so that equal names compare equal.
    for (ReplayListEntry& entry : lists[list]) {
        char16_t name[Nubi::Replay::kNameUnits] = {};
        // The last unit is not copied and stays zero, so a name that fills its whole field is
        // still terminated.
        std::memcpy(name, entry.header.ownerName, sizeof name - sizeof name[0]);
        const size_t kept = textStripControlCodes(name, Nubi::Replay::kNameUnits - 1);
        std::fill(name + kept, name + Nubi::Replay::kNameUnits, char16_t(0));
        std::memcpy(entry.header.ownerName, name, sizeof name);
    }
}

void NetworkRadioManager::mergeStationLists()
{
    std::vector<ReplayListEntry> taken;
    for (int l = 0; l < kStationLists; ++l) {
        for (const ReplayListEntry& entry : lists[l]) {
            // Entries of another replay version are dropped before the duplicate test, so they
            // cannot displace a usable one.
            if (entry.header.version != kVersion) continue;
            bool duplicate = false;
            // An entry is a duplicate when poster and replay id both match one already taken. With
            // ownEntryIndex set, the same poster as the first taken entry is enough. The first
            // occurrence wins, so list 0 goes before 1 and 1 before 2.
            for (size_t t = 0; t < taken.size() && !duplicate; ++t)
                duplicate = samePoster(taken[t], entry) && (taken[t].replayId == entry.replayId || (ownEntryIndex != 0 && t == 0));
            if (duplicate) continue;
            ReplayListEntry copy = entry;
            // Bit 2 marks entries taken from the third list; state 21 reads it to flag the
            // downloaded replay. The bits are added to a copy, so the source lists stay as they
            // were.
            copy.header.protection |= l == 2 ? 3u : 1u;
            taken.push_back(copy);
        }
    }
    merged.clear();
    result = 1;
    done |= kStationMerged;
    // One pass for each tag keeps the order of `taken` inside a tag, and untagged entries follow
    // at the end. Entries tagged (4,2), (0,0) and (1,9) come out as third, first, second.
    for (uint8_t tag = 1; tag <= 11; ++tag)
        for (const ReplayListEntry& entry : taken)
            if (smallestTag(entry) == tag) merged.push_back(entry);
    for (const ReplayListEntry& entry : taken)
        if (smallestTag(entry) == 0) merged.push_back(entry);
}

// -- The state machine -------------------------------------------------------------------------

bool NetworkRadioManager::utilityIdle() const
{
    const ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
    // False without a utility, which is why the local-store states may use instance() without a
    // null check once this has passed.
    return utility && !utility->busy();
}

// A missing ranking object counts as idle but never as succeeded, so a request without one passes
// the wait and then ends in state 2 instead of hanging.
bool NetworkRadioManager::rankingIdle() const { return !ranking || !ranking->isBusy(); }

bool NetworkRadioManager::rankingSucceeded() const { return ranking && ranking->isSucceeded(); }

bool NetworkRadioManager::dataStoreIdle() const { return !dataStore || !dataStore->isBusy(); }

bool NetworkRadioManager::authenticationIdle() const { return !authentication || !authentication->isBusy(); }

bool NetworkRadioManager::utilityQuiet() const
{
    const ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
    return !utility || !utility->busy();
}

bool NetworkRadioManager::holdsReplay() const
{
    const uint8_t order = replay[kReplayBytes];
    if (order != kOrderLittle && order != kOrderBig) return false;
    // The magic is read in the order the label names, so this works before any conversion. It is
    // only a first test; state 21 validates the whole replay after converting it.
    ByteReader reader(replay.data(), 4, order == kOrderLittle ? ByteReader::Order::Little : ByteReader::Order::Big);
    return reader.u32() == Nubi::Replay::kReplayMagic;
}

// Stopping leaves the result alone, and as startRequest set it to 0 the request counts as failed.
void NetworkRadioManager::finish(bool moveOn, int32_t next) { state = moveOn ? next : 0; }

void NetworkRadioManager::stepChoosePage()
{
    PlayerTableEntry* local = localPlayerEntry();
    uint32_t now = 0;
    timePackLocalStamp(&now);
    // Without a local player there is no cache to read, so the lists are always asked for anew,
    // from page 0.
    refreshed = !local || needsRefresh(now, local->net.radioStamp);
    // Taken when the page is chosen, not when the ids are saved. If the hour turns while the
    // request runs, the cache carries the old hour and the next request refreshes.
    stamp = now;
    if (!local) {
        chosenPage = 0;
    } else if (refreshed) {
        // A total of 120 gives 120 / 50 + 1 = 3 pages. The total is a byte, so 255 gives the most,
        // 6, which is exactly the size of `candidates`.
        const int pages = local->net.radioRankingTotal > kRankingPage ? local->net.radioRankingTotal / kRankingPage + 1 : 1;
        // One draw among the pages not shown lately; page 0 when every page was.
        uint8_t candidates[256 / kRankingPage + 1];
        int count = 0;
        for (int p = 0; p < pages; ++p) {
            const uint8_t* recent = local->net.radioRecentPages;
            // With a single page the recent ones are not looked at, otherwise page 0 could never
            // be a candidate twice running.
            if (pages > 1 && std::find(recent, recent + 3, uint8_t(p)) != recent + 3) continue;
            candidates[count++] = static_cast<uint8_t>(p);
        }
        chosenPage = count ? candidates[randNext(static_cast<uint16_t>(count))] : 0;
    } else {
        chosenPage = local->net.radioRecentPages[0];
    }
    // Ranks count from 1, so page 2 asks for 50 entries from rank 101.
    if (ranking) ranking->requestRanking(0, chosenPage * kRankingPage + 1, kRankingPage);
}

void NetworkRadioManager::stepAskList(int list)
{
    // The caller moves on regardless; takeList then finds no data store and ends the request.
    if (!dataStore) return;
    if (list < 2) {
        std::vector<uint32_t>& ids = listIds[list];
        PlayerTableEntry* local = localPlayerEntry();
        ids.clear();
        if (refreshed || !local) {
            // `refreshed` was settled once in stepChoosePage, so both ranked lists of a request
            // come from the same source, the ranking's answer or the cache.
            const uint32_t count = ranking && ranking->playerIds ? std::min<uint32_t>(ranking->entryCount, kStationEntries) : 0;
            for (uint32_t i = 0; i < count; ++i)
                if (ranking->playerIds[i] != 0) ids.push_back(ranking->playerIds[i]);
            // The refresh is kept only now that its ids are: a refresh that failed before
            // them is tried again at the next request rather than leaving the cache stale
            // for the hour.
            if (local) {
                PlayerSaveNet& net = local->net;
                std::copy(ids.begin(), ids.end(), net.radioListIds[list]);
                net.radioListIdCounts[list] = static_cast<uint8_t>(ids.size());
                net.radioStamp = stamp;
            }
        } else {
            PlayerSaveNet& net = local->net;
            // The count comes from saved data and is capped, so that it cannot lead past the row
            // of ids.
            const size_t count = std::min<size_t>(net.radioListIdCounts[list], kStationEntries);
            ids.assign(net.radioListIds[list], net.radioListIds[list] + count);
        }
        // The ids live in a member, so the pointer stays valid after this call, until the same
        // list is asked for again.
        dataStore->requestReplayList(ids.data(), static_cast<int>(ids.size()));
    } else {
        dataStore->requestReplayList(nullptr, 0);
    }
}

bool NetworkRadioManager::takeList(int list)
{
    if (!dataStore || !dataStore->isSucceeded()) return false;
    setStationList(list, dataStore->replayList.data(), dataStore->replayList.size());
    // Emptied once copied, so that entries of this list cannot turn up in the next answer.
    dataStore->replayList.clear();
    return true;
}

void NetworkRadioManager::stepPost()
{
    ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
    // State 28 checks for state 0 after the call to learn that there was nothing to post.
    if (!utility || !utility->replayBuffer) {
        state = 0;
        return;
    }
    std::memcpy(replay.data(), utility->replayBuffer, kReplayBytes);
    // The magic tells the order the replay came in: "PREP" in the game's own order, the bytes
    // turned round in the big-endian form.
    replay[kReplayBytes] = std::memcmp(replay.data(), "PREP", 4) == 0 ? kOrderLittle : kOrderBig;
}

bool NetworkRadioManager::waitsOnNetwork() const
{
    // A conversion still holds the replay: the request ends only once it is done.
    if (converting) return false;
    // State 13 can wait for a valid session while no object is busy, so it is named separately;
    // otherwise that wait would have no limit.
    return !rankingIdle() || !dataStoreIdle() || !authenticationIdle() ||
           (state == 13 && authentication && !authentication->isSessionValid());
}

void NetworkRadioManager::update()
{
    const int32_t before = state;
    step();
    // Each state gets its own allowance, as any change of state restarts the count.
    if (state == 0 || state != before) {
        networkWaitFrames = 0;
        return;
    }
    // A network object that never answers would keep the screens waiting on this request
    // for ever: after kNetworkWaitFrames in one step the request ends as failed.
    if (waitsOnNetwork() && ++networkWaitFrames > kNetworkWaitFrames) {
        std::fprintf(stderr, "replays: request step %d got no answer in %d frames; it ends as failed\n", state,
                     kNetworkWaitFrames);
        networkWaitFrames = 0;
        result = 0;
        state = 0;
    }
}

void NetworkRadioManager::step()
{
    switch (state) {
    case 0:
        return;
    case 1:
        if (!rankingIdle()) return;
        stepChoosePage();
        state = 2;
        return;
    case 2: {
        if (!rankingIdle()) return;
        if (PlayerTableEntry* local = localPlayerEntry()) {
            PlayerSaveNet& net = local->net;
            // Stored in a byte, hence the cap: 300 is kept as 255, where a plain cast would leave
            // 44 and offer a single page next time.
            net.radioRankingTotal = static_cast<uint8_t>(std::min<uint32_t>(ranking ? ranking->total : 0, 255));
            // Shifted from the oldest end so that no value is overwritten before it is moved. This
            // happens before the outcome is checked, so a page whose request failed also counts as
            // shown lately.
            net.radioRecentPages[2] = net.radioRecentPages[1];
            net.radioRecentPages[1] = net.radioRecentPages[0];
            net.radioRecentPages[0] = chosenPage;
            net.radioLastPage = chosenPage;
        }
        finish(ranking && ranking->isSucceeded(), 3);
        return;
    }
    case 3:
        if (!dataStoreIdle()) return;
        // Runs through 1 to 4: 0 becomes 1, and 4 goes back to 1.
        if (PlayerTableEntry* local = localPlayerEntry())
            local->net.radioPageCounter = static_cast<uint8_t>(local->net.radioPageCounter % 4 + 1);
        stepAskList(0);
        state = 4;
        return;
    case 4:
        if (!dataStoreIdle()) return;
        finish(takeList(0), 7);
        return;
    case 7:
        if (!rankingIdle()) return;
        // Needs no null check: this state is reached only after state 2 saw the ranking object
        // succeed.
        ranking->requestRanking(kSecondRanking, 1, kRankingPage);
        state = 8;
        return;
    case 8:
        if (!rankingIdle()) return;
        finish(rankingSucceeded(), 9);
        return;
    case 9:
        if (!dataStoreIdle()) return;
        stepAskList(1);
        state = 10;
        return;
    case 10:
        if (!dataStoreIdle()) return;
        finish(takeList(1), 13);
        return;
    case 13:
        if (!authenticationIdle() || (authentication && !authentication->isSessionValid())) return;
        state = 14;
        return;
    case 14:
        if (!authenticationIdle()) return;
        state = 15;
        return;
    case 15:
        if (!dataStoreIdle()) return;
        stepAskList(2);
        state = 16;
        return;
    case 16:
        if (!dataStoreIdle()) return;
        finish(takeList(2), 17);
        return;
    // Both states make the same test, so the utility must be found quiet in two separate steps
    // before the merge.
    case 17:
    case 18:
        if (!utilityQuiet()) return;
        ++state;
        return;
    case 19:
        mergeStationLists();
        // The ranked ids have served their purpose once the lists are downloaded and merged.
        if (ranking) ranking->releaseEntries();
        state = 0;
        return;

    case 20: {
        // The store must be idle before the buffer is cleared: a transfer left over from a request
        // that timed out may still be using it.
        if (!utilityQuiet() || !dataStoreIdle()) return;
        const ReplayListEntry* entry = chosenEntry();
        if (!dataStore || !entry) {
            state = 0;
            return;
        }
        // Removes the previous replay, so its magic cannot make a failed download look like a
        // delivered replay.
        std::fill(replay.begin(), replay.end(), uint8_t(0));
        replay[kReplayBytes] = kOrderLittle;
        dataStore->requestReplay(entry->replayId, replay.data(), kHeldReplayBytes);
        state = 21;
        return;
    }
    case 21: {
        // Once the conversion is handed over, later frames skip these checks and only poll, as the
        // buffer must not be read meanwhile.
        if (!converting) {
            if (!utilityQuiet() || !dataStoreIdle()) return;
            bool success = dataStore && dataStore->isSucceeded();
            // The player's own entry counts as fetched even when the store will not hand the
            // player's own replay back as a download; what it delivered is still checked below.
            if (!success && argument == 0 && ownEntryIndex != 0) success = true;
            // Only a replay is handed on and kept: never the cleared buffer, nor bytes the
            // store sent that are no replay.
            result = success && holdsReplay() ? 1 : 0;
            if (result == 0) {
                state = 0;
                return;
            }
        }
        if (!convertHeld(kOrderLittle)) return;
        // Looked up again because a screen may have released the list since the last frame.
        const ReplayListEntry* entry = chosenEntry();
        if (replay[kReplayBytes] != kOrderLittle || !entry) {
            // A replay the conversion refused, or a list released meanwhile.
            result = 0;
            state = 0;
            return;
        }
        // A download is outside input: one that is not a whole, sound replay is neither
        // handed on nor kept in the library.
        if (Nubi::Replay::validateReplay(replay.data(), kReplayBytes) != Nubi::Replay::ReplayCheck::Ok) {
            result = 0;
            state = 0;
            return;
        }
        replay[ReplayListBytes::kHiddenByte] = 1;
        if (entry->header.protection & 2u) replay[kStationPickOffset] = 1;
        // The caller receives the replay alone, without the byte-order byte, always in
        // little-endian form. The copy happens only after every check has passed.
        std::memcpy(destination, replay.data(), kReplayBytes);
        if (ExtSaveDataUtility* utility = ExtSaveDataUtility::instance()) utility->queueReplaySave(replay.data());
        state = 22;
        return;
    }
    case 22:
        if (!utilityQuiet()) return;
        result = 1;
        state = 0;
        return;

    case 25:
        if (!utilityIdle()) return;
        headers.assign(kHeaderBytes * kLocalSlots, 0);
        validHeaders = 0;
        // A refused job leaves the state as it is, so the next frame tries again. The other
        // local-store states that queue a job work the same way.
        if (!ExtSaveDataUtility::instance()->queueRequest(ExtSaveDataUtility::kReadIndex, headers.data(), 0, false)) return;
        state = 26;
        return;
    case 26:
        if (!utilityIdle()) return;
        // Counts by asking for header 0, 1, 2 and so on until none is found. Hidden ones are
        // included only if showAll is on at this moment; changing it later does not recount.
        validHeaders = 0;
        while (findLocalHeaderIndex(validHeaders) >= 0) ++validHeaders;
        done |= kLocalHeadersLoaded;
        result = 1;
        state = 0;
        return;

    case 27:
        if (!utilityIdle()) return;
        if (!ExtSaveDataUtility::instance()->queueRequest(ExtSaveDataUtility::kReadSlot, nullptr, slot, false)) return;
        done |= kLocalReplayLoaded;
        state = 28;
        return;
    case 28:
        // The data store must be idle as well, since the next step overwrites the held buffer that
        // an earlier transfer may still use.
        if (!utilityIdle() || (dataStore && dataStore->isBusy()) || !(done & kLocalReplayLoaded)) return;
        stepPost();
        if (state == 0) return;
        state = 36;
        return;
    case 36: {
        // The loaded replay in the game's order, then the post's fields written into it.
        if (!convertHeld(kOrderLittle)) return;
        if (replay[kReplayBytes] != kOrderLittle) {
            // A replay the conversion refused is not posted.
            done &= ~uint32_t(kLocalReplayLoaded);
            state = 0;
            return;
        }
        uint8_t* h = replay.data();
        // From here on the fields are written as native values, which is right only because the
        // replay was brought to little-endian first.
        std::memset(h + kFlagWordOffset, 0, 4);
        h[kPostedOffset] = 1;
        std::memset(h + kPosterOffset, 0, kPosterBytes);
        const PlayerTableEntry* local = localPlayerEntry();
        if (local) {
            // Copies 34 of the 36 bytes just cleared, so the last 16-bit unit stays zero and ends
            // the name.
            std::memcpy(h + kPosterOffset, local->secondName, kPosterBytes - 2);
            std::memcpy(h + kRankingValue1Offset, &local->net.rankingCaches[0].ownValue, 4);
            std::memcpy(h + kRankingValue2Offset, &local->net.rankingCaches[1].ownValue, 4);
            const uint8_t home = local->net.hometownPrefecture ? local->net.hometownPrefecture : local->net.hometownRegion;
            // The value goes into one of two neighbouring bytes and the other is zeroed: 13 is
            // stored as 13, 0 and 60 as 0, 60. The prefecture field is preferred, and the region
            // is used when that is 0.
            h[kHomeOffset] = home >= 1 && home <= 47 ? home : 0;
            h[kHomeOffset + 1] = home >= 1 && home <= 47 ? 0 : home;
        }
        std::memset(h + kPostDateOffset, 0, 6);
        if (!authentication || authentication->isBusy()) {
            // The server's time is not to be had: the post is dated by the local clock.
            uint32_t stamp = 0;
            timePackLocalStamp(&stamp);
            // The six date bytes are a two-byte year followed by four single-byte fields, each cut
            // from the stamp with the shifts needsRefresh uses, plus the lowest six bits.
            const uint16_t year = static_cast<uint16_t>(stampField(stamp, 20, 0x7F));
            std::memcpy(h + kPostDateOffset, &year, 2);
            h[kPostDateOffset + 2] = static_cast<uint8_t>(stampField(stamp, 16, 0xF));
            h[kPostDateOffset + 3] = static_cast<uint8_t>(stampField(stamp, 11, 0x1F));
            h[kPostDateOffset + 4] = static_cast<uint8_t>(stampField(stamp, 6, 0x1F));
            h[kPostDateOffset + 5] = static_cast<uint8_t>(stampField(stamp, 0, 0x3F));
        }
        // Taken after the fields are filled in, so postHeader() shows the header as it is handed
        // to the store.
        std::memcpy(post, h, kHeaderBytes);
        postStatus = 0;
        // Remembered because the store's own success flag cannot tell whether this upload was
        // accepted. Without a data store it is false, and state 29 ends at once with result 0.
        uploadTaken = dataStore && dataStore->uploadReplay(replay.data(), kHeldReplayBytes);
        state = 29;
        return;
    }
    case 29: {
        if (dataStore && dataStore->isBusy()) return;
        // Posted only when the store took the replay to keep and then succeeded; without a
        // data store, or with one that keeps nothing, nothing was posted.
        ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
        // The buffer that the slot read left with the utility is freed here, whether or not the
        // upload succeeded, and set to null so that stepPost cannot use it again.
        if (utility && utility->replayBuffer) {
            memFree(utility->replayBuffer);
            utility->replayBuffer = nullptr;
        }
        result = uploadTaken && dataStore && dataStore->isSucceeded() ? 1 : 0;
        uploadTaken = false;
        // The status is 0 only while the upload runs and returns to its initial value here.
        postStatus = -234;
        done &= ~uint32_t(kLocalReplayLoaded);
        state = 0;
        return;
    }

    case 30:
        if (!utilityIdle()) return;
        if (!ExtSaveDataUtility::instance()->queueRequest(ExtSaveDataUtility::kClearSlot, nullptr, slot, false)) return;
        done |= kDeleteRunning;
        state = 31;
        return;
    case 31:
        if (!utilityIdle()) return;
        // Dropping the loaded flag makes the next header request read the index again. Until then
        // `headers` still shows the deleted replay.
        done &= ~uint32_t(kDeleteRunning | kLocalHeadersLoaded);
        result = 1;
        state = 0;
        return;

    case 32:
        if (!utilityIdle()) return;
        // The same slot read as in state 27, but this chain copies nothing into the held buffer.
        if (!ExtSaveDataUtility::instance()->queueRequest(ExtSaveDataUtility::kReadSlot, nullptr, slot, false)) return;
        done |= kLocalReplayLoaded;
        state = 33;
        return;
    case 33:
        if (!utilityIdle()) return;
        done &= ~uint32_t(kLocalReplayLoaded);
        result = 1;
        state = 0;
        return;

    case 34:
        if (!utilityIdle()) return;
        // Writes straight from the header buffer, so it stores whatever a screen changed through
        // getReplay(). That header should stay unchanged until state 35 ends the request.
        if (!ExtSaveDataUtility::instance()->queueRequest(ExtSaveDataUtility::kWriteHeader,
                                                          headers.data() + kHeaderBytes * size_t(slot), slot, false))
            return;
        done |= kHeaderSaveRunning;
        state = 35;
        return;
    case 35:
        if (!utilityIdle()) return;
        done &= ~uint32_t(kHeaderSaveRunning);
        result = 1;
        state = 0;
        return;

    case 37:
        if (!utilityIdle()) return;
        // Writes the whole index, 101 headers of 368 bytes or 37168 bytes, empty slots included.
        if (!ExtSaveDataUtility::instance()->queueRequest(ExtSaveDataUtility::kWriteIndex, headers.data(), 0, false)) return;
        done |= kHeaderSaveRunning;
        state = 38;
        return;
    case 38:
        if (!utilityIdle()) return;
        done &= ~uint32_t(kHeaderSaveRunning);
        result = 1;
        state = 0;
        return;

    default:
        // An unknown state ends the request instead of leaving the manager busy for good.
        state = 0;
        return;
    }
}
