#pragma once

#include <cstddef>
#include <cstdint>

// The save-data utility: player save data and the replay library, committed to the data
// folder. Until the save-data subsystem exists it holds only its work buffer and its
// per-frame step does nothing.
class ExtSaveDataUtility {
public:
    static constexpr size_t kWorkBufferBytes = 9437184;  // 9 MiB

    // Make the one utility with a zero-filled work buffer (when none exists).
    static ExtSaveDataUtility* create();
    static ExtSaveDataUtility* instance();
    static void destroy();

    ~ExtSaveDataUtility();

    // One step of the utility, once a frame.
    void step() { ++steps; }

    uint8_t* workBuffer = nullptr;
    uint32_t steps = 0;
};
