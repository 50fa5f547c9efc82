#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast.h"  // the cast handles release their casts
#include "graphic/Flitmark/Layer.h"
#include "solo/StaffRollLine.h"

class MessageManager;
class TaskBase;

// The staff roll's credit lines: laid out one under another, they scroll from the bottom of
// the screen to the top over the names duration, each shown by one of 24 line slots taken
// in turn. Picture lines show a cast of the roll's layout instead of text.
class StaffRollNameManager {
public:
    static constexpr int kSlots = 24;
    static constexpr int kMaxLines = 128;
    static constexpr float kScreenHeight = 1080.0f;
    static constexpr float kFallbackLineHeight = 40.0f;

    struct Line {
        StaffRollLine form;
        const char16_t* end = nullptr;  // one past the text
        float start = 0.0f;
        float height = 0.0f;
        float endPosition = 0.0f;
        float centre = -1.0f;  // a thank-you picture stops here (-1: it scrolls away)
    };
    struct Slot {
        bool active = false;
        bool last = false;
        int32_t line = -1;
        float y = 0.0f;
        int32_t typed = 0;  // characters of the line typed so far, one more each frame
        MessageManager* box = nullptr;
    };
    // A picture line's layer and cast, and its height.
    struct Picture {
        Flitmark::LayerHandle layer;
        Flitmark::CastHandle cast;
        float height = 0.0f;
    };

    // The message boxes are made under `owner` (priority 1, 512-character buffers, draw
    // layer 20) with the roll's font; null owner: no boxes (positions only).
    StaffRollNameManager(TaskBase* owner, const char16_t* const* lines, int32_t count, const Picture pictures[2],
                         int32_t duration);

    // One frame of scrolling while running.
    void scroll();

    int32_t lineCount = 0;
    Line lines[kMaxLines];
    Slot slots[kSlots];
    Picture pictures[2];
    float lineHeight = kFallbackLineHeight;
    float totalHeight = 0.0f;
    float speed = 0.0f;
    float position = 0.0f;
    int32_t nextLine = 0;
    int32_t nextSlot = 0;
    bool running = false;
    bool finished = false;

private:
    void layoutLines(int32_t duration);
    void take(int32_t line);
    void place(Slot& slot);
};
