#include "support/VynFolderFixture.h"

#include <SDL.h>

#include <cstring>
#include <thread>

namespace vyn_core_test {

namespace {

SDL_Event keyEvent(SDL_Keycode key, bool down, bool repeat = false)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    return event;
}

std::string narrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

std::string blockText(const void* block, size_t offset)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(block) + offset;
    std::string out;
    for (size_t i = 0; bytes[2 * i] | bytes[2 * i + 1]; ++i)
        out += static_cast<char>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

using VynCore = VynFolderFixture;

TEST_F(VynCore, TestSwitchEndsTheGameAndTheNextStartIsInTestMode)
{
    EXPECT_FALSE(Sequence_isTest());
    VynTest::press(kVynInputTest);
    Core_execute();
    ASSERT_TRUE(Input_isOnNow(kVynInputTest));
    // What the game's frame step does with it.
    Core_exitGame(true);
    EXPECT_EQ(vynExitRequested(), VynExit::Restart);
    EXPECT_FALSE(Sequence_isTest());  // fixed for this run

    restart();
    EXPECT_TRUE(Sequence_isTest());
    EXPECT_EQ(vynExitRequested(), VynExit::None);
    restart();
    EXPECT_TRUE(Sequence_isTest());  // stays until test mode is left

    Core_exitGame(false);  // leaving the test menu
    EXPECT_TRUE(Sequence_isTest());
    restart();
    EXPECT_FALSE(Sequence_isTest());
}

TEST_F(VynCore, OrdinaryExitsDoNotEnterTestMode)
{
    Core_exitGame(false);
    EXPECT_EQ(vynExitRequested(), VynExit::Quit);
    Core_exitGame(true);  // the first request holds
    EXPECT_EQ(vynExitRequested(), VynExit::Quit);
    restart();
    EXPECT_FALSE(Sequence_isTest());
}

TEST_F(VynCore, LeavingTestModeWithARestartStartsNormally)
{
    Core_exitGame(true);
    restart();
    ASSERT_TRUE(Sequence_isTest());
    Core_exitGame(true);
    EXPECT_EQ(vynExitRequested(), VynExit::Restart);
    restart();
    EXPECT_FALSE(Sequence_isTest());
}

TEST_F(VynCore, APressIsSeenByExactlyOneStep)
{
    VynTest::press(kVynInputButton1);
    EXPECT_FALSE(Input_isOnNow(kVynInputButton1));  // not before the step
    Core_execute();
    EXPECT_TRUE(Input_isOnNow(kVynInputButton1));
    EXPECT_TRUE(Input_isOn(kVynInputButton1));
    Core_execute();
    EXPECT_FALSE(Input_isOnNow(kVynInputButton1));
    EXPECT_TRUE(Input_isOn(kVynInputButton1));
    VynTest::release(kVynInputButton1);
    Core_execute();
    EXPECT_FALSE(Input_isOn(kVynInputButton1));
    EXPECT_FALSE(Input_isOn(99));
    EXPECT_FALSE(Input_isOnNow(99));
}

TEST_F(VynCore, KeysDriveTheInputsCoinsAndCard)
{
    struct Case {
        SDL_Keycode key;
        uint32_t input;
    };
    const Case cases[] = {
        {SDLK_F2, kVynInputTest},       {SDLK_9, kVynInputService},    {SDLK_UP, kVynInputUp},
        {SDLK_DOWN, kVynInputDown},     {SDLK_LEFT, kVynInputLeft},    {SDLK_RIGHT, kVynInputRight},
        {SDLK_z, kVynInputButton1},     {SDLK_RETURN, kVynInputButton1}, {SDLK_1, kVynInputButton1},
        {SDLK_x, kVynInputButton2},     {SDLK_a, kVynInputButton3},    {SDLK_s, kVynInputButton4},
        {SDLK_ESCAPE, kVynInputTitleExit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_TRUE(vynHandleSdlEvent(keyEvent(c.key, true)));
        EXPECT_TRUE(vynHandleSdlEvent(keyEvent(c.key, false)));
        Core_execute();
        // A tap within one frame is still one press.
        EXPECT_TRUE(Input_isOnNow(c.input));
        EXPECT_TRUE(Input_isOn(c.input));
        Core_execute();
        EXPECT_FALSE(Input_isOn(c.input));
    }

    // Held, with the keyboard's auto-repeat: one press.
    vynHandleSdlEvent(keyEvent(SDLK_LEFT, true));
    Core_execute();
    vynHandleSdlEvent(keyEvent(SDLK_LEFT, true, true));
    Core_execute();
    EXPECT_FALSE(Input_isOnNow(kVynInputLeft));
    EXPECT_TRUE(Input_isOn(kVynInputLeft));
    vynHandleSdlEvent(keyEvent(SDLK_LEFT, false));

    EXPECT_FALSE(vynHandleSdlEvent(keyEvent(SDLK_q, true)));

    useSettings("coins_per_credit = 1\n");
    vynHandleSdlEvent(keyEvent(SDLK_5, true));
    vynHandleSdlEvent(keyEvent(SDLK_5, false));
    vynHandleSdlEvent(keyEvent(SDLK_6, true));
    Core_execute();
    EXPECT_EQ(Credit_getCredit(), 2);

    ASSERT_TRUE(Kard_start());
    vynHandleSdlEvent(keyEvent(SDLK_c, true));
    Core_execute();
    EXPECT_TRUE(Kard_hasResult());
}

TEST_F(VynCore, KeyBindingsComeFromTheSettings)
{
    useSettings("key_button1 = Space, K\nkey_test = none\n");
    vynHandleSdlEvent(keyEvent(SDLK_SPACE, true));
    Core_execute();
    EXPECT_TRUE(Input_isOnNow(kVynInputButton1));
    EXPECT_FALSE(vynHandleSdlEvent(keyEvent(SDLK_z, true)));
    EXPECT_FALSE(vynHandleSdlEvent(keyEvent(SDLK_F2, true)));
    Core_execute();
    EXPECT_FALSE(Input_isOnNow(kVynInputTest));
}

TEST_F(VynCore, PressesReachTheLoadingThreadsStep)
{
    VynTest::press(kVynInputTest);
    bool seen = false;
    std::thread loading([&seen] {
        Core_execute();
        seen = Input_isOnNow(kVynInputTest);
    });
    loading.join();
    EXPECT_TRUE(seen);
}

TEST_F(VynCore, TimeToClosingFollowsTheLocalClock)
{
    uint32_t seconds = 0xFFFFFFFFu;
    EXPECT_FALSE(VynSystemSetting_getTimeToClosingTime(&seconds));
    EXPECT_EQ(seconds, 0xFFFFFFFFu);

    useSettings("closing_time = 22:30\n");
    const int64_t day = 20000 * 86400ll;  // a midnight, UTC
    struct Case {
        int64_t now;
        int32_t utcOffset;
        uint32_t expected;
    };
    const Case cases[] = {
        {day + 20 * 3600, 0, 2 * 3600 + 1800},
        {day + 22 * 3600 + 29 * 60 + 30, 0, 30},
        {day + 22 * 3600 + 1800, 0, 0},
        {day + 22 * 3600 + 1801, 0, 86399},
        {day + 11 * 3600, 9 * 3600, 2 * 3600 + 1800},  // 20:00 local time
        {day + 22 * 3600, -3600, 3600 + 1800},          // 21:00 local time
    };
    for (const Case& c : cases) {
        VynTest::setClock(c.now, c.utcOffset);
        ASSERT_TRUE(VynSystemSetting_getTimeToClosingTime(&seconds));
        EXPECT_EQ(seconds, c.expected) << c.now << " " << c.utcOffset;
    }
    VynTest::setClosingTime(-1, 0);
    EXPECT_FALSE(VynSystemSetting_getTimeToClosingTime(&seconds));
    VynTest::setClosingTime(21, 0);
    VynTest::setClock(day + 20 * 3600);
    ASSERT_TRUE(VynSystemSetting_getTimeToClosingTime(&seconds));
    EXPECT_EQ(seconds, 3600u);
}

TEST_F(VynCore, CardReaderFollowsItsScript)
{
    // A touch before the read does not count.
    VynTest::touchCard();
    Core_execute();
    ASSERT_TRUE(Kard_start());
    EXPECT_TRUE(Kard_isBusy());
    EXPECT_FALSE(Kard_start());
    Core_execute();
    EXPECT_TRUE(Kard_isBusy());
    EXPECT_FALSE(Kard_hasResult());
    uint32_t id = 99;
    Kard_getKardId(&id);
    EXPECT_EQ(id, 0u);

    VynTest::touchCard();
    Core_execute();
    EXPECT_FALSE(Kard_isBusy());
    EXPECT_TRUE(Kard_hasResult());
    EXPECT_FALSE(Kard_hasError());
    Kard_getKardId(&id);
    EXPECT_EQ(id, 1u);
    uint8_t block[64];
    std::memset(block, 0xCC, sizeof block);
    ASSERT_TRUE(Kard_getAccessCode(block));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(block[i], 0) << i;
    EXPECT_EQ(blockText(block, 10), "00000000000000000001");
    EXPECT_FALSE(Kard_cancel());

    // A read that asks for a confirm, accepted.
    VynTest::setCardConfirmKind(2);
    ASSERT_TRUE(Kard_start());
    EXPECT_FALSE(Kard_hasResult());
    VynTest::touchCard();
    Core_execute();
    EXPECT_TRUE(Kard_isBusy());
    EXPECT_TRUE(Kard_hasConfirm());
    EXPECT_EQ(Kard_getConfirm(), 2);
    Kard_acceptConfirm();
    EXPECT_FALSE(Kard_isBusy());
    EXPECT_TRUE(Kard_hasResult());

    // Cancelled during its confirm.
    VynTest::setCardConfirmKind(1);
    ASSERT_TRUE(Kard_start());
    VynTest::touchCard();
    Core_execute();
    EXPECT_EQ(Kard_getConfirm(), 1);
    EXPECT_TRUE(Kard_cancel());
    EXPECT_FALSE(Kard_isBusy());
    EXPECT_FALSE(Kard_hasResult());
    EXPECT_FALSE(Kard_getAccessCode(block));

    // A read that fails.
    VynTest::setCardConfirmKind(0);
    VynTest::setCardErrorCategory(3);
    ASSERT_TRUE(Kard_start());
    VynTest::touchCard();
    Core_execute();
    EXPECT_FALSE(Kard_isBusy());
    EXPECT_TRUE(Kard_hasError());
    EXPECT_EQ(Kard_getErrorCategory(), 3);
    EXPECT_FALSE(Kard_hasResult());

    EXPECT_EQ(VynTest::cardLed(), VynTest::Led::None);
    Kard_setLedError();
    EXPECT_EQ(VynTest::cardLed(), VynTest::Led::Error);
    Kard_setLedSuccess();
    EXPECT_EQ(VynTest::cardLed(), VynTest::Led::Success);

    EXPECT_TRUE(Kard_isDBAlive());
    VynTest::setCardDbAlive(false);
    EXPECT_FALSE(Kard_isDBAlive());
    VynTest::setCardReaderDetected(false);
    EXPECT_FALSE(Kard_isReaderDetected());
    EXPECT_FALSE(Kard_start());
}

TEST_F(VynCore, CardFromTheSettings)
{
    useSettings("card_id = 4000000000\ncard_access_code = 12345678901234567890\n");
    ASSERT_TRUE(Kard_start());
    VynTest::touchCard();
    Core_execute();
    uint32_t id = 0;
    Kard_getKardId(&id);
    EXPECT_EQ(id, 4000000000u);
    uint8_t block[64];
    ASSERT_TRUE(Kard_getAccessCode(block));
    EXPECT_EQ(blockText(block, 10), "12345678901234567890");
}

TEST_F(VynCore, InjectedStates)
{
    EXPECT_FALSE(Error_isOccurred());
    EXPECT_FALSE(Emoney_isOpenMainWindow());
    EXPECT_FALSE(Core_isExitNeeded());
    VynTest::setPlatformError(true);
    VynTest::setEmoneyWindowOpen(true);
    VynTest::setExitNeeded(true);
    EXPECT_TRUE(Error_isOccurred());
    EXPECT_TRUE(Emoney_isOpenMainWindow());
    EXPECT_TRUE(Core_isExitNeeded());
    restart();
    EXPECT_FALSE(Error_isOccurred());
    EXPECT_FALSE(Emoney_isOpenMainWindow());
}

TEST_F(VynCore, OperatorSettingsAndIdentity)
{
    useSettings("attract_sound = 0\nfixed_title = 1\nmatching_group = C\nlocation_id = 4321\n"
                "country_code = USA\ngame_server = gs.example.net\nlink_server = 10.0.0.7\n"
                "game_id = AB12\nboard_id = BOARD000042\nserial = SERIAL00042\n");
    bool sound = true;
    VynSystemSetting_getAdvertizeSound(&sound);
    EXPECT_FALSE(sound);
    uint8_t fixed = 0;
    EXPECT_TRUE(VynSystemSetting_getFixedTitle(&fixed));
    EXPECT_EQ(fixed, 1);
    char group = 0;
    EXPECT_TRUE(VynSystemSetting_getMatchingGroup(&group));
    EXPECT_EQ(group, 'C');
    EXPECT_EQ(VeyraAuth_getLocationId(), 4321u);
    EXPECT_EQ(narrow(VeyraAuth_getCountryCode()), "USA");
    EXPECT_EQ(narrow(VeyraAuth_getKestoGsServerName()), "gs.example.net");
    EXPECT_EQ(narrow(VeyraAuth_getKestoLinkServerName()), "10.0.0.7");
    EXPECT_EQ(narrow(System_getGameId()), "AB12");
    EXPECT_EQ(blockText(System_getBoardId(), 34), "BOARD000042");
    EXPECT_EQ(blockText(System_getZentikId(), 34), "SERIAL00042");
    EXPECT_LT(System_getGameVersion()[0], 100u);
    EXPECT_LT(System_getGameVersion()[1], 100u);

    useSettings("");
    sound = true;
    VynSystemSetting_getAdvertizeSound(&sound);
    EXPECT_TRUE(sound);
    EXPECT_TRUE(VynSystemSetting_getFixedTitle(&fixed));
    EXPECT_EQ(fixed, 0);
    EXPECT_FALSE(VynSystemSetting_getMatchingGroup(&group));
}

} // namespace

} // namespace vyn_core_test
