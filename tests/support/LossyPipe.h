#pragma once

#include "online/PacketMediator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Two endpoints joined in memory by a link that loses, repeats, delays and so reorders
// packets, driven by a frame counter instead of a clock: a packet sent on frame f comes out of
// the other end on a frame between f + minDelay and f + maxDelay. Everything it decides comes
// from one seeded generator, so a run repeats exactly.
namespace support {

class LossyPipe {
public:
    struct Setup {
        uint32_t seed = 1;
        int lossPercent = 0;
        int duplicatePercent = 0;
        int minDelay = 1;
        int maxDelay = 1;  // a spread above minDelay reorders packets
    };

    explicit LossyPipe(const Setup& setup);

    // A packet service's sender that puts its packets into one side of the pipe.
    class Sender : public PacketMediator {
    public:
        Sender(LossyPipe& pipe, int side) : pipe(pipe), side(side) {}
        bool send(int, int, const uint8_t* data, size_t length) override
        {
            pipe.send(side, data, length);
            ++packets;
            if (length > largest) largest = length;
            return true;
        }
        LossyPipe& pipe;
        int side;
        uint32_t packets = 0;
        size_t largest = 0;  // the longest packet sent
    };

    // Send from `side` (0 or 1) to the other side on the current frame.
    void send(int side, const uint8_t* data, size_t length);
    // The packets due at `side` on the current frame, in arrival order (valid until the next
    // call).
    const std::vector<std::vector<uint8_t>>& receive(int side);
    // Move to the next frame.
    void advance() { ++frame; }
    uint32_t currentFrame() const { return frame; }

    uint32_t sent = 0;
    uint32_t lost = 0;
    uint32_t duplicated = 0;

private:
    struct InFlight {
        uint32_t due;
        uint32_t order;
        std::vector<uint8_t> bytes;
    };
    uint32_t draw();
    void enqueue(int side, const uint8_t* data, size_t length);

    Setup setup;
    uint32_t state;
    uint32_t frame = 0;
    uint32_t order = 0;
    std::vector<InFlight> flight[2];
    std::vector<std::vector<uint8_t>> due;
};

} // namespace support
