#pragma once

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Handle.h"
#include "menu/SystemTextControl.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class ResTex;

// The players' names under the two fields of the 2-player match: a coloured plate per
// display position with the name of the player there in the system font, centred on the
// name-position layout's casts "sysfont0" and "sysfont1". A position without a player shows
// neither.

namespace Nubi::P2P {

class NameDisp2P : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 56;
    static constexpr uint8_t kTextLayer = 55;
    static constexpr int kPlateEntry = 40;
    static constexpr const char* kArchive = "nubi/vyn3_name_position/vyn3_name_position.narc";

    // Under the match manager, with the scene's main archive (the plates' texture).
    NameDisp2P(TaskBase* manager, uint32_t mainArchive);
    ~NameDisp2P() override;

    void draw() override;

    // The player at a display position (0 or 1), -1 for none.
    static int playerAt(int position);
    // The name shown at a display position (empty without a player).
    const char16_t* name(int position) const { return position == 0 || position == 1 ? names_[position] : u""; }
    FlitmarkScenePlayer* scenePlayer() const { return player_; }
    const SystemTextControl& text(int position) const { return texts_[position & 1]; }

private:
    // Show the current name of each position's player; a name that changed since it was
    // last shown (endless play names each new opponent) is set again.
    void refreshNames();

    TaskBase* manager_ = nullptr;
    uint8_t attached_[2] = {};
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
    Flitmark::LayerHandle layer_;
    ResTex* plates_ = nullptr;
    SystemTextControl texts_[2];
    char16_t names_[2][18] = {};
};

} // namespace Nubi::P2P
