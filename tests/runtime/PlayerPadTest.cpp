// Two people at one machine: player 2's block of keys and the game controllers reach the
// input service as the pads of their own players, never as player 1's buttons.

#include "runtime/Input.h"

#include "support/SdlKeyEvent.h"
#include "support/VirtualPads.h"
#include "support/VynFolderFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace player_pad_test {
namespace {

// Button words as the match and the menus read them.
constexpr uint32_t kDecide = 0x0001;
constexpr uint32_t kCancel = 0x0002;
constexpr uint32_t kButton3 = 0x0008;
constexpr uint32_t kRight = 0x0010;
constexpr uint32_t kLeft = 0x0020;
constexpr uint32_t kUp = 0x0040;
constexpr uint32_t kDown = 0x0080;
constexpr uint32_t kButton4 = 0x0800;


// Each test gets its own input service on top of the folder fixture. Keys are fed in as SDL
// events, frame() carries them through to the service, and player() reads the result, so an
// expectation set before a frame() still sees the old state.
class PlayerPad : public VynFolderFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, so the service is created only once the test's folder is
        // in place.
        VynFolderFixture::SetUp();
        service_ = Input::InputPf::create();
        ASSERT_NE(service_, nullptr);
    }

    void TearDown() override
    {
        // Undone in the opposite order to SetUp: the service goes before the fixture it was
        // created on.
        Input::InputPf::destroy();
        VynFolderFixture::TearDown();
    }

    // Takes the same entry point for presses and releases. A key stays down until its release is
    // sent, so a test that presses without releasing keeps it held across frames.
    void key(SDL_Keycode code, bool down) { vynHandleSdlEvent(sdlKeyEvent(code, down)); }

    // One frame: the platform step, then the service polls every player.
    void frame()
    {
        // The order matters: the events sent before the frame go through the platform step first,
        // and polling before it would read the state of the frame before.
        Core_execute();
        service_->pollAll();
    }

    // The index counts from zero, so player(1) is player 2. The reference is to the live table,
    // and its values change with the next poll.
    static const Input::InputPlayerState& player(int n) { return Input::inputPlayerStates[n]; }

    // Made by create() and ended by destroy(), never deleted here.
    Input::InputPf* service_ = nullptr;
};

// Each key is tried alone and the whole word is compared, so a stray extra bit fails as surely as
// a missing one.
TEST_F(PlayerPad, PlayerTwoKeysReachOnlyPlayerTwo)
{
    struct Case {
        SDL_Keycode key;
        uint32_t bit;
    };
    const Case cases[] = {
        {SDLK_t, kUp},     {SDLK_g, kDown},    {SDLK_f, kLeft},    {SDLK_h, kRight},
        {SDLK_k, kDecide}, {SDLK_l, kCancel}, {SDLK_i, kButton3}, {SDLK_o, kButton4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        key(c.key, true);
        frame();
        EXPECT_EQ(player(1).held, c.bit);
        // Nothing was held in the frame before, so the newly pressed bits equal the held ones.
        EXPECT_EQ(player(1).trigger, c.bit);
        EXPECT_EQ(player(0).held, 0u) << "player 2's key moved player 1";
        key(c.key, false);
        // The release needs a frame of its own; without it the next key's word would still hold
        // this one's bit and its trigger would not stand alone.
        frame();
        EXPECT_EQ(player(1).held, 0u);
    }
}

TEST_F(PlayerPad, PlayerOneKeysStayWithPlayerOne)
{
    key(SDLK_LEFT, true);
    key(SDLK_z, true);
    frame();
    // Lever and button share one word: 0x0020 | 0x0001 gives 0x0021.
    EXPECT_EQ(player(0).held, kLeft | kDecide);
    EXPECT_EQ(player(1).held, 0u);
    EXPECT_EQ(player(2).held, 0u);
}

TEST_F(PlayerPad, PlayerTwoTapShorterThanAFrameIsSeenOnce)
{
    key(SDLK_k, true);
    // Press and release both arrive before the frame, so the key is already up when the service
    // polls; the press must still show as a trigger.
    key(SDLK_k, false);
    frame();
    EXPECT_EQ(player(1).trigger, kDecide);
    // A second frame with no new events proves the tap is reported once and does not stick.
    frame();
    EXPECT_EQ(player(1).held, 0u);
    EXPECT_EQ(player(1).trigger, 0u);
}

TEST_F(PlayerPad, PlayerTwoOppositeDirectionsGiveOneAsTheCabinetDoes)
{
    struct Case {
        SDL_Keycode first;
        SDL_Keycode second;
        uint32_t word;
    };
    // The first two pairs oppose each other and leave one direction: up over down, left over
    // right. The last two are true diagonals and keep both bits, for example 0x0040 | 0x0010 =
    // 0x0050.
    const Case cases[] = {
        {SDLK_t, SDLK_g, kUp},
        {SDLK_f, SDLK_h, kLeft},
        {SDLK_t, SDLK_h, kUp | kRight},
        {SDLK_g, SDLK_f, kDown | kLeft},
    };
    for (const Case& c : cases) {
        key(c.first, true);
        key(c.second, true);
        frame();
        EXPECT_EQ(player(1).held, c.word) << SDL_GetKeyName(c.first) << "+" << SDL_GetKeyName(c.second);
        key(c.first, false);
        key(c.second, false);
        frame();
    }
}

TEST_F(PlayerPad, PlayerTwoKeysComeFromTheSettings)
{
    // Space takes over button 1 and left is unbound, so K and F, which work by default, must now
    // add nothing: the word is exactly kDecide although three keys are down.
    useSettings("key_p2_button1 = Space\nkey_p2_left = none\n");
    key(SDLK_SPACE, true);
    key(SDLK_k, true);
    key(SDLK_f, true);
    frame();
    EXPECT_EQ(player(1).held, kDecide);
    EXPECT_EQ(player(0).held, 0u);
}

// Game controllers made by SDL itself (virtual devices), so their buttons travel the same
// road as a real controller's: SDL's events, the platform library, the input service.
class PlayerPadControllers : public PlayerPad {
protected:
    void SetUp() override
    {
        PlayerPad::SetUp();
        // SDL needs the controller subsystem running before virtual devices can be attached. It
        // counts its starts, so the quit in TearDown balances this one.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        std::string reason;
        ASSERT_TRUE(pads_.attach(kPads, &reason)) << reason;
    }

    void TearDown() override
    {
        // The pads are detached while the subsystem that owns them is still up; the service goes
        // last, in the base.
        pads_.detach();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        PlayerPad::TearDown();
    }

    void button(int pad, SDL_GameControllerButton which, bool down) { pads_.button(pad, which, down); }
    void axis(int pad, SDL_GameControllerAxis which, int16_t value) { pads_.axis(pad, which, value); }

    // One fewer than the four players, which leaves player 4 without a controller for the device
    // test.
    static constexpr int kPads = 3;
    VirtualPads pads_;
};

TEST_F(PlayerPadControllers, EachControllerButtonReachesItsPlayer)
{
    struct Case {
        int pad;
        SDL_GameControllerButton button;
        uint32_t bit;
    };
    // A and Start both give the decide bit, so two different buttons may share one word.
    const Case cases[] = {
        {0, SDL_CONTROLLER_BUTTON_A, kDecide},         {1, SDL_CONTROLLER_BUTTON_A, kDecide},
        {1, SDL_CONTROLLER_BUTTON_B, kCancel},         {2, SDL_CONTROLLER_BUTTON_X, kButton3},
        {2, SDL_CONTROLLER_BUTTON_Y, kButton4},        {1, SDL_CONTROLLER_BUTTON_START, kDecide},
        {0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},   {1, SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},
        {2, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight}, {1, SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pad " + std::to_string(c.pad) + " button " + std::to_string(c.button));
        button(c.pad, c.button, true);
        frame();
        // Pad n belongs to player n, and the others must read zero in the same frame, so a press
        // that leaks to a second player is caught.
        for (int p = 0; p < Input::kPlayerCount; ++p)
            EXPECT_EQ(player(p).held, p == c.pad ? c.bit : 0u) << "player " << p;
        EXPECT_EQ(player(c.pad).trigger, c.bit);
        button(c.pad, c.button, false);
        frame();
        EXPECT_EQ(player(c.pad).held, 0u);
    }
}

TEST_F(PlayerPadControllers, StickMovesItsPlayerPastTheThreshold)
{
    struct Case {
        SDL_GameControllerAxis axis;
        int16_t value;
        uint32_t word;
    };
    // The stick counts past 0.4 of its travel (about 13107).
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 20000, kRight}, {SDL_CONTROLLER_AXIS_LEFTX, -20000, kLeft},
        {SDL_CONTROLLER_AXIS_LEFTY, 20000, kDown},  {SDL_CONTROLLER_AXIS_LEFTY, -20000, kUp},
        {SDL_CONTROLLER_AXIS_LEFTX, 10000, 0},      {SDL_CONTROLLER_AXIS_LEFTY, -10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.axis) + " at " + std::to_string(c.value));
        axis(1, c.axis, c.value);
        frame();
        EXPECT_EQ(player(1).held, c.word);
        EXPECT_EQ(player(0).held, 0u);
        // Centring the stick must clear the direction, and it keeps one axis from mixing into the
        // next case.
        axis(1, c.axis, 0);
        frame();
        EXPECT_EQ(player(1).held, 0u);
    }
}

TEST_F(PlayerPadControllers, BackButtonLeavesFromTheTitleAndMovesNoPlayer)
{
    // Pressed on the third pad, to show that leaving does not depend on player 1's controller.
    button(2, SDL_CONTROLLER_BUTTON_BACK, true);
    frame();
    EXPECT_TRUE(Input_isOnNow(kVynInputTitleExit));
    for (int p = 0; p < Input::kPlayerCount; ++p) EXPECT_EQ(player(p).held, 0u) << "player " << p;
    button(2, SDL_CONTROLLER_BUTTON_BACK, false);
    frame();
    EXPECT_FALSE(Input_isOnNow(kVynInputTitleExit));
}

TEST_F(PlayerPadControllers, ControllerTwoAndPlayerTwoKeysBothDrivePlayerTwo)
{
    button(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    key(SDLK_k, true);
    frame();
    // The two sources are merged into one word, neither replacing the other.
    EXPECT_EQ(player(1).held, kLeft | kDecide);
    EXPECT_EQ(player(0).held, 0u);
}

// What the screens say of a button follows the device each player last played with: a game
// key or a controller's button or stick, each for its own player; coins and a stick that
// only drifts change nothing.
TEST_F(PlayerPadControllers, EachPlayersDeviceIsTheOneTheyLastPlayedWith)
{
    using Input::InputDevice;
    constexpr InputDevice K = InputDevice::Keys, P = InputDevice::Pad;
    // Before any press a player with a controller is taken to play with it.
    Input::InputPf::destroy();
    // The first service was made before the pads were attached; this one starts with them present
    // and no press seen. TearDown destroys it in place of the first.
    service_ = Input::InputPf::create();
    ASSERT_NE(service_, nullptr);
    frame();
    EXPECT_EQ(Input::inputPlayerDevices[0], P);
    EXPECT_EQ(Input::inputPlayerDevices[2], P);
    EXPECT_EQ(Input::inputPlayerDevices[3], K) << "player 4 has no controller";

    struct Step {
        const char* what;
        std::function<void(bool)> act;  // down, then up
        // The state expected of players 1 to 3 after the release, including those the step does
        // not touch.
        InputDevice players[3];
    };
    // The steps build on each other, so their order matters: each row starts from the devices the
    // row before left. Where one step uses both devices, the key comes after the button and wins.
    // The drift of 10000 stays under the threshold and leaves player 1 on keys; the coin key
    // leaves them on the pad.
    const Step steps[] = {
        {"player 1's decide key", [&](bool d) { key(SDLK_z, d); }, {K, P, P}},
        {"controller 1's A", [&](bool d) { button(0, SDL_CONTROLLER_BUTTON_A, d); }, {P, P, P}},
        {"player 1's lever key", [&](bool d) { key(SDLK_LEFT, d); }, {K, P, P}},
        {"controller 1's Y, then player 1's fifth-button key", [&](bool d) { button(0, SDL_CONTROLLER_BUTTON_Y, d); key(SDLK_d, d); }, {K, P, P}},
        {"player 2's decide key", [&](bool d) { key(SDLK_k, d); }, {K, K, P}},
        {"controller 2's stick", [&](bool d) { axis(1, SDL_CONTROLLER_AXIS_LEFTX, d ? 20000 : 0); }, {K, P, P}},
        {"controller 1's stick drifting", [&](bool d) { axis(0, SDL_CONTROLLER_AXIS_LEFTY, d ? 10000 : 0); }, {K, P, P}},
        {"controller 3's X", [&](bool d) { button(2, SDL_CONTROLLER_BUTTON_X, d); }, {K, P, P}},
        {"controller 1's direction pad", [&](bool d) { button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, d); }, {P, P, P}},
        {"a coin", [&](bool d) { key(SDLK_5, d); }, {P, P, P}},
        {"player 2's lever key", [&](bool d) { key(SDLK_g, d); }, {P, K, P}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(true);
        frame();
        // The devices are read only after the release, so letting go must not switch them back.
        step.act(false);
        frame();
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(Input::inputPlayerDevices[p], step.players[p]) << "player " << p + 1;
    }
}

} // namespace
} // namespace player_pad_test
