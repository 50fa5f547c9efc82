#pragma once

#include "platform/ByteReader.h"

#include <cstdint>

// Keeps two linked cabinets on the same multi-player select: the cabinet that is not a linked
// guest (the host, or a cabinet without a link) sends compact input events through the link's
// user data; a linked guest queues the host's events and applies them in place of its own
// buttons. A watchdog aborts the network match when the screen stays faded too long.
class MinnadeSelectRelay {
public:
    static constexpr int32_t kRingSize = 64;
    static constexpr int32_t kEventBytes = 8;
    static constexpr int32_t kPacketBytes = 16;
    static constexpr uint8_t kEventKind = 2;
    static constexpr uint8_t kPeersInStep = 3;  // the first byte every peer shows at the gate
    static constexpr uint32_t kWatchdogFrames = 600;
    static constexpr float kFadeBound = 8.0f;
    static constexpr int32_t kMaxEqualDropped = 7;

    // Event buttons (bytes 2-3).
    static constexpr uint16_t kButtonDecide = 0x1;
    static constexpr uint16_t kButtonBack = 0x2;
    static constexpr uint16_t kButtonKey3 = 0x400;  // the hint key
    static constexpr uint16_t kButtonKey2 = 0x800;
    static constexpr uint16_t kKnownButtons = kButtonDecide | kButtonBack | kButtonKey3 | kButtonKey2;

    // Flags word.
    static constexpr uint32_t kFlagDraining = 0x4;
    static constexpr uint32_t kFlagSendRan = 0x8;
    static constexpr uint32_t kFlagSendRequested = 0x10;
    static constexpr uint32_t kFlagPeersInStep = 0x20;
    static constexpr uint32_t kFlagLeavePending = 0x40;

    // One menu input event as it travels: byte 0 kind (bits 0-3), extra copies to queue on
    // receipt (bits 4-6) and "a second event follows" (bit 7, first event of a packet);
    // byte 1 cursor + 1 (0 none); bytes 2-3 buttons, little-endian; bytes 4-7 zero.
    struct Event {
        uint8_t bytes[kEventBytes] = {};

        uint8_t kind() const { return bytes[0] & 0x0F; }
        int32_t extraCopies() const { return (bytes[0] >> 4) & 0x7; }
        bool followed() const { return (bytes[0] & 0x80) != 0; }
        // The cursor named (-1 none).
        int32_t cursor() const { return static_cast<int32_t>(bytes[1]) - 1; }
        uint16_t buttons() const
        {
            ByteReader reader(bytes, sizeof bytes, ByteReader::Order::Little);
            reader.seek(2);
            return reader.u16();
        }
        bool operator==(const Event& other) const;
    };

    // An event of this cabinet: kind 2, the cursor (-1: none) and the buttons.
    static Event makeEvent(int32_t cursor, uint16_t buttons);
    // Whether a received event may act: kind 2, a cursor byte naming one of `cursorCount`
    // entries (or none), only known buttons and the four spare bytes zero.
    static bool isAcceptable(const Event& event, int32_t cursorCount);

    // Ring and local bits cleared; the outgoing user data cleared while the network runs.
    void reset();
    // Clear the outgoing user data while the network runs (the screen's destruction).
    void release();

    // Queue (extra copies + 1) copies of the event, bits 4-7 of byte 0 cleared; false when the
    // ring filled before all were queued.
    bool push(const Event& event);
    // Take the head event and drop up to seven equal events after it; false when empty.
    bool pop(Event& out);
    bool full() const { return count >= kRingSize; }
    bool empty() const { return count == 0; }

    // The fade watchdog of one frame; true when it aborted the network match.
    bool watchdog(float fade);
    // The start gate and the receive step; false when the frame ends here. `cursorCount`
    // bounds the cursors a received event may name.
    bool receive(int32_t cursorCount);
    // On a linked guest: the event to apply this frame (the last cursor with no buttons when
    // none is queued).
    const Event& nextGuestEvent();
    // After the screen's own step: drain bookkeeping and the send step. `cursor` is the
    // cursor now, `cursorAtStart` the one at the start of the frame.
    void endFrame(int32_t cursor, int32_t cursorAtStart);
    // The screen leaves: the queue drains before the cabinet stops relaying.
    void requestLeave() { flags |= kFlagLeavePending; }

    // The network manager counts as running: phase not idle and the connection started.
    static bool networkRunning();
    // Running, with a connected link on which this cabinet is not the host.
    static bool linkedGuest();

    uint32_t flags = 0;
    Event ring[kRingSize];
    uint8_t head = 0;
    uint8_t tail = 0;
    uint8_t count = 0;
    uint16_t localButtons = 0;
    Event applying;
    float lastFade = 0.0f;
    uint32_t fadedFrames = 0;
    uint8_t faded = 1;
};
