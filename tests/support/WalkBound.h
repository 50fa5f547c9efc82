#pragma once

// The bound of a walk of unpaced frames that waits for something: a scene, a state, a file.
// Unpaced frames come as fast as the processor allows, and a scene whose reads, save data or
// set-up are still on another thread's way turns a frame every few tens of microseconds
// meanwhile; on a loaded machine those waits alone take thousands of frames, so a bound in
// frames runs out on a walk still making its way. A bound in time alone would do the same
// on a machine so slow that the game's own frames do not fit. So the walk goes on while it
// is under its frames or under its time, whichever lasts longer: a walk that truly never
// arrives still ends.

#include <chrono>

namespace support {

class WalkBound {
public:
    WalkBound(int frames, std::chrono::seconds time)
        : frames_(frames), time_(time), start_(std::chrono::steady_clock::now())
    {
    }

    // Whether the walk may turn another frame after `turned` of them.
    bool goesOn(int turned) const
    {
        return turned < frames_ || std::chrono::steady_clock::now() - start_ < time_;
    }

private:
    int frames_;
    std::chrono::seconds time_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace support
