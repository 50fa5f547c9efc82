#pragma once

#include "presentation/PointGet.h"

class MessageManager;

// The set display of a set match: every side's games won, with team flags and player or
// computer icons; the newly won game is added to the shown count while it is open.

namespace Nubi::SetMatch {

// One side of the set: a team, or a player without team.
struct SetGroup {
    int team = -1;  // 1-15, 0 for a player without team, -1 while free
    int members[3] = {-1, -1, -1};
    int numbers[3] = {0, 0, 0};
    int icons[3] = {-1, -1, -1};
    int count = 0;
};

// What the grouping reads of a match entry.
struct SetEntry {
    bool present = false;
    int team = 0;
    int computerLevel = 0;  // 0 for a human
    int rosterIndex = -1;
};

// Group the entries: as many groups as teams with a member (at least 2, at most 4); each
// entry joins the first free group or the group of its team; a group never takes more than
// three members, and an entry that finds no place is left out. Computer numbers count 1, 2,
// 3 ... (with the roster, H2 + 1 + level - H1); in scene kind 0 a computer at entry 0 that
// opens a group is number 0. Returns the group count.
int groupSetEntries(const SetEntry* entries, int entryCount, bool roster, int sceneKind, int h1, int h2, SetGroup* groups);

// The icon pattern of a member: `display` is its display position.
int setIconPattern(const SetGroup& group, int member, bool roster, int sceneKind, int display, bool internetLocal);

class PointGetTypeSetMatch : public PointGet {
public:
    enum State : int { kIdle = 0, kOpening = 1, kShown = 2, kPointAdded = 3, kReadyToClose = 4, kClosing = 5, kDone = 6 };
    static constexpr uint16_t kAppearFrames = 60;
    static constexpr uint16_t kAutoClose = 240;

    PointGetTypeSetMatch(TaskBase* owner, bool localWon);

    void update() override;
    // Lays the groups out again first.
    void openAtEnd() override;
    // The texts go with the display's own out animation: they are hidden at once.
    void close() override;
    void skip() override;
    // The set's heading (0) and the groups' counts (1 to 4).
    const MessageManager* text(int i) const { return i == 0 ? setText_ : (i >= 1 && i <= 4 ? numberTexts_[i - 1] : nullptr); }

    int groupCount() const { return groupCount_; }
    const SetGroup& group(int i) const { return groups_[i < 0 ? 0 : (i > 3 ? 3 : i)]; }

private:
    void layOut();
    void showCounts();
    void refreshTexts();

    uint8_t manualClose_;
    SetGroup groups_[4];
    int groupCount_ = 2;
    uint16_t appearCounter_ = 0;
    uint8_t roster_ = 0;
    MessageManager* setText_ = nullptr;
    MessageManager* numberTexts_[4] = {};
    char16_t numbers_[4][8] = {};
};

} // namespace Nubi::SetMatch
