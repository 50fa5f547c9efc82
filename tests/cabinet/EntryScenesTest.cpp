// The cabinet entry (scene 25), the game over (26) and the network-versus transit (27)
// driven frame by frame through the menu harness and the platform's test interface.
#include "runtime/SceneId.h"
#include "support/ArcadeSceneFixture.h"
#include "support/CastRect.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/VynFolderFixture.h"

#include "cabinet/NetVsMatching.h"
#include "cabinet/Vyn3CreditFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardModeFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardReadFlitmarkPrjScene.h"
#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/clGameOver.h"
#include "cabinet/clNetVsTransit.h"
#include "cabinet/clVyn3Entry.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Text.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "match/InGameScene.h"
#include "menu/MenuResumeState.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/GameSettings.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "platform/vyn/Vyn.h"
#include "rules/RuleOptions.h"
#include "graphic/DrawList.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace entry_scenes_test {
namespace {

constexpr uint32_t kDecide = 0x01;
constexpr uint32_t kCancel = 0x02;
constexpr uint32_t kRight = 0x10;
constexpr uint32_t kDown = 0x80;

bool versusOffered() { return true; }

using ArcadeSceneTest = ArcadeSceneFixture;

// [SECTION] Entry

class EntryTest : public ArcadeSceneTest {
protected:
    clVyn3Entry* entry() const { return static_cast<clVyn3Entry*>(task); }
    int32_t state() const { return entry()->state(); }
    void startEntry() { start(SceneId::CabinetEntry, &clVyn3Entry::create); }

    // From the first choice to the payment screen as a guest choosing `mode` (a press of
    // the first player's right and down keys moves the match-mode cursor).
    void guestToPayment(const std::vector<uint32_t>& modeKeys = {})
    {
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
        EXPECT_EQ(entry()->kardModeScene()->selection(), 0u) << "no online service: the choice stays on guest";
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kMatchMode && entry()->matchModeScene()->isIdle(); }));
        for (uint32_t key : modeKeys) {
            press(key);
            until([&] { return entry()->matchModeScene()->isIdle(); });
        }
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kPayment && entry()->creditScene()->isIdle(); }));
    }
};

TEST_F(EntryTest, EntryGuestBuysSinglePlayWithExactlyOneCredit)
{
    startEntry();
    guestToPayment();
    EXPECT_TRUE(entry()->modeFlags() & clVyn3Entry::kModeSingle) << "no link server: single play only";

    // No credit yet: decide does nothing.
    press(kDecide);
    steps(30);
    EXPECT_EQ(state(), clVyn3Entry::kPayment);
    EXPECT_FALSE(entry()->creditScene()->paid());

    VynTest::insertCoin(1);
    VynTest::insertCoin(1);
    step();
    ASSERT_EQ(Credit_getCredit(), 2);
    press(kDecide);
    ASSERT_TRUE(until([&] { return left(); }, 400));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::MainMenu);
    EXPECT_EQ(Credit_getCredit(), 1) << "exactly one credit is charged";

    EXPECT_EQ(arcadePlayState.lives, 3);
    EXPECT_EQ(arcadePlayState.playTimer, 6.0f * 3600.0f);
    EXPECT_EQ(arcadePlayState.flags & 0xFFu, uint32_t(ArcadePlayState::kPlayActive | ArcadePlayState::kSingleMode));
    EXPECT_EQ(arcadePlayState.cardPlayer.playerId, 0u);
    EXPECT_EQ(arcadePlayState.cardPlayer.name, u"GUEST");
    EXPECT_EQ(arcadePlayState.rule, 1);
    EXPECT_EQ(arcadePlayState.opponentRating, 2000);
    EXPECT_EQ(arcadePlayState.searchStep, -1);
    EXPECT_EQ(menuResumeState.pending, 1);
    EXPECT_EQ(menuResumeState.reason, int32_t(MenuResumeState::kReasonSingleSelect));
    // The match scenes apply the play's rules (lives, timer, the questions) from here on.
    ASSERT_NE(Nubi::Main::arcadePlay, nullptr);
    EXPECT_TRUE(Nubi::Main::arcadePlay->singleMode());
    EXPECT_EQ(Nubi::Main::arcadePlay->lives, 3);
    EXPECT_EQ(Nubi::Main::arcadePlay->playTimer, 6.0f * 3600.0f);
    for (const std::string& miss : h->misses) ADD_FAILURE() << "asset not generated: " << miss;
}

// The entry's layouts are read ahead on the reader threads; until they have arrived the
// entry builds nothing and the screen stays as dark as the title's fade-out left it.
TEST_F(EntryTest, EntryStandsUnderTheFadeUntilItsReadsArrive)
{
    startEntry();
    fadeLevel = -16.0f;  // as the title's fade-out leaves it
    // Frames whose reads are never delivered (no pump runs).
    for (int i = 0; i < 30; ++i) {
        Core_execute();
        taskManagerUpdate();
        taskDeleteDead();
        drawListClearHeads();
    }
    EXPECT_FALSE(entry()->built());
    EXPECT_EQ(entry()->state(), clVyn3Entry::kFadeIn);
    EXPECT_EQ(fadeLevel, -16.0f) << "no fade-in before there is something to show";
    EXPECT_EQ(entry()->kardModeScene()->player(), nullptr);
    EXPECT_EQ(entry()->messageText(), nullptr);

    // Delivered, the reads let it build, fade in and offer the first choice.
    ASSERT_TRUE(until([&] { return entry()->built(); }, clVyn3Entry::kReadAheadFrames + clVyn3Entry::kBuildFrames));
    EXPECT_NE(entry()->kardModeScene()->player(), nullptr);
    EXPECT_NE(entry()->creditScene()->player(), nullptr);
    ASSERT_NE(entry()->messageText(), nullptr);
    EXPECT_FALSE(entry()->messageText()->table()->empty());
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard; }));
    EXPECT_EQ(fadeLevel, 0.0f);
    for (const std::string& miss : h->misses) ADD_FAILURE() << "asset not generated: " << miss;
}

// Reads that never arrive hold the entry for at most its bound: it then builds, reading what
// is missing itself.
TEST_F(EntryTest, EntryBuildsAfterItsBoundWhenTheReadsNeverArrive)
{
    startEntry();
    for (int i = 0; i < clVyn3Entry::kReadAheadFrames + clVyn3Entry::kBuildFrames; ++i) {
        Core_execute();
        taskManagerUpdate();
        taskDeleteDead();
        drawListClearHeads();
    }
    ASSERT_TRUE(entry()->built());
    EXPECT_NE(entry()->kardModeScene()->player(), nullptr);
    EXPECT_NE(entry()->matchModeScene()->player(), nullptr);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
}

// The first choice's help text is written in the middle of its box, and the box stands
// clear of the button-guide bar along the bottom (from screen y 992).
TEST_F(EntryTest, EntryHelpTextSitsInItsBoxAboveTheGuideBar)
{
    startEntry();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    steps(2);
    MessageManager* text = entry()->messageText();
    ASSERT_TRUE(text && text->table());
    // The box types the message out; measure the whole of it from the table.
    const char16_t* message = text->table()->message(0, entry()->shownMessage());
    ASSERT_TRUE(message);
    const LayoutRect plate = castRect(entry()->kardModeScene()->messageCast("message_plate"));
    ASSERT_TRUE(plate.valid);
    EXPECT_LE(plate.bottom, 992.0f) << plate;
    const float middle = text->lineStartY + text->measureHeight(message) / 2.0f;
    const float quarter = (plate.bottom - plate.top) / 4.0f;
    EXPECT_GT(middle, plate.top + quarter) << plate;
    EXPECT_LT(middle, plate.bottom - quarter) << plate;
    EXPECT_GT(text->lineStartX, plate.left) << plate;
}

// A card the reader asks about opens the registration question: its title window is drawn in
// front of the question's own window, so it stands clear of that window (whose edge would show
// through the title, and whose top it would hide) and of the screen's index plate.
TEST_F(EntryTest, EntryRegisterTitleCoversNothingOfItsQuestion)
{
    KestoManager& manager = installKestoManager();
    manager.serverOk = 1;
    VynTest::setCardConfirmKind(1);
    startEntry();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    ASSERT_EQ(entry()->kardModeScene()->selection(), Vyn3KardModeFlitmarkPrjScene::kCard);
    press(kDecide);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kKardReading; }));
    VynTest::touchCard();
    vyn3SystemDlg::Vyn3SystemDialog* question = entry()->confirmDialog();
    ASSERT_TRUE(until([&] {
        return state() == clVyn3Entry::kKardConfirm && question->getState() == vyn3SystemDlg::Vyn3SystemDialog::kWaiting &&
               entry()->kardReadScene()->isIdle();
    }));
    steps(10);

    FlitmarkScenePlayer* titlePlayer = entry()->kardReadScene()->registerPlayer();
    ASSERT_NE(titlePlayer, nullptr);
    Flitmark::LayerHandle window = titlePlayer->findLayer("window");
    ASSERT_TRUE(window && !window->isHidden()) << "the title window is open";
    const LayoutRect title = castRect(flitFindCast(window, "register_plate"));
    const LayoutRect text = castRect(flitFindCast(window, "text"));
    ASSERT_TRUE(title.valid && text.valid);
    EXPECT_TRUE(title.contains(text)) << text << " on " << title;

    ASSERT_NE(question->windowPlayer(), nullptr);
    int layers = 0;
    const std::vector<std::string> under = castsOver(question->windowPlayer()->scene(), title, &layers);
    EXPECT_GT(layers, 0) << "the question's layers were looked at";
    EXPECT_TRUE(under.empty()) << "under the title " << title << ": " << testing::PrintToString(under);

    const LayoutRect index =
        castRect(flitFindCast(entry()->kardReadScene()->player()->findLayer("index"), "index_plate"));
    ASSERT_TRUE(index.valid);
    EXPECT_FALSE(index.overlaps(title)) << "the index plate " << index << " and the title " << title;
}

TEST_F(EntryTest, EntryVersusLivesFollowTheOperatorSetting)
{
    // Operator lives per credit → lives of a versus play (one to three; the card bonus is
    // for card players only, so a guest never gets it).
    struct Case {
        uint32_t livesPerCredit;
        uint32_t minutes;
        int32_t lives;
        float frames;
    };
    const Case cases[] = {{0, 3, 1, 3 * 3600.0f}, {2, 5, 2, 5 * 3600.0f}, {5, 4, 3, 4 * 3600.0f}, {2, 100, 2, 356400.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.livesPerCredit);
        Vyn3MatchModeFlitmarkPrjScene::availabilityQuery = &versusOffered;
        operatorSettings.livesPerCredit = c.livesPerCredit;
        operatorSettings.playMinutes = c.minutes;
        VynTest::setCredits(1, 0);
        startEntry();
        guestToPayment();
        EXPECT_EQ(entry()->modeFlags(), clVyn3Entry::kModeNationwide);
        EXPECT_FALSE(entry()->bonusGranted());
        press(kDecide);
        ASSERT_TRUE(until([&] { return left(); }, 400));
        EXPECT_EQ(arcadePlayState.lives, c.lives);
        EXPECT_EQ(arcadePlayState.playTimer, c.frames);
        EXPECT_EQ(arcadePlayState.flags & 0xFFu, uint32_t(ArcadePlayState::kPlayActive)) << "nationwide, no bonus";
        ASSERT_NE(Nubi::Main::arcadePlay, nullptr);
        EXPECT_FALSE(Nubi::Main::arcadePlay->singleMode());
        EXPECT_FALSE(Nubi::Main::arcadePlay->inShop());
        EXPECT_EQ(Nubi::Main::arcadePlay->lives, c.lives) << "the rules read the play record";
        h.reset();
        arcadePlayState.reset();
    }
}

TEST_F(EntryTest, EntryInShopChoiceSetsTheInStoreFlag)
{
    Vyn3MatchModeFlitmarkPrjScene::availabilityQuery = &versusOffered;
    VynTest::setCredits(1, 0);
    startEntry();
    guestToPayment({kRight});
    EXPECT_EQ(entry()->modeFlags(), clVyn3Entry::kModeInStore);
    press(kDecide);
    ASSERT_TRUE(until([&] { return left(); }, 400));
    EXPECT_TRUE(arcadePlayState.hasFlag(ArcadePlayState::kInStoreMode));
    EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kSingleMode));
    ASSERT_NE(Nubi::Main::arcadePlay, nullptr);
    EXPECT_TRUE(Nubi::Main::arcadePlay->inShop());
}

TEST_F(EntryTest, EntryModeChoiceCannotLeaveSingleWhenVersusIsForbidden)
{
    Vyn3MatchModeFlitmarkPrjScene::availabilityQuery = &versusOffered;
    operatorSettings.nationwideEnabled = 0;
    operatorSettings.inStoreEnabled = 0;
    startEntry();
    guestToPayment({kDown, kRight, kDown});
    EXPECT_EQ(entry()->modeFlags(), clVyn3Entry::kModeSingle);
}

// The drawn colour (without alpha) of an option's plate, the picture that carries its label.
uint32_t plateColour(FlitmarkScenePlayer* player, const char* option)
{
    if (!player) return 0;
    Flitmark::LayerHandle layer = player->findLayer(option);
    Flitmark::CastHandle plate = layer ? layer.get()->findCast("plate") : Flitmark::CastHandle{};
    return plate ? plate->getWorldColor() & 0xFFFFFFu : 0;
}

// With no online service the card and access-code options, and nationwide and in-shop, are
// drawn grey: the whole plate, label and all, not only the root that carries the colour.
TEST_F(EntryTest, EntryOptionsWithoutTheirServiceAreDrawnGrey)
{
    constexpr uint32_t kGreyRgb = 0x7F7F7F;
    constexpr uint32_t kWhiteRgb = 0xFFFFFF;
    operatorSettings.nationwideEnabled = 1;
    operatorSettings.inStoreEnabled = 1;
    startEntry();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    FlitmarkScenePlayer* kard = entry()->kardModeScene()->player();
    EXPECT_EQ(plateColour(kard, "kard"), kGreyRgb);
    EXPECT_EQ(plateColour(kard, "access_code"), kGreyRgb);
    EXPECT_EQ(plateColour(kard, "guest"), kWhiteRgb) << "guest needs no service";
    press(kDecide);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kMatchMode && entry()->matchModeScene()->isIdle(); }));
    FlitmarkScenePlayer* mode = entry()->matchModeScene()->player();
    EXPECT_EQ(plateColour(mode, "zenkoku"), kGreyRgb);
    EXPECT_EQ(plateColour(mode, "tennai"), kGreyRgb);
}

// The payment's coin line (cell 0 "INSERT COIN", cell 1 "PRESS START") of the option shown.
int insertCoinCell(clVyn3Entry* entry, const char* option)
{
    FlitmarkScenePlayer* player = entry->creditScene()->player();
    if (!player) return -2;
    Flitmark::LayerHandle layer = player->findLayer(option);
    Flitmark::CastHandle cast = layer ? layer.get()->findCast("insertcoin_text") : Flitmark::CastHandle{};
    const Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr;
    return image ? image->cropIndex(0) : -2;
}

class EntryFreePlayTest : public EntryTest {
protected:
    std::string extraSettings() const override { return "free_play = 1\n"; }
};

// A paid cabinet without credit asks for a coin; once a coin is in, or on free play where no
// coin is ever asked for, the payment says to press start.
TEST_F(EntryTest, EntryPaymentAsksForACoinOnlyWhileOneIsLacking)
{
    startEntry();
    guestToPayment();
    steps(2);
    EXPECT_EQ(insertCoinCell(entry(), "buy_time"), 0);
    VynTest::insertCoin(1);
    steps(2);
    EXPECT_EQ(insertCoinCell(entry(), "buy_time"), 1);
}

TEST_F(EntryFreePlayTest, EntryPaymentOnFreePlayAsksForNoCoin)
{
    ASSERT_TRUE(Credit_isFreePlay());
    ASSERT_EQ(Credit_getCredit(), 0);
    startEntry();
    guestToPayment();
    steps(2);
    EXPECT_EQ(insertCoinCell(entry(), "buy_time"), 1);
    press(kDecide);
    ASSERT_TRUE(until([&] { return left(); }, 400));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::MainMenu);
}

TEST_F(EntryTest, EntryClosingTimeRefusesPaymentAfterCreditWasInserted)
{
    installKestoManager();
    // Closing at 12:30: thirty minutes are fewer than the forty a play needs.
    VynTest::setClosingTime(12, 30);
    startEntry();
    guestToPayment();
    VynTest::insertCoin(1);
    step();
    ASSERT_EQ(Credit_getCredit(), 1);
    press(kDecide);
    ASSERT_TRUE(until([&] { return left(); }, 200));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Title);
    EXPECT_EQ(Credit_getCredit(), 1) << "nothing charged";
    EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive));
}

TEST_F(EntryTest, EntryCancelInTheFirstChoiceReturnsToTheTitle)
{
    startEntry();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    press(kCancel);
    ASSERT_TRUE(until([&] { return left(); }, 200));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Title);
    EXPECT_NE(std::find(h->sounds.begin(), h->sounds.end(), 73), h->sounds.end());
}

TEST_F(EntryTest, EntryKeepsAnotherPlaysEndSaveInSlotOne)
{
    KestoManager& manager = installKestoManager();
    manager.setSlot(KestoManager::kSlotUser, &onEndSaveResult, &manager);
    startEntry();
    steps(2);
    EXPECT_EQ(manager.slotHandler[KestoManager::kSlotUser], &onEndSaveResult);
    h.reset();  // the entry dies
    EXPECT_EQ(manager.slotHandler[KestoManager::kSlotUser], &onEndSaveResult) << "the earlier play's save still runs";

    // A handler an earlier entry left behind is its own: it goes.
    manager.setSlot(KestoManager::kSlotUser, &clVyn3Entry::onStartGameLoaded, nullptr);
    startEntry();
    EXPECT_TRUE(manager.slotFree(KestoManager::kSlotUser));
}

TEST_F(EntryTest, EntryAccessCodeShowsOnlyWhileDecideIsHeld)
{
    KestoManager& manager = installKestoManager();
    manager.serverOk = 1;
    startEntry();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    ASSERT_EQ(entry()->kardModeScene()->selection(), Vyn3KardModeFlitmarkPrjScene::kCard);
    press(kDown);
    until([&] { return entry()->kardModeScene()->isIdle(); });
    press(kDecide);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kKardReading; }));
    VynTest::touchCard();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kAccessCode; }));
    EXPECT_EQ(VynTest::cardLed(), VynTest::Led::Success);
    EXPECT_EQ(entry()->kardReadScene()->accessCodeText(), "");

    h->hold(0, kDecide);
    steps(3);
    EXPECT_EQ(entry()->kardReadScene()->accessCodeText(), "0000 0000 0000 0000 0001");
    h->release(0, kDecide);
    steps(1);
    EXPECT_EQ(entry()->kardReadScene()->accessCodeText(), "");
    EXPECT_EQ(state(), clVyn3Entry::kAccessCode) << "no profile is loaded in access-code mode";

    press(kCancel);
    EXPECT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard; }));
}

// The code's text cast draws what a shown code is made of: digits, letters of both cases, the
// blank between groups and "?", which stands for a character the code page has no bytes for;
// and it lays out every character of a code, up to the longest the card's block holds (a text
// that does not fit its cast stops at the cast's edge).
TEST_F(EntryTest, EntryAccessCodeCastDrawsEveryCharacterOfACode)
{
    startEntry();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard; }));
    FlitmarkScenePlayer* player = entry()->kardReadScene()->player();
    ASSERT_NE(player, nullptr);
    Flitmark::LayerHandle layer = player->findLayer("card_access_code");
    Flitmark::CastHandle cast = layer ? layer.get()->findCast("access_code_text") : Flitmark::CastHandle{};
    Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr;
    ASSERT_TRUE(image && image->hasText());
    std::string characters = " ?";
    for (char c = '0'; c <= '9'; ++c) characters += c;
    for (char c = 'A'; c <= 'Z'; ++c) characters += {c, char(c - 'A' + 'a')};
    for (const char c : characters) EXPECT_NE(image->text()->findGlyph(uint8_t(c)), nullptr) << "'" << c << "'";

    for (const std::string& code : {std::string("00000000000000000001"), std::string(27, 'W')}) {
        entry()->kardReadScene()->setAccessCodeText(code.c_str());
        const size_t blanks = (code.size() - 1) / Vyn3KardReadFlitmarkPrjScene::kCodeGroup;
        ASSERT_TRUE(image->text()->measuredWithTextures()) << "the glyphs' sizes come from the textures";
        EXPECT_EQ(size_t(image->text()->glyphCount()), code.size() + blanks) << code;
    }
}

TEST_F(EntryTest, EntryProfileAnswersGiveTheProfileOrTheirError)
{
    // The user-load handler on its answers: status word = HTTP status | service code << 16.
    struct Case {
        const char* name;
        int32_t result;
        uint32_t status;
        const char* answer;
        bool done;
        int32_t error;       // 0: none
        uint32_t playerId;   // of the pending profile after the answer
        bool newPlayer;
    };
    const Case cases[] = {
        {"profile", 0, 200, R"({"control":{"online":0},"user":{"user_id":77,"name":"Ann","savedata":{"lastplaytime":"1","rating_nubi2":"2100"}}})",
         true, 0, 77, false},
        {"new card", 0, 200, R"({"control":{"online":0},"user":{"user_id":78,"name":"x","savedata":{}}})", true, 0, 78, true},
        {"no user id", 0, 200, R"({"control":{"online":0},"user":{"name":"Bob","savedata":{}}})", true, 6, 0, false},
        {"card online", 0, 200, R"({"control":{"online":1},"user":{"user_id":79,"name":"C","savedata":{}}})", true, 4, 0, false},
        {"service 100", 0, 200u | (100u << 16), "{}", true, 4, 0, false},
        {"service 107", 0, 200u | (107u << 16), "{}", true, 5, 0, false},
        {"http 500", 0, 500, "{}", true, 6, 0, false},
        {"failed", -1, 0, "", true, 6, 0, false},
        {"running", 1, 0, "", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startEntry();
        step();
        entry()->answer() = c.answer;
        EXPECT_EQ(clVyn3Entry::onKeysLoaded(c.result, c.status, entry()), c.done);
        EXPECT_EQ(entry()->errorCode(), c.error);
        if (c.error != 0) {
            EXPECT_EQ(state(), clVyn3Entry::kErrorNotice);
        }
        EXPECT_EQ(entry()->pending().playerId, c.playerId);
        EXPECT_EQ(entry()->newPlayer(), c.newPlayer);
        if (c.newPlayer) {
            EXPECT_EQ(entry()->pending().name, u"NEW PLAYER");
        }
        if (c.playerId == 77) {
            EXPECT_EQ(entry()->pending().classicRating, 2100);
        }
        if (c.done) {
            EXPECT_EQ(VynTest::cardLed(), c.error == 0 ? VynTest::Led::Success : VynTest::Led::Error);
        }
        h.reset();
    }
}

TEST_F(EntryTest, EntrySecondCardStartsFromAnEmptyProfile)
{
    KestoManager& manager = installKestoManager();
    manager.serverOk = 1;
    startEntry();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    // A first card's profile as its answer left it.
    entry()->answer() = R"({"control":{"online":0},"user":{"user_id":77,"name":"Ann","savedata":{"lastplaytime":"1"}}})";
    ASSERT_TRUE(clVyn3Entry::onKeysLoaded(0, 200, entry()));
    ASSERT_EQ(entry()->pending().playerId, 77u);
    // The next card: the profile is emptied before its load, which cannot be sent here.
    press(kDecide);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kKardReading; }));
    VynTest::touchCard();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kErrorNotice; }));
    EXPECT_EQ(entry()->errorCode(), clVyn3Entry::kErrorOnline);
    EXPECT_EQ(entry()->pending().playerId, 0u);
    EXPECT_EQ(entry()->pending().name, u"NO NAME");
}

// Blanks go between groups of four characters as the code's text cast reads them: a
// character of the code page that takes two bytes is one character and is never split.
TEST(EntryAccessCodeText, AccessCodeIsGroupedByFourCharacters)
{
    struct Case {
        const char* code;
        const char* shown;
    };
    const Case cases[] = {{"12345678901234567890", "1234 5678 9012 3456 7890"}, {"", ""}, {"ABC", "ABC"},
                          {"ABCD", "ABCD"}, {"ABCDE", "ABCD E"},
                          // Five kana of two bytes each (U+3042, U+3044, U+3046, U+3048, U+304A).
                          {"\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8", "\x82\xa0\x82\xa2\x82\xa4\x82\xa6 \x82\xa8"},
                          // One-byte and two-byte characters mixed: ab, U+3042, c | d.
                          {"ab\x82\xa0" "cd", "ab\x82\xa0" "c d"}};
    for (const Case& c : cases) EXPECT_EQ(Vyn3KardReadFlitmarkPrjScene::groupAccessCode(c.code), c.shown) << c.code;
}

namespace {

// A 64-byte block with `units` as its wide text from byte 10 (little-endian, as many as the
// buffer takes), in a buffer of `bytes` bytes.
std::vector<uint8_t> accessCodeBlock(const std::u16string& units, size_t bytes = 64)
{
    std::vector<uint8_t> block(bytes, 0);
    for (size_t i = 0; i < units.size() && 10 + 2 * i + 1 < bytes; ++i) {
        block[10 + 2 * i] = uint8_t(units[i] & 0xFF);
        block[10 + 2 * i + 1] = uint8_t(units[i] >> 8);
    }
    return block;
}

} // namespace

// The code is the whole wide text from byte 10 to its terminator, converted to the code page
// the layout's text draws (CP932 bytes below from its published table): nothing is dropped,
// a character the code page has no bytes for shows as "?", and a text that fills the block
// ends with the block.
TEST(EntryAccessCodeText, WholeTextFromByteTenIsConvertedWithinTheBlock)
{
    struct Case {
        const char* what;
        std::u16string units;
        size_t bytes;  // of the buffer the block lies at the start of
        std::string shown;
    };
    const std::u16string full(27, u'7');
    const Case cases[] = {
        {"digits", u"00000000000000000001", 64, "00000000000000000001"},
        {"marks, both cases, a control and kana", u"ab-12.CD_#x/+*\n\u3042", 64, "ab-12.CD_#x/+*\n\x82\xa0"},
        {"no bytes in the code page, an unpaired surrogate", u"A\u00E9B\xD800" u"C", 64, "A?B?C"},
        {"the terminator ends it", std::u16string(u"12\0" u"34", 5), 64, "12"},
        {"a full block ends with the block", full + u"89", 128, std::string(27, '7')},
        {"a block too short for the text", u"12", 8, ""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> buffer = accessCodeBlock(c.units, c.bytes);
        EXPECT_EQ(clVyn3Entry::accessCodeFromBlock(buffer.data(), std::min<size_t>(c.bytes, 64)), c.shown) << c.what;
    }
    // A caller that passes more than the block still gets only the block.
    const std::vector<uint8_t> wide = accessCodeBlock(full + u"89", 128);
    EXPECT_EQ(clVyn3Entry::accessCodeFromBlock(wide.data(), wide.size()), std::string(27, '7'));
    EXPECT_EQ(clVyn3Entry::accessCodeFromBlock(nullptr, 64), "");
}

// [SECTION] Game over

class GameOverTest : public ArcadeSceneTest {
protected:
    // A running paid play of a guest.
    void beginGuestPlay()
    {
        VynTest::setCredits(1, 0);
        uint8_t out[4];
        ASSERT_TRUE(Sequence_beginPlay(VynPlayKind{1, 101}, 0, out, 1));
        CardPlayerRecord guest;
        guest.reset(0);
        arcadePlayState.startPlay(guest, false, false, false);
        Nubi::Main::arcadeBeginPlay(Nubi::Main::ArcadeRules::Mode::Nationwide);
    }
};

TEST_F(GameOverTest, GameOverEndsThePlayOnceAndReturnsToTheTitle)
{
    beginGuestPlay();
    start(SceneId::GameOver, &clGameOver::create);
    ASSERT_TRUE(until([&] { return left(); }, 600));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Title);
    EXPECT_EQ(VynTest::endedPlays(), 1u);
    steps(5);
    EXPECT_EQ(VynTest::endedPlays(), 1u) << "booked once";
    EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive)) << "the play record is cleared";
    EXPECT_EQ(arcadePlayState.lives, 0);
    EXPECT_EQ(Nubi::Main::arcadePlay, nullptr) << "no match after the play applies its rules";
    ASSERT_FALSE(h->music.empty());
    EXPECT_EQ(h->music.front(), clGameOver::kMusic);
    for (const std::string& miss : h->misses) ADD_FAILURE() << "asset not generated: " << miss;
}

TEST_F(GameOverTest, GameOverDecideSkipsTheWaitButNotTheFades)
{
    beginGuestPlay();
    start(SceneId::GameOver, &clGameOver::create);
    const uint32_t first = h->frameCount();
    h->hold(0, kDecide);
    step();
    h->release(0, kDecide);
    // The decide of the first frames comes before the fade-in ended; a second one after it.
    steps(20);
    press(kDecide);
    ASSERT_TRUE(until([&] { return left(); }, 600));
    const uint32_t frames = h->frameCount() - first;
    EXPECT_GE(frames, 16u + 30u) << "fade in and fade out still run";
    EXPECT_LT(frames, 120u) << "the layout's three seconds are skipped";
}

TEST_F(GameOverTest, GameOverWaitsForNetworkingToStopButNotForEver)
{
    beginGuestPlay();
    // A manager that never stops.
    class StuckNetwork final : public NetworkManager {
    public:
        void disconnect() override { ++disconnects; }
        int disconnects = 0;
    };
    StuckNetwork manager;
    manager.phase = NetworkManager::kPhaseRunning;
    support::ScopedNetworkManager scoped(&manager);
    start(SceneId::GameOver, &clGameOver::create);
    steps(200);
    EXPECT_EQ(manager.disconnects, 1);
    EXPECT_FALSE(left()) << "networking has not stopped";
    ASSERT_TRUE(until([&] { return left(); }, clGameOver::kStopWaitFrames + 200));
    manager.phase = NetworkManager::kPhaseIdle;
    EXPECT_EQ(VynTest::endedPlays(), 1u);
}

// [SECTION] Network-versus transit

// A matching scripted by the test.
class ScriptedMatching final : public NetVsMatching {
public:
    bool busy = false;
    bool matched = true;
    bool ready = true;
    int localSlot = 1;
    int players = 2;
    uint8_t ruleByte = 0;
    int slotCalls = 0;
    std::pair<int, int> slotArguments{-1, -1};
    bool slotsOpen = true;
    int handlerClears = 0;

    bool isBusy() override { return busy; }
    bool isMatched() override { return matched; }
    bool isReady() override { return ready; }
    int getLocalSlot() override { return localSlot; }
    int getPlayerCount() override { return players; }
    bool setPlayerSlots(int first, int second) override
    {
        ++slotCalls;
        slotArguments = {first, second};
        return slotsOpen;
    }
    void clearReceiveHandlers() override { ++handlerClears; }
    uint8_t matchRuleByte() override { return ruleByte; }
};

class TransitTest : public ArcadeSceneTest {
protected:
    void SetUp() override
    {
        ArcadeSceneTest::SetUp();
        netVsMatchingOverride(&matching);
        resetRuleOptions(classicRuleOptions);
        resetRuleOptions(blazeRuleOptions);
        std::memset(&matchSettings, 0, sizeof matchSettings);
    }
    void TearDown() override
    {
        resetRuleOptions(classicRuleOptions);
        resetRuleOptions(blazeRuleOptions);
        ArcadeSceneTest::TearDown();
    }
    clNetVsTransit* transit() const { return static_cast<clNetVsTransit*>(task); }

    ScriptedMatching matching;
    NetworkManager network;
};

TEST_F(TransitTest, TransitFoundOpponentGoesToCharacterSelectWithTheRule)
{
    struct Case {
        uint8_t ruleByte;
        bool inStore;
        int32_t rule;
        uint16_t target;
    };
    // Rule byte 0 is classic (target 70 by default), anything else Blaze (120); in-shop play
    // takes the operator's record, nationwide the server's.
    const Case cases[] = {{0, false, 1, 70}, {1, false, 0, 120}, {7, false, 0, 120}, {0, true, 1, 50}, {2, true, 0, 150}};
    support::ScopedNetworkManager scoped(&network);
    operatorSettings.inStoreRules.classicTargetPoints = 50;
    operatorSettings.inStoreRules.blazeTargetPoints = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ruleByte) * 10 + c.inStore);
        matching.ruleByte = c.ruleByte;
        arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, c.inStore);
        start(SceneId::NetVsTransit, &clNetVsTransit::create);
        ASSERT_TRUE(until([&] { return left(); }, 20));
        EXPECT_EQ(h->sceneRequests.front().scene, SceneId::CharacterSelect);
        EXPECT_EQ(network.connectionOpen, 1);
        EXPECT_EQ(matchSettings.rule, c.rule);
        EXPECT_EQ(matchSettings.matchKind, MatchKind::Network);
        EXPECT_EQ(matchSettings.localSlot, 1);
        EXPECT_EQ(c.rule == 1 ? classicRuleOptions.targetPoints : blazeRuleOptions.targetPoints, c.target);
        EXPECT_EQ(network.abortCalls, 0u);
        h.reset();
    }
    EXPECT_EQ(matching.handlerClears, 5);
    EXPECT_EQ(matching.slotCalls, 5) << "the match is opened once a play";
    EXPECT_EQ(matching.slotArguments, std::make_pair(1, 1));
}

TEST_F(TransitTest, TransitAbortsAMatchThatCannotBeOpened)
{
    // The peer went between the search and the transit: the match does not open, and the
    // play is told through the network result instead of waiting out the ten seconds.
    support::ScopedNetworkManager scoped(&network);
    matching.slotsOpen = false;
    start(SceneId::NetVsTransit, &clNetVsTransit::create);
    steps(2);
    EXPECT_EQ(network.abortCalls, 1u);
    EXPECT_FALSE(sceneRequested(SceneId::CharacterSelect));
}

TEST_F(TransitTest, TransitClampsTheRuleOptions)
{
    OnlineRuleRecord wild;
    wild.classicTargetPoints = 60000;
    wild.classicMarginTime = 5000;
    wild.classicWinsNeeded = 0;
    wild.classicQuickDrop = 9;
    netVsApplyRuleOptions(wild, true);
    EXPECT_EQ(classicRuleOptions.targetPoints, 990);
    EXPECT_EQ(classicRuleOptions.marginTime, 256);
    EXPECT_EQ(classicRuleOptions.gamesToWin, 1);
    EXPECT_EQ(classicRuleOptions.flag100Option, 1);
}

TEST_F(TransitTest, TransitAbortsEveryFrameOnceTheLinkHadItsTenSeconds)
{
    support::ScopedNetworkManager scoped(&network);
    matching.ready = false;
    start(SceneId::NetVsTransit, &clNetVsTransit::create);
    step();  // state 0: the opponent is found
    ASSERT_EQ(transit()->state(), clNetVsTransit::kWaitReady);
    steps(599);
    EXPECT_EQ(network.abortCalls, 0u) << "599 frames of the ten seconds";
    step();
    EXPECT_EQ(network.abortCalls, 1u);
    steps(10);
    EXPECT_EQ(network.abortCalls, 11u) << "every frame after";
    EXPECT_FALSE(left());
}

TEST_F(TransitTest, TransitBusyMatchingDoesNotSpendTheLinksTime)
{
    // Busy frames are waited out without touching the ten seconds: after 300 busy frames
    // the link still has all 600 not-ready frames before the first abort.
    support::ScopedNetworkManager scoped(&network);
    matching.ready = false;
    start(SceneId::NetVsTransit, &clNetVsTransit::create);
    step();
    ASSERT_EQ(transit()->state(), clNetVsTransit::kWaitReady);
    matching.busy = true;
    steps(300);
    EXPECT_EQ(transit()->readyCountdown(), clNetVsTransit::kReadyFrames);
    matching.busy = false;
    steps(599);
    EXPECT_EQ(network.abortCalls, 0u);
    step();
    EXPECT_EQ(network.abortCalls, 1u);
}

TEST_F(TransitTest, TransitMatchingBusyForEverIsAborted)
{
    // The busy wait has its own bound: a matching that never comes back is aborted, and
    // the play goes on alone when no network result follows.
    support::ScopedNetworkManager scoped(&network);
    start(SceneId::NetVsTransit, &clNetVsTransit::create);
    step();
    ASSERT_EQ(transit()->state(), clNetVsTransit::kWaitReady);
    matching.busy = true;
    steps(clNetVsTransit::kGiveUpFrames - 2);
    EXPECT_EQ(network.abortCalls, 0u);
    ASSERT_TRUE(until([&] { return network.abortCalls > 0; }, 5));
    EXPECT_FALSE(sceneRequested(SceneId::CharacterSelect));
    ASSERT_TRUE(until([&] { return left(); }, clNetVsTransit::kGiveUpFrames + 5));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Endless);
}

TEST_F(TransitTest, TransitReadyWithinTheTimeIsNotAborted)
{
    support::ScopedNetworkManager scoped(&network);
    matching.ready = false;
    start(SceneId::NetVsTransit, &clNetVsTransit::create);
    steps(500);
    matching.ready = true;
    ASSERT_TRUE(until([&] { return left(); }, 5));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::CharacterSelect);
    EXPECT_EQ(network.abortCalls, 0u);
}

TEST_F(TransitTest, TransitWithoutOpponentPlaysSingleFromTheSavedEntry)
{
    matching.matched = false;
    arcadePlayState.rule = 0;
    std::memset(&arcadePlayState.savedEntry, 0, sizeof arcadePlayState.savedEntry);
    arcadePlayState.savedEntry.character = 13;
    arcadePlayState.savedEntry.name[0] = u'Q';
    start(SceneId::NetVsTransit, &clNetVsTransit::create);
    ASSERT_TRUE(until([&] { return left(); }, 5));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Endless);
    EXPECT_EQ(matchSettings.rule, 0);
    EXPECT_EQ(std::memcmp(&matchSettings.entries[0], &arcadePlayState.savedEntry, sizeof(MatchEntry)), 0);
    // The endless game of the play, as character select opens it: the player and the slot of
    // its computer opponents (with one player no opponent comes, and a lost game never ends).
    EXPECT_EQ(matchSettings.sceneKind, SceneKind::Endless);
    EXPECT_EQ(matchSettings.playerCount, 2);
}

TEST_F(TransitTest, TransitAbortsOnNumbersThatMakeNoMatch)
{
    struct Case {
        int players;
        int localSlot;
    };
    const Case cases[] = {{1, 0}, {0, 0}, {2, 2}, {2, -1}};
    support::ScopedNetworkManager scoped(&network);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players * 10 + c.localSlot);
        network.abortCalls = 0;
        matching.players = c.players;
        matching.localSlot = c.localSlot;
        start(SceneId::NetVsTransit, &clNetVsTransit::create);
        steps(3);
        EXPECT_FALSE(sceneRequested(SceneId::CharacterSelect));
        EXPECT_GE(network.abortCalls, 1u);
        // The abort loop ends: without a network result the player plays on alone.
        ASSERT_TRUE(until([&] { return left(); }, clNetVsTransit::kGiveUpFrames + 5));
        EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Endless);
        h.reset();
    }
}

TEST_F(TransitTest, TransitWithoutMatchingPlaysSingle)
{
    netVsMatchingOverride(nullptr);
    start(SceneId::NetVsTransit, &clNetVsTransit::create);
    ASSERT_TRUE(until([&] { return left(); }, 5));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Endless);
}

} // namespace
} // namespace entry_scenes_test
