// The winner's player icon in a versus result, drawn by the real renderer: the dialogue shows
// the icon the match scene loaded for the winner, and never the layout's stand-in pictures,
// also when the match left nobody in a winning phase.
#include "RendererSceneFixture.h"

#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "platform/AssetReport.h"
#include "presentation/WinDialogue.h"
#include "presentation/cNubi2P.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace versus_result_icon_test {
namespace {

using Nubi::P2P::WinDialogue;

struct StandIns final : AssetLookupRecorder {
    void lookup(const AssetLookup& lookup) override
    {
        if (lookup.kind == AssetLookupKind::StandIn && lookup.name) names.push_back(lookup.name);
    }
    std::vector<std::string> names;
};

// The result layouts are made with the game's UI allocator, as start-up installs it.
class VersusResultIcon : public MatchRendererSceneFixture {
protected:
    void TearDown() override
    {
        assetLookupRecorder = nullptr;
        MatchRendererSceneFixture::TearDown();
    }
    StandIns standIns;
};

// Two people at the controls, and one person against a computer; the winner is the second
// seat, or nobody (both seats still playing when the dialogue opens). The dialogue is drawn
// from its opening until its entry has ended.
TEST_F(VersusResultIcon, TheDialogueDrawsTheWinnersIconAndNeverTheStandIns)
{
    if (!opened_) return;
    struct Case {
        int computers;
        int winner;  // -1: nobody in a winning phase
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{0, -1}, Case{1, -1}}) {
        SCOPED_TRACE("computers " + std::to_string(c.computers) + ", winner " + std::to_string(c.winner));
        stopSystems();
        startSystems();
        matchSetupLocal(1, 2, c.computers);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 900));
        auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
        ASSERT_NE(scene, nullptr);
        for (int slot = 0; slot < 2; ++slot) Nubi::managerInstance->getMatchPlayer(slot)->setHalted(true);
        if (c.winner >= 0) Nubi::managerInstance->getMatchPlayer(c.winner)->phase = Nubi::Player::kPhaseWon;
        // The seat's icon as the scene loaded it, all three pictures.
        for (int which = 0; which < 3 && c.winner >= 0; ++which)
            ASSERT_NE(scene->getLargeIcon(c.winner, which), nullptr) << which;

        assetReportReset();
        standIns.names.clear();
        assetLookupRecorder = &standIns;
        const int character = c.winner >= 0 ? matchSettings.entries[c.winner].character : -1;
        WinDialogue* dialogue = Nubi::P2P::winDialogueCreate(scene, character, 12);
        ASSERT_NE(dialogue, nullptr);
        dialogue->setState(WinDialogue::kOpening);
        EXPECT_EQ(dialogue->winner(), c.winner);
        for (int f = 0; f < 600 && dialogue->state() < WinDialogue::kShown; ++f) gameFrame();
        EXPECT_EQ(dialogue->state(), WinDialogue::kShown);
        gameFrame();
        assetLookupRecorder = nullptr;

        for (const std::string& name : standIns.names)
            EXPECT_EQ(name.rfind("dummy_playericon_", 0), std::string::npos) << name << " drawn as it stands";
        if (c.winner >= 0) {
            // The three pictures stand in the layout's icon slots.
            const Flitmark::TextureOverrideTable* overrides = dialogue->scenePlayer()->textureOverrides();
            ASSERT_NE(overrides, nullptr);
            int found = 0;
            for (uint32_t i = 0; i < overrides->count; ++i)
                for (int which = 0; which < 3; ++which)
                    if (overrides->textures[i] == scene->getLargeIcon(c.winner, which)) ++found;
            EXPECT_EQ(found, 3);
        }
        dialogue->releaseParts();
        TaskBase::kill(dialogue);
    }
}

} // namespace
} // namespace versus_result_icon_test
