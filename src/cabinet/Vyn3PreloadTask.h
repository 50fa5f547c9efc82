#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// Reads the game's large asset files once after start-up, one whole file at a time, and
// throws the bytes away, so that the first play finds them in the system's file cache. A
// file that cannot be read ends the preload there; the task then kills itself.
class Vyn3PreloadTask : public TaskBase {
public:
    static constexpr int32_t kFileCount = 220;

    enum State : int32_t {
        kStartRead = 0,
        kWaitRead = 1,
        kFinished = 2,
    };

    // A task of group 1 under the system display.
    explicit Vyn3PreloadTask(TaskBase* parent);
    // Waits for a read still running (it writes into this task) and frees its buffer.
    ~Vyn3PreloadTask() override;

    void update() override;

    // The relative path of preload file `index` (0-219) in `out`; false out of range.
    static bool path(int32_t index, char* out, size_t size);

    int32_t state() const { return state_; }
    int32_t index() const { return index_; }
    const void* buffer() const { return buffer_; }
    uint32_t readKey() const { return key_; }

private:
    int32_t state_ = kStartRead;
    int32_t index_ = 0;
    void* buffer_ = nullptr;
    uint32_t size_ = 0;
    uint32_t key_ = 0;
};
