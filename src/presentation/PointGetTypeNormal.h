#pragma once

#include "presentation/PointGet.h"

class FlitmarkCastMessage;
struct ArcadePlayState;

// The normal point display: how the match was finished, or, in single arcade play, the
// play's score, a new-record mark and the consecutive-win count.

namespace Nubi::PointGetNormal {

class PointGetTypeNormal : public PointGet {
public:
    enum State : int { kIdle = 0, kOpening = 1, kShown = 2, kReadyToClose = 3, kClosing = 4, kDone = 5 };
    static constexpr uint16_t kAutoClose = 240;
    static constexpr uint16_t kAutoCloseSingle = 600;
    static constexpr int kRecordSound = 157;
    static constexpr int kSkipSound = 72;

    // Layout kind 0 (the finish), 1 (network reward) or 4 (single arcade play).
    PointGetTypeNormal(TaskBase* owner, int layoutKind, bool localWon, int winStreak);
    ~PointGetTypeNormal() override;

    void update() override;
    void skip() override;
    // The consecutive-win count it was given (shown by the single-play layout).
    int winStreak() const { return winStreak_; }
    // Whether the new-record sound has been played (single arcade play, once).
    bool recordSoundPlayed() const { return recordSoundPlayed_ != 0; }
    // The play beats the best record: a higher score, or the same score with more wins.
    static bool isNewRecord(const ArcadePlayState& play);

    // The frame of the "pattern" pose that shows a finish kind and value.
    static int finishPattern(int kind, int value);

    // A point value waiting to be shown: committing copies it into the shown value and
    // clears it (screens that end a play early, such as the staff roll, commit what is still
    // waiting). The match's own point displays show their values at once and leave nothing
    // pending, so today a commit finds nothing to copy.
    void commitPending()
    {
        if (!hasPending) return;
        value = pendingValue;
        pendingValue = 0;
        hasPending = false;
    }
    int32_t value = 0;
    int32_t pendingValue = 0;
    bool hasPending = false;

private:
    void showNumber(const char* cast, const char* format, int value);

    int winStreak_;
    uint8_t manualClose_;
    uint8_t recordSoundPlayed_ = 0;
    const char* watchedLayer_ = nullptr;
    FlitmarkCastMessage* texts_[2] = {};
};

// The normal point display while it lives (null otherwise).
extern PointGetTypeNormal* pointGetTypeNormalInstance;

} // namespace Nubi::PointGetNormal
