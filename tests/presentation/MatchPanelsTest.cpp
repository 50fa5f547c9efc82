// The small panels around the 2-player fields: the link-quality mark of in-shop link matches
// (a 24 x 20 cell of the strip, 26 texels per bar count, queued but left to the second
// screen) and the small player icons the scene holds beside the large ones.
#include "DrawnSceneFixture.h"
#include "match/MatchSetup.h"

#include "graphic/Sprite.h"
#include "online/NetworkManager.h"
#include "presentation/LinkLevel2P.h"
#include "presentation/cNubi2P.h"
#include "platform/AssetReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace match_panels_test {
namespace {

// A matching object that reports whatever link level the test sets.
class LevelMatching : public BaseMatching {
public:
    bool isSyncFrameReady() override { return true; }
    int getLinkLevel() const override { return level; }
    int level = 0;
};

// Every archive member looked up in one archive.
class MemberRecorder : public AssetLookupRecorder {
public:
    explicit MemberRecorder(const char* archive) : archive_(archive) {}
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Member && l.container && std::strcmp(l.container, archive_) == 0)
            members.push_back({l.index, l.found});
    }
    struct Seen {
        int index;
        bool found;
    };
    std::vector<Seen> members;

private:
    const char* archive_;
};

Nubi::P2P::LinkLevel2P* findLinkLevel(TaskBase* scene)
{
    for (TaskBase* t = scene ? scene->firstChild : nullptr; t; t = t->nextSibling)
        if (auto* mark = dynamic_cast<Nubi::P2P::LinkLevel2P*>(t)) return mark;
    return nullptr;
}

class MatchPanels : public DrawnSceneFixture {
protected:
    void TearDown() override
    {
        network.matching = nullptr;
        networkManager = nullptr;
        assetLookupRecorder = nullptr;
        DrawnSceneFixture::TearDown();
    }
    NetworkManager_Win network;
    LevelMatching matching;
};

TEST_F(MatchPanels, TheLinkMarkShowsTheReportedBarsWithinTheStrip)
{
    startDrawnMatch(2);
    auto* mark = new Nubi::P2P::LinkLevel2P(scene, scene->mainArchive);
    ASSERT_NE(mark->sprite(), nullptr) << "the strip is member 52 of the main archive";
    Sprite* s = mark->sprite();
    EXPECT_EQ(s->mode, 1);
    EXPECT_EQ(s->layer, 1);
    EXPECT_FLOAT_EQ(s->position.x, 948.0f);
    EXPECT_FLOAT_EQ(s->position.y, 0.0f);
    EXPECT_FLOAT_EQ(s->u, 0.0f);
    EXPECT_FLOAT_EQ(s->width, 24.0f);
    EXPECT_FLOAT_EQ(s->height, 20.0f);

    network.matching = &matching;
    networkManager = &network;
    struct Row {
        int reported;
        float u;
    };
    // Nine bars at most; a report outside 0 to 9 takes the nearest end of the strip.
    const Row rows[] = {{0, 0.0f}, {1, 26.0f}, {4, 104.0f}, {9, 234.0f}, {12, 234.0f}, {-3, 0.0f}};
    for (const Row& r : rows) {
        matching.level = r.reported;
        frame();
        EXPECT_FLOAT_EQ(s->u, r.u) << r.reported;
        EXPECT_FLOAT_EQ(s->width, 24.0f);
        EXPECT_FLOAT_EQ(s->cachedRegion[0], r.u) << "the quad follows the cell";
    }
    // Without a matching object (or a manager) no bars are lit.
    network.matching = nullptr;
    frame();
    EXPECT_FLOAT_EQ(s->u, 0.0f);
    networkManager = nullptr;
    matching.level = 5;
    frame();
    EXPECT_FLOAT_EQ(s->u, 0.0f);

    // Made again, the mark keeps its cell and draws from a new strip.
    network.matching = &matching;
    networkManager = &network;
    frame();
    mark->rebuild();
    ASSERT_NE(mark->sprite(), nullptr);
    EXPECT_FLOAT_EQ(mark->sprite()->u, 130.0f);
    frame();
}

TEST_F(MatchPanels, AMissingStripLeavesAMarkThatStillEndsWithTheScene)
{
    startDrawnMatch(2);
    network.matching = &matching;
    networkManager = &network;
    matching.level = 7;
    TaskHandle noArchive, noMember;
    noArchive.set(new Nubi::P2P::LinkLevel2P(scene, 0xFFFFFFFFu));
    noMember.set(new Nubi::P2P::LinkLevel2P(scene, scene->mainArchive, 9999));
    for (int f = 0; f < 3; ++f) frame();
    for (TaskHandle* h : {&noArchive, &noMember}) {
        auto* mark = static_cast<Nubi::P2P::LinkLevel2P*>(h->get());
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->level(), 7);
        mark->rebuild();
    }
    scene->exitMatch(ExitReason::MainMenu);
    for (int f = 0; f < 60 && Nubi::Main::inGameScene; ++f) frame();
    EXPECT_EQ(Nubi::Main::inGameScene, nullptr);
    EXPECT_EQ(noArchive.get(), nullptr) << "the marks went with the scene";
    EXPECT_EQ(noMember.get(), nullptr);
}

TEST_F(MatchPanels, OnlyAnInShopLinkMatchGetsTheMark)
{
    struct Row {
        int matchKind;
        bool mark;
    };
    for (const Row& r : {Row{0, false}, Row{1, true}}) {
        matchSetupLocal(1, 2, 0);
        matchSettings.matchKind = r.matchKind;
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        // The scene is set up once the reads it starts with have arrived.
        ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene && Nubi::Main::inGameScene->getManager(); }, 60))
            << r.matchKind;
        EXPECT_EQ(findLinkLevel(Nubi::Main::inGameScene) != nullptr, r.mark) << r.matchKind;
        stopSystems();
        startSystems();
    }
}

TEST_F(MatchPanels, SmallIconsComeFromTheSmallArchiveAndGoWithTheOthers)
{
    MemberRecorder recorder("common/playericon_S.narc");
    assetLookupRecorder = &recorder;
    startDrawnMatch(2);
    assetLookupRecorder = nullptr;
    std::vector<int> expected;
    for (int p = 0; p < 2; ++p) {
        const MatchEntry& e = matchSettings.entries[p];
        // Pictures from 30, backgrounds from 0, frames from 186; each byte is in range here.
        ASSERT_LT(e.decorationBytes[0], 156);
        ASSERT_LT(e.decorationBytes[1], 30);
        ASSERT_LT(e.decorationBytes[2], 30);
        expected.push_back(e.decorationBytes[2]);
        expected.push_back(30 + e.decorationBytes[0]);
        expected.push_back(186 + e.decorationBytes[1]);
        for (int part = 0; part < 3; ++part) {
            EXPECT_NE(scene->getSmallIcon(p, part), nullptr) << p << " " << part;
            EXPECT_NE(scene->getSmallIcon(p, part), scene->getLargeIcon(p, part));
        }
    }
    std::vector<int> seen;
    for (const auto& m : recorder.members) {
        EXPECT_TRUE(m.found) << m.index;
        seen.push_back(m.index);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(scene->getSmallIcon(2, 0), nullptr) << "no third player";
    scene->releasePlayerResources();
    for (int p = 0; p < 4; ++p)
        for (int part = 0; part < 3; ++part) EXPECT_EQ(scene->getSmallIcon(p, part), nullptr);
    for (int f = 0; f < 3; ++f) frame();
}

} // namespace
} // namespace match_panels_test
