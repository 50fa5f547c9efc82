#pragma once

#include <cstdint>

class RateUserData;
struct RankingList;

// The four ranking lists of the rate ranking screen (0 nationwide from the top, 20 entries;
// 1 nationwide around the local player, 21; 2 the home region from the top, 20; 3 the home
// region around the local player, 21) with an unseen and a local-player flag per entry, the
// local player's home region and the two counts of ranked players. The lists arrive from a
// ranking service, so every list and entry index is checked: one outside answers 0 or null
// and is not written.
class RateListData {
public:
    static constexpr int kLists = 4;
    static constexpr int kMaxEntries = 21;
    // Units of a ranking name shown before it is cut with an ellipsis.
    static constexpr int kShownNameUnits = 16;

    RateListData();
    virtual ~RateListData();
    RateListData(const RateListData&) = delete;
    RateListData& operator=(const RateListData&) = delete;

    virtual int getCount(int list) const;
    // At most the list's capacity; a negative count is stored as 0.
    virtual void setCount(int list, int count);
    virtual RateUserData* getEntry(int list, int index) const;
    virtual int getHometown() const { return hometown; }
    virtual void setHometown(int value) { hometown = value; }
    // Lists 0 and 1 share the nationwide count, 2 and 3 the regional one.
    virtual int getRegisteredCount(int list) const;
    virtual void setRegisteredCount(int list, int value);
    virtual bool isUnseen(int list, int index) const;
    virtual void setUnseen(int list, int index, uint8_t value);
    virtual bool isLocalPlayer(int list, int index) const;
    virtual void setLocalPlayer(int list, int index, uint8_t value);

    // The entries a list holds at most.
    static int capacityOf(int list);
    // Fill list `list` from the ranking manager's list of the same index: names cleaned of
    // text codes and cut to 16 units and an ellipsis, texts of rank and league prefixed with
    // system texts 81 and 82, the local player's icon from his own saved setting. Entries past
    // the list's count keep what they held.
    void fillList(int list, const RankingList& source);

private:
    struct List {
        RateUserData* entries[kMaxEntries] = {};
        uint8_t unseen[kMaxEntries] = {};
        uint8_t localPlayer[kMaxEntries] = {};
        int count = 0;
    };
    List* listAt(int list);
    const List* listAt(int list) const;
    uint8_t* flagAt(int list, int index, bool local);
    const uint8_t* flagAt(int list, int index, bool local) const;

    List lists[kLists];
    int hometown = 0;
    int nationwideCount = 0;
    int regionalCount = 0;
};
