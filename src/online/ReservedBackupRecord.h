#pragma once

#include <cstdint>

// Backup record 3: kept for later use; only its defaults are ever written. 12 bytes.
struct ReservedBackupRecord {
    static constexpr uint32_t kIndex = 3;
    static constexpr uint32_t kVersion = 20181109;

    uint32_t index = kIndex;
    uint32_t version = kVersion;
    uint32_t reserved = 0;
};
static_assert(sizeof(ReservedBackupRecord) == 12, "record 3 is 12 bytes");
