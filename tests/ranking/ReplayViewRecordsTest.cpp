// The replay view records: filling from list entries and player blocks, and the record
// list's fixed capacity.

#include "online/ReplayListEntry.h"
#include "ranking/BroadcasStationData.h"
#include "ranking/OwnerData.h"
#include "ranking/PlayerData.h"
#include "ranking/RankingData.h"
#include "ranking/ReplayData.h"
#include "ranking/ReplayToukouData.h"
#include "ranking/ReplayToukouList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace replay_view_records_test {
namespace {

// The entry is zeroed as a whole before its header is set, so a field a test does not name reads
// 0. The player count is stored unchecked, which lets a test pass 0 or 5 to reach the unmapped
// cases.
ReplayListEntry entryWith(uint8_t players)
{
    ReplayListEntry e;
    std::memset(&e, 0, sizeof e);
    e.header.magic = Nubi::Replay::kReplayMagic;
    e.header.version = 22;
    e.header.playerCount = players;
    return e;
}

// Writes one byte at an offset from the start of the entry. Nothing checks the offset, so it must
// stay below the size of ReplayListEntry.
void setByte(ReplayListEntry& e, size_t offset, uint8_t value) { reinterpret_cast<uint8_t*>(&e)[offset] = value; }

TEST(ReplayViewPlayerData, TeamBytesAndCharacterIdsMapOrLeaveTheField)
{
    // Team bytes 1 to 4 become 0 to 3, and byte 0 becomes 4. Bytes 5 and 255 have no mapping, so
    // the field keeps the -1 it had before the fill.
    const struct {
        uint8_t team;
        int expected;
    } teams[] = {{0, 4}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, -1}, {255, -1}};
    for (const auto& c : teams) {
        // Each case needs its own record: with a shared one, the value of the case before would
        // stand where -1 is expected.
        PlayerData p;
        Nubi::Replay::ReplayPlayerBlock b{};
        b.team = c.team;
        p.fillFromRecord(b);
        EXPECT_EQ(p.getTeam(), c.expected) << int(c.team);
    }
    // 23 is the highest character number accepted. 24 tests the first value past it and 0xFFFF the
    // largest the 16-bit field holds.
    const struct {
        uint16_t character;
        int expected;
    } characters[] = {{0, 0}, {23, 23}, {24, -1}, {0xFFFF, -1}};
    for (const auto& c : characters) {
        PlayerData p;
        Nubi::Replay::ReplayPlayerBlock b{};
        b.character = c.character;
        p.fillFromRecord(b);
        EXPECT_EQ(p.getCharacter(), c.expected) << c.character;
    }
}

TEST(ReplayViewPlayerData, AFillTakesNameSlotAndComputerLevel)
{
    PlayerData p;
    EXPECT_FALSE(p.isValid());
    EXPECT_EQ(p.getReserved(), -1);
    Nubi::Replay::ReplayPlayerBlock b{};
    // The letters run from A to R, 18 in all. The record keeps 17, so the text expected below ends
    // at Q.
    for (int i = 0; i < 18; ++i) b.name[i] = u'A' + i;  // a name without a terminator
    b.computer = 3;
    // 0x0D is binary 1101 and the slot read back is 5, binary 101, so bit 3 is not part of the
    // slot number.
    b.rosterSlot = 0x0D;
    p.fillFromRecord(b);
    EXPECT_TRUE(p.isValid());
    EXPECT_TRUE(p.isComputer());
    EXPECT_EQ(p.getComLevel(), 3);
    EXPECT_EQ(p.getSlot(), 5);
    EXPECT_EQ(p.getReserved(), 0);
    EXPECT_EQ(std::u16string(p.getName()), u"ABCDEFGHIJKLMNOPQ") << "the text ends inside the record";
    // The count of 30 is above the 17 characters a name can hold, so the text is cut after SEVEN.
    p.setName(u"LONGER THAN SEVENTEEN", 30);
    EXPECT_EQ(std::u16string(p.getName()), u"LONGER THAN SEVEN");
}

TEST(ReplayViewToukouData, StyleCodesComeFromCategoryThenSceneKind)
{
    // A mapped category outranks the scene kind: with category 1, scene kind 4 gives style 2,
    // while with category 0 the same scene kind gives 5.
    const struct {
        uint8_t category;
        uint8_t sceneKind;
        int style;
    } cases[] = {
        {1, 0, 2}, {1, 4, 2}, {2, 2, 3}, {0, 0, 0}, {0, 1, 1}, {0, 2, 4}, {0, 4, 5},
        {0, 3, 7},  // unmapped: left as it was
        {9, 1, 7},  // unmapped category: left
    };
    for (const auto& c : cases) {
        ReplayToukouData d;
        // No mapped case yields 7, so finding 7 after the fill shows that the style was not
        // written.
        d.setStyle(7);
        ReplayListEntry e = entryWith(1);
        setByte(e, ReplayListBytes::kCategory, c.category);
        e.header.sceneKind = c.sceneKind;
        d.fillFromRecord(e);
        EXPECT_EQ(d.getStyle(), c.style) << int(c.category) << "/" << int(c.sceneKind);
    }
}

TEST(ReplayViewToukouData, RuleTagsAndLayout)
{
    // The flag is set by rule 0 and cleared by rules 1 and 2. Rule 3 leaves the 5 placed there
    // before the fill.
    const struct {
        uint8_t rule;
        int blaze;
    } rules[] = {{0, 1}, {1, 0}, {2, 0}, {3, 5}};
    for (const auto& c : rules) {
        ReplayToukouData d;
        d.setBlazeRule(5);
        ReplayListEntry e = entryWith(1);
        e.header.rule = c.rule;
        d.fillFromRecord(e);
        EXPECT_EQ(d.isBlazeRule(), c.blaze) << int(c.rule);
    }
    // A tag is its code minus one, so code 0 gives -1 and code 11 gives 10, the highest. Codes 12
    // and 255 leave the preset 6. Code 7 would also give 6, so it could not be told from an
    // untouched tag here.
    const struct {
        uint8_t code;
        int tag;
    } tags[] = {{0, -1}, {1, 0}, {11, 10}, {12, 6}, {255, 6}};
    for (const auto& c : tags) {
        ReplayToukouData d;
        d.setTagA(6);
        d.setTagB(6);
        ReplayListEntry e = entryWith(1);
        e.header.tags[0] = c.code;
        e.header.tags[1] = c.code;
        d.fillFromRecord(e);
        EXPECT_EQ(d.getTagA(), c.tag) << int(c.code);
        EXPECT_EQ(d.getTagB(), c.tag) << int(c.code);
    }
    // One player gives layout 0, three give 3 and four give 4. Two players give 1, or 2 when the
    // second is a computer player; a computer player in first place does not count, as {2, 3, 0,
    // 1} shows. Counts of 0 and 5 keep the preset 9.
    const struct {
        uint8_t players;
        uint8_t firstCom;
        uint8_t secondCom;
        int layout;
    } layouts[] = {{1, 0, 0, 0}, {2, 0, 0, 1}, {2, 0, 3, 2}, {2, 3, 0, 1}, {3, 0, 0, 3}, {4, 0, 0, 4}, {5, 0, 0, 9}, {0, 0, 0, 9}};
    for (const auto& c : layouts) {
        ReplayToukouData d;
        d.setLayout(9);
        ReplayListEntry e = entryWith(c.players);
        e.header.players[0].computer = c.firstCom;
        e.header.players[1].computer = c.secondCom;
        d.fillFromRecord(e);
        EXPECT_EQ(d.getLayout(), c.layout) << int(c.players) << " " << int(c.secondCom);
    }
}

TEST(ReplayViewToukouData, DatesReadShortYearsAsYearsSince2000)
{
    // Years below 1000 have 2000 added, so 999 reads as 2999, while 1000 is the first year taken
    // as written.
    const struct {
        uint16_t year;
        const char16_t* text;
    } cases[] = {{19, u"2019/03/04"}, {2019, u"2019/03/04"}, {999, u"2999/03/04"}, {1000, u"1000/03/04"}, {0, u"2000/03/04"}};
    for (const auto& c : cases) {
        ReplayToukouData d;
        ReplayListEntry e = entryWith(1);
        e.header.year = c.year;
        e.header.month = 3;
        e.header.day = 4;
        // Both dates get the same values so that one expected text serves for both. The hours and
        // minutes all differ, so a mix-up between recorded and posted times would show.
        e.header.ownerYear = c.year;
        e.header.ownerMonth = 3;
        e.header.ownerDay = 4;
        e.header.hour = 5;
        e.header.minute = 6;
        e.header.ownerHour = 7;
        e.header.ownerMinute = 8;
        d.fillFromRecord(e);
        EXPECT_EQ(std::u16string(d.getRecordedDate()), c.text) << c.year;
        EXPECT_EQ(std::u16string(d.getPostedDate()), c.text) << c.year;
        EXPECT_EQ(d.getRecordedHour(), 5);
        EXPECT_EQ(d.getRecordedMinute(), 6);
        EXPECT_EQ(d.getPostedHour(), 7);
        EXPECT_EQ(d.getPostedMinute(), 8);
        EXPECT_TRUE(d.isNew());
        EXPECT_TRUE(d.isFilled());
    }
    // Out-of-range values widen the text; it still fits its record.
    ReplayToukouData d;
    ReplayListEntry e = entryWith(1);
    // These are the largest values a 16-bit year and 8-bit month and day can hold. The text grows
    // from 10 characters to 13.
    e.header.year = 65535;
    e.header.month = 255;
    e.header.day = 255;
    d.fillFromRecord(e);
    EXPECT_EQ(std::u16string(d.getRecordedDate()), u"65535/255/255");
}

TEST(ReplayViewToukouData, PlayersBeyondTheCountAreInvalidButTheirSlotsAreCopied)
{
    ReplayToukouData d;
    ReplayListEntry e = entryWith(2);
    // All four blocks are filled although the count is 2. The slot byte carries bit 3 as well, and
    // the slot read back must be the plain index.
    for (int i = 0; i < 4; ++i) {
        e.header.players[i].rosterSlot = static_cast<uint8_t>(0x08 | i);
        e.header.players[i].computer = static_cast<uint8_t>(i);
    }
    // Player 3 is made valid beforehand, so the check below proves that the fill clears the flag
    // and does not merely leave it alone.
    d.getPlayer(3)->setValid(1);
    d.fillFromRecord(e);
    EXPECT_TRUE(d.getPlayer(0)->isValid());
    EXPECT_TRUE(d.getPlayer(1)->isValid());
    EXPECT_FALSE(d.getPlayer(2)->isValid());
    EXPECT_FALSE(d.getPlayer(3)->isValid());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.getPlayerSlot(i), i);
        EXPECT_EQ(d.getPlayerComLevel(i), i);
    }
    EXPECT_EQ(d.getPlayer(4), nullptr);
    EXPECT_EQ(d.getPlayer(-1), nullptr);
    EXPECT_EQ(d.getPlayerSlot(7), 0) << "an index outside 0-3 reads nothing";
}

TEST(ReplayViewToukouData, MarksDurationAndPosterName)
{
    ReplayToukouData d;
    const uint8_t marks = 0xFF;
    d.setPlayerMarks(&marks);
    const int nine = 9, thirtyThree = 33, three = 3;
    // With all eight marks set, index 9 still fails, so it is not wrapped to bit 1 of the byte.
    // Index 33 does reach bit 1, which fits wrapping at 32: 33 - 32 = 1.
    EXPECT_FALSE(d.testPlayerMark(&nine));
    EXPECT_TRUE(d.testPlayerMark(&thirtyThree));
    const uint8_t two = 0x02;
    d.setPlayerMarks(&two);
    EXPECT_TRUE(d.testPlayerMark(&thirtyThree)) << "33 tests bit 1";
    EXPECT_FALSE(d.testPlayerMark(&three));

    // 3725 is 62 * 60 + 5. Minutes are not split into hours, so they can pass 59.
    const unsigned seconds = 3725;
    d.setDuration(&seconds);
    EXPECT_EQ(d.getMinutes(), 62);
    EXPECT_EQ(d.getSeconds(), 5);

    const char16_t name[30] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(d.setPosterName(name, 30), 17);
    // The buffer starts zeroed, so the text ends after E whether or not the call writes a
    // terminator.
    char16_t out[20] = {};
    EXPECT_EQ(d.getPosterName(out, 5), 5);
    EXPECT_EQ(std::u16string(out), u"ABCDE");
    // 0x10011 cut to 16 bits is 0x0011, or 17, which fits the 20 places of the buffer.
    EXPECT_EQ(d.getPosterName(out, 0x10011), 17) << "n is a 16-bit count";
}

TEST(ReplayViewToukouList, RemovingMovesLaterRecordsDownAndLeavesTheLastPlaceEmpty)
{
    ReplayToukouList list(3);
    list.setCount(3);
    // The addresses are taken before the removal, because the checks compare pointers: a removal
    // must move the records themselves down, not copy their contents.
    ReplayToukouData* second = list.get(1);
    ReplayToukouData* third = list.get(2);
    EXPECT_FALSE(list.removeAt(3)) << "index equal to the count";
    EXPECT_FALSE(list.removeAt(-1));
    ASSERT_TRUE(list.removeAt(0));
    EXPECT_EQ(list.get(0), second);
    EXPECT_EQ(list.get(1), third);
    EXPECT_EQ(list.get(2), nullptr);
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.get(3), nullptr) << "past the capacity";
    // Raising the count does not go past the three places the list was built with.
    list.setCount(10);
    EXPECT_EQ(list.getCount(), 3) << "held at the capacity";
    ReplayToukouList empty(0);
    EXPECT_EQ(empty.get(0), nullptr);
    EXPECT_FALSE(empty.removeAt(0));
}

TEST(ReplayViewStation, RowsReplayAndOwnerAccessorsAreBounded)
{
    BroadcasStationData station;
    for (int i = 0; i < 9; ++i) EXPECT_NE(station.rankingAt(i), nullptr);
    EXPECT_EQ(station.rankingAt(9), nullptr);
    EXPECT_EQ(station.rankingAt(-1), nullptr);
    ASSERT_NE(station.getReplay(), nullptr);
    EXPECT_EQ(station.getReplay()->getPlayer(4), nullptr);
    ASSERT_NE(station.getReplay()->getPlayer(3), nullptr);
    OwnerData* owner = station.getReplay()->getOwner();
    ASSERT_NE(owner, nullptr);
    // The value comes first and the index second. The call after it aims at index 2, which has no
    // tag, and reading that index gives -1.
    owner->setTag(5, 1);
    owner->setTag(9, 2);
    EXPECT_EQ(owner->getTag(1), 5);
    EXPECT_EQ(owner->getTag(2), -1) << "only tags 0 and 1 exist";
    // The date text holds 19 characters, so the larger count of 40 is cut and the text stops after
    // "more".
    owner->setDateText(u"2019/01/02 and more text", 40);
    EXPECT_EQ(std::u16string(owner->getDateText()), u"2019/01/02 and more");
    RankingData* row = station.rankingAt(0);
    // Here the count is the smaller limit: 2 keeps just the first two letters of ROW.
    row->setText1(u"ROW", 2);
    EXPECT_EQ(std::u16string(row->getText1()), u"RO");
    row->setShown(1);
    EXPECT_EQ(row->getShown(), 1);
}

} // namespace
} // namespace replay_view_records_test
