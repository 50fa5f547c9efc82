/*
 * Keeps the list of built-in greetings and turns greeting ids and thumbnail numbers into picture
 * paths. The constructor allocates the list and fills it through append, and readers get at it
 * through listCount and entry, which show nothing until ready is set. The two path functions work
 * from the constant tables alone and need no list.
 */
#include "ranking/InternetGreetingData.h"

#include "runtime/Memory.h"

namespace Internet::Greeting {

namespace {

// The balloon files of category 0 (there is no number 06).
constexpr const char* kBalloonPaths[kBuiltInGreetings] = {
    "internet/greeting/pack_def/greeting_01_bc3.dat", "internet/greeting/pack_def/greeting_02_bc3.dat",
    "internet/greeting/pack_def/greeting_03_bc3.dat", "internet/greeting/pack_def/greeting_04_bc3.dat",
    "internet/greeting/pack_def/greeting_05_bc3.dat", "internet/greeting/pack_def/greeting_07_bc3.dat",
    "internet/greeting/pack_def/greeting_08_bc3.dat", "internet/greeting/pack_def/greeting_09_bc3.dat",
    "internet/greeting/pack_def/greeting_10_bc3.dat", "internet/greeting/pack_def/greeting_11_bc3.dat",
    "internet/greeting/pack_def/greeting_12_bc3.dat", "internet/greeting/pack_def/greeting_13_bc3.dat",
    "internet/greeting/pack_def/greeting_14_bc3.dat", "internet/greeting/pack_def/greeting_15_bc3.dat",
    "internet/greeting/pack_def/greeting_16_bc3.dat",
};
// Greeting number to balloon file: numbers 3 and 6 trade their files.
constexpr uint8_t kNumberRemap[kBuiltInGreetings] = {0, 1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11, 12, 13, 14};
// The files skip number 06 here as well, so index 5 is file 07 and index 8, the last, is file 10.
constexpr const char* kThumbnailPaths[kThumbnails] = {
    "internet/greeting_tmb/pack_def/greeting_tmb_01_bc3.dat", "internet/greeting_tmb/pack_def/greeting_tmb_02_bc3.dat",
    "internet/greeting_tmb/pack_def/greeting_tmb_03_bc3.dat", "internet/greeting_tmb/pack_def/greeting_tmb_04_bc3.dat",
    "internet/greeting_tmb/pack_def/greeting_tmb_05_bc3.dat", "internet/greeting_tmb/pack_def/greeting_tmb_07_bc3.dat",
    "internet/greeting_tmb/pack_def/greeting_tmb_08_bc3.dat", "internet/greeting_tmb/pack_def/greeting_tmb_09_bc3.dat",
    "internet/greeting_tmb/pack_def/greeting_tmb_10_bc3.dat",
};

} // namespace

InternetGreetingData::InternetGreetingData()
{
    entries = static_cast<InternetGreetingEntry*>(memAlloc(sizeof(InternetGreetingEntry) * kCapacity, 32, 4, 1));
    // Without the block, ready stays false and count 0, so the list reads as empty.
    if (!entries) return;
    for (uint32_t i = 0; i < kBuiltInGreetings; ++i) append(0, i, i);
    ready = true;
}

InternetGreetingData::~InternetGreetingData()
{
    // Freed whether or not the list got ready: a list that never did still holds its block.
    memFree(entries);
    entries = nullptr;
    count = 0;
    ready = false;
}

void InternetGreetingData::append(uint32_t category, uint32_t number, uint32_t thumbnail)
{
    // A full list drops the new entry silently; this keeps the write inside the block of kCapacity
    // entries.
    if (count >= kCapacity) return;
    entries[count] = InternetGreetingEntry{count, category, number, thumbnail};
    ++count;
}

const InternetGreetingEntry* InternetGreetingData::entry(uint32_t index) const
{
    // The bound is listCount, not count, so a list that is not ready gives null for every index.
    return index < listCount() ? &entries[index] : nullptr;
}

// The remap turns numbers 3 to 6 round by one place: 3 takes table index 4 (file 05), 4 takes
// index 5 (file 07), 5 takes index 6 (file 08) and 6 takes index 3 (file 04). The other numbers
// keep their own index.
const char* greetingBalloonPath(uint32_t id)
{
    // An id below the list's length is category 0 with that number.
    if (id < kBuiltInGreetings) return kBalloonPaths[kNumberRemap[id]];
    // Category 1, number 0 is id 65536, which is not below 15 and so ends here.
    return kBalloonPaths[0];
}

const char* greetingThumbnailPath(uint32_t category, uint32_t thumbnail)
{
    return category == 0 && thumbnail < kThumbnails ? kThumbnailPaths[thumbnail] : nullptr;
}

} // namespace Internet::Greeting
