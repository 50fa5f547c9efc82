// The documents a cabinet sends to the game server (golden texts, written with a fixed clock
// in UTC) and the readers of the user-load and start-game answers, also over mutated answers.

#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/CardPlayerRecord.h"
#include "online/SavedataUpload.h"
#include "online/ServerDataDocuments.h"
#include "online/UserDocuments.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "support/ByteMutator.h"
#include "support/OnlineAnswerFuzzTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace user_documents_test {

namespace {

// 2019-03-02 11:00:00 UTC.
constexpr int64_t kNow = 1551524400;

// Pins the wall clock and the time zone. The upload documents contain the current time as the last
// play time and as the end of the play log, and the daily bonus depends on the hour, so without
// this the expected texts would change from run to run and from machine to machine.
class DocumentClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 1 replaces a zone already set in the environment, and tzset makes the C library read
        // the new value before any time is converted.
        setenv("TZ", "UTC", 1);
        tzset();
        // The second argument is the offset from UTC in seconds; the timestamp test passes 9 *
        // 3600 to move the shop east.
        sysTimeTestSetWallClock(kNow, 0);
    }
    void TearDown() override { sysTimeTestClearWallClock(); }
};

using UserDocumentsTest = DocumentClock;
using SavedataUploadTest = DocumentClock;

// A user-load answer: control "online" 0 and the given savedata members (JSON without braces).
std::string userAnswer(const std::string& savedata, const std::string& name = "\"Ann\"",
                       const std::string& userId = "4000000000", const std::string& online = "0")
{
    // All four parts are pasted in unquoted, so a test can put a value of the wrong JSON type
    // anywhere. That is why the default name carries its own quotes and why a user id can be given
    // as -1, 42.9 or a string.
    return "{\"control\":{\"online\":" + online + "},\"user\":{\"user_id\":" + userId + ",\"name\":" + name +
           ",\"savedata\":{" + savedata + "}}}";
}

// Two properties matter to the tests. lastplaytime must stay the first member, because one test
// removes it by cutting at the first comma. The bonus time must stay absent, because another test
// expects the bonus flag to be cleared for that reason. The ids for skin, character and icon parts
// are the largest accepted ones; one more in each is ignored.
const std::string kCompleteSavedata =
    "\"lastplaytime\":\"1551500000\",\"rating_nubi2\":\"2100\",\"rating_blaze\":\"1900\",\"nubi_skin\":\"14\","
    "\"mycharaid\":\"23\",\"iconbody\":\"155\",\"iconbg\":\"29\",\"iconframe\":\"29\",\"games_nubi2\":\"40\","
    "\"wins_nubi2\":\"21\",\"games_blaze\":\"12\",\"wins_blaze\":\"6\",\"sa_score_nubi2\":\"123456\","
    "\"sa_wins_nubi2\":\"7\",\"sa_score_blaze\":\"654321\",\"sa_wins_blaze\":\"8\",\"game_mode\":\"1\","
    "\"discnct_flg\":\"2\",\"discnct_cnt\":\"3\",\"illegal_discnct_num\":\"9\",\"illegal_penalty_num\":\"4\","
    "\"rank_nubi2\":\"50\",\"loses_nubi2\":\"1\",\"winrate_nubi2\":\"1.5\"";

CardPlayerRecord recordWith(uint32_t id)
{
    // Tests count on the state after reset: the name NO NAME, ratings of 2000, and counters at
    // zero. The expected upload texts contain these values wherever a test does not set the field.
    CardPlayerRecord r;
    r.reset(id);
    return r;
}

} // namespace

// [SECTION] Small documents

TEST(UserDocumentBuilders, KeysRequestUserIdAndHeartbeat)
{
    // The largest 32-bit id must appear as an unsigned number, not as -1. The keys are listed in
    // the order of the savedata key table, so a change to that table changes this request as well.
    EXPECT_EQ(buildUserKeysRequest(4294967295u),
              "{\"user\":{\"savedata\":{\"keys\":[\"lastplaytime\",\"mycharaid\",\"iconbody\",\"iconbg\",\"iconframe\","
              "\"nubi_skin\",\"rating_nubi2\",\"rank_nubi2\",\"games_nubi2\",\"wins_nubi2\",\"loses_nubi2\","
              "\"winrate_nubi2\",\"sa_score_nubi2\",\"sa_wins_nubi2\",\"rating_blaze\",\"rank_blaze\",\"games_blaze\","
              "\"wins_blaze\",\"loses_blaze\",\"winrate_blaze\",\"sa_score_blaze\",\"sa_wins_blaze\",\"game_mode\","
              "\"discnct_flg\",\"discnct_cnt\",\"illegal_discnct_num\",\"illegal_penalty_num\",\"lastkardbonustime\"]},"
              "\"user_id\":4294967295}}");
    EXPECT_EQ(buildUserIdDocument(0), "{\"user\":{\"user_id\":0}}");
    EXPECT_EQ(buildUserIdDocument(3000000000u), "{\"user\":{\"user_id\":3000000000}}");

    CardPlayerRecord r = recordWith(77);
    // The sequence id comes from the server and is sent back as text. Its quote and its backslash
    // must be escaped, or the heartbeat would not be valid JSON.
    r.seqId = "s\"q\\1";
    EXPECT_EQ(buildHeartbeatDocument(r), "{\"control\":{\"seq_id\":\"s\\\"q\\\\1\"},\"user\":{\"user_id\":77}}");
}

TEST(UserDocumentBuilders, SettingsKeysRequest)
{
    // Settings are asked for by prefix, not one by one. A new setting under one of these four
    // prefixes needs no change here, while one under a new prefix would not be asked for.
    EXPECT_EQ(buildSettingsKeysRequest(), "{\"free_buckets\":{\"keys\":[\"misc_*\",\"penalty_*\",\"rule_*\",\"matching_*\"]}}");
}

// [SECTION] Answer readers

TEST_F(UserDocumentsTest, OnlineControlRefusesTheCardOrFailsClosed)
{
    // The result true means the card is refused. The number is cut to an integer and only 1
    // refuses, so 1.9 does and 2 or -1 do not. Anything that cannot be read also refuses,
    // including faults outside the control object: a savedata number that is not a string, a name
    // that is not text, or a negative user id. Empty savedata is no fault, since a new card has
    // none.
    const struct {
        std::string answer;
        bool refused;
    } cases[] = {
        {userAnswer(kCompleteSavedata, "\"Ann\"", "1", "1"), true},
        {userAnswer(kCompleteSavedata, "\"Ann\"", "1", "1.9"), true},
        {userAnswer(kCompleteSavedata, "\"Ann\"", "1", "0"), false},
        {userAnswer(kCompleteSavedata, "\"Ann\"", "1", "2"), false},
        {userAnswer(kCompleteSavedata, "\"Ann\"", "1", "-1"), false},
        {userAnswer("", "\"Ann\"", "1", "0"), false},                     // a new card
        {userAnswer(kCompleteSavedata, "\"Ann\"", "1", "\"1\""), true},  // not a number
        {userAnswer(kCompleteSavedata, "\"Ann\"", "1", "null"), true},
        {userAnswer("\"lastplaytime\":\"1\",\"games_nubi2\":40", "\"Ann\"", "1", "0"), true},
        {userAnswer(kCompleteSavedata, "7", "1", "0"), true},
        {userAnswer(kCompleteSavedata, "\"Ann\"", "-3", "0"), true},
        {"{\"user\":{}}", true},
        {"{\"control\":[]}", true},
        {"{\"control\":{\"online\":0}}", true},  // no user
        {"<html>", true},
        {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readOnlineControl(c.answer), c.refused) << c.answer;
}

TEST_F(UserDocumentsTest, ACompleteAnswerFillsTheRecord)
{
    // The record starts with another id and with the bonus flag set, so the test can tell that
    // both were replaced.
    CardPlayerRecord r = recordWith(1);
    r.bonusUsedToday = 1;
    ASSERT_TRUE(readUserDocument(userAnswer(kCompleteSavedata), r));
    // This id lies above the signed 32-bit range, so it would come out wrong if it passed through
    // an int.
    EXPECT_EQ(r.playerId, 4000000000u);
    EXPECT_EQ(r.name, u"Ann");
    EXPECT_EQ(r.classicRating, 2100);
    EXPECT_EQ(r.blazeRating, 1900);
    EXPECT_EQ(r.pieceSkin, 14);
    // Several fields are named differently from their keys: mycharaid fills the favourite
    // character, iconbody the icon character and nubi_skin the piece skin.
    EXPECT_EQ(r.favouriteChara, 23);
    EXPECT_EQ(r.iconChara, 155);
    EXPECT_EQ(r.iconBg, 29);
    EXPECT_EQ(r.iconFrame, 29);
    EXPECT_EQ(r.classicGames, 40u);
    EXPECT_EQ(r.classicWins, 21u);
    EXPECT_EQ(r.blazeGames, 12u);
    EXPECT_EQ(r.blazeWins, 6u);
    EXPECT_EQ(r.classicSaScore, 123456u);
    EXPECT_EQ(r.classicSaWins, 7u);
    EXPECT_EQ(r.blazeSaScore, 654321u);
    EXPECT_EQ(r.blazeSaWins, 8u);
    EXPECT_EQ(r.gameMode, 1);
    // The keys of this group are easily mixed up. discnct_flg is the penalty kind and discnct_cnt
    // the penalty points, while illegal_discnct_num counts disconnects and illegal_penalty_num
    // counts penalties. All four values differ, so a swap shows.
    EXPECT_EQ(r.penaltyKind, 2);
    EXPECT_EQ(r.penaltyPoints, 3);
    EXPECT_EQ(r.disconnects, 9u);
    EXPECT_EQ(r.penalties, 4u);
    EXPECT_EQ(r.bonusUsedToday, 0) << "cleared when no bonus time is stored";
    EXPECT_EQ(r.lastBonusTime, 0);
}

TEST_F(UserDocumentsTest, CapsAndIgnoredValues)
{
    CardPlayerRecord r = recordWith(1);
    // Five different start values, so an ignored id must leave exactly its own field as it was.
    // Ratings behave differently: too large a rating is lowered to 50000, whereas an id out of
    // range is dropped, since no nearby id would mean the same thing.
    r.favouriteChara = 3;
    r.iconChara = 4;
    r.iconBg = 5;
    r.iconFrame = 6;
    r.pieceSkin = 7;
    ASSERT_TRUE(readUserDocument(userAnswer("\"lastplaytime\":\"1\",\"rating_nubi2\":\"60000\",\"rating_blaze\":\"50001\","
                                            "\"mycharaid\":\"24\",\"iconbody\":\"156\",\"iconbg\":\"30\","
                                            "\"iconframe\":\"286\",\"nubi_skin\":\"15\""),
                                 r));
    EXPECT_EQ(r.classicRating, 50000);
    EXPECT_EQ(r.blazeRating, 50000);
    EXPECT_EQ(r.favouriteChara, 3);
    EXPECT_EQ(r.iconChara, 4);
    EXPECT_EQ(r.iconBg, 5);
    EXPECT_EQ(r.iconFrame, 6) << "286 is 30 in eight bits: out of range too";
    EXPECT_EQ(r.pieceSkin, 7);
}

TEST_F(UserDocumentsTest, WithoutLastPlayTimeOnlyIdAndNameAreTaken)
{
    CardPlayerRecord r = recordWith(1);
    r.classicRating = 1234;
    r.bonusUsedToday = 1;
    // Drops everything up to the first comma, which is the lastplaytime member. The rest is still
    // a full set of valid values, so the missing key alone decides the outcome.
    std::string savedata = kCompleteSavedata.substr(kCompleteSavedata.find(',') + 1);
    // A false result does not mean that the record is untouched. Here the answer is sound but has
    // no saved play, so the id and the name are stored and the rest is left alone. The id 42.9 is
    // cut to 42.
    EXPECT_FALSE(readUserDocument(userAnswer(savedata, "\"Bea\"", "42.9"), r));
    EXPECT_EQ(r.playerId, 42u);
    EXPECT_EQ(r.name, u"Bea");
    EXPECT_EQ(r.classicRating, 1234);
    EXPECT_EQ(r.bonusUsedToday, 1);
    EXPECT_EQ(r.classicGames, 0u);
}

TEST_F(UserDocumentsTest, AnAnswerThatBreaksOffChangesNothing)
{
    // These answers have a fault, in contrast to sound ones without a last play time. Some rows
    // put valid members before the bad one, so the fields may only be stored once the whole answer
    // has been read. A missing savedata member belongs here, while an empty savedata object would
    // still deliver the id and the name. 4294967296 is one more than a 32-bit id can hold.
    const std::string broken[] = {
        userAnswer("\"lastplaytime\":\"1\",\"rating_nubi2\":\"2100\",\"wins_blaze\":6"),
        userAnswer("\"lastplaytime\":\"1\",\"rating_nubi2\":\"4294967296\""),
        userAnswer("\"lastplaytime\":\"x\""),
        userAnswer("\"lastplaytime\":\"1\"", "\"Ann\"", "4294967296"),
        userAnswer("\"lastplaytime\":\"1\"", "\"Ann\"", "-1"),
        userAnswer("\"lastplaytime\":\"1\"", "\"Ann\"", "\"5\""),
        userAnswer("\"lastplaytime\":\"1\"", "null"),
        "{\"user\":{\"user_id\":5,\"name\":\"A\"}}",
        "{\"user\":{\"user_id\":5,\"name\":\"A\",\"savedata\":[]}}",
        "{\"user\":[]}",
        "[]",
        "{\"user\":{\"user_id\":5,\"name\":\"A\",\"savedata\":{\"lastplaytime\":\"1\"}}",
    };
    for (const std::string& answer : broken) {
        // Id, name and rating are each given a known state so that a partial store of any of them
        // is noticed; NO NAME comes from the reset.
        CardPlayerRecord r = recordWith(11);
        r.classicRating = 1234;
        EXPECT_FALSE(readUserDocument(answer, r)) << answer;
        EXPECT_EQ(r.playerId, 11u) << answer;
        EXPECT_EQ(r.name, u"NO NAME") << answer;
        EXPECT_EQ(r.classicRating, 1234) << answer;
    }
}

TEST_F(UserDocumentsTest, NamesFromTheServerAreBoundedAndCleaned)
{
    // A name keeps at most 17 UTF-16 units and is never cut inside a surrogate pair: 16 letters
    // and a pair would make 18 units, so the whole pair goes, while 15 letters and a pair fit
    // exactly. Control characters and the codes U+F801 and U+F8FF are removed, and U+F7FF, just
    // below that range, stays. Some literals are split in two because a hex escape would otherwise
    // swallow the B that follows.
    const struct {
        std::string json;
        std::u16string name;
    } cases[] = {
        {"\"ABCDEFGHIJKLMNOPQRSTU\"", u"ABCDEFGHIJKLMNOPQ"},
        {"\"A\xef\xa0\x81" "B\"", u"AB"},            // U+F801, a text-writer control code
        {"\"A\\uf8ffB\\uf7ffC\"", u"AB\uf7ffC"},
        {"\"A\xff" "B\"", u"A\ufffdB"},             // not UTF-8
        {"\"A\\u0007B\"", u"AB"},
        {"\"ABCDEFGHIJKLMNOP\xf0\x9f\x98\x80\"", u"ABCDEFGHIJKLMNOP"},  // a pair would pass unit 17
        {"\"ABCDEFGHIJKLMNO\xf0\x9f\x98\x80\"", u"ABCDEFGHIJKLMNO\U0001F600"},
        {"\"\"", u""},
    };
    for (const auto& c : cases) {
        CardPlayerRecord r = recordWith(1);
        // Savedata is empty, so the reader returns false, yet it still stores the name. That keeps
        // the test independent of all other fields.
        EXPECT_FALSE(readUserDocument(userAnswer("", c.json), r)) << c.json;
        EXPECT_EQ(r.name, c.name) << c.json;
    }
}

TEST_F(UserDocumentsTest, DailyBonusCountsFromTheShopsDayStart)
{
    // The shop's day starts at 07:00 (the built-in settings: no manager here).
    const int64_t noon = 1551528000;      // 2019-03-02 12:00
    const int64_t before = 1551509940;    // 2019-03-02 06:59
    const int64_t at = 1551510000;        // 2019-03-02 07:00
    const int64_t earlyNow = 1551508200;  // 2019-03-02 06:30
    const int64_t yesterday7 = 1551423600;  // 2019-03-01 07:00
    // Before 07:00 the shop's day is still the one that began yesterday. At 06:30 a bonus from
    // yesterday 07:00 therefore counts as used today, and one from a second earlier does not. At
    // noon the border is today's 07:00, so 06:59 is the day before. A stored time of 0 never
    // counts as used here.
    const struct {
        int64_t now;
        int64_t bonus;
        int given;
    } cases[] = {
        {noon, before, 0}, {noon, at, 1}, {noon, 0, 0}, {earlyNow, yesterday7, 1}, {earlyNow, yesterday7 - 1, 0},
        {noon, noon + 86400 * 400, 1},  // a later year counts as today, as the comparison reads
    };
    for (const auto& c : cases) {
        // Replaces the time set by the fixture for this row. It must come before the read, because
        // the reader compares the stored bonus time with the current clock.
        sysTimeTestSetWallClock(c.now, 0);
        CardPlayerRecord r = recordWith(1);
        ASSERT_TRUE(readUserDocument(userAnswer("\"lastplaytime\":\"1\",\"lastkardbonustime\":\"" +
                                                std::to_string(c.bonus) + "\""),
                                     r));
        EXPECT_EQ(r.bonusUsedToday, c.given) << c.now << " " << c.bonus;
        EXPECT_EQ(r.lastBonusTime, c.bonus);
    }
}

TEST(UserDocumentReaders, SequenceIdOfTheStartGameAnswer)
{
    // The empty text is the only sign of failure, so a caller cannot tell a missing id from a
    // broken answer. The id must be a string inside the control object: a number, the same key at
    // the top level, and a text cut short all give the empty result.
    EXPECT_EQ(readControlSeqId("{\"control\":{\"seq_id\":\"ABC-123\"}}"), "ABC-123");
    EXPECT_EQ(readControlSeqId("{\"control\":{\"seq_id\":5}}"), "");
    EXPECT_EQ(readControlSeqId("{\"control\":{}}"), "");
    EXPECT_EQ(readControlSeqId("{\"seq_id\":\"x\"}"), "");
    EXPECT_EQ(readControlSeqId("{\"control\":{\"seq_id\":\"x\""), "");
}

// The readers' fuzz entry over answers mutated at random (a fixed seed, so a failure repeats).
TEST(UserDocumentReadersFuzz, SeedsAreTaken)
{
    // The counter keeps running across tests in the same process, so only the difference is
    // compared and the order of the tests does not matter.
    const size_t takenBefore = onlineAnswerFuzzTaken();
    for (const auto& seed : onlineAnswerSeedTexts())
        onlineAnswerFuzzTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    // The settings answer and the complete user answer are taken; the other two are not.
    EXPECT_EQ(onlineAnswerFuzzTaken() - takenBefore, 2u);
}

TEST(UserDocumentReadersFuzz, MutatedAnswersNeverCrash)
{
    std::mt19937 noise(20261213);
    const auto pool = onlineAnswerSeedTexts();
    for (int round = 0; round < 20000; ++round) {
        // The pool must stay alive and unchanged during the loop, since this is a reference into
        // it. The bytes are copied on the next line, so each round mutates an original seed and
        // not the result of an earlier round.
        const std::string& seed = pool[noise() % pool.size()];
        std::vector<uint8_t> bytes(seed.begin(), seed.end());
        support::mutateBytes(bytes, noise);
        onlineAnswerFuzzTestOneInput(bytes.data(), bytes.size());
    }
    // The empty input with a null pointer is the one case that mutation cannot be relied on to
    // produce. As in the loop, there is nothing to compare: returning normally is the whole test.
    onlineAnswerFuzzTestOneInput(nullptr, 0);
}

// [SECTION] Savedata upload

TEST_F(SavedataUploadTest, WithTheProfileKeysThereAreNoRankings)
{
    CardPlayerRecord r = recordWith(123);
    r.name = u"Ann";
    r.favouriteChara = 5;
    r.iconChara = 100;
    r.iconBg = 7;
    r.iconFrame = 8;
    r.pieceSkin = 3;
    r.penaltyKind = 1;
    r.penaltyPoints = 2;
    r.disconnects = 3;
    r.penalties = 1;
    // The two ratings lie on either side of a rank border: 2040 starts rank 12, and 1999 is the
    // last rating of rank 10.
    r.classicRating = 2040;
    r.blazeRating = 1999;
    r.classicGames = 20;
    r.blazeGames = 4;
    r.blazeWins = 3;
    r.gameMode = 1;
    r.lastBonusTime = 1551517507;
    // The second argument adds the five profile keys (character, three icon parts, skin) and
    // leaves out the rankings, although the 20 classic matches would give an entry without it.
    // Losses are not stored but computed: 4 - 3 = 1 for blaze and 20 - 0 = 20 for classic. The
    // members come in alphabetical order, and lastplaytime is the fixed clock, not a field of the
    // record.
    EXPECT_EQ(buildSavedataUpload(r, true, false),
              "{\"user\":{\"name\":\"Ann\",\"savedata\":{\"discnct_cnt\":\"2\",\"discnct_flg\":\"1\",\"game_mode\":\"1\","
              "\"games_blaze\":\"4\",\"games_nubi2\":\"20\",\"iconbg\":\"7\",\"iconbody\":\"100\",\"iconframe\":\"8\","
              "\"illegal_discnct_num\":\"3\",\"illegal_penalty_num\":\"1\",\"lastkardbonustime\":\"1551517507\","
              "\"lastplaytime\":\"1551524400\",\"loses_blaze\":\"1\",\"loses_nubi2\":\"20\",\"mycharaid\":\"5\","
              "\"nubi_skin\":\"3\",\"rank_blaze\":\"10\",\"rank_nubi2\":\"12\",\"rating_blaze\":\"1999\","
              "\"rating_nubi2\":\"2040\",\"sa_score_blaze\":\"0\",\"sa_score_nubi2\":\"0\",\"sa_wins_blaze\":\"0\","
              "\"sa_wins_nubi2\":\"0\",\"winrate_blaze\":\"75.0\",\"winrate_nubi2\":\"0.0\",\"wins_blaze\":\"3\","
              "\"wins_nubi2\":\"0\"},\"user_id\":123}}");
}

TEST_F(SavedataUploadTest, RankingEntriesFollowTheCounters)
{
    // The location id appears as filter1 in every ranking entry below. Should it differ, the test
    // stops here with a clear reason instead of failing on long texts.
    ASSERT_EQ(VeyraAuth_getLocationId(), 1u);
    const std::string tail = "\"sa_score_blaze\":\"0\",\"sa_score_nubi2\":\"0\",\"sa_wins_blaze\":\"0\",\"sa_wins_nubi2\":\"0\",";

    CardPlayerRecord twenty = recordWith(7);
    // Twenty matches are enough for the rating entry, ranking 1, with the rating as score and the
    // wins as sub-score. There is no entry for wins, ranking 5, because there are none.
    twenty.classicGames = 20;
    twenty.classicRating = 2600;
    EXPECT_EQ(buildSavedataUpload(twenty, false, false),
              "{\"rankings\":[{\"filter1\":1,\"ranking_id\":1,\"score\":2600,\"sub_score\":0}],\"user\":{\"name\":"
              "\"NO NAME\",\"savedata\":{\"discnct_cnt\":\"0\",\"discnct_flg\":\"0\",\"game_mode\":\"0\",\"games_blaze\":"
              "\"0\",\"games_nubi2\":\"20\",\"illegal_discnct_num\":\"0\",\"illegal_penalty_num\":\"0\","
              "\"lastkardbonustime\":\"0\",\"lastplaytime\":\"1551524400\",\"loses_blaze\":\"0\",\"loses_nubi2\":\"20\","
              "\"rank_blaze\":\"11\",\"rank_nubi2\":\"26\",\"rating_blaze\":\"2000\",\"rating_nubi2\":\"2600\"," + tail +
                  "\"winrate_blaze\":\"0.0\",\"winrate_nubi2\":\"0.0\",\"wins_blaze\":\"0\",\"wins_nubi2\":\"0\"},"
                  "\"user_id\":7}}");

    CardPlayerRecord nineteen = recordWith(7);
    // One match fewer and the rating entry is gone, but five wins give ranking 5. Its sub-score is
    // the win rate, 5 / 19 * 100, computed in single precision; the long tail of digits in the
    // expected text comes from that rounding, so a change to double would alter the document.
    nineteen.classicGames = 19;
    nineteen.classicWins = 5;
    EXPECT_EQ(buildSavedataUpload(nineteen, false, false),
              "{\"rankings\":[{\"filter1\":1,\"ranking_id\":5,\"score\":5,\"sub_score\":26.315790176391602}],\"user\":{"
              "\"name\":\"NO NAME\",\"savedata\":{\"discnct_cnt\":\"0\",\"discnct_flg\":\"0\",\"game_mode\":\"0\","
              "\"games_blaze\":\"0\",\"games_nubi2\":\"19\",\"illegal_discnct_num\":\"0\",\"illegal_penalty_num\":\"0\","
              "\"lastkardbonustime\":\"0\",\"lastplaytime\":\"1551524400\",\"loses_blaze\":\"0\",\"loses_nubi2\":\"14\","
              "\"rank_blaze\":\"11\",\"rank_nubi2\":\"11\",\"rating_blaze\":\"2000\",\"rating_nubi2\":\"2000\"," + tail +
                  "\"winrate_blaze\":\"0.0\",\"winrate_nubi2\":\"26.3\",\"wins_blaze\":\"0\",\"wins_nubi2\":\"5\"},"
                  "\"user_id\":7}}");

    CardPlayerRecord nothing = recordWith(7);
    nothing.classicGames = 19;
    nothing.blazeGames = 19;
    // With 19 matches and no wins there is nothing to rank in either rule. The member is then left
    // out altogether instead of being sent as an empty list.
    EXPECT_EQ(buildSavedataUpload(nothing, false, false).find("rankings"), std::string::npos);

    // Fills every source so that all seven entries appear: ratings, single-play scores with their
    // wins, wins with their rate, and disconnects with the penalties. The losses are 30 - 31 in
    // unsigned arithmetic, which is 4294967295. The rate is capped only in the savedata text; the
    // sub-score of ranking 5 keeps the uncapped 103.33.
    CardPlayerRecord all = recordWith(9);
    all.classicGames = 30;
    all.classicWins = 31;  // more wins than matches: loses wraps, the rate is 100.0
    all.blazeGames = 25;
    all.blazeWins = 25;
    all.classicSaScore = 1200;
    all.classicSaWins = 4;
    all.blazeSaScore = 900;
    all.blazeSaWins = 2;
    all.disconnects = 4;
    all.penalties = 2;
    all.classicRating = 3500;
    all.blazeRating = 50000;
    EXPECT_EQ(buildSavedataUpload(all, false, false),
              "{\"rankings\":[{\"filter1\":1,\"ranking_id\":1,\"score\":3500,\"sub_score\":31},{\"filter1\":1,"
              "\"ranking_id\":2,\"score\":50000,\"sub_score\":25},{\"filter1\":1,\"ranking_id\":3,\"score\":1200,"
              "\"sub_score\":4},{\"filter1\":1,\"ranking_id\":4,\"score\":900,\"sub_score\":2},{\"filter1\":1,"
              "\"ranking_id\":5,\"score\":31,\"sub_score\":103.33332824707031},{\"filter1\":1,\"ranking_id\":6,"
              "\"score\":25,\"sub_score\":100},{\"filter1\":1,\"ranking_id\":7,\"score\":4,\"sub_score\":2}],\"user\":{"
              "\"name\":\"NO NAME\",\"savedata\":{\"discnct_cnt\":\"0\",\"discnct_flg\":\"0\",\"game_mode\":\"0\","
              "\"games_blaze\":\"25\",\"games_nubi2\":\"30\",\"illegal_discnct_num\":\"4\",\"illegal_penalty_num\":\"2\","
              "\"lastkardbonustime\":\"0\",\"lastplaytime\":\"1551524400\",\"loses_blaze\":\"0\",\"loses_nubi2\":"
              "\"4294967295\",\"rank_blaze\":\"59\",\"rank_nubi2\":\"59\",\"rating_blaze\":\"50000\",\"rating_nubi2\":"
              "\"3500\",\"sa_score_blaze\":\"900\",\"sa_score_nubi2\":\"1200\",\"sa_wins_blaze\":\"2\",\"sa_wins_nubi2\":"
              "\"4\",\"winrate_blaze\":\"100.0\",\"winrate_nubi2\":\"100.0\",\"wins_blaze\":\"25\",\"wins_nubi2\":\"31\"},"
              "\"user_id\":9}}");
}

TEST_F(SavedataUploadTest, ThePlayLogCarriesStartEndAndCredits)
{
    CardPlayerRecord r = recordWith(7);
    r.name = u"Bo";
    r.classicGames = 3;
    r.classicWins = 1;
    r.blazeGames = 3;
    r.blazeWins = 2;
    // The record's last play time becomes the start of the play log, while the end is the fixed
    // clock, 11:00:00. The savedata lastplaytime also takes the clock, so the start of the session
    // is sent nowhere else.
    r.lastPlayTime = 1551517507;  // 2019-03-02 09:05:07
    r.credits = 3;
    EXPECT_EQ(buildSavedataUpload(r, false, true),
              "{\"rankings\":[{\"filter1\":1,\"ranking_id\":5,\"score\":1,\"sub_score\":33.333335876464844},{\"filter1\":"
              "1,\"ranking_id\":6,\"score\":2,\"sub_score\":66.666671752929688}],\"user\":{\"name\":\"Bo\",\"playlogs\":[{"
              "\"credit\":3,\"end\":\"20190302110000\",\"start\":\"20190302090507\"}],\"savedata\":{\"discnct_cnt\":\"0\","
              "\"discnct_flg\":\"0\",\"game_mode\":\"0\",\"games_blaze\":\"3\",\"games_nubi2\":\"3\","
              "\"illegal_discnct_num\":\"0\",\"illegal_penalty_num\":\"0\",\"lastkardbonustime\":\"0\",\"lastplaytime\":"
              "\"1551524400\",\"loses_blaze\":\"1\",\"loses_nubi2\":\"2\",\"rank_blaze\":\"11\",\"rank_nubi2\":\"11\","
              "\"rating_blaze\":\"2000\",\"rating_nubi2\":\"2000\",\"sa_score_blaze\":\"0\",\"sa_score_nubi2\":\"0\","
              "\"sa_wins_blaze\":\"0\",\"sa_wins_nubi2\":\"0\",\"winrate_blaze\":\"66.7\",\"winrate_nubi2\":\"33.3\","
              "\"wins_blaze\":\"2\",\"wins_nubi2\":\"1\"},\"user_id\":7}}");
}

TEST_F(SavedataUploadTest, WinRateAndTimestampTexts)
{
    // Zero matches give 0.0 whatever the wins, which avoids a division by zero, and more wins than
    // matches are capped at 100.0. The text has one decimal: 2 of 3 becomes 66.7, and a tiny rate
    // becomes 0.0.
    const struct {
        uint32_t matches, wins;
        const char* text;
    } rates[] = {
        {1, 1, "100.0"}, {5, 0, "0.0"}, {0, 0, "0.0"}, {0, 3, "0.0"}, {3, 1, "33.3"},
        {3, 2, "66.7"},  {5, 7, "100.0"}, {1000, 999, "99.9"}, {4294967295u, 1, "0.0"},
    };
    for (const auto& c : rates)
        EXPECT_EQ(winRateText(c.matches, c.wins), c.text) << c.matches << " " << c.wins;

    EXPECT_EQ(timestampText(1551517507), "20190302090507");
    EXPECT_EQ(timestampText(0), "19700101000000");
    // Timestamps are written in the shop's local time, so the same moment moves from 09:05:07 to
    // 18:05:07. This must follow the two checks above, which need the zero offset; the fixture
    // clears the clock afterwards.
    sysTimeTestSetWallClock(kNow, 9 * 3600);  // a shop nine hours east of UTC
    EXPECT_EQ(timestampText(1551517507), "20190302180507");
}

// [SECTION] Play statistics and cabinet properties

TEST(ServerDataDocumentBuilders, PlayStatisticsByKindAndRule)
{
    ArcadePlayState play;
    play.reset();
    // The first collection carries the credits, and its value slot tells the kind of play. In the
    // four cases here, nubi2 uses slot 1 for global and 3 for single play, and blaze uses 5 for
    // local and 6 for single play. Rules 0 and 2 both count as blaze, rule 1 as nubi2.
    play.flags = ArcadePlayState::kSingleMode;
    play.rule = 0;
    play.cardPlayer.credits = 2;
    for (int i = 0; i < 5; ++i) play.stats.playCounters[i] = uint32_t(i + 1);
    EXPECT_EQ(buildCollectionsDocument(play),
              "{\"collections\":[{\"collection_id\":1,\"key_name\":\"guest_play\",\"val6\":2},{\"collection_id\":2,"
              "\"key_name\":\"blaze_sa\",\"val1\":1,\"val2\":2,\"val3\":3,\"val4\":4,\"val5\":5}]}");

    play.flags = ArcadePlayState::kSingleMode | ArcadePlayState::kInStoreMode;  // single wins
    play.rule = 1;
    EXPECT_EQ(buildCollectionsDocument(play),
              "{\"collections\":[{\"collection_id\":1,\"key_name\":\"guest_play\",\"val3\":2},{\"collection_id\":2,"
              "\"key_name\":\"nubi2_sa\",\"val1\":1,\"val2\":2,\"val3\":3,\"val4\":4,\"val5\":5}]}");

    play.flags = ArcadePlayState::kInStoreMode;
    play.rule = 2;
    // A player id turns the key from guest_play into kard_play. The id itself is not part of the
    // document.
    play.cardPlayer.playerId = 55;
    EXPECT_EQ(buildCollectionsDocument(play),
              "{\"collections\":[{\"collection_id\":1,\"key_name\":\"kard_play\",\"val5\":2},{\"collection_id\":2,"
              "\"key_name\":\"blaze_local\",\"val1\":1,\"val2\":2,\"val3\":3,\"val4\":4,\"val5\":5}]}");

    play.flags = 0;
    play.rule = 1;
    play.cardPlayer.credits = 1;
    // The two histograms are sent only for global play, as collections 3 and 4, so the three
    // earlier cases end after the second collection. Starting at 10 and 20 keeps their values
    // apart from each other and from the play counters.
    for (int i = 0; i < 8; ++i) {
        play.stats.waitHistogram[i] = uint32_t(10 + i);
        play.stats.ratingGapHistogram[i] = uint32_t(20 + i);
    }
    EXPECT_EQ(buildCollectionsDocument(play),
              "{\"collections\":[{\"collection_id\":1,\"key_name\":\"kard_play\",\"val1\":1},{\"collection_id\":2,"
              "\"key_name\":\"nubi2_global\",\"val1\":1,\"val2\":2,\"val3\":3,\"val4\":4,\"val5\":5},{\"collection_id\":3,"
              "\"key_name\":\"nubi2_global\",\"val1\":10,\"val2\":11,\"val3\":12,\"val4\":13,\"val5\":14,\"val6\":15,"
              "\"val7\":16,\"val8\":17},{\"collection_id\":4,\"key_name\":\"nubi2_global\",\"val1\":20,\"val2\":21,"
              "\"val3\":22,\"val4\":23,\"val5\":24,\"val6\":25,\"val7\":26,\"val8\":27}]}");
}

TEST(ServerDataDocumentBuilders, CabinetPropertiesAreTwentyFourInIdOrder)
{
    // The order here is not the order of the ids: the first number goes to id 9, and the second
    // and third to ids 1 and 2.
    const uint32_t bookkeeping[3] = {5, 3600, 1200};
    PlayCounters counters;
    counters.bonusPlays = 7;
    // The counts fill ids 21 to 32, right after the bonus plays at id 20. Giving each count its
    // position plus one makes any shift between count and id visible.
    for (int i = 0; i < PlayCounters::kCounts; ++i) counters.counts[i] = uint32_t(i + 1);
    OperatorSettings settings;
    settings.inStoreRules.classicWinsNeeded = 3;
    settings.inStoreMatchLimit = 4;
    settings.livesPerCredit = 1;
    settings.livesOnContinue = 9;  // not sent
    settings.playMinutes = 5;
    settings.nationwideEnabled = 1;
    settings.inStoreEnabled = 0;
    settings.continueEnabled = 0;  // not sent
    settings.cardBonusEnabled = 1;
    EXPECT_EQ(buildCabinetPropertiesDocument(u"TMB00000001", bookkeeping, counters, settings),
              "{\"cabinet_properties\":[{\"id\":0,\"value\":\"TMB00000001\"},{\"id\":1,\"value\":\"3600\"},{\"id\":2,"
              "\"value\":\"1200\"},{\"id\":9,\"value\":\"5\"},{\"id\":20,\"value\":\"7\"},{\"id\":21,\"value\":\"1\"},"
              "{\"id\":22,\"value\":\"2\"},{\"id\":23,\"value\":\"3\"},{\"id\":24,\"value\":\"4\"},{\"id\":25,\"value\":"
              "\"5\"},{\"id\":26,\"value\":\"6\"},{\"id\":27,\"value\":\"7\"},{\"id\":28,\"value\":\"8\"},{\"id\":29,"
              "\"value\":\"9\"},{\"id\":30,\"value\":\"10\"},{\"id\":31,\"value\":\"11\"},{\"id\":32,\"value\":\"12\"},"
              "{\"id\":33,\"value\":\"3\"},{\"id\":34,\"value\":\"4\"},{\"id\":35,\"value\":\"1\"},{\"id\":36,\"value\":"
              "\"5\"},{\"id\":37,\"value\":\"1\"},{\"id\":38,\"value\":\"0\"},{\"id\":39,\"value\":\"1\"}]}");

    // A board id longer than the 255 bytes the value can hold is cut, never overrun.
    std::u16string longId(300, u'B');
    const std::string document = buildCabinetPropertiesDocument(longId.c_str(), bookkeeping, counters, settings);
    // The closing quote in the searched text matters: it proves that the value ends after exactly
    // 255 characters, where a search for the letters alone would also match a longer value.
    EXPECT_NE(document.find("\"value\":\"" + std::string(255, 'B') + "\""), std::string::npos);
}

} // namespace user_documents_test
