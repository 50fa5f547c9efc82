#pragma once

#include <cstdint>

#include "match/ReplayFormat.h"
#include "runtime/TaskBase.h"

namespace Nubi::Replay {

// What the recorder and the replay player share: the save flow that keeps a replay in the
// replay library, and the replay block once it is built. Both live as Work items of the match
// scene and die with it.
class ReplayBase : public TaskBase::WorkClass {
public:
    // The saved-replay headers the flow scans: slot 0 and the library's 100 replay slots.
    static constexpr int kHeaderListEntries = 101;
    // Replays of one kind the library keeps.
    static constexpr int kSavedPerKind = 50;

    explicit ReplayBase(TaskBase* owner) : WorkClass(owner) {}
    ~ReplayBase() override = default;

    // Once a frame; the base has nothing to do.
    void update() override {}
    // Whether the replay failed: the result byte here; the recorder answers whether its stream
    // ran out of room.
    virtual bool hasFailed() const { return result != 0; }

    // One step of the save flow (state 0: idle); it does nothing until the flow is built.
    void stepSaveFlow() {}

    // The built replay block, null until the recorder finished (or while none is played).
    uint8_t* replayData() const { return replay; }
    uint32_t replaySize() const { return replayBytes; }

    uint8_t savedCountA = 0;
    uint8_t savedCountB = 0;
    uint8_t currentKind = 1;      // 1: kind A
    uint8_t confirm = 0;          // 1: ask before saving
    uint8_t saveState = 0;        // 0-16
    uint8_t result = 0;
    uint8_t bulk = 0;
    int32_t repeatCounter = 0;
    int32_t oldestDate = 0;
    int32_t oldestIndex = 0;
    uint8_t* headerList = nullptr;  // kHeaderListEntries x kHeaderBytes while the flow needs it
    uint8_t busy = 0;
    uint8_t done = 0;
    uint8_t finished = 0;

protected:
    uint8_t* replay = nullptr;
    uint32_t replayBytes = 0;
};

} // namespace Nubi::Replay
