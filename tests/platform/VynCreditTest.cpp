/*
 * Drives the credit counter, the charging of plays, the bookkeeping words and the claim on a data
 * folder through the library's public calls. A coin put in by VynTest::insertCoin waits until
 * Core_execute counts it; Sequence_beginPlay and Sequence_continuePlay then spend credits, and
 * Sequence_endPlay books the play's time. A continue or an end counts only after an accepted
 * begin. The tests set the clock by hand, so the expected times are exact, and call restart() to
 * see what was stored.
 */
#include "support/VynFolderFixture.h"

#include <csignal>
#include <pthread.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vyn_credit_test {

namespace {

// The leading 1 has the play booked: AccountingSwitchOffChargesButDoesNotBook passes 0 there and
// finds the credit spent but no play counted.
constexpr VynPlayKind kPlay{1, 101};
constexpr VynPlayRecord kRecord{kPlay, 1};

// Keeps the low byte of each unit, so it suits ASCII text only; the text must be non-null and end
// in a zero unit.
std::string narrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

bool begin()
{
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    return Sequence_beginPlay(kPlay, 0, out, 1);
}

bool continuePlay()
{
    uint8_t out[4] = {};
    return Sequence_continuePlay(kPlay, &kRecord, out, 1);
}

void endPlay()
{
    uint8_t out[4] = {};
    Sequence_endPlay(&kRecord, out);
}

using VynCredit = VynFolderFixture;

TEST_F(VynCredit, CoinsBecomeCreditsAtTheNextStep)
{
    useSettings("coins_per_credit = 3\n");
    EXPECT_TRUE(Credit_isZero());
    EXPECT_EQ(Credit_getCoinToCredit(), 3);
    VynTest::insertCoin(1);
    // The argument is the coin's kind, not an amount: these two calls leave a remainder of 2,
    // while amounts of 1 + 2 would already fill a credit at 3 coins.
    VynTest::insertCoin(2);
    EXPECT_EQ(Credit_getRemain(), 0);  // not counted before the step
    Core_execute();
    EXPECT_EQ(Credit_getCredit(), 0);
    EXPECT_EQ(Credit_getRemain(), 2);
    EXPECT_FALSE(Credit_isZero());
    EXPECT_EQ(narrow(Credit_toString()), "0 2/3");
    VynTest::insertCoin(1);
    Core_execute();
    EXPECT_EQ(Credit_getCredit(), 1);
    EXPECT_EQ(Credit_getRemain(), 0);
    EXPECT_EQ(narrow(Credit_toString()), "1");
}

TEST_F(VynCredit, PaidPlayNeedsCreditAndIsCharged)
{
    useSettings("game_cost = 2\n");
    EXPECT_FALSE(Credit_isFreePlay());
    VynTest::setCredits(1, 0);
    EXPECT_FALSE(Credit_isGameCostEnough(1));
    EXPECT_FALSE(begin());
    EXPECT_EQ(Credit_getCredit(), 1);

    VynTest::setCredits(3, 0);
    EXPECT_TRUE(Credit_isGameCostEnough(1));
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(Sequence_beginPlay(kPlay, 77, out, 1));
    // The OR is 0 only if all four bytes were cleared; the 0xEE fill keeps a call that writes
    // nothing from passing.
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
    EXPECT_EQ(Credit_getCredit(), 1);

    EXPECT_FALSE(continuePlay());  // one credit left, two needed
    EXPECT_EQ(Credit_getCredit(), 1);
    VynTest::insertCoin(1);
    Core_execute();
    EXPECT_TRUE(continuePlay());
    EXPECT_EQ(Credit_getCredit(), 0);
    EXPECT_TRUE(Credit_isZero());
}

TEST_F(VynCredit, FreePlayChargesNothing)
{
    useSettings("free_play = 1\n");
    EXPECT_TRUE(Credit_isFreePlay());
    EXPECT_FALSE(Credit_isZero()) << "nothing is lacking on free play: no coin is asked for";
    VynTest::setCredits(2, 0);
    EXPECT_TRUE(begin());
    EXPECT_TRUE(continuePlay());
    EXPECT_EQ(Credit_getCredit(), 2);
}

TEST_F(VynCredit, ContinueWithoutAPlayIsRefused)
{
    useSettings("");
    VynTest::setCredits(5, 0);
    EXPECT_FALSE(continuePlay());
    EXPECT_EQ(Credit_getCredit(), 5);
    EXPECT_TRUE(begin());
    endPlay();
    EXPECT_FALSE(continuePlay());
    EXPECT_EQ(Credit_getCredit(), 4);
}

TEST_F(VynCredit, EndWithoutBeginDoesNothing)
{
    VynTest::setClock(1000);
    endPlay();
    const uint32_t* book = Sequence_getBookkeeping(0);
    // Copied, since the calls below may change the words behind the pointer. The 34 words are 7
    // leading ones and 9 ranges of 3.
    std::vector<uint32_t> before(book, book + 34);
    // Moving the clock between the stray ends would show up in the total if either were booked;
    // only the play from 2000 to 2030 may add its 30 s.
    VynTest::setClock(2000);
    endPlay();
    EXPECT_TRUE(begin());
    VynTest::setClock(2030);
    endPlay();
    endPlay();  // the second end has no play to end
    book = Sequence_getBookkeeping(0);
    EXPECT_EQ(book[0], before[0] + 1);
    EXPECT_EQ(book[2], before[2] + 30);
    EXPECT_EQ(book[9], before[9] + 1);  // one play in the first range
}

TEST_F(VynCredit, CoinHookRunsOnTheMainThreadOnly)
{
    // The hook lambda captures nothing, so what it records has to live in statics, which are reset
    // here for a repeated run.
    static std::vector<std::pair<int32_t, bool>> calls;
    static pthread_t mainThread;
    calls.clear();
    mainThread = pthread_self();
    Credit_setCoinInHook([](int32_t kind) {
        calls.push_back({kind, pthread_equal(pthread_self(), mainThread) != 0});
        // The hook may use the library itself.
        return Credit_getCredit() >= 0;
    });

    VynTest::insertCoin(2);
    std::thread loading([] { Core_execute(); });
    loading.join();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Credit_getCredit(), 1);  // counted on the loading thread all the same

    VynTest::insertCoin(1);
    Core_execute();
    // The hook call for the loading thread's coin was held back until this main-thread step, which
    // makes both calls in the order the coins went in.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(2, true));
    EXPECT_EQ(calls[1], std::make_pair(1, true));
    Core_execute();
    EXPECT_EQ(calls.size(), 2u);
    Credit_setCoinInHook(nullptr);
}

TEST_F(VynCredit, CreditsSurviveARestart)
{
    useSettings("coins_per_credit = 2\n");
    for (int i = 0; i < 5; ++i)
        VynTest::insertCoin(1);
    Core_execute();
    restart();
    EXPECT_EQ(Credit_getCredit(), 2);
    EXPECT_EQ(Credit_getRemain(), 1);
}

// Two games on one data folder: the one that was paid stores its credit, and the other,
// which never saw the coin, stores its own count of 0 over it (once a minute and at its
// end), so the credit is gone at the next start. Only one game may hold a folder; a game
// that was killed lets go of it.
TEST_F(VynCredit, OneFolderServesOneRunningGame)
{
    const std::string folder = path("");
    vynShutdown();  // no writer thread may be running across the fork
    int ready[2];
    // The pipe makes the parent wait until the child has tried its claim; otherwise the parent
    // could claim first.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const char claimed = vynClaimDataFolder(folder.c_str()) ? 'y' : 'n';
        (void)!write(ready[1], &claimed, 1);
        pause();
        _exit(0);
    }
    // With the parent's write end closed, the read below returns 0 instead of hanging if the child
    // dies before it writes.
    close(ready[1]);
    char claimed = 0;
    ASSERT_EQ(read(ready[0], &claimed, 1), 1);
    close(ready[0]);
    EXPECT_EQ(claimed, 'y');
    testing::internal::CaptureStderr();
    const bool second = vynClaimDataFolder(folder.c_str());
    const std::string refusal = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(second) << "a second game took the folder of a running one";
    // The refusal names the folder and its holder, and says what to do instead.
    EXPECT_NE(refusal.find(folder), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("(process " + std::to_string(holder) + ")"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("end that game"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("TUMBALO_DATA_DIR naming another folder"), std::string::npos) << refusal;

    kill(holder, SIGKILL);
    int status = 0;
    // Waiting makes sure the killed child is gone before the folder is claimed again.
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(vynClaimDataFolder(folder.c_str())) << "the folder of a killed game stays taken";
    restart();
}

TEST_F(VynCredit, BookkeepingLayoutAndPlayTimes)
{
    const uint32_t* book = Sequence_getBookkeeping(0);
    // Word 6 holds the number of ranges; range i has its lower bound at 7 + 3 * i, its upper bound
    // at 8 + 3 * i and its count of plays at 9 + 3 * i.
    ASSERT_EQ(book[6], 9u);
    EXPECT_EQ(book[7], 0u);
    EXPECT_EQ(book[8], 60u);
    EXPECT_EQ(book[7 + 3 * 8], 600u);
    EXPECT_EQ(book[8 + 3 * 8], 0xFFFFFFFFu);

    VynTest::setClock(10000);
    Core_execute();
    EXPECT_TRUE(begin());
    VynTest::setClock(10125);
    Core_execute();
    endPlay();
    EXPECT_TRUE(begin());
    VynTest::setClock(10155);
    endPlay();
    EXPECT_TRUE(begin());
    VynTest::setClock(10855);
    Core_execute();
    endPlay();

    book = Sequence_getBookkeeping(0);
    EXPECT_EQ(book[0], 3u);
    // Steps fall at 10000, 10125 and 10855: 125 + 730 = 855, although no step fell at 10155.
    EXPECT_EQ(book[1], 855u);  // operating time between the steps
    EXPECT_EQ(book[2], 125u + 30u + 700u);
    // Words 3, 4 and 5 are the mean, the longest and the shortest play: 855 / 3 = 285, 700 and 30.
    EXPECT_EQ(book[3], 855u / 3);
    EXPECT_EQ(book[4], 700u);
    EXPECT_EQ(book[5], 30u);
    EXPECT_EQ(book[9 + 3 * 0], 1u);  // 30 s
    EXPECT_EQ(book[9 + 3 * 2], 1u);  // 125 s
    EXPECT_EQ(book[9 + 3 * 8], 1u);  // 700 s, open range

    restart();
    book = Sequence_getBookkeeping(0);
    EXPECT_EQ(book[0], 3u);
    EXPECT_EQ(book[2], 855u);
    EXPECT_EQ(book[9 + 3 * 8], 1u);
}

TEST_F(VynCredit, ClearBackupZeroesBookkeepingButKeepsCredits)
{
    useSettings("");
    VynTest::setCredits(4, 0);
    VynTest::setClock(500);
    Core_execute();
    EXPECT_TRUE(begin());
    VynTest::setClock(700);
    Core_execute();
    endPlay();
    Sequence_clearBackup();
    restart();
    const uint32_t* book = Sequence_getBookkeeping(0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(book[i], 0u) << i;
    // The number of ranges is layout, not a count of plays, so clearing leaves it.
    EXPECT_EQ(book[6], 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(book[9 + 3 * i], 0u) << i;
    EXPECT_EQ(Credit_getCredit(), 3);
}

TEST_F(VynCredit, AccountingSwitchOffChargesButDoesNotBook)
{
    useSettings("");
    VynTest::setCredits(1, 0);
    uint8_t out[4];
    EXPECT_TRUE(Sequence_beginPlay(VynPlayKind{0, 101}, 0, out, 1));
    endPlay();
    EXPECT_EQ(Credit_getCredit(), 0);
    EXPECT_EQ(Sequence_getBookkeeping(0)[0], 0u);
}

} // namespace

} // namespace vyn_credit_test
