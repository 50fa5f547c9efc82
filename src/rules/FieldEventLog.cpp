/*
 * Keeps one pointer to the current log, without owning it; null until set.
 */
#include "rules/FieldEventLog.h"

namespace Nubi::Replay {

namespace {
FieldEventLog* liveLog = nullptr;
} // namespace

FieldEventLog* fieldEventLog() { return liveLog; }
void setFieldEventLog(FieldEventLog* log) { liveLog = log; }

} // namespace Nubi::Replay
