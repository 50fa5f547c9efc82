#pragma once

#include <cstdint>

class ButtonGuide;

// What a menu screen reaches of the menu sequencer that runs it: the sequencer's shared
// button-guide bar and its request for the next menu screen. The sequencer installs itself
// here while it lives; with none installed a screen runs as a scene of its own.
class MenuSequencerLink {
public:
    // Menu screen id of "back": the sequencer returns to the screen before.
    static constexpr int32_t kScreenBack = 31;

    virtual ~MenuSequencerLink() = default;
    // The sequencer's bar, or null while it has none.
    virtual ButtonGuide* buttonGuide() = 0;
    // Ask for a menu screen (kScreenBack: the one before) and raise the change flag.
    virtual void requestScreen(int32_t screenId) = 0;
};

// The running sequencer, or null.
extern MenuSequencerLink* menuSequencer;
