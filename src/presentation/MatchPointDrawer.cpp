/*
 * Two to four players share one texture and one pulse here. The constructor makes all the sprites
 * hidden and places them: one sign at the fixed centre, or one per player at the 8-player places.
 * Each update then decides from the stage and the manager which signs show, and advances a single
 * angle that sets the scale of every sign in use.
 */
#include "presentation/MatchPointDrawer.h"

#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "match/NubiManager.h"
#include "presentation/Bg2P.h"
#include "presentation/cNubi8P.h"
#include "presentation/PieceDraw.h"

namespace Nubi::P2P {

// The count is 1 for up to two players, 3 for three, and is capped at kSigns, so 6 would give 4.
// It bounds every later loop over the signs.
MatchPointDrawer::MatchPointDrawer(TaskBase* parent, uint32_t archive, int playerCount)
    : TaskBase(1, parent), moreThanTwo_(playerCount > 2 ? 1 : 0),
      count_(playerCount > 2 ? (playerCount > kSigns ? kSigns : playerCount) : 1)
{
    texture_ = moreThanTwo_ ? ResTex::uploadedFromArchive(this, archive, kSignEntry8P, 2)
                            : ResTex::uploadedFromArchive(this, archive, kSignEntry, 3);
    const float w = texture_ ? static_cast<float>(texture_->width) : 0.0f;
    const float h = texture_ ? static_cast<float>(texture_->height) : 0.0f;
    for (Sprite*& sign : signs_) {
        sign = new Sprite(this, texture_);
        // A null entry stays in the array, which is why each later use tests its sign first.
        if (!sign) continue;
        sign->width = w;
        sign->height = h;
        // With the pivot in the middle, the position means the sign's centre and the pulse grows
        // evenly to all sides.
        sign->pivot = SprPair{w / 2.0f, h / 2.0f};
        sign->layer = 55;
        sign->updateQuad();
        sign->setVisible(false);
    }
    if (signs_[0]) signs_[0]->position = SprPair{kCentreX, kCentreY};
    // This replaces the shared centre given to sign 0 above. Sprites from count_ on are never
    // placed or shown.
    if (moreThanTwo_)
        for (int i = 0; i < count_; ++i) {
            float x = 0.0f, y = 0.0f;
            centre8P(i, &x, &y);
            if (signs_[i]) signs_[i]->position = SprPair{x, y};
        }
}

// The index wraps at four, so 5 gives the place of 1 and the table is never overrun.
void MatchPointDrawer::centre8P(int i, float* x, float* y)
{
    // The field origins of the 8-player layout plus (157, -192).
    static constexpr float kCentres[4][2] = {{299.0f, 48.0f}, {717.0f, 48.0f}, {1137.0f, 48.0f}, {1555.0f, 48.0f}};
    *x = kCentres[i & 3][0];
    *y = kCentres[i & 3][1];
}

MatchPointDrawer::~MatchPointDrawer() = default;

void MatchPointDrawer::update()
{
    // The signs of three or four players stand on the 8-player stage frame; the 2-player
    // layout of such a match has none.
    const bool stage = stageBackgroundShown() && (!moreThanTwo_ || dynamic_cast<P8P::cNubi8P*>(nubi2PScene));
    // Leaving before the angle advances freezes the pulse, which resumes from the same size when
    // the stage returns.
    if (!stage) {
        for (int i = 0; i < count_; ++i)
            if (signs_[i]) signs_[i]->setVisible(false);
        return;
    }
    angle_ += 10.0f;
    if (angle_ >= 360.0f) angle_ -= 360.0f;  // a whole turn: the same pulse, no drift
    // Half a turn is 32768 units, so 90 degrees becomes 16384; below 360 degrees the value fits 16
    // bits. At 10 degrees an update, one pulse takes 36 updates and the scale swings between 0.95
    // and 1.05.
    const auto turn = static_cast<uint16_t>(static_cast<int32_t>(angle_ * 32768.0f / 180.0f));
    float sine = 0.0f, cosine = 0.0f;
    sinCos4096(turn, &sine, &cosine);
    scale_ = 1.0f + 0.05f * sine;
    if (moreThanTwo_) {
        for (int i = 0; i < count_; ++i)
            if (Sprite* sign = signs_[i]) {
                sign->setVisible(managerInstance && managerInstance->isAtMatchPoint(i));
                sign->scale = SprPair{scale_, scale_};
            }
        return;
    }
    const bool shown = managerInstance && managerInstance->isMatchPointContested();
    if (Sprite* sign = signs_[0]) {
        sign->setVisible(shown);
        sign->scale = SprPair{scale_, scale_};
    }
}

} // namespace Nubi::P2P
