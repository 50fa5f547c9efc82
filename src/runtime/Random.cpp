/*
 * Steps one shared, unlocked state, so each draw shifts what later callers get.
 */
#include "runtime/Random.h"

uint32_t randState = 0;

uint32_t randNext(uint16_t range)
{
    randState = randStep(randState);
    const uint32_t r = randState >> 16;
    return range != 0 ? (r * range) >> 16 : r;
}

void randSeed(uint32_t seed) { randState = seed; }
