/*
 * Turns the times reported at each frame start and work end into records, buffers them and prints
 * them as text lines. A record describes the frame that has just finished, so the first start
 * after open only sets the base time. The open file marks the log as on; without it the reporting
 * calls do nothing. Closing writes the remaining records before the buffer is freed.
 */
#include "runtime/FrameTimeLog.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <new>

FrameTimeLog frameTimeLog;

namespace {

// Saturates at UINT32_MAX, about 71 minutes, so that a very long gap does not wrap to a small
// number.
uint32_t clampUs(uint64_t us) { return us > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(us); }

} // namespace

FrameTimeLog::~FrameTimeLog()
{
    close();
}

bool FrameTimeLog::open(const char* path)
{
    close();
    records_ = new (std::nothrow) Record[kCapacity];
    if (!records_) {
        std::fprintf(stderr, "frame log: no memory for the buffer\n");
        return false;
    }
    file_ = std::fopen(path, "w");
    if (!file_) {
        std::fprintf(stderr, "frame log: cannot write %s: %s\n", path, std::strerror(errno));
        delete[] records_;
        records_ = nullptr;
        return false;
    }
    std::fprintf(file_, "# frame interval_us busy_us scene start_us\n");
    count_ = 0;
    written_ = 0;
    frameStart_ = 0;
    lastScene_ = 0;
    workEnd_.store(0, std::memory_order_relaxed);
    return true;
}

void FrameTimeLog::close()
{
    if (!file_) return;
    writeOut();
    if (std::fclose(file_) != 0) std::fprintf(stderr, "frame log: the file could not be completed\n");
    file_ = nullptr;
    delete[] records_;
    records_ = nullptr;
}

void FrameTimeLog::workEnded(uint64_t us)
{
    if (file_) workEnd_.store(us, std::memory_order_relaxed);
}

void FrameTimeLog::frameStarted(uint64_t us, int32_t scene)
{
    if (!file_) return;
    if (frameStart_ != 0 && us >= frameStart_) {
        // A frame without a pace wait (nothing was drawn) was busy all the way.
        const uint64_t workEnd = workEnd_.load(std::memory_order_relaxed);
        // With a frame start of 1000, a work end of 9000 and a new start of 17667, busy is 8000
        // and the interval 16667.
        const uint64_t busyEnd = workEnd >= frameStart_ && workEnd <= us ? workEnd : us;
        // The first record and each first record of a new scene go out at once.
        const bool sceneChanged = frameCount() == 0 || scene != lastScene_;
        lastScene_ = scene;
        records_[count_++] = Record{clampUs(us - frameStart_), clampUs(busyEnd - frameStart_), scene, frameStart_};
        if (count_ == kCapacity || sceneChanged) writeOut();
    }
    frameStart_ = us;
    workEnd_.store(0, std::memory_order_relaxed);
}

void FrameTimeLog::note(const char* text)
{
    if (!file_) return;
    writeOut();
    std::fprintf(file_, "# %s\n", text ? text : "");
    std::fflush(file_);
}

// Frame numbers run on across batches: once 300 records are written, the next batch starts at 300.
void FrameTimeLog::writeOut()
{
    for (size_t i = 0; i < count_; ++i)
        std::fprintf(file_, "%" PRIu64 " %" PRIu32 " %" PRIu32 " %" PRId32 " %" PRIu64 "\n", written_ + i,
                     records_[i].intervalUs, records_[i].busyUs, records_[i].scene, records_[i].startUs);
    written_ += count_;
    count_ = 0;
    std::fflush(file_);
}
