#pragma once

#include <cstdint>

// The staff roll's timeline in frames, worked out from the lengths of the layout's
// animations: thirteen sections over stage backgrounds between the opening title and the
// end at frame 13 620.
struct StaffRollTimeline {
    static constexpr int kSections = 13;
    static constexpr int32_t kEnd = 13620;
    static constexpr int32_t kMusicFadeOut = 12900;
    static constexpr int32_t kTitle = 120;
    static constexpr int32_t kFinalFade = 13260;
    static constexpr int32_t kFinalFadeFrames = 360;
    // The stage background of each section; 3 is the closing one.
    static const int32_t kBackgrounds[kSections];
    // The character pictures of each section (entries of the roll's picture archive): A
    // comes in from the left late in the section, B from the right early in it; -1 none.
    static const int32_t kPictureA[kSections];
    static const int32_t kPictureB[kSections];

    // Animation lengths (frames) of the layout; a missing layer's count 0.
    struct Lengths {
        int32_t title = 0;     // "anim" of "Title_Layer"
        int32_t plateIn = 0;   // "in" of "Plate_Layer"
        int32_t charaR = 0;    // "in_R" of "Chara_Layer"
        int32_t charaL = 0;    // "in_L" of "Chara_Layer"
        int32_t fadeIn = 0;    // "in" of "Fade_Layer"
        int32_t fadeOut = 0;   // "out" of "Fade_Layer"
    };

    // Times that come from lengths are never before frame 0; the names run at least a frame.
    void compute(const Lengths& lengths);

    int32_t namesDuration = 1;
    int32_t fadeOutTime = 0;   // "out" on the fade layer
    int32_t plateInTime = 0;   // the plate comes in and the names start
    int32_t thanksTime = 0;
    int32_t start[kSections] = {};      // S
    int32_t switchTime[kSections] = {};  // X
    int32_t pictureIn[kSections] = {};   // Y
    int32_t end[kSections] = {};         // E
    int32_t fadeInTime[kSections] = {};  // F
    int32_t secondPicture[kSections] = {};  // Z
};
