#pragma once

// One cabinet of a network match played through the match scene in a test process: the
// network manager whose per-frame step runs the matching object, connected as an internet
// match over it, and seeded hands at the controls.

#include "match/HeadlessMatch.h"
#include "match/Input.h"
#include "online/LocalMatching.h"
#include "online/NetworkManager.h"

#include <cstdint>

namespace support {

class SceneLinkManager : public NetworkManager {
public:
    // Connected (internet) over `m`, and the network manager of the process from now on.
    explicit SceneLinkManager(LocalMatching& m) : link(m)
    {
        phase = kPhaseStarting;
        connectionOpen = 1;
        connectionKind = kConnectionInternet;
        matching = &m;
        networkManager = this;
    }
    void update() override
    {
        NetworkManager::update();
        link.update();
    }
    void cancelMatching() override
    {
        NetworkManager::cancelMatching();
        ++cancels;
    }
    // The local link stands in for the internet matching, which has nothing under way.
    bool isMatchingIdle() const override { return true; }
    LocalMatching& link;
    int cancels = 0;
};

// A seeded sequence of held buttons that move, turn and drop the pieces, each held a few
// frames.
class SeededHands {
public:
    explicit SeededHands(uint32_t seed) : state(seed) {}
    uint16_t next()
    {
        if (left == 0) {
            static constexpr uint8_t kChoices[] = {
                Nubi::Input::kCommandLeft, Nubi::Input::kCommandRight, Nubi::Input::kCommandTurnLeft,
                Nubi::Input::kCommandDown, Nubi::Input::kCommandDown,  0,
            };
            state = state * 1103515245u + 12345u;
            const uint32_t r = state >> 8;
            held = Nubi::HeadlessMatch::buttonsFor(kChoices[r % 6]);
            left = 2 + (r >> 8) % 6;
        }
        --left;
        return held;
    }

private:
    uint32_t state;
    uint16_t held = 0;
    uint32_t left = 0;
};

} // namespace support
