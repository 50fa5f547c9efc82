#pragma once

#include "online/ReplayListEntry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AuthenticationInet_Win;
class DataStore_Win;
class Ranking_Win;

// Gathers the replays the replay screens show: the broadcast station's lists (replays picked
// from online rankings), the player's own replays in the local replay store (their headers
// and whole replays), and the posting of a local replay. One request at a time runs as a
// small state machine, each step one call on the ranking, data-store or authentication object
// or one job of the save-data utility; a screen drives `update` once a frame while it waits.
//
// The station needs a ranking service and a data store that keeps replay lists; this
// platform has neither (its ranking object never succeeds), so a station request ends after
// the ranking step without lists. The local replay store works.
//
// Station lists: a page of the rate ranking (a page the player has not seen lately, chosen
// again once an hour) names the players whose posted replays make the first list, the top of
// ranking 183 those of the second, and the data store's own pick is the third; the three are
// merged into the list the screens show. Every list holds at most kStationEntries, and a
// poster's name is taken without the text's control codes.
//
// A held replay is the 92784 bytes of a replay followed by its byte-order byte (1 little-
// endian, the game's own order; 0 big-endian, the stored form). Conversions run on the data-
// conversion worker when there is one; the manager does not touch the replay until it is done,
// and one still running when the manager is deleted is waited for (or withdrawn when the
// worker has not begun it).
class NetworkRadioManager {
public:
    static constexpr size_t kReplayBytes = 92784;
    static constexpr size_t kHeldReplayBytes = kReplayBytes + 1;
    static constexpr size_t kHeaderBytes = 368;
    static constexpr int kLocalSlots = 101;
    static constexpr int kStationLists = 3;
    static constexpr int kRankingPage = 50;
    static constexpr int kStationEntries = 50;
    // The ranking whose top players' replays make the second list.
    static constexpr int32_t kSecondRanking = 183;
    static constexpr uint8_t kOrderLittle = 1;
    static constexpr uint8_t kOrderBig = 0;
    // Frames a request waits in one step on a ranking, data-store or authentication object
    // (two minutes) before it ends as failed.
    static constexpr int32_t kNetworkWaitFrames = 7200;

    enum DoneFlag : uint32_t {
        kStationMerged = 1,
        kLocalHeadersLoaded = 2,
        kLocalReplayLoaded = 4,
        kDeleteRunning = 8,
        kHeaderSaveRunning = 0x10,
    };

    // Each object may be null. The manager is the one instance while it lives.
    NetworkRadioManager(Ranking_Win* ranking, DataStore_Win* dataStore, AuthenticationInet_Win* authentication);
    ~NetworkRadioManager();
    NetworkRadioManager(const NetworkRadioManager&) = delete;
    NetworkRadioManager& operator=(const NetworkRadioManager&) = delete;

    static NetworkRadioManager* instance();
    static void destroyInstance();

    // One step of the running request. A step that waits on a network object for more than
    // kNetworkWaitFrames ends the request as failed (result 0).
    void update();
    bool isBusy() const { return state != 0; }
    // 1 after a completed or refused request, 0 while running or after a failed one.
    int32_t getResult() const { return result; }
    uint32_t doneFlags() const { return done; }
    int32_t requestState() const { return state; }

    // Requests: false while busy (nothing changes); a started request sets the result to 0;
    // the station lists and the local headers, once there, are refused with result 1.
    bool requestStationLists();
    // Fetch entry `index` of list `kind` (0, 1, 3 the three lists, else the merged one) into
    // `destination` (kReplayBytes) and keep a copy as a new local replay. Refused when the
    // index is past the chosen list.
    bool requestReplay(uint8_t* destination, int index, int kind);
    void releaseStationList() { merged.clear(); }
    bool cancel() { return false; }
    bool requestLocalHeaders();
    // n counts the valid local headers (getReplay); a header that does not exist is refused.
    // The post succeeds only when the data store takes the replay to keep.
    bool requestPostReplay(int n);
    bool requestDeleteLocalReplay(int n);
    bool requestLoadLocalReplay(int n);
    bool requestSaveLocalHeader(int n);
    // Store every local header (the whole index of kLocalSlots) as it is held; refused before
    // the headers are read.
    bool requestSaveLocalHeaders();

    // The n-th valid local header ("PREP"; with the show-all flag off only those whose byte 16
    // is 0); null past the last. A screen may change it and save it with
    // requestSaveLocalHeader.
    uint8_t* getReplay(int n);
    // Its slot, -1 when none.
    int findLocalHeaderIndex(int n) const;
    int localHeaderCount() const { return validHeaders; }
    bool showAll = false;

    // The station lists: the screens read the merged list; the three downloaded ones are filled
    // by the station steps (or set directly), cut and cleaned as a download is.
    void setStationList(int list, const ReplayListEntry* entries, size_t count);
    // The list the station's sort index `sort` shows: 0, 1 and 3 the three downloaded lists,
    // 2 (and anything else) the merged one.
    const std::vector<ReplayListEntry>& sortList(int sort) const
    {
        return sort == 0 ? lists[0] : sort == 1 ? lists[1] : sort == 3 ? lists[2] : merged;
    }
    const std::vector<ReplayListEntry>& stationList(int list) const { return lists[list < 0 || list >= kStationLists ? 0 : list]; }
    const std::vector<ReplayListEntry>& mergedList() const { return merged; }
    // Build the merged list from the three lists (the last station step): result 1 and done
    // flag 1.
    void mergeStationLists();
    // Not 0 when the first merged entry is the player's own replay: later entries of its poster
    // are left out, and fetching it counts as done even when the data store answers that it
    // has it not (the replay it delivered is still taken; an empty buffer never is).
    uint8_t ownEntryIndex = 0;

    // The replay being posted (with its byte-order byte) and the post's header.
    const uint8_t* heldReplay() const { return replay.data(); }
    const uint8_t* postHeader() const { return post; }

    // Convert a held replay (kHeldReplayBytes) to `order` (1 little-endian, 0 big-endian).
    // Nothing when it is already in that order. Refused (false, nothing changed) for an order
    // byte that is neither, or a game count that would run past the replay.
    static bool setReplayByteOrder(uint8_t* replay, uint8_t order);

private:
    void step();
    // The current step waits on a ranking, data-store or authentication object.
    bool waitsOnNetwork() const;
    bool startRequest(int32_t firstState);
    bool startLocal(int n, int32_t firstState);
    bool utilityIdle() const;
    bool rankingIdle() const;
    void finish(bool moveOn, int32_t next);
    void stepChoosePage();
    // Ask the data store for list `list`: the first two by the ids of the ranked players (the
    // ranking's answer on a refresh, kept in the player's online data with the stamp; else
    // the ids kept there at the last refresh).
    void stepAskList(int list);
    // Take the data store's answer into list `list`; false (the request ends) on a failure.
    bool takeList(int list);
    bool rankingSucceeded() const;
    bool dataStoreIdle() const;
    bool authenticationIdle() const;
    // The save-data utility is idle or absent (the station only waits for its jobs).
    bool utilityQuiet() const;
    // The chosen entry of a replay fetch; null when the index is past the chosen list.
    const ReplayListEntry* chosenEntry() const;
    // The held buffer holds a replay (its magic in the order its byte-order byte names).
    bool holdsReplay() const;
    void stepPost();
    // Convert the held replay to `order`: true once it is done (immediately without a worker).
    bool convertHeld(uint8_t order);

    Ranking_Win* ranking;
    DataStore_Win* dataStore;
    AuthenticationInet_Win* authentication;

    int32_t state = 0;
    int32_t networkWaitFrames = 0;
    int32_t result = 0;
    uint32_t done = 0;
    int32_t argument = 0;
    int32_t listKind = 0;
    uint8_t* destination = nullptr;
    int32_t slot = -1;
    uint8_t chosenPage = 0;
    bool refreshed = false;
    bool converting = false;
    // The packed local time the page was chosen at; stored with the ids of a refresh.
    uint32_t stamp = 0;
    // The ranked players' ids the data store is asked with for the first two lists.
    std::vector<uint32_t> listIds[2];

    std::vector<ReplayListEntry> lists[kStationLists];
    std::vector<ReplayListEntry> merged;
    std::vector<uint8_t> replay;  // kHeldReplayBytes
    uint8_t post[kHeaderBytes] = {};
    int32_t postStatus = -234;
    bool uploadTaken = false;
    std::vector<uint8_t> headers;  // kLocalSlots x kHeaderBytes once loaded
    int validHeaders = 0;
};
