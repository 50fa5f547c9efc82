#pragma once

#include "presentation/cNubi2P.h"

#include <cstdint>

class ResTex;

// The root task of scenes 20 to 23: the match scene in the 8-player layout, up to four
// fields side by side in one row, in a framed stage with win boxes above the fields and name
// plates below them. It is the 2-player scene with its own field views, stage frame, win
// boxes and name plates, drawn from the 8-player archive.

namespace Nubi::P8P {

class BoostIcon8P;

class cNubi8P : public P2P::cNubi2P {
public:
    static constexpr const char* kLayoutArchive = "nubi/nubi8P/nubi8P.narc";
    static constexpr int kMaxPlayers = 4;

    // Opens the 8-player archive and its frame sheet.
    explicit cNubi8P(TaskBase* parent);
    // Closes the 8-player archive.
    ~cNubi8P() override;

    void setupMatch() override;
    // The match end of the 8-player stage: the result windows, each player's field picture
    // and the stage background go; the pictures of the 2-player layout are not made here.
    void endMatch() override;
    void createBackground() override;
    P2P::CutIn2P* createCutIn() override;
    // The entry of the link-quality strip in the main archive: in-shop links show the 2-player
    // strip, online matches their own (none for other matches: -1).
    static int linkLevelEntry(int matchKind);
    P2P::NubiField2P* newFieldView(int player, int displayPosition) override;
    GameMode::Base* newBlazeMode() override;
    uint32_t setCounterArchive() const override { return layoutArchive; }

    ResTex* getFrameTexture() const { return frameTexture; }
    // Whether a match of `players` can be shown (1 to 4).
    static bool acceptsPlayerCount(int players) { return players >= 1 && players <= kMaxPlayers; }

    uint32_t layoutArchive = 0xFFFFFFFFu;

    ResTex* getSmallIcon(int player, int part) const
    {
        return player >= 0 && player < 4 && part >= 0 && part < 3 ? smallIcons[player][part] : nullptr;
    }

private:
    // The frame sheet and the chain hint's banner from the layout archive (once).
    void loadLayoutTextures();
    // Every player's small icon triple (background, picture, frame) and their display.
    void loadSmallIcons();

    ResTex* frameTexture = nullptr;
    // The boost marks the win boxes draw (deleted with the scene).
    BoostIcon8P* boostIcon8P = nullptr;
    ResTex* smallIcons[4][3] = {};
};

} // namespace Nubi::P8P
