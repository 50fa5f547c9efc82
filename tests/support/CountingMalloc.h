#pragma once

// Replaces the C library's allocation entry points of one test program with ones that count
// the calls of each thread and hand the request on to the C library's own allocator, so a
// test can show that a per-tick path never reaches it. Like CountingNew.h, the definitions
// are here, not inline: include this header in exactly one source file of a program (the test
// file itself), never in a support source, which every program links.
//
// A sanitizer build brings its own malloc, which these would displace: there the header
// defines nothing and TUMBALO_COUNTING_MALLOC is 0, so a test can skip what it cannot count.

#include "platform/SanitizerBuild.h"

#include <cerrno>
#include <cstddef>

#if defined(TUMBALO_ASAN_BUILD)
#define TUMBALO_COUNTING_MALLOC 0
#else
#define TUMBALO_COUNTING_MALLOC 1

// The calling thread's malloc, calloc, realloc and aligned allocations since it started.
inline thread_local long t_libcAllocations = 0;

extern "C" {

// The C library's own allocator under its internal names.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size)
{
    ++t_libcAllocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    ++t_libcAllocations;
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    ++t_libcAllocations;
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size)
{
    ++t_libcAllocations;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    ++t_libcAllocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    ++t_libcAllocations;
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}

} // extern "C"

#endif
