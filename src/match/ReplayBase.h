#pragma once

#include <cstdint>

#include "online/ReplayFormat.h"
#include "runtime/TaskBase.h"

namespace Nubi::Replay {

// What the recorder and the replay player share: the save flow that keeps a replay in the
// replay library, and the replay block once it is built. Both live as Work items of the match
// scene and die with it.
class ReplayBase : public TaskBase::WorkClass {
public:
    // The saved-replay headers the flow scans: slot 0 and the library's 100 replay slots.
    static constexpr int kHeaderListEntries = 101;
    // The list's two bytes here read 1 and 1 from the moment the read is queued until the
    // read has filled the list.
    static constexpr size_t kPendingMarkOffset = 35;
    // Replays of one kind the library keeps.
    static constexpr int kSavedPerKind = 50;

    explicit ReplayBase(TaskBase* owner) : WorkClass(owner) {}

    // Once a frame; the base has nothing to do.
    void update() override {}
    // Whether the replay failed: the result byte here; the recorder answers whether its stream
    // ran out of room.
    virtual bool hasFailed() const { return result != 0; }

    // Frees the flow's header list and stored copy.
    ~ReplayBase() override;

    // The save flow's states (0 idle). State 12 waits for room in the save-data queue.
    enum SaveState : uint8_t {
        kSaveIdle = 0,
        kSaveCheckFailed = 1,
        kSaveAskFailed = 2,
        kSaveScan = 3,
        kSaveBulkCount = 4,
        kSaveBulk = 5,
        kSaveShowCount = 6,
        kSaveAskSave = 7,
        kSaveAskOverwrite = 8,
        kSaveDeleting = 9,
        kSaveSaving = 10,
        kSaveSaved = 11,
        kSaveQueue = 12,
        kSaveAfterDelete = 13,
        kSaveFinalMessage = 14,
        kSaveFailed = 15,
        kSaveFailedMessage = 16,
    };

    // Start the save flow for the player at `inputSlot`, whose buttons answer the flow's
    // questions: ask the save-data utility for the saved headers and begin with state 1.
    // False (nothing started) without a built replay block, without the utility, or while a
    // flow runs.
    bool beginSaveFlow(bool askFirst, int inputSlot = 0);
    // A save that could not start: the flow only shows its failure message (answered by the
    // player at `inputSlot`) and ends. Ignored while a flow runs.
    void showSaveFailure(int inputSlot);
    // One step of the save flow (state 0: idle).
    void stepSaveFlow();
    // Whether a save flow runs.
    bool isSaving() const { return busy != 0; }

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
    int32_t saveInputSlot = 0;      // the input player the flow's dialogs listen to
    uint8_t busy = 0;
    uint8_t done = 0;
    uint8_t finished = 0;
    // The copy of the replay the flow saves (allocated by the first save flow).
    uint8_t* saveCopy = nullptr;
    // The library status that ended the flow (the save-data utility's), -1 while none.
    int32_t lastStatus = -1;

protected:
    uint8_t* replay = nullptr;
    uint32_t replayBytes = 0;
};

} // namespace Nubi::Replay
