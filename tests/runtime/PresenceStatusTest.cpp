/*
 * Checks how a kind and its values become one line of presence text, and when update() goes to the
 * user service. line() picks a system text index and up to two arguments, and formatLine() fetches
 * that text and fills the arguments in. update() refreshes the values of kinds 9 and 10 from the
 * first player's ratings and asks the user service while sent is false. Tests that need known
 * answers install scripted services before calling the status; the last test uses the built-in
 * ones.
 */
#include "runtime/PresenceStatus.h"

#include "runtime/PlayerTable.h"
#include "runtime/PresenceServices.h"
#include "runtime/UserIdManager.h"
#include "runtime/UserIdTable.h"

#include <gtest/gtest.h>

#include <string>

namespace presence_status_test {

namespace {

// Services whose answers the test sets, installed for the life of the object: system text n
// reads "text n: %d / %d"; the ratings are those set; the user service counts the asks.
class ScriptedServices : public PresenceServices {
public:
    ScriptedServices() { setPresenceServices(this); }
    // Uninstalled here so that later tests do not reach a destroyed object; with none installed,
    // presenceServices() gives the built-in services the last test reads.
    ~ScriptedServices() override { setPresenceServices(nullptr); }

    const char16_t* systemText(int index) override
    {
        if (!texts) return nullptr;
        // Kept in a member so that the returned pointer outlives the call. The next call replaces
        // the string, so a pointer from an earlier call must not be used after it.
        text = u"text " + asUtf16(index) + u": %d / %d";
        return text.c_str();
    }
    bool firstPlayerRatings(int* outRating, int* outSecond) override
    {
        // The outputs are left alone here, so the 5 and 5 of the last rating step never reach the
        // caller.
        if (!loaded) return false;
        *outRating = rating;
        *outSecond = second;
        return true;
    }
    bool askPrimaryUser() override
    {
        ++asks;
        return true;
    }

    bool texts = true;
    bool loaded = false;
    int rating = 0;
    int second = 0;
    int asks = 0;

private:
    static std::u16string asUtf16(int n)
    {
        // Decimal digits are plain ASCII, so widening each char to a char16_t keeps the text: 64
        // becomes u"64".
        const std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    }
    std::u16string text;
};

} // namespace

TEST(PresenceStatus, ChangingTheKindClearsValuesAndSent)
{
    PresenceStatus status;
    status.setKind(5);
    status.value1 = 3;
    status.sent = true;
    status.setKind(5);  // same kind: nothing cleared
    EXPECT_EQ(status.value1, 3);
    EXPECT_TRUE(status.sent);

    status.value2 = 7;
    status.value3 = 8;
    // By now the values are 3, 7 and 8 and sent is true, so the change from 5 to 6 has something
    // to clear in each field.
    status.setKind(6);
    EXPECT_EQ(status.kind, 6);
    EXPECT_EQ(status.value1, -1);
    EXPECT_EQ(status.value2, -1);
    EXPECT_EQ(status.value3, -1);
    EXPECT_FALSE(status.sent);
}

TEST(PresenceStatus, LineOfEveryKind)
{
    struct Case {
        int kind, value1, value2;
        bool hasLine;
        int textIndex, argCount, arg0, arg1;
    };
    // A value of -1 means unset, and kinds differ in how they take it: 3 and 4 show it as 0, while
    // 5, 8 and 11 give no line. Kinds 9 and 10 look at value2 as well: -1 gives no line, 0 picks
    // the text with one argument and a positive value the text with two, so 9 with 2000 and 20
    // gives text 64, but with 2000 and 0 text 65. Kinds outside 0 to 13 give no line even with
    // values set.
    const Case cases[] = {
        {0, -1, -1, true, 39, 0, 0, 0},
        {1, -1, -1, true, 42, 0, 0, 0},
        {2, -1, -1, true, 44, 0, 0, 0},
        {3, -1, -1, true, 43, 1, 0, 0},
        {3, 12, -1, true, 43, 1, 12, 0},
        {4, -1, -1, true, 45, 1, 0, 0},
        {4, 2, -1, true, 45, 1, 2, 0},
        {5, -1, -1, false, 0, 0, 0, 0},
        {5, 2, -1, true, 58, 1, 2, 0},
        {6, 3, -1, true, 59, 1, 3, 0},
        {7, 4, -1, true, 60, 1, 4, 0},
        {8, 2, -1, true, 61, 1, 2, 0},
        {8, -1, -1, false, 0, 0, 0, 0},
        {9, 2000, -1, false, 0, 0, 0, 0},
        {9, 2000, 0, true, 65, 1, 2000, 0},
        {9, 2000, 20, true, 64, 2, 2000, 20},
        {10, 1800, 0, true, 67, 1, 1800, 0},
        {10, 1800, 5, true, 66, 2, 1800, 5},
        {11, 4, -1, true, 68, 1, 4, 0},
        {11, -1, -1, false, 0, 0, 0, 0},
        {12, 4, -1, true, 69, 1, 4, 0},
        {13, -1, -1, true, 73, 0, 0, 0},
        {14, 1, 1, false, 0, 0, 0, 0},
        {-1, 1, 1, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " values " << c.value1 << ", " << c.value2);
        PresenceStatus status;
        status.kind = c.kind;
        status.value1 = c.value1;
        status.value2 = c.value2;
        PresenceStatus::Line line;
        // Stops the whole test on a mismatch, because the checks below would otherwise read a line
        // that was not filled in.
        ASSERT_EQ(status.line(&line), c.hasLine);
        if (!c.hasLine)
            continue;
        EXPECT_EQ(line.textIndex, c.textIndex);
        EXPECT_EQ(line.argCount, c.argCount);
        // Arguments past argCount are not compared: the row for kind 9 with 2000 and 0 promises
        // args[0] alone.
        if (c.argCount > 0) {
            EXPECT_EQ(line.args[0], c.arg0);
        }
        if (c.argCount > 1) {
            EXPECT_EQ(line.args[1], c.arg1);
        }
    }
}

TEST(PresenceStatus, UpdateAsksOncePerChange)
{
    ScriptedServices services;
    PresenceStatus status;
    status.setKind(3);
    status.update();
    EXPECT_TRUE(status.sent);
    EXPECT_EQ(services.asks, 1);
    // sent is already true, so this update makes no second ask; a new kind clears it and allows
    // one more.
    status.update();
    EXPECT_EQ(services.asks, 1);
    status.setKind(4);
    EXPECT_FALSE(status.sent);
    status.update();
    EXPECT_TRUE(status.sent);
    EXPECT_EQ(services.asks, 2);
}

TEST(PresenceStatus, RatingKindsTakeTheFirstPlayersValues)
{
    // Each step: what the save data holds (or nothing), then the values and whether the
    // user service is asked again.
    struct Step {
        bool loaded;
        int rating, second;
        int value1, value2;
        bool asksAgain;
    };
    // The order of the rows matters, as each starts from the values and the sent flag the row
    // before left. The row with 70000 expects 70000 - 65536 = 4464, and the unloaded row after it
    // must still find 4464.
    const Step steps[] = {
        {false, 0, 0, -1, -1, true},        // the change of kind asks; nothing loaded
        {true, 2000, 20, 2000, 20, true},   // new values clear sent
        {true, 2000, 20, 2000, 20, false},  // the same values ask no one
        {true, 2001, 20, 2001, 20, true},
        {true, 2001, 0, 2001, 0, true},
        {true, 70000, 0, 70000 - 65536, 0, true},  // the rating is kept as 16 bits
        {false, 5, 5, 70000 - 65536, 0, false},    // unloaded again: values stay
    };
    // Fresh services and a fresh status for each kind, so the count of asks starts from zero both
    // times.
    for (int kind : {9, 10}) {
        ScriptedServices services;
        PresenceStatus status;
        status.setKind(kind);
        int asks = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " rating " << step.rating << " second " << step.second);
            services.loaded = step.loaded;
            services.rating = step.rating;
            services.second = step.second;
            status.update();
            EXPECT_EQ(status.value1, step.value1);
            EXPECT_EQ(status.value2, step.value2);
            EXPECT_EQ(status.value3, -1);
            // The bool adds 0 or 1, so asks is the running total the service should have counted:
            // 5 after the seven steps.
            asks += step.asksAgain;
            EXPECT_EQ(services.asks, asks);
        }
    }
}

TEST(PresenceStatus, FormatsTheSystemTextOfItsLine)
{
    ScriptedServices services;
    PresenceStatus status;
    char16_t out[PresenceStatus::kLineUnits];
    status.kind = 9;
    status.value1 = 1800;
    status.value2 = 5;
    ASSERT_TRUE(status.formatLine(out, std::size(out)));
    EXPECT_EQ(std::u16string(out), u"text 64: 1800 / 5");
    status.value2 = 0;
    ASSERT_TRUE(status.formatLine(out, std::size(out)));
    EXPECT_EQ(std::u16string(out), u"text 65: 1800 / 0");  // one argument; the second %d reads 0
    // value1 still holds 1800, but the line of kind 0 takes no arguments, so both numbers read 0.
    status.kind = 0;
    ASSERT_TRUE(status.formatLine(out, std::size(out)));
    EXPECT_EQ(std::u16string(out), u"text 39: 0 / 0");
}

TEST(PresenceStatus, FormatsNumbersIntoTheLine)
{
    char16_t out[PresenceStatus::kLineUnits];
    const int args[] = {2000, -15};
    presenceFormatText(out, std::size(out), u"Rank %d (%d) 100%%", args, 2);
    EXPECT_EQ(std::u16string(out), u"Rank 2000 (-15) 100%");
    // The count limits what is read, not the array: args[1] is -15, yet with a count of 1 the
    // second %d gives 0.
    presenceFormatText(out, std::size(out), u"%d and %d", args, 1);
    EXPECT_EQ(std::u16string(out), u"2000 and 0");
    presenceFormatText(out, std::size(out), u"%s stays", args, 1);
    EXPECT_EQ(std::u16string(out), u"%s stays");
    // The size counts the terminating zero, so 6 units leave room for five characters. The next
    // call cuts inside a number in the same way: 4 units keep 200 of 2000.
    presenceFormatText(out, 6, u"Players %d", args, 1);
    EXPECT_EQ(std::u16string(out), u"Playe");
    presenceFormatText(out, 4, u"%d", args, 1);
    EXPECT_EQ(std::u16string(out), u"200");
    presenceFormatText(out, std::size(out), nullptr, args, 1);
    EXPECT_EQ(std::u16string(out), u"");
}

TEST(PresenceStatus, NoSystemTextGivesNoLine)
{
    ScriptedServices services;
    services.texts = false;
    PresenceStatus status;
    // Starts as x so that the zero found afterwards must have been written by the failing call.
    char16_t out[PresenceStatus::kLineUnits] = {u'x'};
    EXPECT_FALSE(status.formatLine(out, std::size(out)));
    EXPECT_EQ(out[0], 0);
}

TEST(PresenceStatus, TheBuiltInServicesReadTheFirstPlayerAndThePrimaryUser)
{
    UserIdTable* saved = userIdTable;
    const PlayerTable savedPlayers = playerTable;
    userIdTable = nullptr;
    PresenceServices& services = presenceServices();
    int rating = -1, second = -1;
    EXPECT_FALSE(services.firstPlayerRatings(&rating, &second)) << "no user table";
    EXPECT_FALSE(services.askPrimaryUser());

    UserIdManagerWin service;
    service.initialize();
    UserIdTable table(&service);
    table.sync();
    table.pollSignIn();  // user1 at slot 0
    userIdTable = &table;
    playerTable = PlayerTable{};
    EXPECT_FALSE(services.firstPlayerRatings(&rating, &second)) << "user1 has no save data yet";
    // Entry 2 is used although the user sits at slot 0, which shows that the player is found by
    // user id and not by slot number.
    playerTable.entries[2].userId = UserIdManagerWin::user1();
    playerTable.entries[2].net.rating = 2345;
    playerTable.entries[2].net.secondRating = 1999;
    ASSERT_TRUE(services.firstPlayerRatings(&rating, &second));
    EXPECT_EQ(rating, 2345);
    EXPECT_EQ(second, 1999);
    EXPECT_TRUE(services.askPrimaryUser());

    // Both globals are put back for the tests that follow; userIdTable must also stop pointing at
    // the local table before that is destroyed.
    playerTable = savedPlayers;
    userIdTable = saved;
}

} // namespace presence_status_test
