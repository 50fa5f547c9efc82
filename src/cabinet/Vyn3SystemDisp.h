#pragma once

#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

#include <cstdint>

#include "menu/LayoutHolder.h"

// The always-visible system display, in its least working form: only its press-start
// prompt, which the attract scenes show, close and wait for. The prompt's layout is loaded
// the first time it is shown; without it the prompt keeps its states and draws nothing.
class Vyn3SystemDisp : public TaskBase {
public:
    enum PromptState : int32_t {
        kPromptAbsent = 0,
        kPromptHidden = 1,
        kPromptVisible = 2,
        kPromptClosing = 3,  // playing its out animation: still visible
    };
    static constexpr int32_t kPromptOutFrames = 12;  // the length of the out animation
    static constexpr uint8_t kDrawLayer = 8;         // over every scene

    // Registers itself as the display.
    explicit Vyn3SystemDisp(TaskBase* parent);
    ~Vyn3SystemDisp() override;

    // Runs the prompt's out animation.
    void update() override;

    // True shows a hidden prompt; false closes a shown one, through its out animation when
    // `animated`, else at once. An absent prompt stays absent.
    void showPressStart(bool show, bool animated);
    bool pressStartVisible() const { return prompt == kPromptVisible || prompt == kPromptClosing; }

    int32_t prompt = kPromptHidden;
    int32_t outFramesLeft = 0;
    LayoutHolder promptLayout;
    bool promptLayoutTried = false;

private:
    void showPromptLayer(bool shown, const char* animation);
};

// The display; null when none exists.
extern Vyn3SystemDisp* vyn3SystemDisp;
