#pragma once

#include "runtime/SceneId.h"

#include <cstdint>

// The queue through which a network connection reports what went wrong. A result is a code
// and a level: level 1 goes to the hook without interrupting play; levels 2 to 4 end the
// connection and open the network error scene with a screen id chosen from the code (2 the
// other side or a forced end, 3 and 4 this side). Levels strictly increase along the queue,
// so at most one entry of each level waits and the first result of a level wins. The error
// scene reads the screen id and the pending code once, works through its recovery and asks
// for the next result with next().

class NetworkResult {
public:
    // Told of level-1 results: (code, level, handled, context).
    using Hook = void (*)(int32_t code, int32_t level, bool handled, void* context);

    static constexpr int kEntries = 6;
    // Levels: 1 goes to the hook, 2 ends the connection for the other side, 4 is the highest.
    static constexpr int32_t kLevelHook = 1;
    static constexpr int32_t kLevelCutOther = 2;
    static constexpr int32_t kLevelHighest = 4;
    // The network error scene.
    static constexpr int32_t kErrorScene = SceneId::NetworkError;

    // Queue a result. Levels outside 1-4 are refused: such an entry could never be dispatched
    // and would hold the queue at its read index for good.
    void push(int32_t code, int32_t level);
    // Act on the entry at the read index (hook, or the error scene).
    void dispatch();
    // The error scene is done with the current result: consume it, dispatch the next.
    void next();

    void setHook(Hook function, void* context);
    bool empty() const { return writeIndex < 0; }

    struct Entry {
        int32_t code;
        int32_t level;
    };

    Hook hook = nullptr;
    void* hookContext = nullptr;
    int32_t clearedCode = 0;
    Entry entries[kEntries] = {};
    int32_t readIndex = 0;
    int32_t writeIndex = -1;  // -1: empty

private:
    void consume(Entry& entry);
};

// Shared with the network error scene, which copies both when it is built and then resets
// them to 0: the screen it shows, and a code it shows with it (0 none). While the pending code
// is not 0 a new result replaces the last entry instead of being appended.
extern int32_t networkErrorScreenId;
extern int32_t networkPendingErrorCode;
