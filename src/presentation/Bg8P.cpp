#include "presentation/Bg8P.h"

#include "presentation/cBgBase.h"
#include "runtime/SceneId.h"

namespace Nubi::P8P {

Bg8P* bg8P = nullptr;

Bg8P::Bg8P(TaskBase* scene, ResTex* frameTexture) : Bg2P(scene)
{
    bg8P = this;
    // The stage frame is a work item of this task and goes with it at the match end.
    new cBgBase(this, frameTexture);
}

Bg8P::~Bg8P()
{
    if (bg8P == this) bg8P = nullptr;
}

int Bg8P::selectIndex(const Choice& c)
{
    int result = -1;
    if (c.sceneKind == SceneKind::Roster) {
        result = kDefault;
    } else if (c.matchKind == MatchKind::Replay) {
        // A replay's background is outside data: one no table knows shows the default.
        result = c.hasReplay && c.replayBackground >= 0 && c.replayBackground <= kLastDownloadable ? c.replayBackground
                                                                                                    : kDefault;
    } else if (c.hasDecoration) {
        if (!c.randomBackground) {
            result = c.decorationBackground;
        } else if (c.perMatchBackground >= 0) {
            result = c.perMatchBackground;
        } else if (c.lists && c.lists->backgroundCount > 0) {
            const auto count = static_cast<uint32_t>(c.lists->backgroundCount);
            const uint32_t pick = c.random ? c.random(static_cast<uint16_t>(count)) : 0;
            result = c.lists->backgrounds[pick < count ? pick : 0];
        }
    }
    if (result < 0 || result > 255) result = kDefault;
    return result;
}

void Bg8P::prepare(const Choice& choice)
{
    prepareIndex(choice.sceneKind == SceneKind::AttractDemo ? kDefault : selectIndex(choice));
}

} // namespace Nubi::P8P
