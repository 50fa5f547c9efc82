#include "PlayerHarness.h"
#include "runtime/SceneId.h"

#include <array>
#include <deque>
#include <map>

namespace input_source_test {

using Nubi::Input::NubiInputBase;
using Nubi::Input::Wireless;
namespace In = ::Input;

namespace {

constexpr uint8_t L = Nubi::Input::kCommandLeft;
constexpr uint8_t R = Nubi::Input::kCommandRight;
constexpr uint8_t U = Nubi::Input::kCommandUp;
constexpr uint8_t D = Nubi::Input::kCommandDown;
constexpr uint8_t CCW = Nubi::Input::kCommandTurnLeft;
constexpr uint8_t CW = Nubi::Input::kCommandTurnRight;
constexpr uint8_t X = Nubi::Input::kCommandExtraA;

class InputSource : public PlayerHarness {
protected:
    void SetUp() override
    {
        PlayerHarness::SetUp();
        player = addPlayer(0);
        input = player->getInput();
    }

    // Step the source with a button word held this frame.
    void stepWith(uint32_t buttons)
    {
        press(0, buttons);
        input->step();
    }

    Nubi::Player::NubiPlayer* player = nullptr;
    NubiInputBase* input = nullptr;
};

} // namespace

TEST_F(InputSource, HeldBitRepeatsOnItsFirstFrameThenTenFramesLaterThenEveryFrame)
{
    std::vector<int> pulses;
    for (int f = 0; f < 16; ++f) {
        stepWith(In::kButtonRight);
        if (input->getRepeat() & R) pulses.push_back(f);
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 10, 11, 12, 13, 14, 15}));

    // Released for one frame, the bit starts again with the long delay.
    stepWith(0);
    EXPECT_EQ(input->getRepeat(), 0);
    pulses.clear();
    for (int f = 0; f < 12; ++f) {
        stepWith(In::kButtonRight);
        if (input->getRepeat() & R) pulses.push_back(f);
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 10, 11}));
}

TEST_F(InputSource, EachBitRepeatsOnItsOwnClock)
{
    // Left from frame 0, down joining at frame 4: each keeps its own delay.
    std::vector<int> left;
    std::vector<int> down;
    for (int f = 0; f < 16; ++f) {
        stepWith(In::kButtonLeft | (f >= 4 ? static_cast<uint32_t>(In::kButtonDown) : 0u));
        if (input->getRepeat() & L) left.push_back(f);
        if (input->getRepeat() & D) down.push_back(f);
    }
    EXPECT_EQ(left, (std::vector<int>{0, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(down, (std::vector<int>{4, 14, 15}));
}

TEST_F(InputSource, KeysHeldAtTheStartDoNotCountAsPressedExceptTheSideways)
{
    // Down held when the match begins: not pressed on the first frame. Left is: it is not
    // among the primed bits.
    stepWith(In::kButtonDown | In::kButtonLeft | In::kButtonKey0 | In::kButtonKey1);
    EXPECT_EQ(input->getHeld(), D | L | CCW | CW);
    EXPECT_EQ(input->getPressed(), L);
    stepWith(0);
    stepWith(In::kButtonDown);
    EXPECT_EQ(input->getPressed(), D);
}

TEST_F(InputSource, PressedIsHeldAndNotHeldTheFrameBefore)
{
    stepWith(In::kButtonKey1);
    EXPECT_EQ(input->getPressed(), 0) << "primed";
    stepWith(0);
    stepWith(In::kButtonKey1);
    EXPECT_EQ(input->getPressed(), CW);
    stepWith(In::kButtonKey1 | In::kButtonKey0);
    EXPECT_EQ(input->getPressed(), CCW);
    EXPECT_EQ(input->getHeld(), CW | CCW);
}

// Play taken up after a pause: a key pressed while play stood still (the menu's decide key
// among them) is held, not pressed, on the first frame back; pressed again it counts.
TEST_F(InputSource, AfterAResumeKeysPressedDuringThePauseAreNotNewPresses)
{
    stepWith(0);
    stepWith(0);
    press(0, In::kButtonKey0 | In::kButtonKey1 | In::kButtonRight);
    input->resume();
    input->step();
    EXPECT_EQ(input->getHeld(), CCW | CW | R);
    EXPECT_EQ(input->getPressed(), 0);
    EXPECT_EQ(input->getRepeat() & (L | R), R) << "a sideways key held moves as it does at the start";
    stepWith(In::kButtonKey1);
    stepWith(In::kButtonKey1 | In::kButtonKey0);
    EXPECT_EQ(input->getPressed(), CCW) << "pressed again, it counts";
    // A source that is switched off stays as its reset leaves it.
    input->setEnabled(false);
    input->resume();
    EXPECT_EQ(input->getPreviousHeld(), CCW | CW);
}

TEST_F(InputSource, DisabledSourceResetsEveryFrame)
{
    stepWith(In::kButtonRight);
    input->setEnabled(false);
    stepWith(In::kButtonRight);
    EXPECT_EQ(input->getHeld(), 0);
    EXPECT_EQ(input->getRepeat(), 0);
    EXPECT_EQ(input->getPreviousHeld(), NubiInputBase::kInitialPreviousHeld);
    input->setEnabled(true);
    stepWith(In::kButtonRight);
    EXPECT_EQ(input->getRepeat(), R) << "the repeat starts over after a reset";
}

TEST_F(InputSource, DeviceOutsideTheRecordsReadsNothing)
{
    input->setDeviceIndex(9);
    In::inputPlayerStates[0].held = In::kButtonLeft;
    input->step();
    EXPECT_EQ(input->getHeld(), 0);
}

// ---------------------------------------------------------------------------------------
// Button mapping over every key layout
// ---------------------------------------------------------------------------------------

struct MappingCase {
    int layout;
    uint32_t buttons;
    uint8_t expected;
};

class KeyLayouts : public InputSource, public ::testing::WithParamInterface<MappingCase> {};

// The directions and turns each layout gives for single buttons.
const MappingCase kMappingCases[] = {
    // normalA: key0 turns counter-clockwise, key1 clockwise.
    {0, In::kButtonLeft, L}, {0, In::kButtonRight, R}, {0, In::kButtonUp, U}, {0, In::kButtonDown, D},
    {0, In::kButtonKey0, CCW}, {0, In::kButtonKey1, CW}, {0, In::kButtonKey5, X}, {0, In::kButtonKey4, X},
    {0, In::kButtonKey2, 0}, {0, In::kButtonKey3, 0},
    // normalB swaps the two turn keys.
    {1, In::kButtonKey0, CW}, {1, In::kButtonKey1, CCW}, {1, In::kButtonUp, U},
    // arcadeA: up on key 5 and on the stick; key3 / key2 turn.
    {2, In::kButtonKey5, U}, {2, In::kButtonUp, U}, {2, In::kButtonKey3, CCW}, {2, In::kButtonKey2, CW},
    {2, In::kButtonKey0, X}, {2, In::kButtonKey4, 0},
    {3, In::kButtonKey3, CW}, {3, In::kButtonKey2, CCW},
    // tableA: the buttons are the directions; only key2 turns (clockwise).
    {4, In::kButtonKey3, L}, {4, In::kButtonKey1, R}, {4, In::kButtonDown, U}, {4, In::kButtonKey0, D},
    {4, In::kButtonKey2, CW}, {4, In::kButtonUp, X}, {4, In::kButtonLeft, 0}, {4, In::kButtonRight, 0},
    // tableB: the stick turns, and it never swaps.
    {5, In::kButtonKey2, U}, {5, In::kButtonLeft, CCW}, {5, In::kButtonRight, CW}, {5, In::kButtonKey0, D},
    // expertA: down on key 5 as well.
    {6, In::kButtonKey5, D}, {6, In::kButtonDown, D}, {6, In::kButtonKey0, CCW}, {6, In::kButtonKey1, CW},
    {6, In::kButtonKey3, X},
    {7, In::kButtonKey0, CW}, {7, In::kButtonKey1, CCW},
    // katate: every direction on a key too; key4 / key5 turn; key8 and bit 15 are extra.
    {8, In::kButtonKey3, L}, {8, In::kButtonKey1, R}, {8, In::kButtonKey2, U}, {8, In::kButtonKey0, D},
    {8, In::kButtonLeft, L}, {8, In::kButtonKey4, CCW}, {8, In::kButtonKey5, CW}, {8, In::kButtonKey8, X},
    {8, 0x8000, X},
    // A layout beyond the table maps nothing.
    {9, In::kButtonLeft, 0}, {127, In::kButtonKey1, 0},
};

TEST_P(KeyLayouts, ButtonGivesItsCommand)
{
    const MappingCase& c = GetParam();
    manager->setSceneKind(SceneKind::Versus);
    manager->setMatchKind(MatchKind::Ordinary);
    uint8_t keyLayout = static_cast<uint8_t>(c.layout | 0x80);  // bit 7 is the substitute mark
    player->bindEntry({nullptr, nullptr, &keyLayout});
    EXPECT_EQ(input->mapButtons(static_cast<uint16_t>(c.buttons)), c.expected)
        << "layout " << c.layout << " buttons 0x" << std::hex << c.buttons;
    // The free function gives the same table.
    EXPECT_EQ(Nubi::Input::mapButtonWord(static_cast<uint16_t>(c.buttons), c.layout & 0x7F, false), c.expected);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, KeyLayouts, ::testing::ValuesIn(kMappingCases));

// A profile word from a save file may hold any index: above 8 the match plays layout 0, as
// the option screen shows it.
TEST_F(InputSource, AProfileLayoutAboveEightPlaysLayoutZero)
{
    manager->setSceneKind(SceneKind::Single);
    for (uint32_t stored : {9u, 31u, 0x7FFFFu}) {
        playerTable.entries[0].game.profileFlags = (stored << 13) | 0x1E00;
        EXPECT_EQ(input->keyLayout(), 0) << stored;
    }
    playerTable.entries[0].game.profileFlags = 8u << 13;
    EXPECT_EQ(input->keyLayout(), 8);
}

TEST_F(InputSource, OutsideVersusPlayTheProfileChoosesTheLayout)
{
    manager->setSceneKind(SceneKind::Single);
    playerTable.entries[0].game.profileFlags = (1u << 13) | 0x1FFF;  // normalB, other bits set
    EXPECT_EQ(input->keyLayout(), 1);
    EXPECT_EQ(input->mapButtons(In::kButtonKey0), CW);
    // Versus play over the network also reads the profile.
    manager->setSceneKind(SceneKind::Versus);
    manager->setMatchKind(MatchKind::Network);
    EXPECT_EQ(input->keyLayout(), 1);
    // Roster games read the entry.
    manager->setSceneKind(SceneKind::Roster);
    uint8_t keyLayout = 6;
    player->bindEntry({nullptr, nullptr, &keyLayout});
    EXPECT_EQ(input->keyLayout(), 6);
}

TEST_F(InputSource, NoRotationRuleSilencesBothTurnKeysInEveryLayout)
{
    RuleRecord record = player->getRuleRecord();
    record.flags |= kRuleNoRotation;
    player->setRuleRecord(record);
    manager->setSceneKind(SceneKind::Roster);
    for (int layout = 0; layout < Nubi::Input::kLayoutCount; ++layout) {
        uint8_t keyLayout = static_cast<uint8_t>(layout);
        player->bindEntry({nullptr, nullptr, &keyLayout});
        const uint8_t all = input->mapButtons(0xFFFF);
        EXPECT_EQ(all & (CW | CCW), 0) << "layout " << layout;
        EXPECT_NE(all & (L | R | U | D), 0) << "layout " << layout;
    }
}

TEST_F(InputSource, BothAlternativesCombine)
{
    manager->setSceneKind(SceneKind::Roster);
    uint8_t keyLayout = Nubi::Input::kLayoutKatate;
    player->bindEntry({nullptr, nullptr, &keyLayout});
    EXPECT_EQ(input->mapButtons(In::kButtonLeft | In::kButtonKey1), L | R);
    EXPECT_EQ(Nubi::Input::keyMaskFor(8, 0, 1), In::kButtonKey3);
    EXPECT_EQ(Nubi::Input::keyMaskFor(8, 12, 0), 0) << "kind out of range";
    EXPECT_EQ(Nubi::Input::keyMaskFor(8, 0, 2), 0) << "alternative out of range";
    EXPECT_EQ(Nubi::Input::keyMaskFor(-1, 0, 0), 0) << "layout out of range";
}

// ---------------------------------------------------------------------------------------
// The wireless source
// ---------------------------------------------------------------------------------------

namespace {

// The matching object's input records as a peer link would fill them.
class FakeRecords : public Nubi::Input::IInputRecords {
public:
    using Packet = std::array<uint8_t, kPacketBytes>;

    uint32_t currentFrame() const override { return frame; }
    bool canSend() const override { return ready; }
    void send(const uint8_t packet[kPacketBytes]) override
    {
        Packet p{};
        for (int i = 0; i < kPacketBytes; ++i) p[i] = packet[i];
        sent.push_back(p);
    }
    bool peerPacket(int slot, uint32_t number, uint8_t packet[kPacketBytes]) override
    {
        auto it = peer.find({slot, number});
        if (it == peer.end()) return false;
        for (int i = 0; i < kPacketBytes; ++i) packet[i] = it->second[i];
        return true;
    }
    void clearPeerPacket(int slot, uint32_t number) override { peer.erase({slot, number}); }
    bool isGameRunning() const override { return true; }

    // A kind-22 packet of command bytes from a peer frame.
    void put(int slot, uint32_t number, std::vector<uint8_t> bytes, uint32_t senderFrame, int countOverride = -1)
    {
        Packet p{};
        p[0] = kKindInput;
        p[1] = static_cast<uint8_t>((countOverride >= 0 ? countOverride : static_cast<int>(bytes.size())) << 2);
        for (size_t i = 0; i < bytes.size() && i < 6; ++i) p[2 + i] = bytes[i];
        p[8] = static_cast<uint8_t>(senderFrame);
        p[9] = static_cast<uint8_t>(senderFrame >> 8);
        peer[{slot, number}] = p;
    }

    uint32_t frame = 40;
    bool ready = true;
    std::vector<Packet> sent;
    std::map<std::pair<int, uint32_t>, Packet> peer;
};

class WirelessSource : public PlayerHarness {
protected:
    void SetUp() override
    {
        PlayerHarness::SetUp();
        Nubi::Input::setInputRecords(&records);
        manager->setLocalSlot(0);
        manager->setPeerState(0, 1);
        manager->setPeerState(1, 1);
        local = addPlayer(0);
        remote = addPlayer(1);
        localInput = new Wireless(local, 0);
        remoteInput = new Wireless(remote, 1);
        local->setInput(localInput);
        remote->setInput(remoteInput);
    }
    void TearDown() override
    {
        Nubi::Input::setInputRecords(nullptr);
        PlayerHarness::TearDown();
    }

    FakeRecords records;
    Nubi::Player::NubiPlayer* local = nullptr;
    Nubi::Player::NubiPlayer* remote = nullptr;
    Wireless* localInput = nullptr;
    Wireless* remoteInput = nullptr;
};

} // namespace

TEST_F(WirelessSource, LocalBytesAreDelayedThreeFramesAndSent)
{
    EXPECT_EQ(localInput->newestFrame, 40u);
    std::vector<uint16_t> held;
    const uint32_t buttons[] = {In::kButtonLeft, In::kButtonRight, In::kButtonDown, In::kButtonUp, 0, 0};
    for (uint32_t b : buttons) {
        press(0, b);
        localInput->step();
        held.push_back(localInput->getHeld());
    }
    EXPECT_EQ(held, (std::vector<uint16_t>{0, 0, 0, L, R, D}));
    // Each frame's byte went out in a packet of its own, with the player's frame.
    ASSERT_EQ(records.sent.size(), 6u);
    EXPECT_EQ(records.sent[0][0], FakeRecords::kKindInput);
    EXPECT_EQ(records.sent[0][1] >> 2, 1);
    EXPECT_EQ(records.sent[0][2], L);
    EXPECT_EQ(records.sent[3][2], U);
}

TEST_F(WirelessSource, QueuedBytesWaitForAFreePacketAndGoSixAtATime)
{
    manager->start();
    records.ready = false;
    for (int i = 0; i < 8; ++i) {
        press(0, (i & 1) ? In::kButtonRight : In::kButtonLeft);
        localInput->step();
    }
    EXPECT_TRUE(records.sent.empty());
    records.ready = true;
    local->frameCounter = 77;
    localInput->sendPending();
    ASSERT_EQ(records.sent.size(), 1u);
    EXPECT_EQ(records.sent[0][1] >> 2, 6);
    EXPECT_EQ(records.sent[0][8], 77);
    EXPECT_EQ(local->getConfirmedFrame(), 77u);
    localInput->sendPending();
    ASSERT_EQ(records.sent.size(), 2u);
    EXPECT_EQ(records.sent[1][1] >> 2, 2);
    // With nothing queued the packet carries the frame only.
    localInput->sendPending();
    EXPECT_EQ(records.sent[2][0], 0);
    EXPECT_EQ(records.sent[2][2], 0);
}

// The frames a player counts before the match starts are its cabinet's own (the start call
// can last longer on one side): a packet sent then confirms no frame of the game, or the
// peer, whose confirmations never go back, would take the frames after the start as played.
TEST_F(WirelessSource, BeforeTheStartAPacketConfirmsNoFrame)
{
    local->frameCounter = 214;
    localInput->sendPending();
    ASSERT_EQ(records.sent.size(), 1u);
    EXPECT_EQ(records.sent[0][8], 0);
    EXPECT_EQ(records.sent[0][9], 0);
    EXPECT_EQ(local->getConfirmedFrame(), 0u);
    manager->start();
    local->frameCounter = 5;
    localInput->sendPending();
    ASSERT_EQ(records.sent.size(), 2u);
    EXPECT_EQ(records.sent[1][8], 5);
    EXPECT_EQ(local->getConfirmedFrame(), 5u);
}

TEST_F(WirelessSource, RemotePlayerStartsWithThreeEmptyFramesThenPlaysThePeerBytes)
{
    records.put(1, 40, {L, R, CW}, 12);
    remoteInput->receive();
    EXPECT_EQ(remoteInput->newestFrame, 41u);
    EXPECT_EQ(remote->getConfirmedFrame(), 12u);
    EXPECT_TRUE(remoteInput->hasPending());
    std::vector<uint16_t> held;
    for (int i = 0; i < 7; ++i) {
        remoteInput->step();
        held.push_back(remoteInput->getHeld());
    }
    EXPECT_EQ(held, (std::vector<uint16_t>{0, 0, 0, L, R, CW, 0}));
    EXPECT_FALSE(remoteInput->hasPending());
}

TEST_F(WirelessSource, CorruptCountTakesOnlyThePacketsSixBytes)
{
    records.put(1, 40, {1, 2, 3, 4, 5, 6}, 9, 63);
    remoteInput->receive();
    EXPECT_EQ(remoteInput->queuedCount(), 3 + 6);
}

TEST_F(WirelessSource, ConfirmedFrameNeverGoesBackwards)
{
    records.put(1, 40, {}, 30);
    records.put(1, 41, {}, 12);  // an older frame arriving late
    records.put(1, 42, {}, 31);
    remoteInput->receive();
    EXPECT_EQ(remoteInput->newestFrame, 43u);
    EXPECT_EQ(remote->getConfirmedFrame(), 31u);
    records.put(1, 43, {}, 5);
    remoteInput->receive();
    EXPECT_EQ(remote->getConfirmedFrame(), 31u);
}

TEST_F(WirelessSource, RemoteWithoutPeerDeliversNothingAndResetsItsWords)
{
    manager->setPeerState(1, 0);
    records.put(1, 40, {L}, 1);
    remoteInput->receive();
    remoteInput->step();
    EXPECT_EQ(remoteInput->getHeld(), 0);
    EXPECT_EQ(remoteInput->getPreviousHeld(), NubiInputBase::kInitialPreviousHeld);
    EXPECT_EQ(remoteInput->queuedCount(), 4) << "nothing was taken";
}

TEST_F(WirelessSource, LocalWithoutPeerPlaysItsOwnButtonsAtOnce)
{
    manager->setPeerState(0, 0);
    press(0, In::kButtonRight);
    localInput->step();
    EXPECT_EQ(localInput->getHeld(), R);
}

// The bytes of an internet match are traded: the other cabinet's copy of each source reads
// the same words, so a resume on this cabinet takes no byte and changes no word.
TEST_F(WirelessSource, AResumeTakesNoByteAndChangesNoWord)
{
    records.put(1, 40, {L, CW, CW}, 3);
    remoteInput->receive();
    press(0, In::kButtonKey1);
    localInput->step();
    remoteInput->step();
    const int queued = remoteInput->queuedCount();
    const uint16_t previous[2] = {localInput->getPreviousHeld(), remoteInput->getPreviousHeld()};
    press(0, In::kButtonKey0);
    localInput->resume();
    remoteInput->resume();
    EXPECT_EQ(remoteInput->queuedCount(), queued);
    EXPECT_EQ(localInput->getPreviousHeld(), previous[0]);
    EXPECT_EQ(remoteInput->getPreviousHeld(), previous[1]);
    EXPECT_EQ(records.sent.size(), 1u);
}

TEST_F(WirelessSource, AFullQueueDropsBytesInsteadOfOverwriting)
{
    for (uint32_t f = 0; f < 60; ++f) records.put(1, 40 + f, {1, 2, 3, 4, 5, 6}, f);
    remoteInput->receive();
    EXPECT_EQ(remoteInput->queuedCount(), Wireless::kQueueSize);
    EXPECT_EQ(remoteInput->newestFrame, 100u);
}

} // namespace input_source_test
