// The player icon a match shows for each entry: computers and remote players always show
// their character's own icon, link and network entries keep theirs, the local player shows
// the profile's; and the archive members of an icon, where a byte out of range takes the first
// member of its own group, never one of a neighbouring group. Endless play shows one seat's
// icon beside its score.
#include "GeneratedMatchScene.h"

#include "graphic/DrawList.h"
#include "graphic/Sprite.h"
#include "match/MatchSetup.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "platform/AssetReport.h"
#include "presentation/IconDisp2P.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/cNubi2P.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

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

// Endless play (scene kind 2) shows one large icon: the single play's own player (seat 0)
// when the cabinet's single-play flag is set, else the opponent's seat (1), in the triple of
// that seat. Only that entry's icon bytes are written (the result windows read them there);
// the other seat has no icon and nothing is drawn for it. No small icons are loaded, and in a
// single play an opponent that arrives later changes nothing (the waiting game's opponents
// bring their own icons: tests/solo/EndlessSceneTest.cpp).
class EndlessIcons : public GeneratedMatchScene {
protected:
    // Every member of the large icon archive that was looked up.
    class LargeIconLookups : public AssetLookupRecorder {
    public:
        void lookup(const AssetLookup& l) override
        {
            if (l.kind == AssetLookupKind::Member && l.container && std::strcmp(l.container, "common/playericon_M.narc") == 0)
                members.insert(l.index);
        }
        std::set<int> members;
    };

    void TearDown() override
    {
        assetLookupRecorder = nullptr;
        GeneratedMatchScene::TearDown();
        arcadePlayState.flags = 0;
        playerTable.entries[0].game.profileFlags2 = savedProfile;
    }
    // Entry 0 a person, entry 1 a computer; both entries' icon bytes hold a mark first.
    Nubi::P2P::cNubi2P* startEndless(bool single)
    {
        savedProfile = playerTable.entries[0].game.profileFlags2;
        playerTable.entries[0].game.profileFlags2 = kProfile;
        matchSetupLocal(1, 2, 1);
        matchSettings.sceneKind = SceneKind::Endless;
        for (MatchEntry& e : matchSettings.entries) {
            e.decorationBytes[0] = kMark[0];
            e.decorationBytes[1] = kMark[1];
            e.decorationBytes[2] = kMark[2];
        }
        arcadePlayState.flags = single ? int(ArcadePlayState::kSingleMode) : 0;
        lookups.members.clear();
        assetLookupRecorder = &lookups;
        if (!sceneSwitchStart(SceneId::Match2P) || !runUntilState(Nubi::Main::SceneState::Play, 600)) return nullptr;
        return dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    }
    static bool queuedOnLayer(const DrawList::Obj* object, int layer)
    {
        for (const DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
            if (o == object) return true;
        return false;
    }
    static constexpr uint8_t kMark[3] = {99, 9, 8};
    uint32_t savedProfile = 0;
    LargeIconLookups lookups;
};

TEST_F(EndlessIcons, OneSeatsIconIsLoadedAndShownByTheSinglePlayFlag)
{
    struct Row {
        const char* what;
        bool single;
        int seat;              // the seat whose icon shows
        float x;               // where
        uint8_t picture, frame, background;  // the profile's icon (the computer's is looked up)
    };
    const Row rows[] = {
        {"single play: the player's own icon", true, 0, 170.0f, 40, 17, 21},
        {"waiting game: the computer seat's icon", false, 1, 1750.0f, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Nubi::P2P::cNubi2P* scene = startEndless(r.single);
        ASSERT_NE(scene, nullptr);
        Row expected = r;
        if (r.seat == 1) {
            // The computer's own icon, from the table of default icons by character.
            const PlayerIconCode::Icon own = PlayerIconCode::defaultIcon(matchSettings.entries[1].character);
            expected.picture = own.picture;
            expected.frame = own.frame;
            expected.background = own.background;
        }
        const int other = 1 - r.seat;
        const MatchEntry& shown = matchSettings.entries[r.seat];
        EXPECT_EQ(shown.decorationBytes[0], expected.picture);
        EXPECT_EQ(shown.decorationBytes[1], expected.frame);
        EXPECT_EQ(shown.decorationBytes[2], expected.background);
        // The other seat's bytes: the person's stay as they were; the computer's entry took
        // its character's own icon when the scene prepared it, though no icon of it is loaded.
        const MatchEntry& unshown = matchSettings.entries[other];
        const PlayerIconCode::Icon computers = PlayerIconCode::defaultIcon(matchSettings.entries[1].character);
        const uint8_t computerBytes[3] = {computers.picture, computers.frame, computers.background};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(unshown.decorationBytes[i], other == 1 ? computerBytes[i] : kMark[i]) << "the other seat's byte " << i;
        // Only the shown icon's members are read: background, picture from 30, frame from 186.
        const std::set<int> members = {expected.background, 30 + expected.picture, 186 + expected.frame};
        EXPECT_EQ(lookups.members, members);

        auto* display = dynamic_cast<Nubi::P2P::IconDisp2P*>(scene->getIconDisplay());
        ASSERT_NE(display, nullptr) << "no icon beside the scores";
        frame();
        for (int part = 0; part < 3; ++part) {
            EXPECT_NE(scene->getLargeIcon(r.seat, part), nullptr) << part;
            EXPECT_EQ(scene->getLargeIcon(other, part), nullptr) << "the other seat's triple stays empty " << part;
            EXPECT_EQ(scene->getSmallIcon(0, part), nullptr);
            EXPECT_EQ(scene->getSmallIcon(1, part), nullptr);
            const Sprite* s = display->sprite(r.seat, part);
            ASSERT_NE(s, nullptr) << part;
            EXPECT_EQ(s->texture, scene->getLargeIcon(r.seat, part));
            EXPECT_FLOAT_EQ(s->position.x, r.x);
            EXPECT_FLOAT_EQ(s->position.y, 975.0f);
            EXPECT_TRUE(queuedOnLayer(s, Nubi::P2P::IconDisp2P::kLayer)) << part << " is not drawn";
            EXPECT_EQ(display->sprite(other, part), nullptr) << "nothing is drawn for the other seat " << part;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(EndlessIcons, AnEmptySeatGetsNoIcon)
{
    // The waiting game before its first opponent came: seat 1 is empty, nothing is loaded.
    savedProfile = playerTable.entries[0].game.profileFlags2;
    matchSetupSingle(1);
    arcadePlayState.flags = 0;
    assetLookupRecorder = &lookups;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene && Nubi::Main::inGameScene->getManager(); }, 600));
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_TRUE(lookups.members.empty());
    for (int p = 0; p < 2; ++p)
        for (int part = 0; part < 3; ++part) EXPECT_EQ(scene->getLargeIcon(p, part), nullptr) << p << " " << part;
    if (auto* display = dynamic_cast<Nubi::P2P::IconDisp2P*>(scene->getIconDisplay())) {
        for (int p = 0; p < 2; ++p)
            for (int part = 0; part < 3; ++part) EXPECT_EQ(display->sprite(p, part), nullptr) << p << " " << part;
    }
}

TEST_F(EndlessIcons, ASinglePlayRunsAsTwoPlayersWhateverTheCountWas)
{
    // The single play's set-up writes one player; the scene takes the seat its opponents
    // come to as well, empty until the first one comes.
    matchSetupSingle(1);
    ASSERT_EQ(matchSettings.playerCount, 1);
    arcadePlayState.flags = 0;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene && Nubi::Main::inGameScene->getManager(); }, 600));
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(matchSettings.playerCount, 2);
    EXPECT_EQ(scene->playerCount, 2);
    EXPECT_EQ(scene->getManager()->getPlayerCount(), 2);
    EXPECT_EQ(scene->getManager()->getPlayer(1), nullptr) << "the opponents' seat stays empty";
}

TEST_F(EndlessIcons, AnArrivingOpponentChangesNoIcon)
{
    Nubi::P2P::cNubi2P* scene = startEndless(true);
    ASSERT_NE(scene, nullptr);
    auto* display = dynamic_cast<Nubi::P2P::IconDisp2P*>(scene->getIconDisplay());
    ASSERT_NE(display, nullptr);
    const ResTex* own = scene->getLargeIcon(0, 1);
    ASSERT_NE(own, nullptr);
    MatchEntry& opponent = matchSettings.entries[1];
    const MatchEntry before = opponent;
    opponent.character = opponent.character == 4 ? 5 : 4;
    scene->openPlayerArchive(1);
    frame();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(opponent.decorationBytes[i], before.decorationBytes[i]) << i;
    EXPECT_EQ(scene->getLargeIcon(0, 1), own);
    for (int part = 0; part < 3; ++part) {
        EXPECT_EQ(scene->getLargeIcon(1, part), nullptr) << part;
        EXPECT_EQ(display->sprite(1, part), nullptr) << part;
        EXPECT_NE(display->sprite(0, part), nullptr) << part;
    }
}

} // namespace
} // namespace player_icons_test
