#pragma once

// The C library's heap behaviour, and address space for the heap allocator's arenas in
// sanitizer builds.
//
// The leak checker reads every byte of every block the C library hands out; an arena of
// 1.5 GiB taken with malloc costs it seconds of page faults at every exit. Address space
// reserved here is invisible to it, and the allocator shows it only the parts in use.

#include <cstddef>

// Reserve `bytes` of zero-filled, readable and writable address space that is committed
// page by page as it is touched. Null when it cannot be reserved. Never returned.
void* sysReserveArena(size_t bytes);

// Make the whole pages inside [start, start + bytes) resident and writable now, as a first
// write to each would, leaving their contents as they are (other threads may be using them).
// The part of a page at either end is left alone. False when the system cannot do it; the
// pages are then faulted in by their first writes, as before.
bool sysMakeResident(void* start, size_t bytes);

// Have the C library keep the memory freed to it instead of handing it back to the kernel.
// The software renderer allocates and frees megabytes of scene memory every frame; by
// default the C library unmaps blocks of 128 KiB and more on free and trims the heap's top,
// so the next frame faults the same pages in again and every unmap stops all cores to flush
// their address caches: frames of 40 ms at random. Called before the graphics driver loads.
void sysKeepFreedMemory();
