// The online top menu as scene 19 shows it, on its own without the menu sequence (the way
// back to the lobby after a network match): its panels and the question before disconnecting,
// kept in build/online_gallery/.

#include "lobby/InternetMenuTask.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/OutgameTask.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/OnlineGallery.h"

#include <gtest/gtest.h>

#include <vector>

namespace online_top_scene_gallery_test {
namespace {

using support::GalleryScene;
using support::GallerySceneRun;

// A returning player (home region and notice behind them) on the club panel.
void returningPlayer()
{
    playerTable.entries[0].game.profileFlags = 1u << 8;
    playerTable.entries[0].game.noticeBits |= InternetMenuTask::kNoticeBit;
    internetMenuLastCursor = InternetMenuTask::kPanelClub;
}

InternetMenuTask* topMenu(GallerySceneRun& run) { return dynamic_cast<InternetMenuTask*>(run.root); }

bool panelsIdle(GallerySceneRun& run)
{
    return run.harness.runUntil(
        [&] {
            InternetMenuTask* menu = topMenu(run);
            return menu && menu->state == OutgameTask::kStateInput && menu->openIndex < 0 && menu->inputEnabled &&
                   !menu->pressPending;
        },
        600);
}

bool disconnectQuestion(GallerySceneRun& run)
{
    if (!panelsIdle(run)) return false;
    run.harness.press(OutgameTask::kButtonBack);
    return run.harness.runUntil(
        [&] {
            InternetMenuTask* menu = topMenu(run);
            return menu && menu->openIndex == InternetMenuTask::kPopupDisconnect && menu->popupEntered &&
                   !menu->currentPopup()->animating;
        },
        600);
}

class OnlineTopSceneGallery : public support::OnlineGalleryTest {};

TEST_F(OnlineTopSceneGallery, PanelsAndDisconnectQuestionAreWritten)
{
    // Entered from character select, as the scene history brings a network match's players back.
    writeScenes({{"online_top_scene",
                  SceneId::OnlineTop,
                  SceneId::CharacterSelect,
                  {
                      {"panels", returningPlayer, panelsIdle},
                      {"disconnect_question", returningPlayer, disconnectQuestion},
                  }}});
}

} // namespace
} // namespace online_top_scene_gallery_test
