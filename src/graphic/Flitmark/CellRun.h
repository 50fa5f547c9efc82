#pragma once

#include <cstdint>
#include <cstring>

#include "graphic/Flitmark/Allocator.h"

// Where a cast's run of draw cells sits: an index into a counted cell array (the layer's,
// or a copy's) and the pointer bound from it. Image casts own a run of one cell, slice
// casts one of columns × rows.

namespace Flitmark {

template <typename Cell>
struct CellRun {
    int32_t index = -1;
    Cell* first = nullptr;

    // The run of `count` cells in `cells` (the bound run when `cells` is null); null when
    // the array is too short for it or the run was never bound.
    Cell* in(void* cells, uint32_t count) const
    {
        if (!cells)
            return first;
        if (index < 0 || static_cast<size_t>(index) + count > countedArrayCount(cells))
            return nullptr;
        return static_cast<Cell*>(cells) + index;
    }

    // Bind to `count` cells from `firstIndex`; nothing changes when they do not fit.
    void bind(void* cells, uint32_t firstIndex, uint32_t count)
    {
        if (!cells || count == 0 || uint64_t(firstIndex) + count > countedArrayCount(cells))
            return;
        index = static_cast<int32_t>(firstIndex);
        first = static_cast<Cell*>(cells) + firstIndex;
    }

    // Bind as above, then take the source's `count` cells when the binding took.
    void copy(const void* sourceCells, void* cells, uint32_t firstIndex, uint32_t count)
    {
        bind(cells, firstIndex, count);
        if (first && sourceCells && index == static_cast<int32_t>(firstIndex))
            std::memcpy(static_cast<void*>(first), sourceCells, sizeof(Cell) * count);
    }

    // Keep a texture object in every cell of the bound run.
    void setTexture(void* object, uint32_t count)
    {
        for (uint32_t i = 0; first && i < count; ++i)
            first[i].textureObject = object;
    }
};

} // namespace Flitmark
