#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class ResTex;
class Sprite;
class TaskBase;

// The win-point bar at the bottom centre of the 2-player screen: per side one star for each
// game the set needs (two or fewer), or one star and the number of games won. A won game
// shows when its flying star has landed: only then is the win counted on the bar.

namespace Nubi::P2P {

class NubiField2P;
class WinBaseExtension;

class WinBase2P : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 55;
    static constexpr int kBarEntry = 47;
    static constexpr int kShownWinsLimit = 999;

    struct Cell {
        float u, v, w, h;
    };
    enum CellIndex : int { kBar = 0, kFilledStar = 1, kEmptyStar = 2, kDigit0 = 3 };

    // A drawer of the manager task, with the bar sheet of the scene's archive.
    WinBase2P(TaskBase* manager, uint32_t archive, int winsNeeded);
    ~WinBase2P() override;

    void draw() override;
    // A won game of a slot: sparkles and the flying star toward the star it fills.
    void addWinPoint(int slot);
    // Register a drawer beside the win points (two at most; lower orders draw first).
    bool addDrawer(WinBaseExtension* drawer, int order);
    void clearDrawers()
    {
        for (Entry& e : entries_) e = Entry{};
    }

    // A cell of the bar sheet (index 3 + d: digit d); language 0 is the game's own.
    static Cell cell(int index, int language);
    // The top left of star j of a side with `needed` wins needed.
    static void starPosition(int side, int needed, int j, int language, float* x, float* y);
    // Where the digits of a count stand: the count of digits drawn (1 to 3) and their
    // positions, units first.
    static int digitPositions(int side, int count, float x[3], float y[3]);

    ResTex* texture() const { return texture_; }
    int wins[4] = {};
    int winsNeeded;

private:
    ResTex* texture_ = nullptr;
    struct Entry {
        WinBaseExtension* drawer = nullptr;
        int order = -1;
    };
    Entry entries_[2];
};

// The win-point display while it lives (null otherwise).
extern WinBase2P* winBase2P;

// A hidden, transparent sprite of one cell of the bar sheet, owned by `owner` on the screen
// side of `view`, centred on its pivot at (x, y) (the flying stars of a won game); null when
// it cannot be made.
Sprite* makeWinStarSprite(TaskBase* owner, NubiField2P* view, ResTex* texture, const WinBase2P::Cell& cell,
                          uint8_t layer, float depth, float x, float y);

} // namespace Nubi::P2P
