#pragma once

// The greetings a standby room offers, and the greeting id that travels between the screens,
// the greeting picker and the peers: the category in the high 16 bits, the number within it
// in the low 16. The built-in greetings are category 0, numbers 0-14. A greeting shows as a
// balloon picture and, in the room's strip, as a thumbnail; both are files of the asset root
// named by the tables here, which the asset generator also draws them from.

#include <cstdint>

namespace Internet::Greeting {

struct InternetGreetingEntry {
    uint32_t position;   // the entry's index in the list
    uint32_t category;   // 0 for every built-in greeting
    uint32_t number;     // within the category
    uint32_t thumbnail;  // index in the thumbnail table
};

class InternetGreetingData {
public:
    static constexpr uint32_t kCapacity = 15;

    // The fifteen built-in greetings, entry i = {i, 0, i, i}; ready once built.
    InternetGreetingData();
    // Frees the entries of a ready list.
    virtual ~InternetGreetingData();
    InternetGreetingData(const InternetGreetingData&) = delete;
    InternetGreetingData& operator=(const InternetGreetingData&) = delete;

    // The entries a screen may read: none until the list is ready.
    uint32_t listCount() const { return ready ? count : 0; }
    // Entry `index` below the count, else null.
    const InternetGreetingEntry* entry(uint32_t index) const;

    bool ready = false;
    uint32_t count = 0;
    InternetGreetingEntry* entries = nullptr;

private:
    void append(uint32_t category, uint32_t number, uint32_t thumbnail);
};

// Built-in greetings (category 0) and the pictures drawn for them.
constexpr uint32_t kBuiltInGreetings = 15;
constexpr uint32_t kThumbnails = 9;

constexpr uint32_t greetingId(uint32_t category, uint32_t number) { return category << 16 | (number & 0xFFFFu); }
constexpr uint32_t greetingId(const InternetGreetingEntry& entry) { return greetingId(entry.category, entry.number); }

// The balloon picture's path of a greeting id: a built-in greeting's through the number
// remap; any other id (another category, a number of 15 or more) gives the first balloon.
const char* greetingBalloonPath(uint32_t id);
// The thumbnail picture's path of an entry's category and thumbnail field; null where there
// is no picture (another category, or a field of 9 or more): the strip shows a plain frame.
const char* greetingThumbnailPath(uint32_t category, uint32_t thumbnail);

} // namespace Internet::Greeting
