#pragma once

#include "graphic/Flitmark/Handle.h"
#include "presentation/GameStartEffectBaseTask.h"

// The boost announcement after the start call: a "BOOST" mark over every player who plays
// with a boost option, at the player's place. Without such a player it ends at once.

namespace Nubi::P2P {

class cNubi2P;

class InfoBoostEffectTask : public GameStartEffectBaseTask {
public:
    static constexpr uint8_t kLayer = 40;

    explicit InfoBoostEffectTask(cNubi2P* scene);

    void update() override;

    bool hasBoostLayers() const { return madeLayers_ != 0; }
    // How many players got a mark.
    int markCount() const { return marks_; }

private:
    Flitmark::LayerHandle lastLayer_;
    uint8_t madeLayers_ = 0;
    int marks_ = 0;
};

} // namespace Nubi::P2P
