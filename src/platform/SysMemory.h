#pragma once

// Address space for the heap allocator's arenas in sanitizer builds.
//
// The leak checker reads every byte of every block the C library hands out; an arena of
// 1.5 GiB taken with malloc costs it seconds of page faults at every exit. Address space
// reserved here is invisible to it, and the allocator shows it only the parts in use.

#include <cstddef>

// Reserve `bytes` of zero-filled, readable and writable address space that is committed
// page by page as it is touched. Null when it cannot be reserved. Never returned.
void* sysReserveArena(size_t bytes);
