#pragma once

#include <cstdint>

// The wait of a network match's setup screen for its peers (an entry or leave point, or the
// exchange holding the screen). A peer that has gone quiet is given up after kLimit frames. A
// peer still heard on the link is only slower: a loaded machine may still be counting down
// the room's start, or loading the screen, while this one waits at its entry. It is waited
// for as long as kLimit frames take at an eighth of this machine's pace, so that a slow
// cabinet still meets, and no trickle of packets can hold the screen for ever.
class SetupStall {
public:
    static constexpr uint32_t kLimit = 600;
    static constexpr uint32_t kSlowPeerFactor = 8;

    // One frame spent waiting; true on the one frame the wait is given up (the match is then
    // aborted once, however long the screen stays).
    bool count(bool peerHeard)
    {
        ++frames_;
        if (!peerHeard) ++quietFrames_;
        if (givenUp_ || (quietFrames_ <= kLimit && frames_ <= kLimit * kSlowPeerFactor)) return false;
        givenUp_ = true;
        return true;
    }
    // A frame that did not wait.
    void reset()
    {
        frames_ = 0;
        quietFrames_ = 0;
        givenUp_ = false;
    }
    uint32_t frames() const { return frames_; }

private:
    uint32_t frames_ = 0;
    uint32_t quietFrames_ = 0;
    bool givenUp_ = false;
};
