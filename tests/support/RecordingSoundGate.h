#pragma once

// A sound gate that records the sound effects a match plays and answers whether its sound
// option lets them (as set by the test).

#include "rules/MatchServices.h"

#include <vector>

class RecordingSoundGate : public Nubi::SoundGate {
public:
    bool isSeAllowed() override { return allowed; }
    int playSe(int id) override
    {
        played.push_back(id);
        return 1;
    }
    void voicePlayCharacter(int, int) override {}
    bool allowed = true;
    std::vector<int> played;
};
