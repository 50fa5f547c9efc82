#pragma once

#include "graphic/Flitmark/Handle.h"
#include "runtime/TaskBase.h"

class FlitmarkCastMessage;
class FlitmarkScenePlayer;
class TaskBase;

namespace MyData::Text {

// The base of the my-data screens' text managers: the task that owns the texts, the screen's
// main scene player, and a layer whose animation the texts follow while it runs (`active`).
// A subclass makes its texts with mydataBindText (the shared font and table) and moves them
// with the casts in its update while `active` is set.
class TextManagerBase {
public:
    TextManagerBase(TaskBase* owner, FlitmarkScenePlayer* scenePlayer);
    // Forgets the scene player and releases the watched layer.
    virtual ~TextManagerBase();
    TextManagerBase(const TextManagerBase&) = delete;
    TextManagerBase& operator=(const TextManagerBase&) = delete;

    virtual void update() {}

    // Follow a layer's animation: when its current animation has a non-zero end frame the
    // layer is watched and `active` set; otherwise `active` is cleared. The handle passed in
    // is released either way.
    void watchLayer(Flitmark::LayerHandle& layer);
    // Whether the watched layer's animation has ended (true when none is watched).
    bool watchedLayerDone() const;

    TaskBase* owner = nullptr;
    FlitmarkScenePlayer* scenePlayer = nullptr;
    Flitmark::LayerHandle watchedLayer;
    uint8_t active = 0;
};

// A text held by a screen. Its message manager is a child task of the screen, so when the
// screen is killed the manager may go before the screen's destructor runs: the holder then
// lets go of the text without touching the manager.
class CastText {
public:
    CastText() = default;
    ~CastText() { reset(); }
    CastText(const CastText&) = delete;
    CastText& operator=(const CastText&) = delete;

    // Take a text (the one held before is deleted).
    void set(FlitmarkCastMessage* text);
    // Delete the text: with its manager while that lives, else the holder alone.
    void reset();
    FlitmarkCastMessage* get() const { return text_; }
    operator FlitmarkCastMessage*() const { return text_; }
    FlitmarkCastMessage* operator->() const { return text_; }

private:
    FlitmarkCastMessage* text_ = nullptr;
    TaskHandle manager_;
};

// A text bound to a cast: font attributes from the cast's user data, the cast's colour, the
// shared font and table; hidden. Null for a missing cast (nothing is made).
FlitmarkCastMessage* makeCastText(TaskBase* owner, uint8_t drawLayer, const Flitmark::CastHandle& cast);
// Bind a text to another cast: font attributes from its user data, its colour and rotation
// (null text or cast: nothing).
void bindCastText(FlitmarkCastMessage* text, const Flitmark::CastHandle& cast);
// Show or hide a text (null: nothing).
void setTextVisible(FlitmarkCastMessage* text, bool visible);
// Take the cast's screen position and lay the text out again (null: nothing).
void placeText(FlitmarkCastMessage* text);

} // namespace MyData::Text
