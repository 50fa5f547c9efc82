#pragma once

// Menu screens headless, frame by frame, as the frame loop runs them: the task manager and
// the scene switcher (without making the next scene's root task unless asked), input words
// scripted per frame for players 0-3 and the pointer, and recorders of what a screen does:
// scene requests with the scene history, sound-effect and music ids, animation plays
// (layer, name), texts put on casts, writes of the match settings and of the save data.
// Every menu, setup and solo screen test drives its screen through one of these.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/AssetReport.h"
#include "runtime/Scene.h"
#include "menu/MenuText.h"

class TaskBase;
class ResFlitmarkProject;
class FlitmarkScenePlayer;

class MenuHarness final : public AssetLookupRecorder, public MenuTextRecorder {
public:
    struct SceneRequest {
        uint32_t frame;
        int32_t scene;
        SceneHistory history;  // as it stood after the frame of the request
    };
    struct AnimationPlay {
        std::string layer;
        std::string animation;
    };
    struct TextPut {
        std::string cast;
        std::u16string text;  // literals; empty for messages
        int32_t row;          // -1 for literals
        int32_t column;
        float x, y;
        uint32_t colour;
    };
    // From `frame` on, a player's held word (kept until the next step of that player) and,
    // on that frame only, its auto-repeat word.
    struct InputStep {
        uint32_t frame;
        int player;
        uint32_t held;
        uint32_t repeat;
    };
    // From `frame` on, the pointer's position and whether it is pressed.
    struct PointerStep {
        uint32_t frame;
        float x, y;
        bool down;
    };

    // Task system, file layer and resources up; recorders installed; the scene switcher
    // running scene `current`, entered from `previous`, with an empty history at `current`.
    explicit MenuHarness(int32_t current = SceneId::MainMenu, int32_t previous = SceneId::Title);
    // Kills every task, takes the recorders out and shuts the systems down.
    ~MenuHarness() override;
    MenuHarness(const MenuHarness&) = delete;
    MenuHarness& operator=(const MenuHarness&) = delete;

    // The screen becomes the current scene's root task (killed by a scene change).
    void adopt(TaskBase* root);
    // Run after the task pass and before the draw lists are emptied (a read-back test draws).
    std::function<void()> afterTasks;
    // Scene changes make the next scene's root task from the scene table (off: the switcher
    // arrives at the new id with no task).
    bool createScenes = false;

    // Input. Held words stay until changed; the trigger word is what was not held last frame.
    void hold(int player, uint32_t bits);
    void release(int player, uint32_t bits);
    // The auto-repeat word of the next frame only.
    void pulse(int player, uint32_t bits);
    void pointer(float x, float y, bool down);
    void script(std::vector<InputStep> steps) { inputScript_ = std::move(steps); }
    void pointerScript(std::vector<PointerStep> steps) { pointerScript_ = std::move(steps); }
    // A press as a player makes it: the buttons held for a frame, then released for one.
    void press(uint32_t bits, int player = 0);

    // One frame in the frame loop's order: switcher, input, file requests, tasks, dead tasks,
    // draw lists.
    void frame();
    void frames(int count);
    // Frames until the condition holds (at most `limit`); true when it held.
    bool runUntil(const std::function<bool()>& done, int limit);
    uint32_t frameCount() const { return frame_; }

    // A UI project from a layout description in JSON (tools/formats/SwifJson.h), without
    // textures, owned by `owner` (null: the caller deletes it).
    static ResFlitmarkProject* projectFromJson(const std::string& json, TaskBase* owner);

    // Recorders.
    std::vector<SceneRequest> sceneRequests;
    std::vector<int32_t> sounds;
    std::vector<int32_t> music;
    std::vector<AnimationPlay> animations;
    std::vector<TextPut> texts;
    std::vector<std::vector<uint8_t>> matchSettingsWrites;  // the whole record after each change
    std::vector<std::vector<uint8_t>> saveWrites;           // entry 0's payload per store
    std::set<std::string> misses;  // asset lookups that found nothing (sounds aside: no bank headless)

    // How often sound effect `id` was asked for, from the `from`-th recorded effect on.
    int soundCount(int32_t id, size_t from = 0) const;
    // Whether `layer` was asked to play `animation`, from the `from`-th recorded play on.
    bool played(const std::string& layer, const std::string& animation, size_t from = 0) const;
    // The last literal put on a cast (`none` when there is none).
    std::u16string lastText(const std::string& cast, const std::u16string& none = u"") const;
    // The animation a layer of the scene plays now ("" for none, or no such layer).
    static std::string currentAnimation(const FlitmarkScenePlayer* player, const char* layer);

    void lookup(const AssetLookup& lookup) override;
    void textPut(const char* castName, const char16_t* text, int32_t row, int32_t column, float x, float y,
                 uint32_t colour) override;

private:
    void applyInput();
    void recordAfterFrame(SceneSwitchState stateBefore, int32_t nextBefore);

    uint32_t frame_ = 0;
    uint32_t held_[4] = {};
    uint32_t prevHeld_[4] = {};
    uint32_t pulse_[4] = {};
    float pointerX_ = 0.0f;
    float pointerY_ = 0.0f;
    bool pointerDown_ = false;
    std::vector<InputStep> inputScript_;
    std::vector<PointerStep> pointerScript_;
    std::vector<uint8_t> lastSettings_;
    uint32_t lastStored_ = 0;
};
