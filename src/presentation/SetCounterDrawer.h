#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class MessageManager;
class ResTex;
class Sprite;
namespace Nubi::Main { struct SetCounter; }

// The plates of a match played as a set: one plate per player with the number of sets the
// player has won, as the plates show it (the shown wins catch up with the real ones when the
// result of a won set has been presented). Hidden while no stage background stands.

namespace Nubi::P2P {

class SetCounterDrawer : public TaskBase {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kTextUnits = 16;
    // Main-archive member of the plate sheet.
    static constexpr int kPlateEntry = 39;
    static constexpr float kPlateWidth = 106.0f;
    static constexpr float kPlateHeight = 36.0f;
    static constexpr float kTextScale = 0.8f;
    // With three or four players the plates are cells of the 8-player frame sheet above each
    // field, with smaller numbers.
    static constexpr float kPlateU8P = 428.0f, kPlateV8P = 832.0f;
    static constexpr float kPlateWidth8P = 64.0f;
    static constexpr float kPlateHeight8P = 20.0f;
    static constexpr float kTextScale8P = 0.45f;
    static constexpr const char* kFont = "vost/text/ingame/ingame_F1Japanese.narc";
    static constexpr const char* kTable = "vost/text/ingame/ingameJapanese.mtx";

    // Plates for the players of the match (at most two are shown in the 2-player layout).
    SetCounterDrawer(TaskBase* parent, const Main::SetCounter* counter, uint32_t archive, int playerCount);
    ~SetCounterDrawer() override;

    void update() override;
    // Print player i's shown wins when they changed since the last print.
    void updateText(int player);

    // Where player i's plate and number stand (screen pixels), in the 2-player layout or
    // above the fields of the 8-player one.
    static void centre(int player, bool moreThanTwo, float* x, float* y);
    static void centre(int player, float* x, float* y) { centre(player, false, x, y); }
    const Sprite* plate(int player) const { return player >= 0 && player < kPlayers ? plates_[player] : nullptr; }
    const char16_t* text(int player) const { return player >= 0 && player < kPlayers ? texts_[player] : nullptr; }
    const MessageManager* box(int player) const { return player >= 0 && player < kPlayers ? boxes_[player] : nullptr; }
    // How many times a number was printed (each print rebuilds a text).
    int printCount() const { return prints_; }

private:
    float textScale() const { return moreThanTwo_ ? kTextScale8P : kTextScale; }

    const Main::SetCounter* counter_;
    ResTex* plateTexture_ = nullptr;
    Sprite* plates_[kPlayers] = {};
    MessageManager* boxes_[kPlayers] = {};
    char16_t texts_[kPlayers][kTextUnits] = {};
    int lastShown_[kPlayers] = {-1, -1, -1, -1};
    uint8_t boxShown_[kPlayers] = {};
    int players_;
    uint8_t moreThanTwo_;
    int prints_ = 0;
};

} // namespace Nubi::P2P
