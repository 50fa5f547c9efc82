/*
 * Button words become command bytes by testing them against a table of masks per layout, and each
 * frame's byte is compared with the last one to find new presses and repeats. The step of the base
 * source pulls one byte through the virtual readByte, so the wireless source changes only where
 * the byte comes from. There the local side queues its byte for sending and plays it late from a
 * ring, while the remote side plays from a queue that receive() fills. step() does not call
 * receive() itself, so the caller has to run it for remote bytes to arrive. Both sides reach the
 * peer through one shared records pointer, which may be null.
 */
#include "match/Input.h"

#include "match/NubiManager.h"
#include "match/Player.h"
#include "platform/ByteReader.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/ProfileKeyLayout.h"
#include "runtime/SceneId.h"

namespace Nubi::Input {

namespace {

using ::Input::kButtonDown;
using ::Input::kButtonKey0;
using ::Input::kButtonKey1;
using ::Input::kButtonKey2;
using ::Input::kButtonKey3;
using ::Input::kButtonKey4;
using ::Input::kButtonKey5;
using ::Input::kButtonKey8;
using ::Input::kButtonLeft;
using ::Input::kButtonRight;
using ::Input::kButtonUp;

// Kinds 0 to 3 are the directions, 4 and 5 the turns, and 6, 8, 10 and 11 all feed one extra
// command. Kinds 7 and 9 are zero in every group and are not read by the mapping.
constexpr int kKinds = 12;
constexpr int kGroups = 6;

// Masks by layout group, kind and alternative. Groups: normal, arcade, tableA, tableB,
// expert, katate.
constexpr uint16_t kKeyMasks[kGroups][kKinds][2] = {
    // normal
    {{kButtonLeft, 0}, {kButtonRight, 0}, {kButtonUp, 0}, {kButtonDown, 0}, {kButtonKey0, 0}, {kButtonKey1, 0},
     {kButtonKey5, 0}, {0, 0}, {kButtonKey4, 0}, {0, 0}, {0, 0}, {0, 0}},
    // arcade
    {{kButtonLeft, 0}, {kButtonRight, 0}, {kButtonKey5, kButtonUp}, {kButtonDown, 0}, {kButtonKey3, 0},
     {kButtonKey2, 0}, {kButtonKey0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    // tableA
    {{kButtonKey3, 0}, {kButtonKey1, 0}, {kButtonDown, 0}, {kButtonKey0, 0}, {0, 0}, {kButtonKey2, 0},
     {kButtonUp, 0}, {0, 0}, {kButtonKey4, 0}, {0, 0}, {0, 0}, {0, 0}},
    // tableB
    {{kButtonKey3, 0}, {kButtonKey1, 0}, {kButtonKey2, 0}, {kButtonKey0, 0}, {kButtonLeft, 0}, {kButtonRight, 0},
     {kButtonUp, 0}, {0, 0}, {kButtonKey4, 0}, {0, 0}, {0, 0}, {0, 0}},
    // expert
    {{kButtonLeft, 0}, {kButtonRight, 0}, {kButtonUp, 0}, {kButtonDown, kButtonKey5}, {kButtonKey0, 0},
     {kButtonKey1, 0}, {kButtonKey3, 0}, {0, 0}, {kButtonKey4, 0}, {0, 0}, {0, 0}, {0, 0}},
    // katate
    {{kButtonLeft, kButtonKey3}, {kButtonRight, kButtonKey1}, {kButtonUp, kButtonKey2}, {kButtonDown, kButtonKey0},
     {kButtonKey4, 0}, {kButtonKey5, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0x8000, 0}, {kButtonKey8, 0}},
};

// Indexed by layout number. The A and B forms of normal, arcade and expert share a group and
// differ only in the turn swap made while mapping; the two table layouts have a group each.
constexpr int kGroupOfLayout[kLayoutCount] = {0, 0, 1, 1, 2, 3, 4, 4, 5};

// Held but not owned: whoever sets it must keep the object alive until the pointer is replaced or
// set to null.
IInputRecords* liveRecords = nullptr;

void writeLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

// The 0 returned for a bad argument matches no button, so an unknown layout yields no commands
// instead of reading outside the table.
uint16_t keyMaskFor(int layout, int kind, int alternative)
{
    if (layout < 0 || layout >= kLayoutCount || kind < 0 || kind >= kKinds || alternative < 0 || alternative > 1)
        return 0;
    return kKeyMasks[kGroupOfLayout[layout]][kind][alternative];
}

namespace {

// One alternative's contribution to the command byte.
uint8_t mapAlternative(uint16_t w, int layout, int alternative, bool noRotation,
                       uint16_t (*mask)(const void*, int, int, int), const void* context)
{
    // The mask comes through a function pointer so that the plain table and a source's virtual
    // keyMask share this mapping.
    auto k = [&](int kind) { return mask(context, layout, kind, alternative); };
    uint8_t b = 0;
    if (w & k(0)) b |= kCommandLeft;
    if (w & k(1)) b |= kCommandRight;
    if (w & k(2)) b |= kCommandUp;
    if (w & k(3)) b |= kCommandDown;
    if (w & (k(10) | k(6))) b |= kCommandExtraA;
    if (w & (k(11) | k(8))) b |= kCommandExtraA;
    if (!noRotation) {
        // The B layouts swap the two rotation keys; the table layouts never swap.
        const int u = layout == kLayoutTableA || layout == kLayoutTableB ? 0 : (layout & 1);
        // With layout 0, u is 0 and kind 5 turns right; with layout 1, u is 1, so kind 4 turns
        // right and kind 5 turns left.
        if (w & k(5 - u)) b |= kCommandTurnRight;
        if (w & k(4 + u)) b |= kCommandTurnLeft;
    }
    return b;
}

uint16_t tableMask(const void*, int layout, int kind, int alternative) { return keyMaskFor(layout, kind, alternative); }

uint16_t sourceMask(const void* context, int layout, int kind, int alternative)
{
    return static_cast<const NubiInputBase*>(context)->keyMask(layout, kind, alternative);
}

} // namespace

// Needs no player or source. Both alternatives are combined, so in the arcade layouts either
// kButtonKey5 or kButtonUp gives kCommandUp.
uint8_t mapButtonWord(uint16_t word, int layout, bool noRotation)
{
    uint8_t b = 0;
    for (int a = 0; a < 2; ++a) b |= mapAlternative(word, layout, a, noRotation, tableMask, nullptr);
    return b;
}

IInputRecords* inputRecords() { return liveRecords; }
void setInputRecords(IInputRecords* records) { liveRecords = records; }

// ---------------------------------------------------------------------------------------
// The local source
// ---------------------------------------------------------------------------------------

NubiInputBase::NubiInputBase(Player::NubiPlayerBase* owner, uint32_t device)
    : WorkClass(owner), player(owner), deviceIndex(device)
{
}

// A frame without a byte clears the three output words but keeps previousHeld and the repeat
// counters, so a key held across the gap is not a new press afterwards.
void NubiInputBase::step()
{
    if (!enabled) {
        reset();
        return;
    }
    uint8_t b = 0;
    if (readByte(&b)) {
        // Only bits that were up last time remain: a previous 0x01 and a new 0x21 give 0x20. This
        // has to come before previousHeld is overwritten.
        pressed = static_cast<uint16_t>(b & ~previousHeld);
        held = b;
        repeat = repeatPulses(b);
        previousHeld = b;
        return;
    }
    held = 0;
    repeat = 0;
    pressed = 0;
}

void NubiInputBase::reset()
{
    held = 0;
    // 0x3C covers up, down and both turns. Left and right are not in it, so a direction held at
    // this moment still counts as pressed on the next byte.
    previousHeld = kInitialPreviousHeld;
    repeat = 0;
    pressed = 0;
    for (RepeatPair& pair : repeatPairs) pair = {};
    words[0] = words[1] = 0;
}

void NubiInputBase::resume()
{
    if (!enabled) return;
    uint8_t b = 0;
    if (!readByte(&b)) return;
    previousHeld = b;
    pressed = 0;
}

bool NubiInputBase::readByte(uint8_t* out)
{
    *out = mapButtons(deviceButtons());
    return true;
}

uint16_t NubiInputBase::keyMask(int layout, int kind, int alternative) const
{
    return keyMaskFor(layout, kind, alternative);
}

uint16_t NubiInputBase::deviceButtons() const
{
    if (deviceIndex >= static_cast<uint32_t>(::Input::kPlayerCount)) return 0;
    return static_cast<uint16_t>(::Input::inputPlayerStates[deviceIndex].held & 0xFFFF);
}

// Outside roster scenes and ordinary versus matches, every player uses the layout from the first
// player table entry, whatever their own entry says.
int NubiInputBase::keyLayout() const
{
    const int scene = managerInstance ? managerInstance->getSceneKind() : 0;
    const int match = managerInstance ? managerInstance->getMatchKind() : 0;
    if (scene == SceneKind::Roster || (scene == SceneKind::Versus && match == MatchKind::Ordinary))
        return player ? (player->entryKeyLayout() & 0x7F) : 0;
    return profileKeyLayout(playerTable.entries[0].game.profileFlags);
}

// Unlike mapButtonWord, this takes layout and rotation rule from the player and masks from the
// virtual keyMask, so a derived source can change them.
uint8_t NubiInputBase::mapButtons(uint16_t word) const
{
    const int layout = keyLayout();
    const bool noRotation = player && (player->getRuleRecord().flags & kRuleNoRotation);
    uint8_t b = 0;
    const int alternatives = alternativeCount();
    for (int a = 0; a < alternatives && a < 2; ++a) b |= mapAlternative(word, layout, a, noRotation, sourceMask, this);
    return b;
}

// Call once per frame, since each call advances the counters. A key held from frame 1 pulses on
// frame 1, counts down from 9 over frames 2 to 10, then pulses on 11, 12 and so on. Releasing it
// starts the pattern over.
uint16_t NubiInputBase::repeatPulses(uint8_t b)
{
    uint16_t pulses = 0;
    for (int k = 0; k < 8; ++k) {
        const uint8_t bit = static_cast<uint8_t>(1u << k);
        RepeatPair& pair = repeatPairs[k];
        if (!(b & bit)) {
            pair = {};
            continue;
        }
        if (pair.countdown > 0) {
            --pair.countdown;
            continue;
        }
        pulses |= bit;
        if (!pair.started) {
            // The second pulse comes ten frames after the first, then every frame.
            pair.started = 1;
            pair.countdown = 9;
        }
    }
    return pulses;
}

// ---------------------------------------------------------------------------------------
// The wireless source
// ---------------------------------------------------------------------------------------

Wireless::Wireless(Player::NubiPlayerBase* owner, int slotNumber) : NubiInputBase(owner, static_cast<uint32_t>(slotNumber))
{
    slot = static_cast<uint8_t>(slotNumber & 3);
    const int localSlot = managerInstance ? managerInstance->getLocalSlot() : 0;
    local = slotNumber == localSlot ? 1 : 0;
    if (IInputRecords* records = inputRecords()) newestFrame = records->currentFrame();
    if (!local) {
        // The internet matching always buffers input: a remote player starts three frames late.
        skipCount = 3;
        // These three zeros match the local delay of 3, so a byte read on one side's frame N is
        // played on frame N+3 by both.
        for (int i = 0; i < 3; ++i) pushQueue(0);
    }
}

void Wireless::pushQueue(uint8_t b)
{
    // A full queue drops the byte rather than overwrite unread ones; the silence watchdog
    // ends a match whose peer runs that far ahead.
    if (queueCount >= kQueueSize) return;
    // The write position follows from the read position and the count: reading at 250 with 10
    // waiting writes at 260 % 256 = 4. The count is 16 bits wide because a full queue holds 256,
    // which a byte cannot express.
    queue[(queueRead + queueCount) % kQueueSize] = b;
    ++queueCount;
}

void Wireless::step()
{
    // The base step comes first because it queues this frame's byte, which sendPending can then
    // send in the same frame.
    NubiInputBase::step();
    if (local) sendPending();
}

// Moves only the receive position, and only forward; packets for the frames passed over are not
// read. The queue, the ring and the key words stay as they are.
void Wireless::reset()
{
    IInputRecords* records = inputRecords();
    if (records && records->currentFrame() + 1 > newestFrame) newestFrame = records->currentFrame() + 1;
}

bool Wireless::readBuffered(uint8_t* out)
{
    const bool mayStep = player && player->canStep();
    const int peerState = managerInstance ? managerInstance->getPeerState(slot) : 0;
    if (!local) {
        // A waiting player takes nothing from the queue, so no byte is lost and the order of play
        // is kept.
        if (!mayStep) return false;
        if (peerState != 1) {
            NubiInputBase::reset();
            return false;
        }
        if (queueCount == 0) return false;
        uint8_t b = queue[queueRead];
        queue[queueRead] = 0;
        queueRead = static_cast<uint8_t>((queueRead + 1) % kQueueSize);
        --queueCount;
        if (skipCount > 0) {
            b = 0;
            --skipCount;
        }
        *out = b;
        return true;
    }
    if (!mayStep) return false;
    const uint8_t b = mapButtons(deviceButtons());
    if (peerState != 1) {
        // The base version is named because this class's own reset leaves the key words alone.
        NubiInputBase::reset();
        *out = b;
        return true;
    }
    pushQueue(b);
    ring[(ringHead + ringCount) % kRingSize] = b;
    if (ringCount < kRingSize) ++ringCount;
    else ringHead = static_cast<uint8_t>((ringHead + 1) % kRingSize);
    // With a delay of 3, the first three frames give 0 and the fourth gives the first byte. The
    // delay must stay below kRingSize: the count stops at 32 and could never exceed it, leaving
    // the output at 0.
    if (ringCount > delay) {
        *out = ring[ringHead];
        ringHead = static_cast<uint8_t>((ringHead + 1) % kRingSize);
        --ringCount;
    } else {
        *out = 0;
    }
    return true;
}

// Only looks, without taking the packet or moving newestFrame. A packet that carries just a frame
// counter does not count as input.
bool Wireless::hasPending() const
{
    if (local) return false;
    if (queueCount > 0) return true;
    IInputRecords* records = inputRecords();
    if (!records || !records->isGameRunning()) return false;
    uint8_t packet[IInputRecords::kPacketBytes] = {};
    return records->peerPacket(slot, newestFrame, packet) && packet[0] == IInputRecords::kKindInput;
}

void Wireless::receive()
{
    IInputRecords* records = inputRecords();
    if (!records || local) return;
    uint8_t packet[IInputRecords::kPacketBytes];
    // Packets are taken strictly by frame number, so the loop stops at the first one that has not
    // arrived, even if later ones have.
    while (records->peerPacket(slot, newestFrame, packet)) {
        ByteReader reader(packet, sizeof packet, ByteReader::Order::Little);
        const uint8_t kind = reader.u8();
        const uint8_t countByte = reader.u8();
        if (kind == 0 || kind == IInputRecords::kKindInput) {
            // A late or forged record never moves the confirmed frame back: the run checks
            // would let players run ahead of frames the peer has already passed.
            reader.seek(8);
            const uint32_t confirmed = reader.u32();
            if (player && confirmed > player->getConfirmedFrame()) player->setConfirmedFrame(confirmed);
            if (kind == IInputRecords::kKindInput) {
                // A count beyond the packet's six data bytes is a corrupt record: only the
                // bytes the packet holds are taken.
                int count = countByte >> 2;
                if (count > IInputRecords::kPacketCapacity) count = IInputRecords::kPacketCapacity;
                // The counter at byte 8 was read first, so the reader goes back to where the
                // command bytes begin.
                reader.seek(2);
                for (int i = 0; i < count; ++i) pushQueue(reader.u8());
            }
        }
        // Clearing must come before the increment, as both refer to the packet just handled.
        records->clearPeerPacket(slot, newestFrame);
        ++newestFrame;
    }
}

void Wireless::sendPending()
{
    IInputRecords* records = inputRecords();
    // When nothing can be sent, the bytes stay queued and go out later, up to six in one packet.
    if (!records || !records->canSend()) return;
    uint8_t packet[IInputRecords::kPacketBytes] = {};
    // Until the match starts no frame of the game is played: the frames the player counts
    // before it are this cabinet's own, and a confirmation never goes back at the peer.
    const bool started = !managerInstance || !managerInstance->isIdle();
    const uint32_t frame = player && started ? player->getFrame() : 0;
    writeLe32(packet + 8, frame);
    if (player) player->setConfirmedFrame(frame);
    if (queueCount > 0) {
        int n = 0;
        while (queueCount > 0 && n < packetCapacity && n < IInputRecords::kPacketCapacity) {
            packet[2 + n++] = queue[queueRead];
            queueRead = static_cast<uint8_t>((queueRead + 1) % kQueueSize);
            --queueCount;
        }
        packet[0] = IInputRecords::kKindInput;
        // Three bytes are written as 12, and receive() shifts that back to 3. With an empty queue
        // the kind stays 0 and the packet still delivers the frame counter.
        packet[1] = static_cast<uint8_t>(n << 2);
    }
    records->send(packet);
}

} // namespace Nubi::Input
