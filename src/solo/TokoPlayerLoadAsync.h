#pragma once

#include "runtime/TaskBase.h"
#include "solo/EndlessRules.h"

#include <cstdint>

// The endless opponent loader: it chooses each opponent, prepares its entry, voice and
// pictures, brings it into the running match, counts its defeat as a win, waits until the
// defeat has played out and starts over with the next one. States 0 to 5, once per opponent.

namespace Nubi::P2P {

class cNubiToko;

class TokoPlayerLoadAsync : public TaskBase {
public:
    enum State : int32_t { kSetUp = 0, kLoading = 1, kWaitMatch = 2, kPlaying = 3, kDefeatShown = 4, kSettle = 5 };
    static constexpr int kSlot = 1;
    static constexpr int kEntryVoice = 31;

    using WinCallback = void (*)(int wins, cNubiToko* scene);

    // Under the scene, with the carried win count; entry 1 gets the first opponent.
    TokoPlayerLoadAsync(cNubiToko* scene, int carriedWins);
    ~TokoPlayerLoadAsync() override;

    void update() override;

    // The next opponent for a win count (the manager's generator; the human is entry 0).
    int chooseNext() const;
    int getWins() const { return wins; }
    int getState() const { return state; }

    WinCallback callback = nullptr;
    cNubiToko* context = nullptr;
    int32_t recent[Endless::kRecentOpponents] = {-1, -1, -1};
    int32_t ringIndex = 0;
    int32_t state = kSetUp;
    int32_t wins = 0;
    uint8_t firstSequence = 1;
    uint8_t firstOpponent = 0;
    // The opponent's archives being read in the background (each holds a reference).
    uint32_t reads[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int32_t readCount = 0;
    // Whether any of the opponent's archives is still being read.
    bool isReading() const;

private:
    void releaseReads();
    void setUpOpponent();
    // Entry 1 gets the name of a computer entry.
    void nameOpponent();
    void bringIn();
    cNubiToko* scene_;
};

} // namespace Nubi::P2P
