#pragma once

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class TaskBase;

namespace Nubi::P2P {

// The dimming behind the battle history: the pause menu's own mask, shown without the menu.
// It plays the pause menu's scene with every layer but the mask's removed and the mask layer's
// logos hidden. Without the pause menu's layout it shows nothing and is done at once.
class ToneDownFilter {
public:
    static constexpr int kDrawLayer = 6;

    explicit ToneDownFilter(TaskBase* owner);
    virtual ~ToneDownFilter();

    ToneDownFilter(const ToneDownFilter&) = delete;
    ToneDownFilter& operator=(const ToneDownFilter&) = delete;

    // Show and play "in", or play "out" (the caller hides it once ended()).
    void fadeIn();
    void fadeOut();
    void hide();
    bool ended() const;
    bool built() const { return static_cast<bool>(layer); }

    Flitmark::LayerHandle layer;

private:
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
};

} // namespace Nubi::P2P
