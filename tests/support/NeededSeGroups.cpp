/*
 * Points the global sound system at a private front end for the object's lifetime, and reads and
 * writes that one's group array.
 */
#include "NeededSeGroups.h"

#include <algorithm>
#include <iterator>

#include "runtime/SoundSystemXAudio2.h"

NeededSeGroups::NeededSeGroups() : standIn(std::make_unique<SoundSystemXAudio2>()), saved(soundSystem)
{
    soundSystem = standIn.get();
    set({});
}

NeededSeGroups::~NeededSeGroups() { soundSystem = saved; }

std::vector<int32_t> NeededSeGroups::list() const
{
    return std::vector<int32_t>(std::begin(standIn->seGroups), std::end(standIn->seGroups));
}

void NeededSeGroups::set(const std::vector<int32_t>& groups)
{
    // Filled first, so a short list leaves -1 in the rest; surplus groups are dropped.
    std::fill(std::begin(standIn->seGroups), std::end(standIn->seGroups), -1);
    std::copy_n(groups.begin(), std::min(groups.size(), std::size(standIn->seGroups)), standIn->seGroups);
}
