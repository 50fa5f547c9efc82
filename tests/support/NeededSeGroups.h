#pragma once

// The sound front end's list of needed sound-effect groups, read and set from a test that
// must not see the front end's header (its effect names would meet a test's own).

#include <cstdint>
#include <memory>
#include <vector>

class SoundSystemXAudio2;

// While it lives, a front end that is never started stands in for the game's, so that the
// list is there to be read; the game's own comes back when it goes.
class NeededSeGroups {
public:
    NeededSeGroups();
    ~NeededSeGroups();
    NeededSeGroups(const NeededSeGroups&) = delete;
    NeededSeGroups& operator=(const NeededSeGroups&) = delete;

    // The six entries (-1 free).
    std::vector<int32_t> list() const;
    // Sets the six entries; missing ones become -1.
    void set(const std::vector<int32_t>& groups);

private:
    std::unique_ptr<SoundSystemXAudio2> standIn;
    SoundSystemXAudio2* saved;
};
