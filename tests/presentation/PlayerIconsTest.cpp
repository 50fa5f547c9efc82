// The player icon a match shows for each entry: computers and remote players always show
// their character's own icon, link and network entries keep theirs, the local player shows
// the profile's; and the archive members of an icon, where a byte out of range takes the first
// member of its own group, never one of a neighbouring group. Endless play shows its players'
// icons beside their scores.
#include "GeneratedMatchScene.h"

#include "graphic/DrawList.h"
#include "graphic/Sprite.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "presentation/IconDisp2P.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/cNubi2P.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

namespace player_icons_test {
namespace {

using Nubi::P2P::PlayerIconCode;

MatchEntry entryOf(int character, bool computer)
{
    MatchEntry e{};
    e.character = character;
    e.slotFlags = computer ? static_cast<uint16_t>(3 << kSlotComputerShift) : 0;
    e.decorationBytes[0] = 99;
    e.decorationBytes[1] = 9;
    e.decorationBytes[2] = 8;
    return e;
}

// Profile icon: picture 40 (bits 7-14), background 21 (bits 15-22), frame 17 (bits 23-30).
constexpr uint32_t kProfile = (40u << 7) | (21u << 15) | (17u << 23) | 1u;

TEST(PlayerIconFill, EachKindOfEntryGetsItsIcon)
{
    struct Row {
        const char* what;
        int character;
        bool computer;
        int sceneKind, matchKind;
        uint8_t picture, frame, background;
    };
    const Row rows[] = {
        {"a computer in a network match", 3, true, 1, 2, 70, 0, 0},
        {"a computer in a link match", 22, true, 1, 1, 72, 12, 12},
        {"a computer in the solo mode", 4, true, 0, 0, 68, 24, 24},
        {"a local versus player", 13, false, 1, 0, 26, 12, 12},
        {"a roster player", 0, false, 4, 0, 0, 6, 6},
        {"a network player keeps the entry's icon", 5, false, 1, 2, 99, 9, 8},
        {"a replay keeps the entry's icon", 5, false, 1, 3, 99, 9, 8},
        {"the solo player shows the profile's", 5, false, 0, 0, 40, 17, 21},
        {"endless play shows the profile's", 5, false, 2, 0, 40, 17, 21},
        {"a character out of range shows character 0's", 77, true, 1, 0, 0, 6, 6},
    };
    for (const Row& r : rows) {
        MatchEntry e = entryOf(r.character, r.computer);
        PlayerIconCode::fill(e, r.sceneKind, r.matchKind, kProfile);
        EXPECT_EQ(e.decorationBytes[0], r.picture) << r.what;
        EXPECT_EQ(e.decorationBytes[1], r.frame) << r.what;
        EXPECT_EQ(e.decorationBytes[2], r.background) << r.what;
    }
}

TEST(PlayerIconFill, BytesOutOfRangeTakeTheFirstMemberOfTheirGroup)
{
    struct Row {
        uint8_t picture, frame, background;
        int members[3];  // picture, background, frame
    };
    const Row rows[] = {
        {0, 0, 0, {30, 0, 186}},        {155, 29, 29, {185, 29, 215}}, {156, 30, 30, {30, 0, 186}},
        {255, 255, 255, {30, 0, 186}},  {7, 30, 2, {37, 2, 186}},
    };
    for (const Row& r : rows) {
        MatchEntry e{};
        e.decorationBytes[0] = r.picture;
        e.decorationBytes[1] = r.frame;
        e.decorationBytes[2] = r.background;
        int members[3];
        PlayerIconCode::members(e, members);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(members[i], r.members[i]) << int(r.picture) << " part " << i;
    }
}

// Endless play (scene kind 2), the single play a player starts from the main menu: the local
// player's profile icon (written back into the entry, where the winner dialogue reads it) and
// the computer's own icon stand beside their scores, whether or not the cabinet's single-play
// flag is set yet; each opponent that arrives shows its own. No small icons are loaded.
class EndlessIcons : public GeneratedMatchScene {
protected:
    void TearDown() override
    {
        GeneratedMatchScene::TearDown();
        arcadePlayState.flags = 0;
        playerTable.entries[0].game.profileFlags2 = savedProfile;
    }
    Nubi::P2P::cNubi2P* startEndless(bool single)
    {
        savedProfile = playerTable.entries[0].game.profileFlags2;
        playerTable.entries[0].game.profileFlags2 = kProfile;
        matchSetupLocal(1, 2, 1);
        matchSettings.sceneKind = SceneKind::Endless;
        arcadePlayState.flags = single ? int(ArcadePlayState::kSingleMode) : 0;
        if (!sceneSwitchStart(SceneId::Match2P) || !runUntilState(Nubi::Main::SceneState::Play, 600)) return nullptr;
        return dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    }
    // The sprites of a player's icon: its large textures, stacked at its place, drawn this frame.
    static void expectShown(const Nubi::P2P::cNubi2P* scene, const Nubi::P2P::IconDisp2P* display, int player, float x)
    {
        for (int part = 0; part < 3; ++part) {
            const Sprite* s = display->sprite(player, part);
            ASSERT_NE(s, nullptr) << "player " << player << " part " << part;
            EXPECT_NE(s->texture, nullptr);
            EXPECT_EQ(s->texture, scene->getLargeIcon(player, part)) << "player " << player << " part " << part;
            EXPECT_FLOAT_EQ(s->position.x, x);
            EXPECT_FLOAT_EQ(s->position.y, 975.0f);
            EXPECT_FALSE(s->isHidden());
            EXPECT_TRUE(queuedOnLayer(s, Nubi::P2P::IconDisp2P::kLayer)) << "player " << player << " part " << part << " is not drawn";
        }
    }
    static bool queuedOnLayer(const DrawList::Obj* object, int layer)
    {
        for (const DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
            if (o == object) return true;
        return false;
    }
    uint32_t savedProfile = 0;
};

TEST_F(EndlessIcons, ThePlayersProfileIconAndTheComputersOwnStandBesideTheScores)
{
    for (bool single : {true, false}) {
        SCOPED_TRACE(single ? "single-play flag set" : "single-play flag clear");
        Nubi::P2P::cNubi2P* scene = startEndless(single);
        ASSERT_NE(scene, nullptr);
        auto* display = dynamic_cast<Nubi::P2P::IconDisp2P*>(scene->getIconDisplay());
        ASSERT_NE(display, nullptr) << "no icon beside the scores";
        frame();
        expectShown(scene, display, 0, 170.0f);
        expectShown(scene, display, 1, 1750.0f);
        for (int part = 0; part < 3; ++part) EXPECT_EQ(scene->getSmallIcon(0, part), nullptr) << part;
        const MatchEntry& e = matchSettings.entries[0];
        EXPECT_EQ(e.decorationBytes[0], 40) << "the profile's picture";
        EXPECT_EQ(e.decorationBytes[1], 17) << "the profile's frame";
        EXPECT_EQ(e.decorationBytes[2], 21) << "the profile's background";
        const MatchEntry& c = matchSettings.entries[1];
        EXPECT_EQ(c.decorationBytes[0], PlayerIconCode::defaultIcon(c.character).picture) << "the computer's own";
        TearDown();
        SetUp();
    }
}

TEST_F(EndlessIcons, EachArrivingOpponentShowsItsOwnIcon)
{
    Nubi::P2P::cNubi2P* scene = startEndless(true);
    ASSERT_NE(scene, nullptr);
    auto* display = dynamic_cast<Nubi::P2P::IconDisp2P*>(scene->getIconDisplay());
    ASSERT_NE(display, nullptr);
    const ResTex* before = scene->getLargeIcon(1, 1);
    MatchEntry& opponent = matchSettings.entries[1];
    opponent.character = opponent.character == 4 ? 5 : 4;
    scene->openPlayerArchive(1);
    frame();
    const PlayerIconCode::Icon own = PlayerIconCode::defaultIcon(opponent.character);
    EXPECT_EQ(opponent.decorationBytes[0], own.picture);
    EXPECT_EQ(opponent.decorationBytes[1], own.frame);
    EXPECT_EQ(opponent.decorationBytes[2], own.background);
    EXPECT_NE(scene->getLargeIcon(1, 1), before) << "the new opponent's picture is loaded";
    expectShown(scene, display, 1, 1750.0f);
    expectShown(scene, display, 0, 170.0f);
}

} // namespace
} // namespace player_icons_test
