/*
 * Derives the whole schedule in one pass: the end of the opening title fixes the first section,
 * and the other section times follow as offsets from it.
 */
#include "solo/StaffRollTimeline.h"

#include <algorithm>

const int32_t StaffRollTimeline::kBackgrounds[kSections] = {22, 32, 12, 23, 24, 28, 26, 25, 29, 30, 15, 33, 3};
const int32_t StaffRollTimeline::kPictureA[kSections] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
const int32_t StaffRollTimeline::kPictureB[kSections] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};

namespace {

int32_t notBeforeZero(int64_t frame) { return frame < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(frame, INT32_MAX)); }

} // namespace

void StaffRollTimeline::compute(const Lengths& l)
{
    fadeOutTime = notBeforeZero(int64_t(l.title) - 340);
    plateInTime = notBeforeZero(int64_t(l.title) - 160);
    // The later of the fade and the plate decides: title 500, fadeIn 60 and plateIn 40 give 220
    // and 380, so first is 380.
    const int32_t first = notBeforeZero(std::max(int64_t(l.fadeIn) + l.title - 340, int64_t(l.plateIn) + l.title - 160));
    // Rounds down: 13240 / 13 gives 1018, so the last section ends at 13614, just short of kEnd.
    const int32_t length = first < kEnd ? static_cast<int32_t>(static_cast<uint32_t>(kEnd - first) / kSections) : 0;
    for (int i = 0; i < kSections; ++i) {
        start[i] = first + i * length;
        switchTime[i] = start[i] + kTitle;
        pictureIn[i] = switchTime[i] + 20;
        end[i] = start[i] + length;
        fadeInTime[i] = notBeforeZero(int64_t(end[i]) - l.fadeOut);
        secondPicture[i] = notBeforeZero(int64_t(fadeInTime[i]) - l.charaL + 10);
    }
    // The names run until the closing section begins (the last one over background 3).
    int closing = -1;
    // Stopping above index 0 keeps closing - 1 valid; with this table the names stop at end[11].
    for (int k = kSections - 1; k > 0; --k) {
        if (kBackgrounds[k] == 3) {
            closing = k;
            break;
        }
    }
    const int32_t namesEnd = closing > 0 ? end[closing - 1] : end[kSections - 1];
    namesDuration = std::max(1, namesEnd - plateInTime);
    thanksTime = switchTime[kSections - 1] + 15;
}
