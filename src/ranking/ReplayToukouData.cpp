/*
 * Keeps one listed replay for display and fills it from a list entry. The constructor makes four
 * player records that live until the destructor, and fillFromRecord refills those same objects, so
 * a pointer from getPlayer survives a refill. A fill leaves the poster name, duration, player
 * marks, computer flag and kept flag alone; when a record is filled again, the caller has to set
 * these or the old values stay.
 */
#include "ranking/ReplayToukouData.h"

#include "online/ReplayListEntry.h"
#include "ranking/PlayerData.h"
#include "ranking/ViewText.h"
#include "runtime/SceneId.h"

#include <algorithm>
#include <new>

ReplayToukouData::ReplayToukouData()
{
    for (PlayerData*& player : players) player = new (std::nothrow) PlayerData;
}

ReplayToukouData::~ReplayToukouData()
{
    for (PlayerData*& player : players) {
        delete player;
        player = nullptr;
    }
}

PlayerData* ReplayToukouData::getPlayer(int index) const
{
    return static_cast<unsigned>(index) < kPlayers ? players[index] : nullptr;
}

void ReplayToukouData::setRecordedDate(const char16_t* text, int length)
{
    viewTextCopy(recordedDate, kDateUnits, text, length < 0 ? 0 : static_cast<size_t>(length));
}

bool ReplayToukouData::testPlayerMark(const int* k) const
{
    if (!k) return false;
    // Bit k of the mark byte belongs to player k: 33 is taken as 1, while -1 becomes 31 and is
    // false.
    const unsigned bit = static_cast<unsigned>(*k) % 32u;
    return bit < 8 && (playerMarks >> bit) & 1u;
}

void ReplayToukouData::setDuration(const unsigned* totalSeconds)
{
    const unsigned total = totalSeconds ? *totalSeconds : 0;
    // 125 seconds give 2 minutes and 5 seconds; null gives 0 and 0.
    minutes = static_cast<int>(total / 60);
    seconds = static_cast<int>(total - (total / 60) * 60);
}

int ReplayToukouData::getPosterName(char16_t* destination, int n) const
{
    if (!destination) return 0;
    const int count = std::min<int>(static_cast<uint16_t>(n), kPosterUnits);
    std::copy(posterName, posterName + count, destination);
    return count;
}

int ReplayToukouData::setPosterName(const char16_t* source, int n)
{
    if (!source) return 0;
    const int count = std::min<int>(static_cast<uint16_t>(n), kPosterUnits);
    std::copy(source, source + count, posterName);
    return count;
}

uint8_t ReplayToukouData::getPlayerSlot(int index) const
{
    return static_cast<unsigned>(index) < kPlayers ? slots[index] : 0;
}

void ReplayToukouData::setPlayerSlot(int index, uint8_t value)
{
    if (static_cast<unsigned>(index) < kPlayers) slots[index] = value;
}

uint8_t ReplayToukouData::getPlayerComLevel(int index) const
{
    return static_cast<unsigned>(index) < kPlayers ? comLevels[index] : 0;
}

void ReplayToukouData::setPlayerComLevel(int index, uint8_t value)
{
    if (static_cast<unsigned>(index) < kPlayers) comLevels[index] = value;
}

void ReplayToukouData::fillFromRecord(const ReplayListEntry& entry)
{
    const Nubi::Replay::ReplayHeader& h = entry.header;
    // Codes outside each mapping leave the field as it was.
    if (h.rule == 0) blazeRule = 1;
    else if (h.rule == 1 || h.rule == 2) blazeRule = 0;

    // Category 1 or 2 settles the style alone; only category 0 looks at the scene kind.
    const uint8_t category = replayListByte(entry, ReplayListBytes::kCategory);
    if (category == 1) style = 2;
    else if (category == 2) style = 3;
    else if (category == 0) {
        switch (h.sceneKind) {
        case SceneKind::Single: style = 0; break;
        case SceneKind::Versus: style = 1; break;
        case SceneKind::Endless: style = 4; break;
        case SceneKind::Roster: style = 5; break;
        default: break;
        }
    }

    // Code 0 means no tag (-1) and codes 1-11 become 0-10; a code above 11 keeps the old tag.
    auto tag = [](uint8_t code, int& out) {
        if (code == 0) out = -1;
        else if (code <= 11) out = code - 1;
    };
    tag(h.tags[0], tagA);
    tag(h.tags[1], tagB);

    // A count outside 1-4 keeps the old layout.
    switch (h.playerCount) {
    case 1: layout = 0; break;
    case 2: layout = h.players[1].computer != 0 ? 2 : 1; break;
    case 3: layout = 3; break;
    case 4: layout = 4; break;
    default: break;
    }

    viewDateText(recordedDate, kDateUnits, h.year, h.month, h.day);
    // The posted date and time come from the header's owner stamp.
    viewDateText(postedDate, kDateUnits, h.ownerYear, h.ownerMonth, h.ownerDay);
    recordedHour = h.hour;
    recordedMinute = h.minute;
    postedHour = h.ownerHour;
    postedMinute = h.ownerMinute;
    isNewFlag = 1;
    filled = 1;

    // Player records past the count are only marked invalid, but slots and computer levels are
    // copied for all four places.
    for (int i = 0; i < kPlayers; ++i) {
        if (PlayerData* player = players[i]) {
            if (i < h.playerCount) player->fillFromRecord(h.players[i]);
            else player->setValid(0);
        }
        // Only the low three bits are kept, so 10 is stored as 2.
        slots[i] = h.players[i].rosterSlot & 7;
        comLevels[i] = h.players[i].computer;
    }
}
