#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// A player's input source: turns the button word of the player's input-service record into
// the command byte the piece operators act on, through the key layout chosen for the player,
// and keeps the held, newly pressed and auto-repeated forms of that byte for the frame.
// `Wireless` is the source of an internet match without the message exchange: it trades
// command bytes with the peer through the matching object's input records.

namespace Nubi::Player { class NubiPlayerBase; }

namespace Nubi::Input {

// The command bits (also what replays and the message exchange carry).
enum Command : uint8_t {
    kCommandLeft = 0x01,
    kCommandRight = 0x02,
    kCommandUp = 0x04,          // a hard drop where the rule makes up one
    kCommandDown = 0x08,        // soft drop
    kCommandTurnLeft = 0x10,    // rotate counter-clockwise
    kCommandTurnRight = 0x20,   // rotate clockwise
    kCommandExtraA = 0x40,      // carried, never acted on
    kCommandExtraB = 0x80,
};

// The key layouts a player can choose (low 7 bits of the entry's layout byte, bits 13 and up
// of the profile word).
enum KeyLayout : int {
    kLayoutNormalA = 0,
    kLayoutNormalB = 1,
    kLayoutArcadeA = 2,
    kLayoutArcadeB = 3,
    kLayoutTableA = 4,
    kLayoutTableB = 5,
    kLayoutExpertA = 6,
    kLayoutExpertB = 7,
    kLayoutKatate = 8,
    kLayoutCount = 9,
};

// The key-mask table: the button bits a key kind (0-11) answers to in a layout, for
// alternative 0 or 1. A layout outside 0..8 and kinds or alternatives out of range give 0.
uint16_t keyMaskFor(int layout, int kind, int alternative);

// The command byte of a button word under a layout; `noRotation` (rule flag 0x2000)
// suppresses both rotation bits.
uint8_t mapButtonWord(uint16_t word, int layout, bool noRotation);

// The common root of the input sources.
class NubiInputCommon {
public:
    virtual ~NubiInputCommon() = default;
};

// The local input source: reads its device's record of the input service.
class NubiInputBase : public TaskBase::WorkClass, public NubiInputCommon {
public:
    static constexpr uint16_t kInitialPreviousHeld = 0x3C;

    // Attached to the player's task; reads the input-service record `deviceIndex`.
    NubiInputBase(Player::NubiPlayerBase* player, uint32_t deviceIndex);
    ~NubiInputBase() override = default;

    // One frame: the held, pressed and repeat words from the byte `readByte` delivers.
    virtual void step();
    // Clear the words and repeat state; the previous word is primed so that keys already
    // held do not count as pressed.
    virtual void reset();
    // Play goes on after a pause: the buttons held now count as held on the last frame, so
    // none of them is a new press on the next one.
    virtual void resume();
    // The command byte of this frame; false when none is delivered.
    virtual bool readByte(uint8_t* out);
    virtual int alternativeCount() const { return 2; }
    virtual uint16_t keyMask(int layout, int kind, int alternative) const;

    // The command byte of a button word through the player's key layout.
    uint8_t mapButtons(uint16_t word) const;
    // The auto-repeat pulses of a held byte (advances the per-bit counters).
    uint16_t repeatPulses(uint8_t held);
    // The key layout in force for the player (0..8).
    int keyLayout() const;

    uint16_t getHeld() const { return held; }
    uint16_t getPressed() const { return pressed; }
    uint16_t getRepeat() const { return repeat; }
    uint16_t getPreviousHeld() const { return previousHeld; }
    uint32_t getDeviceIndex() const { return deviceIndex; }
    void setDeviceIndex(uint32_t index) { deviceIndex = index; }
    bool isEnabled() const { return enabled != 0; }
    void setEnabled(bool on) { enabled = on ? 1 : 0; }
    Player::NubiPlayerBase* getPlayer() const { return player; }

    // The button word of the device's record (0 for a device outside the records).
    uint16_t deviceButtons() const;

    struct RepeatPair {
        uint8_t started;
        uint8_t countdown;
    };

    Player::NubiPlayerBase* player;
    uint32_t deviceIndex;
    uint16_t held = 0;
    uint16_t previousHeld = kInitialPreviousHeld;
    uint16_t repeat = 0;
    uint16_t pressed = 0;
    uint32_t words[2] = {};
    RepeatPair repeatPairs[8] = {};
    uint8_t enabled = 1;
};

// The matching object's input records, as the wireless source trades them. One record is
// a packet of 12 bytes: kind (22 input), data count x 4 in bits 2-7 of byte 1, up to six
// command bytes, and the sender's frame counter (bytes 8-11, little-endian).
class IInputRecords {
public:
    static constexpr uint8_t kKindInput = 22;
    static constexpr int kPacketBytes = 12;
    static constexpr int kPacketCapacity = 6;

    virtual ~IInputRecords() = default;
    // The matching object's current frame.
    virtual uint32_t currentFrame() const = 0;
    // Whether the own outgoing packet is free and the object is ready to send it.
    virtual bool canSend() const = 0;
    // Hand over the own outgoing packet.
    virtual void send(const uint8_t packet[kPacketBytes]) = 0;
    // The peer packet of a slot for a frame number; false when it has not arrived.
    virtual bool peerPacket(int slot, uint32_t frame, uint8_t packet[kPacketBytes]) = 0;
    // Clear the kind of the peer packet of a slot for a frame number.
    virtual void clearPeerPacket(int slot, uint32_t frame) = 0;
    // Whether the matching object's game runs.
    virtual bool isGameRunning() const = 0;
};

// The live input records, null outside internet matches.
IInputRecords* inputRecords();
void setInputRecords(IInputRecords* records);

// The input source of an internet match: the local slot delays its own bytes and sends them;
// a remote slot plays the bytes received from the peer.
class Wireless : public NubiInputBase {
public:
    static constexpr int kQueueSize = 256;
    static constexpr int kRingSize = 32;

    // For the player of a slot; the local slot gets the delay ring, a remote slot starts
    // with three empty frames.
    Wireless(Player::NubiPlayerBase* player, int slot);
    ~Wireless() override = default;

    void step() override;
    void reset() override;
    // Nothing: the bytes of both players are traded with the peer, whose copy of this source
    // must read the same words frame for frame.
    void resume() override {}
    bool readByte(uint8_t* out) override { return readBuffered(out); }

    // The byte of this frame by the wireless rules.
    bool readBuffered(uint8_t* out);
    // Whether a remote slot has input waiting.
    bool hasPending() const;
    // Fetch the peer's input records for a remote slot (the match manager's receive step).
    void receive();
    // Send queued local bytes when the matching object can take a packet.
    void sendPending();

    bool isLocal() const { return local != 0; }
    int queuedCount() const { return queueCount; }

    uint32_t newestFrame = 0;
    uint8_t queue[kQueueSize] = {};
    uint8_t queueRead = 0;
    uint16_t queueCount = 0;
    uint8_t ring[kRingSize] = {};
    uint8_t ringHead = 0;
    uint8_t ringCount = 0;
    uint8_t delay = 3;
    uint8_t skipCount = 0;
    uint8_t packetCapacity = IInputRecords::kPacketCapacity;
    uint8_t local = 0;
    uint8_t slot = 0;

private:
    void pushQueue(uint8_t b);
};

} // namespace Nubi::Input
