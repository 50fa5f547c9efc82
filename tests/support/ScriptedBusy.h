#pragma once

// How long a scripted online object stays busy after each operation it begins (a start, a
// stop or a request): a number of its own updates, or for ever; and how the operation ends.

#include <cstdint>

namespace support {

struct ScriptedBusy {
    static constexpr int kForever = -1;

    // Begin an operation: busy for `frames` updates (kForever: it never ends).
    void begin()
    {
        left = frames;
        ++begun;
    }
    // One update of the object.
    void step()
    {
        if (left > 0) --left;
    }
    bool busy() const { return left != 0; }

    int frames = 0;
    // What isSucceeded answers.
    bool succeeds = true;
    int left = 0;
    uint32_t begun = 0;
};

} // namespace support
