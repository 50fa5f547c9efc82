#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/Memory.h"
#include "runtime/ResDat.h"

// A data record that owns a heap copy of the bytes and carries the caller's one reference
// (as a lookup's record held by its user), for resources built from writer-made files.
inline ResDat* ownedResDat(const std::vector<uint8_t>& bytes)
{
    ResDat* record = resDatCreate(0);
    record->data = memAlloc(bytes.size(), kHeapThreadDefault, 8, 0);
    std::memcpy(record->data, bytes.data(), bytes.size());
    record->size = uint32_t(bytes.size());
    record->owns = 1;
    record->addRef();
    return record;
}
