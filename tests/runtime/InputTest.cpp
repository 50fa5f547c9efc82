/*
 * Drives the input service with simulated cabinet switches, SDL key events and a scripted pad,
 * then checks the button words that come out for the players. The fixture creates the service
 * singleton before a test and destroys it afterwards; a test changes an input, calls frame() and
 * reads the global inputPlayerStates. Because repeat and trigger are counted in polls, the number
 * and order of frame() calls is part of what is tested. The InputPadWord tests skip the service
 * and pass readings straight to padButtonWord, with the button map, the stick's rest values and
 * the threshold mode as arguments.
 */
#include "runtime/Input.h"
#include "runtime/InputServices.h"

#include "support/SdlKeyEvent.h"
#include "support/VynFolderFixture.h"
#include "platform/vyn/VynState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace input_test {

using namespace Input;

namespace {

class InputTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first and is torn down last, so the service lives entirely inside
        // the state it sets up.
        VynFolderFixture::SetUp();
        service_ = InputPf::create();
        ASSERT_NE(service_, nullptr);
    }

    void TearDown() override
    {
        InputPf::destroy();
        // A global that outlives the service: one test points it at player 2, and the next test
        // must start from player 0 again.
        menuInputPlayer = 0;
        VynFolderFixture::TearDown();
    }

    // One frame: the platform step latches the inputs, then the service polls.
    void frame()
    {
        // The order matters. Polling first would read the inputs latched for the previous frame,
        // and a press would show up one frame late.
        Core_execute();
        service_->pollAll();
    }

    InputPlayerState& p0() { return inputPlayerStates[0]; }

    InputPf* service_ = nullptr;
};

// A pad whose next reading and failures the test scripts.
class ScriptedPad : public PadDevice {
public:
    bool acquire() override
    {
        ++acquires;
        return acquireOk;
    }
    bool needsPoll() const override { return true; }
    void poll() override { ++polls; }
    bool read(PadReading* out) override
    {
        // A failed read returns before writing, so the caller's reading keeps whatever it held and
        // must not be used.
        if (!readOk)
            return false;
        *out = reading;
        return true;
    }

    // Tests edit this between frames; a read copies it out whole, so an edit shows from the next
    // successful read on.
    PadReading reading = centred();
    bool acquireOk = true;
    bool readOk = true;
    int acquires = 0;
    int polls = 0;

    // A reading that gives no button word: the all-ones hat means no direction, and 32768 on both
    // axes equals the rest value the tests pass, so the stick deflection is zero. The
    // value-initialised struct leaves the buttons up.
    static PadReading centred()
    {
        PadReading r{};
        r.hat = 0xFFFFFFFFu;
        r.x = 32768;
        r.y = 32768;
        return r;
    }
};

} // namespace

TEST_F(InputTest, CreationSetsUpDevicesAndDefaultTiming)
{
    EXPECT_EQ(InputPf::create(), service_) << "a second create returns the singleton";
    EXPECT_TRUE(service_->devicesReady());
    EXPECT_TRUE(inputUserServicesExist());
    // Timing counts in frames: a held button repeats after 12 frames and then every 4.
    for (int p = 0; p < kPlayerCount; ++p) {
        EXPECT_EQ(inputPlayerStates[p].repeatDelay, 12);
        EXPECT_EQ(inputPlayerStates[p].repeatInterval, 4);
    }
    // The default map is the identity, so entry 3 reads button 3.
    for (int entry = 0; entry < kButtonMapSize; ++entry)
        EXPECT_EQ(service_->getButtonMap(entry), entry);
    EXPECT_EQ(service_->upThresholdMode(), 0);
    EXPECT_EQ(service_->padCount(), 0) << "no controller support is started in tests";
    EXPECT_FALSE(service_->hasPad(0));
}

TEST_F(InputTest, GamepadConfigurationBlockReachesThePlatformLibrary)
{
    // The comparison covers all 18 bytes, the trailing zeros included, so a block that is too
    // short or shifted by a byte fails.
    const uint8_t expected[18] = {0x01, 0x28, 0x40, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20,
                                  0x00, 0,    0,    0,    0,    0,    0,    0,    0};
    Vyn::State& s = Vyn::state();
    EXPECT_TRUE(s.gamepadConfigured);
    EXPECT_EQ(std::memcmp(s.gamepadConfig, expected, sizeof expected), 0);
}

TEST_F(InputTest, HeldButtonRepeatsOnFramesZeroTwelveSixteenAndTriggersOnce)
{
    VynTest::press(kVynInputButton1);
    std::vector<int> repeats;
    std::vector<int> triggers;
    // Frame 0 is the press itself, frame 12 ends the delay, and frame 16 follows one interval of 4
    // later. The next repeat would fall on frame 20, just past the loop.
    for (int f = 0; f < 20; ++f) {
        frame();
        EXPECT_EQ(p0().held, kButtonKey0) << "frame " << f;
        if (p0().repeat & kButtonKey0) repeats.push_back(f);
        if (p0().trigger & kButtonKey0) triggers.push_back(f);
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 12, 16}));
    EXPECT_EQ(triggers, (std::vector<int>{0}));
}

// The second frame has nothing pressed, so its current words are empty while the prev words still
// hold what the press frame produced. The first frame set held, trigger and repeat together, hence
// the same bit in all three.
TEST_F(InputTest, PreviousWordsShiftByOneFrame)
{
    VynTest::press(kVynInputButton2);
    frame();
    VynTest::release(kVynInputButton2);
    frame();
    EXPECT_EQ(p0().held, 0u);
    EXPECT_EQ(p0().trigger, 0u);
    EXPECT_EQ(p0().prevHeld, kButtonKey1);
    EXPECT_EQ(p0().prevTrigger, kButtonKey1);
    EXPECT_EQ(p0().prevRepeat, kButtonKey1);
}

TEST_F(InputTest, ReleaseForOneFrameRestartsTheDelay)
{
    VynTest::press(kVynInputButton1);
    // Ten frames stay short of the 12-frame delay, so the first hold gives no repeat after its
    // press. If the release did not restart the count, the old delay would run out at f = 1 of the
    // second loop instead of f = 12.
    for (int f = 0; f < 10; ++f) frame();
    VynTest::release(kVynInputButton1);
    frame();
    VynTest::press(kVynInputButton1);
    std::vector<int> repeats;
    for (int f = 0; f < 14; ++f) {
        frame();
        if (p0().repeat & kButtonKey0) repeats.push_back(f);
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 12}));
}

TEST_F(InputTest, CustomRepeatTimingAndResetKeepsIt)
{
    // Arguments are player, delay, interval. With 3 and 2 the repeats fall on frames 0, 3, then 5,
    // 7 and 9.
    service_->setRepeat(0, 3, 2);
    VynTest::press(kVynInputDown);
    std::vector<int> repeats;
    for (int f = 0; f < 10; ++f) {
        frame();
        if (p0().repeat & kButtonDown) repeats.push_back(f);
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 3, 5, 7, 9}));
    EXPECT_EQ(p0().anyDirection, 1u);

    // resetPlayer drops the held word and the repeat counters but keeps the custom timing;
    // clearPlayer also puts the timing back to 12 and 4.
    service_->resetPlayer(0);
    EXPECT_EQ(p0().held, 0u);
    EXPECT_EQ(p0().repeatCounter[7], 0);
    EXPECT_EQ(p0().repeatDelay, 3);
    service_->clearPlayer(0);
    EXPECT_EQ(p0().repeatDelay, 12);
    EXPECT_EQ(p0().repeatInterval, 4);
}

TEST_F(InputTest, CabinetInputsMapToTheirBits)
{
    struct Case {
        std::vector<uint32_t> inputs;
        uint32_t word;
    };
    // When opposite directions are pressed together, up beats down and left beats right, so all
    // four give up and left. The last row lists switches that must not leak into the button word.
    const Case cases[] = {
        {{kVynInputButton1}, kButtonKey0},
        {{kVynInputButton2}, kButtonKey1},
        {{kVynInputButton3}, kButtonKey7},
        {{kVynInputButton4}, kButtonKey3},
        {{kVynInputRight}, kButtonRight},
        {{kVynInputLeft}, kButtonLeft},
        {{kVynInputUp}, kButtonUp},
        {{kVynInputDown}, kButtonDown},
        {{kVynInputUp, kVynInputDown}, kButtonUp},
        {{kVynInputLeft, kVynInputRight}, kButtonLeft},
        {{kVynInputUp, kVynInputDown, kVynInputLeft, kVynInputRight}, kButtonUp | kButtonLeft},
        {{kVynInputTest, kVynInputService, kVynInputTitleExit}, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t id : c.inputs) VynTest::press(id);
        frame();
        EXPECT_EQ(p0().held, c.word) << "first input " << c.inputs[0];
        for (int p = 1; p < kPlayerCount; ++p)
            EXPECT_EQ(inputPlayerStates[p].held, 0u) << "only player 0 has the cabinet";
        // Releasing and running one more frame empties the state, so a case cannot inherit bits
        // from the one before it.
        for (uint32_t id : c.inputs) VynTest::release(id);
        frame();
    }
}

// Every button a menu reads has a key of player 1: the four cabinet buttons, and the fifth
// (key 2: make a room, favourite, post), which no cabinet switch gives, on player 1's pad.
TEST_F(InputTest, PlayerOnesKeysGiveEveryMenuButton)
{
    struct Case {
        SDL_Keycode sym;
        uint32_t word;
    };
    const Case cases[] = {
        {SDLK_z, kButtonKey0}, {SDLK_x, kButtonKey1}, {SDLK_a, kButtonKey7},
        {SDLK_s, kButtonKey3}, {SDLK_d, kButtonKey2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        // A tap within one frame is one press.
        EXPECT_TRUE(vynHandleSdlEvent(sdlKeyEvent(c.sym, true)));
        // The release arrives before any frame has run, so the press has to be remembered until
        // the next latch. Reading just the current key level would lose the tap.
        vynHandleSdlEvent(sdlKeyEvent(c.sym, false));
        frame();
        EXPECT_EQ(p0().trigger, c.word);
        frame();
        EXPECT_EQ(p0().held, 0u);
        // Held, it stays held and triggers once.
        vynHandleSdlEvent(sdlKeyEvent(c.sym, true));
        frame();
        // The second frame matters: the trigger bit belongs to the first frame of the press and
        // must be gone here while held stays set.
        frame();
        EXPECT_EQ(p0().held, c.word);
        EXPECT_EQ(p0().trigger, 0u);
        vynHandleSdlEvent(sdlKeyEvent(c.sym, false));
        frame();
        EXPECT_EQ(p0().held, 0u);
    }
}

// A button alone leaves the flag at 0; adding a direction while the button is still down raises it
// to 1.
TEST_F(InputTest, AnyDirectionFollowsTheDirectionBitsOnly)
{
    VynTest::press(kVynInputButton1);
    frame();
    EXPECT_EQ(p0().anyDirection, 0u);
    VynTest::press(kVynInputLeft);
    frame();
    EXPECT_EQ(p0().anyDirection, 1u);
}

TEST_F(InputTest, ButtonMapEntriesPastEightAreRefused)
{
    // Valid entries run from 0 to 8. Writes outside that range are dropped and reads there return
    // -1; the closing loop checks that neither the refused writes nor the change to entry 8
    // touched entries 0 to 7.
    service_->setButtonMap(9, 3);
    EXPECT_EQ(service_->getButtonMap(9), -1);
    service_->setButtonMap(-1, 3);
    EXPECT_EQ(service_->getButtonMap(-1), -1);
    service_->setButtonMap(8, 2);
    EXPECT_EQ(service_->getButtonMap(8), 2);
    for (int entry = 0; entry < 8; ++entry)
        EXPECT_EQ(service_->getButtonMap(entry), entry);
}

TEST_F(InputTest, InactivePointerSetsNoBitAndTestsTheOrigin)
{
    inputPointers[0] = {500.0f, 400.0f, 1};
    frame();  // the poll clears the pointer before it reads the players
    EXPECT_EQ(p0().held & kButtonPointer, 0u);
    EXPECT_EQ(inputPointers[0].active, 0);
    // With the pointer inactive, the rectangle test uses the point (0, 0). It lies on the lower
    // edge of this rectangle and counts as inside, while a left edge at 0.5 already excludes it.
    EXPECT_TRUE(inputPointerInRect(0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_TRUE(inputPointerInRect(-10.0f, -10.0f, 10.0f, 10.0f)) << "bounds are included";
    EXPECT_FALSE(inputPointerInRect(0.5f, 0.0f, 10.0f, 10.0f));
    menuInputPlayer = 2;  // a player without a pointer record
    EXPECT_TRUE(inputPointerInRect(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST(InputPadWord, HatDirections)
{
    const int map[kButtonMapSize] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        uint32_t hat;
        uint32_t word;
    };
    // Hat angles are hundredths of a degree, clockwise from up: 9000 is right, and 13500 sets both
    // right and down. 35999 is nearly a full circle and must wrap back to up. A low half of 0xFFFF
    // means centred whatever the high half holds, as 0x1234FFFF shows.
    const Case cases[] = {
        {0, kButtonUp},
        {4500, kButtonUp | kButtonRight},
        {9000, kButtonRight},
        {13500, kButtonRight | kButtonDown},
        {18000, kButtonDown},
        {22500, kButtonDown | kButtonLeft},
        {27000, kButtonLeft},
        {31500, kButtonLeft | kButtonUp},
        {35999, kButtonUp},
        {0xFFFF, 0},
        {0x1234FFFF, 0},
        {0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        PadReading r = ScriptedPad::centred();
        r.hat = c.hat;
        EXPECT_EQ(padButtonWord(r, map, 32768.0f, 32768.0f, 0), c.word) << "hat " << c.hat;
    }
}

// A deflection of exactly 0.40 (reading 140) does not count, 0.41 does. Mode 1 demands a larger
// push for up alone: 59 no longer registers and 29 does, while down still answers at 141.
TEST(InputPadWord, StickThresholdsAndStrictUp)
{
    const int map[kButtonMapSize] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        int32_t x, y;
        int mode;
        uint32_t word;
    };
    // Centre 100: a reading of 141 is +0.41, 59 is -0.41, 29 is -0.71.
    const Case cases[] = {
        {141, 100, 0, kButtonRight}, {140, 100, 0, 0},        {59, 100, 0, kButtonLeft},
        {100, 141, 0, kButtonDown},  {100, 59, 0, kButtonUp}, {100, 59, 1, 0},
        {100, 29, 1, kButtonUp},     {100, 141, 1, kButtonDown},
    };
    for (const Case& c : cases) {
        PadReading r = ScriptedPad::centred();
        r.x = c.x;
        r.y = c.y;
        EXPECT_EQ(padButtonWord(r, map, 100.0f, 100.0f, c.mode), c.word) << c.x << "," << c.y << " mode " << c.mode;
    }
    // The deflection is measured against the rest value, so with a rest value of 0 even a reading
    // of 5000 gives no direction.
    PadReading r = ScriptedPad::centred();
    r.x = 5000;
    EXPECT_EQ(padButtonWord(r, map, 0.0f, 0.0f, 0), 0u) << "no rest value: the stick is ignored";
}

TEST(InputPadWord, ButtonMapEntriesSetTheirBits)
{
    int map[kButtonMapSize] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t bits[kButtonMapSize] = {kButtonKey0, kButtonKey1, kButtonKey2, kButtonKey3, kButtonKey4,
                                           kButtonKey5, kButtonKey6, kButtonKey7, kButtonKey8};
    // Zero rest values shut the stick out, leaving the one pressed button as the sole source of
    // bits.
    for (int entry = 0; entry < kButtonMapSize; ++entry) {
        PadReading r = ScriptedPad::centred();
        r.buttons[entry] = 1;
        EXPECT_EQ(padButtonWord(r, map, 0.0f, 0.0f, 0), bits[entry]) << "entry " << entry;
    }
    PadReading r = ScriptedPad::centred();
    r.buttons[10] = 1;
    // Entry 0 now reads button 10 and still sets its own bit: the entry picks the bit, its value
    // picks the button. With -1 in entry 1, the pressed button 1 has no effect.
    map[0] = 10;
    map[1] = -1;
    r.buttons[1] = 1;
    EXPECT_EQ(padButtonWord(r, map, 0.0f, 0.0f, 0), kButtonKey0) << "remapped entry 0, unassigned entry 1";
}

TEST_F(InputTest, AttachedPadIsReadAndReacquiredAfterALostRead)
{
    ScriptedPad pad;
    pad.reading.buttons[0] = 1;
    pad.reading.hat = 9000;
    // Attached to player 1, away from the cabinet on player 0, so the word can come from the pad
    // alone.
    service_->attachPadDevice(1, &pad, 32768.0f, 32768.0f);

    frame();
    EXPECT_EQ(inputPlayerStates[1].held, kButtonKey0 | kButtonRight);
    EXPECT_EQ(pad.acquires, 1);
    EXPECT_EQ(pad.polls, 1);

    // The failed read costs the pad its acquired status. Its buttons vanish for that frame, and
    // the next frame acquires it a second time before reading.
    pad.readOk = false;
    frame();
    EXPECT_EQ(inputPlayerStates[1].held, 0u) << "a lost pad contributes nothing";
    pad.readOk = true;
    frame();
    EXPECT_EQ(pad.acquires, 2) << "acquired again the next frame";
    EXPECT_EQ(inputPlayerStates[1].held, kButtonKey0 | kButtonRight);

    pad.acquireOk = false;
    service_->attachPadDevice(1, &pad, 32768.0f, 32768.0f);
    frame();
    EXPECT_EQ(inputPlayerStates[1].held, 0u);
    // Detaches the pad while it still exists. It is a local of this test, and TearDown runs after
    // it has gone out of scope.
    service_->attachPadDevice(1, nullptr, 0.0f, 0.0f);
}

TEST_F(InputTest, ReleaseDevicesDropsTheUserServices)
{
    // Releasing devices leaves the service object itself usable, so setUpDevices can bring the
    // user services back on the same instance.
    service_->releaseDevices();
    EXPECT_FALSE(service_->devicesReady());
    EXPECT_FALSE(inputUserServicesExist());
    service_->setUpDevices();
    EXPECT_TRUE(inputUserServicesExist());
}

// Feedback requests are counted; without a game controller (or for a player out of range)
// the platform has nothing to rumble and nothing breaks.
TEST_F(InputTest, FeedbackRequestsAreCountedAndNeedAController)
{
    // Compared as a difference, so the test does not depend on the counter starting at zero.
    // Requests for players -1 and kPlayerCount count as well, giving 4.
    const uint32_t before = service_->feedbackRequests();
    service_->sendFeedback(0, 8);
    service_->sendFeedback(3, 8);
    service_->sendFeedback(-1, 8);
    service_->sendFeedback(kPlayerCount, 8);
    EXPECT_EQ(service_->feedbackRequests() - before, 4u);
    EXPECT_FALSE(vynRumblePlayerPad(0, 96));
    EXPECT_FALSE(vynRumblePlayerPad(-1, 96));
    EXPECT_FALSE(vynRumblePlayerPad(kVynPadPlayers, 96));
}

} // namespace input_test
