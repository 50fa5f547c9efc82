// The league wait's time-out notice in the gallery: the search that found nobody, told in the
// notice over the wait screen once its window has opened.

#include "lobby/InternetMatchingTask.h"
#include "lobby/InternetMenuStatics.h"
#include "support/OnlineGallery.h"
#include "KitMatchingFace.h"

#include <gtest/gtest.h>

#include <memory>

namespace matching_time_out_gallery_test {
namespace {

using support::GalleryRun;

class MatchingTimeOutGallery : public support::OnlineGalleryTest {};

// Every search ends at once without an opponent; the wait's count is brought to the brink of
// its time-out so that the notice opens within a few frames.
bool timedOut(GalleryRun& run)
{
    auto face = std::make_shared<lobby_test::KitMatchingFace>();
    face->kit.script.frames = 0;
    face->kit.script.succeeds = false;
    run.harness.afterTasks = [face, before = run.harness.afterTasks] {
        face->kit.update();
        if (before) before();
    };
    auto wait = [&] { return dynamic_cast<InternetMatchingTask*>(run.sequence.currentScreen()); };
    if (!run.harness.runUntil([&] { return wait() && wait()->matchingState != 0; }, 240)) return false;
    wait()->timeOutCounter = 2990;
    if (!run.harness.runUntil([&] { return wait() && wait()->openIndex == InternetMatchingTask::kPopupTimeOut; }, 60))
        return false;
    run.harness.frames(30);
    return true;
}

TEST_F(MatchingTimeOutGallery, LeagueWaitTimeOutNotice)
{
    writeScreens({
        {"league_wait",
         21,
         {
             {"time_out",
              [] {
                  leagueRuleClassic = 1;
                  leagueRuleBlaze = 0;
                  leagueRuleMask = 1;
              },
              timedOut},
         }},
    });
}

} // namespace
} // namespace matching_time_out_gallery_test
