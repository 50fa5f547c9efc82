#include "runtime/TrophySystem.h"

#include "runtime/Clock.h"
#include "runtime/PlayerTable.h"

bool trophyChanged = false;
bool trophySuspended = true;

namespace {

TrophySystem* trophyInstance = nullptr;
Share* shareInstance = nullptr;

enum class Step { One, Value };

// A counter of the game section, read and written at its own width.
struct Counter {
    void* field;
    int bits;

    uint32_t read() const
    {
        switch (bits) {
        case 8: return *static_cast<uint8_t*>(field);
        case 16: return *static_cast<uint16_t*>(field);
        default: return *static_cast<uint32_t*>(field);
        }
    }
    void write(uint32_t v) const
    {
        switch (bits) {
        case 8: *static_cast<uint8_t*>(field) = static_cast<uint8_t>(v); break;
        case 16: *static_cast<uint16_t*>(field) = static_cast<uint16_t>(v); break;
        default: *static_cast<uint32_t*>(field) = v; break;
        }
    }
};

struct Threshold {
    uint32_t at;
    int32_t trophy;
};

struct Rule {
    int32_t firstKind;
    int32_t lastKind;
    Step step;
    uint32_t cap;
    Threshold thresholds[4];
    int thresholdCount;
};

// Kinds 2-41; kinds 6-13 each have their own counter, the others share one per row.
constexpr Rule kRules[] = {
    {2, 5, Step::One, 100, {{10, 2}, {30, 3}, {50, 4}, {100, 5}}, 4},
    {6, 6, Step::Value, 300, {{300, 6}}, 1},
    {7, 7, Step::Value, 250, {{250, 7}}, 1},
    {8, 8, Step::Value, 200, {{200, 8}}, 1},
    {9, 9, Step::Value, 150, {{150, 9}}, 1},
    {10, 10, Step::Value, 100, {{100, 10}}, 1},
    {11, 11, Step::Value, 10, {{10, 11}}, 1},
    {12, 12, Step::Value, 5, {{5, 12}}, 1},
    {13, 13, Step::Value, 3, {{3, 13}}, 1},
    {14, 16, Step::One, 100, {{10, 14}, {50, 15}, {100, 16}}, 3},
    {17, 19, Step::Value, 150, {{50, 17}, {100, 18}, {150, 19}}, 3},
    {20, 22, Step::One, 100, {{10, 20}, {50, 21}, {100, 22}}, 3},
    {23, 25, Step::Value, 100, {{10, 23}, {50, 24}, {100, 25}}, 3},
    {26, 28, Step::Value, 10, {{1, 26}, {5, 27}, {10, 28}}, 3},
    {29, 31, Step::Value, 50, {{5, 29}, {20, 30}, {50, 31}}, 3},
    {32, 34, Step::Value, 50, {{5, 32}, {20, 33}, {50, 34}}, 3},
    {35, 37, Step::Value, 30, {{10, 35}, {20, 36}, {30, 37}}, 3},
    {38, 41, Step::Value, 100000, {{500, 38}, {1000, 39}, {50000, 40}, {100000, 41}}, 4},
};

Counter counterOf(PlayerSaveGame& game, int32_t firstKind)
{
    switch (firstKind) {
    case 2: return {&game.trophyKinds2to5, 8};
    case 6: case 7: case 8: case 9: case 10: return {&game.trophyKinds6to10[firstKind - 6], 16};
    case 11: return {&game.trophySmall[0], 8};
    case 12: return {&game.trophySmall[1], 8};
    case 13: return {&game.trophySmall[2], 8};
    case 14: return {&game.trophySmall[3], 8};
    case 17: return {&game.trophySmall[4], 8};
    case 20: return {&game.trophySmall[5], 8};
    case 23: return {&game.trophySmall[6], 8};
    case 26: return {&game.trophySmall[7], 8};
    case 29: return {&game.trophyKinds29to31, 16};
    case 32: return {&game.trophyKinds32to34, 8};
    case 35: return {&game.trophyKinds35to37, 8};
    default: return {&game.trophyKinds38to41, 32};
    }
}

} // namespace

// [SECTION] Service

TrophySystem* TrophySystem::create()
{
    if (!trophyInstance) {
        trophyInstance = new TrophySystem;
        trophyChanged = true;
    }
    return trophyInstance;
}

TrophySystem* TrophySystem::instance()
{
    return trophyInstance;
}

void TrophySystem::destroy()
{
    delete trophyInstance;
    trophyInstance = nullptr;
}

PlayerSaveGame& TrophySystem::save()
{
    return playerTable.entries[0].game;
}

void TrophySystem::start()
{
    trophySuspended = false;
}

bool TrophySystem::isChanged()
{
    return trophyChanged;
}

void TrophySystem::refresh()
{
    if (!trophyChanged || trophySuspended) return;
    int32_t count = 0;
    for (int i = 0; i < kTrophies; ++i) {
        if (save().trophyDates[i] != 0) unlockedFlags[i] = 1;
        if (unlockedFlags[i]) ++count;
    }
    unlockedCount = count;
    trophyChanged = false;
}

TrophyDate TrophySystem::getUnlockDateAt(int32_t trophy)
{
    TrophyDate date;
    if (trophy < 0 || trophy >= kTrophies) return date;
    const uint32_t word = save().trophyDates[trophy];
    if (word == 0) return date;
    date.minute = word & 0x3Fu;
    date.hour = (word >> 6) & 0x1Fu;
    date.day = (word >> 11) & 0x1Fu;
    date.month = (word >> 16) & 0x0Fu;
    date.year = 2000 + ((word >> 20) & 0x7Fu);
    return date;
}

const uint8_t* TrophySystem::getUnlockedFlagsAt()
{
    return trophySuspended ? nullptr : unlockedFlags;
}

bool TrophySystem::unlockAt(int32_t trophy)
{
    if (trophy < 0 || trophy >= kTrophies) return false;
    uint32_t& word = save().trophyDates[trophy];
    if (word != 0) return false;
    timePackLocalStamp(&word);
    trophyChanged = true;
    return true;
}

bool TrophySystem::addProgress(uint64_t user, int32_t kind, int32_t value)
{
    notify(user, kind, value);
    if (kind < 0 || kind > kLastKind) return false;
    if (kind == 0) {
        unlock(user, 0);
        return true;
    }
    PlayerSaveGame& game = save();
    if (kind == 1) {
        // Two halves: value 0 marks the low one, value 1 the high one.
        if (value == 0) game.trophyKind1 = static_cast<uint8_t>((game.trophyKind1 & 0xF0u) | 0x01u);
        else if (value == 1) game.trophyKind1 = static_cast<uint8_t>((game.trophyKind1 & 0x0Fu) | 0x10u);
        if ((game.trophyKind1 & 0x0Fu) != 0 && (game.trophyKind1 & 0xF0u) != 0) unlock(user, 1);
        return true;
    }
    for (const Rule& rule : kRules) {
        if (kind < rule.firstKind || kind > rule.lastKind) continue;
        const Counter counter = counterOf(game, rule.firstKind);
        uint64_t add = 1;
        if (rule.step == Step::Value) {
            const uint32_t raw = static_cast<uint32_t>(value);
            add = counter.bits == 8 ? (raw & 0xFFu) : counter.bits == 16 ? (raw & 0xFFFFu) : raw;
            if (add == 0) return true;
        }
        // Added wide and clamped: a large value can never wrap the counter back below a threshold.
        uint64_t sum = static_cast<uint64_t>(counter.read()) + add;
        if (sum > rule.cap) sum = rule.cap;
        counter.write(static_cast<uint32_t>(sum));
        for (int i = 0; i < rule.thresholdCount; ++i)
            if (sum >= rule.thresholds[i].at) unlock(user, rule.thresholds[i].trophy);
        return true;
    }
    return false;
}

// [SECTION] Share

Share* Share::create()
{
    if (!shareInstance) shareInstance = new Share;
    return shareInstance;
}

Share* Share::instance()
{
    return shareInstance;
}

void Share::destroy()
{
    delete shareInstance;
    shareInstance = nullptr;
}
