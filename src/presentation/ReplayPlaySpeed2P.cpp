/*
 * Draws the replay's speed marks and its start banner from one texture sheet. Each frame draw()
 * collects the seek, pause and speed state of the replay player and hands it to render(), which
 * moves two fade counters on and draws with them; drawMarks() turns the speed index into
 * rectangles. The counters step once per call and not by elapsed time, so render() has to run
 * exactly once per frame for the fades to keep their length.
 */
#include "presentation/ReplayPlaySpeed2P.h"

#include "graphic/Fade.h"
#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "presentation/cNubi2P.h"
#include "presentation/PresentGfx.h"
#include "runtime/FileArchive.h"

namespace Nubi::P2P {

namespace {

struct SheetRect {
    float u, v, w, h;
};

constexpr SheetRect kBanner = {0, 0, 1024, 88};
constexpr SheetRect kPauseBar = {984, 96, 32, 136};
constexpr SheetRect kArrow = {0, 92, 120, 136};
constexpr SheetRect kLabels[ReplayPlaySpeed2P::kLastIndex + 1] = {
    {132, 96, 212, 64}, {344, 96, 212, 64}, {556, 96, 212, 64}, {768, 96, 212, 64},
    {132, 160, 212, 64}, {344, 160, 212, 64}, {556, 160, 212, 64},
};
constexpr float kBannerX = 460, kBannerY = 60;
constexpr float kMarksY = 400;
constexpr float kLabelX = 890, kLabelY = 580;

void drawRect(Graphic_if& g, const SheetRect& r, float x, float y) { g.drawTexRect(x, y, 0.0f, r.u, r.v, r.w, r.h); }

} // namespace

ReplayPlaySpeed2P::ReplayPlaySpeed2P(TaskBase* owner) : DrawList::Obj(owner, 0)
{
    layer = 10;
    const uint32_t archive = fileOpenArchive("vost/replay/replay.narc", 0, true);
    if (archive == kArchiveHandleNone) return;
    texture = ResTex::uploadedFromArchive(owner, archive, 0, 3);
    fileCloseArchive(archive);
}

int ReplayPlaySpeed2P::markPositions(int index, float* pauseX, int* pauseCount, float* arrowX)
{
    *pauseCount = 0;
    if (index == kPaused) {
        pauseX[0] = 950;
        pauseX[1] = 998;
        *pauseCount = 2;
        return 0;
    }
    if (index == 0 || index == 1) {
        pauseX[0] = 890;
        pauseX[1] = 938;
        *pauseCount = 2;
        arrowX[0] = 1010;
        return 1;
    }
    if (index >= 2 && index <= kLastIndex) {
        const int arrows = index - 1;
        // Each further arrow moves the start of the row 60 to the left, while the arrows stand 105
        // apart: index 4 gives 3 arrows, at 830, 935 and 1040.
        for (int i = 0; i < arrows; ++i) arrowX[i] = 950.0f - static_cast<float>(index - 2) * 60.0f + 105.0f * static_cast<float>(i);
        return arrows;
    }
    return 0;
}

void ReplayPlaySpeed2P::drawMarks(Graphic_if& g, int index)
{
    float pauseX[2];
    // Index 6 needs the most arrows, 5, so they fit into these 6 places.
    float arrowX[kLastIndex];
    int pauses = 0;
    const int arrows = markPositions(index, pauseX, &pauses, arrowX);
    for (int i = 0; i < pauses; ++i) drawRect(g, kPauseBar, pauseX[i], kMarksY);
    for (int i = 0; i < arrows; ++i) drawRect(g, kArrow, arrowX[i], kMarksY);
    // The label table has an entry for the indexes 0-6 only.
    if (index >= 0 && index <= kLastIndex) drawRect(g, kLabels[index], kLabelX, kLabelY);
}

void ReplayPlaySpeed2P::render(Graphic_if& g, bool notStarted, bool seeking, bool paused, int speedStep)
{
    g.setBlendMode(1);
    g.setColor(1.0f, 1.0f, 1.0f);
    g.setTexture(texture);
    g.pushMatrix();
    if (notStarted) {
        // The banner is held at 31 so that its fade begins from full once the match runs; a match
        // that starts during a seek finds 0 here and shows no fade. speedIndex is left as it is,
        // so a speed changed meanwhile fades in on the first started frame.
        bannerAlpha = seeking ? 0 : kFull;
        g.setAlpha(static_cast<float>(bannerAlpha) / kFull);
        drawRect(g, kBanner, kBannerX, kBannerY);
        labelAlpha = 0;
        hold = 0;
        fadingIn = 0;
        g.popMatrix(1);
        return;
    }
    if (bannerAlpha > 0) --bannerAlpha;
    if (bannerAlpha > 0) {
        g.setAlpha(static_cast<float>(bannerAlpha) / kFull);
        drawRect(g, kBanner, kBannerX, kBannerY);
    }
    const int index = indexFor(paused, speedStep);
    if (index != speedIndex) {
        speedIndex = index;
        fadingIn = 1;
    }
    // The fade goes on from the current alpha: from 0 it takes 31 frames, while a change at full
    // alpha counts to 32, is cut back to 31 at once and only renews the hold.
    if (fadingIn && ++labelAlpha > 30) {
        labelAlpha = kFull;
        fadingIn = 0;
        hold = kHoldFrames;
    }
    if (labelAlpha > 0) {
        g.setAlpha(static_cast<float>(labelAlpha) / kFull);
        drawMarks(g, speedIndex);
        if (!fadingIn) {
            // The frame that ends the fade-in already counts towards the hold, so the marks are
            // drawn at 31 for 60 frames and then at 30 down to 1.
            if (hold > 0) --hold;
            if (hold == 0) --labelAlpha;
        }
    }
    g.popMatrix(1);
}

void ReplayPlaySpeed2P::draw()
{
    Graphic_if* g = presentGfx();
    Replay::Player* player = Replay::replayPlayer;
    if (!g || !nubi2PScene || !player) return;
    // Without the effect dispatcher the scene is being built or torn down: nothing to show.
    Manager* manager = nubi2PScene->getManager();
    if (!manager || !manager->getEffectDispatcher()) return;
    render(*g, manager->isIdle(), player->seekMode != Replay::Player::kSeekNone, player->paused != 0,
           player->speedIndex);
}

} // namespace Nubi::P2P
