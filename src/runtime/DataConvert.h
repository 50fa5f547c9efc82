#pragma once

#include "platform/CriticalSection.h"
#include "runtime/Thread.h"

#include <cstdint>

// The data-conversion worker: a thread that converts a held replay between byte orders. It
// is started at system start-up and stopped at shut-down; the replay-list manager hands it
// the replays it posts and waits for it without touching the replay meanwhile.
//
// Protocol: set replay, byte order and command 1 under the lock, then kick the thread; the
// body converts under the lock, sets done and clears the command. A kick with command 0 ends
// the thread. An owner that goes away takes the lock (so a running conversion has ended) and
// clears the replay if it is still its own: a command without a replay only reports done.
class DataConvert {
public:
    static constexpr uint32_t kStackBytes = 0x4000;

    enum Command : int32_t {
        kCommandNone = 0,
        kCommandConvert = 1,
    };

    // The replay conversion, installed by the replay-list manager; without one a convert
    // command leaves the replay as it is and reports done.
    using Converter = void (*)(uint8_t* replay, uint8_t byteOrder);
    static void setConverter(Converter converter);

    // Make the record, its lock and its thread (started, waiting).
    static DataConvert* create();
    static DataConvert* instance();
    // Stop the thread and free everything.
    static void destroy();

    Thread::ThreadFuncObj* thread = nullptr;
    CriticalSection::CriticalSectionObj* lock = nullptr;
    uint8_t done = 0;
    int32_t command = kCommandNone;
    uint8_t* replay = nullptr;
    uint8_t byteOrder = 0;

private:
    static void body(Thread::ThreadFuncObj* thread, void* self);
};
