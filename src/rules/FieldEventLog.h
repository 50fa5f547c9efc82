#pragma once

#include <cstdint>

// The replay's log of field events as the fields feed it: what one event holds, and the log
// the replay recorder puts in place while it lives (none in a headless run).

namespace Nubi::Replay {

// What a field reports for the replay's event log: seven 32-bit values.
struct FieldEventRecord {
    int32_t frame;             // the player's frame counter
    int32_t pieceStartFrame;   // frame at which the current piece started
    int32_t slot;
    int32_t value;
    int32_t chainCount;
    int32_t colourMask;        // bit i: colour i + 1
    int32_t kind;              // 0-7
};

// Where the fields log their events.
class FieldEventLog {
public:
    virtual ~FieldEventLog() = default;
    // Whether events are being recorded now (a field fills a record only then).
    virtual bool isRecording() const = 0;
    // One field event.
    virtual void logEvent(const FieldEventRecord& event) = 0;
};

// The live log, null when no replay records.
FieldEventLog* fieldEventLog();
void setFieldEventLog(FieldEventLog* log);

} // namespace Nubi::Replay
