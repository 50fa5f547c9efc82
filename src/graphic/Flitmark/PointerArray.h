#pragma once

#include <cstdint>

#include "graphic/Flitmark/Allocator.h"

// Insertion into and removal from the counted pointer arrays that projects keep of their
// scenes and scenes of their layers. Each slot holds one reference; a new array replaces
// the old one, and the references simply move over with the pointers.

namespace Flitmark {

// Insert `element` (taking one reference) before index `position` (clamped to the count).
// False, and nothing changed, when the new array cannot be allocated.
template <typename T>
bool insertIntoArray(T**& array, uint32_t& count, uint32_t position, T* element)
{
    if (position > count)
        position = count;
    auto** grown = static_cast<T**>(allocateCountedArray(static_cast<size_t>(count) + 1, sizeof(T*)));
    if (!grown)
        return false;
    for (uint32_t i = 0; i < position; ++i)
        grown[i] = array[i];
    grown[position] = element;
    element->addRef();
    for (uint32_t i = position; i < count; ++i)
        grown[i + 1] = array[i];
    freeCountedArray(array);
    array = grown;
    ++count;
    return true;
}

// Take `element` out of the array (its slot reference moves to the caller, who drops it).
// False when it is not in the array or the new array cannot be allocated.
template <typename T>
bool removeFromArray(T**& array, uint32_t& count, T* element)
{
    uint32_t found = count;
    for (uint32_t i = 0; i < count && found == count; ++i)
        if (array[i] == element)
            found = i;
    if (found == count)
        return false;
    auto** shrunk = static_cast<T**>(allocateCountedArray(count - 1, sizeof(T*)));
    if (!shrunk)
        return false;
    for (uint32_t i = 0, j = 0; i < count; ++i)
        if (i != found)
            shrunk[j++] = array[i];
    freeCountedArray(array);
    array = shrunk;
    --count;
    return true;
}

} // namespace Flitmark
