#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The frame-time log (the cabinet setting frame_log): for every frame, the time from the
// start of the previous frame to the start of this one (what a player sees: 16.67 ms when
// the game holds 60 frames a second) and the part of it the game was busy (update, draw
// and the buffer swap; the rest is the pace step's wait), with the scene that ran and the
// frame's start on the monotonic clock (so a tool pressing keys can line its presses up
// with the frames). Records collect in a buffer made when the log opens and are written
// out when it is full, when the scene changes (a tool following the log sees the new scene
// at once) and at the end, so a steady frame neither allocates nor writes.
class FrameTimeLog {
public:
    struct Record {
        uint32_t intervalUs;  // start of the previous frame to the start of this one
        uint32_t busyUs;      // start of the previous frame to the start of its pace wait
        int32_t scene;        // the scene that ran in the previous frame
        uint64_t startUs;     // the start of the previous frame (monotonic microseconds)
    };

    // Records kept before the buffer is written out (a little over four minutes).
    static constexpr size_t kCapacity = 16384;

    FrameTimeLog() = default;
    ~FrameTimeLog();
    FrameTimeLog(const FrameTimeLog&) = delete;
    FrameTimeLog& operator=(const FrameTimeLog&) = delete;

    // Start a log in the file at `path` (replaced); false, with a message on stderr, when
    // the file or the buffer cannot be made.
    bool open(const char* path);
    // Write what is left and close the file.
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // The frame's work is done and its pace wait begins (monotonic microseconds).
    void workEnded(uint64_t us);
    // A new frame starts (monotonic microseconds) after a frame of `scene`.
    void frameStarted(uint64_t us, int32_t scene);

    // A line "# text" after the records so far (a tool following the log sees it at once);
    // readers of the records skip lines that start with '#'.
    void note(const char* text);

    // Frames recorded since open.
    uint64_t frameCount() const { return written_ + count_; }
    // Records not yet written out.
    const Record* pending() const { return records_; }
    size_t pendingCount() const { return count_; }

private:
    void writeOut();

    std::FILE* file_ = nullptr;
    Record* records_ = nullptr;
    size_t count_ = 0;
    uint64_t written_ = 0;
    uint64_t frameStart_ = 0;  // 0 before the first frame
    int32_t lastScene_ = 0;    // the scene of the last record
    // 0 when no pace wait began since the last frame start; the loading-time thread paces
    // the frames it draws while the main thread waits.
    std::atomic<uint64_t> workEnd_{0};
};

// The one log of the game, opened by the frame loop when the settings ask for it.
extern FrameTimeLog frameTimeLog;
