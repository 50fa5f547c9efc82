#pragma once

#include <cstdint>

// Backup record 1: the cabinet's sound volume, set in the test mode. 12 bytes.
struct SoundSettings {
    static constexpr uint32_t kIndex = 1;
    static constexpr uint32_t kVersion = 20181109;
    // The master volume is the volume scaled by this, so full volume leaves headroom.
    static constexpr float kMasterScale = 0.8f;

    uint32_t index = kIndex;
    uint32_t version = kVersion;
    float volume = 1.0f;  // 0.0 to 1.0 in steps of 0.1

    // The volume as a number in 0-1: a value that is not a number counts as full volume.
    float clampedVolume() const;
};
static_assert(sizeof(SoundSettings) == 12, "record 1 is 12 bytes");
