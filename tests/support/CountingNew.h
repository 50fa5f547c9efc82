#pragma once

// Replaces the global operator new of one test program with one that counts every call, so a
// test can show that a per-tick path never reaches the C++ heap. The replacement functions
// are defined here, not inline: include this header in exactly one source file of a program
// (the test file itself), never in a support source, which every program links.

#include <atomic>
#include <cstdlib>
#include <new>

// Every global operator new since the program started.
inline std::atomic<long> g_allocations{0};

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
// The replaced operators new above take their memory from malloc, so free is the match here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
