// The effects of a match in scene 9 on the generated asset root: a 7-link chain laid out by
// hand raises the sequence of effects its links call for, and the presentation never changes
// the match: with the full dispatcher and with the null one the fields and the replay record
// are the same on every tick.
#include "ScoreDisplay.h"

#include "match/GameHash.h"
#include "match/InGameSceneFixture.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayRecord.h"
#include "presentation/ChainFontTask.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"
#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "rules/NubiFieldBase.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace effect_determinism_test {

namespace {

using namespace Nubi::P2P;

// Records what the rules engine raises and passes it on to the scene's dispatcher.
class EffectLog : public Nubi::Effect::Base {
public:
    enum Op { kChainFont, kFire, kErase, kPop, kHit, kOther };
    struct Entry {
        Op op;
        int slot;
        float x, y;
        int a, b, c;
    };
    explicit EffectLog(Effect2P* target) : Base(nullptr), next(target) {}

    void reset() override { next->reset(); }
    void chainFont(int slot, float x, float y, int count, int style, int shrink) override
    {
        log.push_back({kChainFont, slot, x, y, count, style, shrink});
        next->chainFont(slot, x, y, count, style, shrink);
    }
    void fireNubi(int from, int to, float x, float y, int frames, int count, int channel) override
    {
        log.push_back({kFire, from, x, y, to, count, channel});
        next->fireNubi(from, to, x, y, frames, count, channel);
    }
    void fireNubiFromField(int from, int to, int frames, int count, int channel) override
    {
        log.push_back({kOther, from, 0, 0, to, count, channel});
        next->fireNubiFromField(from, to, frames, count, channel);
    }
    void fireHit(int sender, int target, int kind, int colour, int32_t value) override
    {
        log.push_back({kHit, target, 0, 0, colour, sender, 0});
        next->fireHit(sender, target, kind, colour, value);
    }
    void erase(int slot, float x, float y, int size) override
    {
        log.push_back({kErase, slot, x, y, size, 0, 0});
        next->erase(slot, x, y, size);
    }
    int pop(int slot, float x, float y, int kind) override
    {
        log.push_back({kPop, slot, x, y, kind, 0, 0});
        return next->pop(slot, x, y, kind);
    }
    void damageField(int slot) override { next->damageField(slot); }
    void fall(int slot, int kind, float x, float y, float startRow, int fade) override { next->fall(slot, kind, x, y, startRow, fade); }
    void ojamaDrop(int slot, float x, float y) override { next->ojamaDrop(slot, x, y); }

    Effect2P* next;
    std::vector<Entry> log;
};

class EffectMatch : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        // The game's own UI allocator, as start-up installs it: the effect layouts need it.
        previousAllocator = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        fileSystemInit();
        resDatSystemInit();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
    }
    void TearDown() override
    {
        stopSystems();
        resDatSystemTerm();
        fileSystemTerm();
        matchSettings = MatchSettings{};
        Flitmark::setAllocator(previousAllocator);
    }

    cNubi2P* sceneNine() const { return dynamic_cast<cNubi2P*>(Nubi::Main::inGameScene); }

    Flitmark::MemoryAllocator* previousAllocator = nullptr;
};

// The links of the seven-link chain (ScoreDisplay.h) erase these colours, four blobs each.
constexpr int kLinkColours[7] = {5, 2, 1, 5, 3, 4, 2};
// Where each link's blobs burst, worked out by hand (x = column - 1, y = row - 3).
const std::set<std::pair<int, int>> kLinkCells[7] = {
    {{0, 8}, {1, 8}, {2, 8}, {2, 7}}, {{0, 8}, {1, 8}, {1, 9}, {2, 9}},  {{1, 9}, {1, 10}, {2, 10}, {2, 11}},
    {{0, 7}, {0, 8}, {1, 7}, {1, 8}}, {{0, 7}, {0, 8}, {0, 9}, {1, 9}},  {{0, 9}, {1, 9}, {1, 10}, {1, 11}},
    {{0, 8}, {0, 9}, {0, 10}, {0, 11}},
};

TEST_F(EffectMatch, ASevenLinkChainRaisesEachLinksEffectsInOrder)
{
    matchSetupLocal(1, 2, 0);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 400));
    cNubi2P* scene = sceneNine();
    ASSERT_NE(scene, nullptr);
    Effect2P* fx = scene->getEffects();
    ASSERT_NE(fx, nullptr);
    EffectLog recorder(fx);
    Nubi::Manager* manager = scene->getManager();
    manager->setEffectDispatcher(&recorder);
    Nubi::Field::NubiFieldBase* field = manager->getMatchPlayer(0)->getFieldConst();
    ASSERT_NE(field, nullptr);
    loadChainLayout(*field, kSevenLinkChain);
    int mostFonts = 0;
    for (int f = 0; f < 1200; ++f) {
        frame();
        int fonts = 0;
        for (TaskBase* c = fx->playerTask(0)->firstChild; c; c = c->nextSibling) fonts += dynamic_cast<ChainFontTask*>(c) ? 1 : 0;
        mostFonts = std::max(mostFonts, fonts);
    }
    manager->setEffectDispatcher(fx);

    std::vector<EffectLog::Entry> fonts, pops, hits, erases;
    for (size_t i = 0; i < recorder.log.size(); ++i) {
        const EffectLog::Entry& e = recorder.log[i];
        switch (e.op) {
        case EffectLog::kChainFont: fonts.push_back(e); break;
        case EffectLog::kPop: pops.push_back(e); break;
        case EffectLog::kHit: hits.push_back(e); break;
        case EffectLog::kErase: {
            erases.push_back(e);
            // Each colour of an attack: its flash, then its flight from the same point.
            ASSERT_LT(i + 1, recorder.log.size());
            const EffectLog::Entry& fire = recorder.log[i + 1];
            EXPECT_EQ(fire.op, EffectLog::kFire);
            EXPECT_EQ(fire.slot, 0);
            EXPECT_EQ(fire.a, 1) << "to the other player";
            EXPECT_EQ(fire.x, e.x);
            EXPECT_EQ(fire.y, e.y);
            EXPECT_EQ(fire.b, e.a) << "the attack's size is the count";
            if (erases.size() < 7) {
                EXPECT_EQ(fire.c, kLinkColours[erases.size()]) << "the channel of the link's colour";
            }
            break;
        }
        default: break;
        }
    }
    ASSERT_EQ(fonts.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(fonts[size_t(k)].slot, 0);
        EXPECT_EQ(fonts[size_t(k)].a, k + 1);
        EXPECT_EQ(fonts[size_t(k)].b, 0) << "style 0";
        EXPECT_EQ(fonts[size_t(k)].c, 0) << "no shrink";
    }
    ASSERT_EQ(pops.size(), 28u);
    for (int k = 0; k < 7; ++k) {
        std::set<std::pair<int, int>> cells;
        for (int j = 0; j < 4; ++j) {
            const EffectLog::Entry& p = pops[size_t(4 * k + j)];
            EXPECT_EQ(p.slot, 0);
            EXPECT_EQ(p.a, kLinkColours[k]) << "link " << k + 1;
            // A bursting blob reports the middle of its cell.
            cells.insert({static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))});
        }
        EXPECT_EQ(cells, kLinkCells[k]) << "link " << k + 1;
    }
    // The first link's 40 points make no garbage; every later link sends one attack in its
    // colour, of the link's kind, from where the font stands, and it lands on the other field.
    ASSERT_EQ(erases.size(), 6u);
    ASSERT_EQ(hits.size(), 6u);
    for (int k = 2; k <= 7; ++k) {
        const EffectLog::Entry& erase = erases[size_t(k - 2)];
        EXPECT_EQ(erase.slot, 0);
        EXPECT_EQ(erase.a, k) << "link " << k;
        EXPECT_EQ(erase.x, fonts[size_t(k - 1)].x);
        EXPECT_EQ(erase.y, fonts[size_t(k - 1)].y);
        EXPECT_EQ(hits[size_t(k - 2)].slot, 1);
        EXPECT_EQ(hits[size_t(k - 2)].a, kLinkColours[k - 1]) << "link " << k;
    }
    EXPECT_GE(mostFonts, 1) << "the dispatcher made the fonts";
    EXPECT_EQ(fx->counters(0).counts[0], 0) << "every fragment has died and given its count back";
}

// The per-tick state of the match and the replay record of a computer match's first game,
// played with the full presentation or with its effects sent to the null dispatcher.
struct FirstGame {
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> replay;
    int effectsMade = 0;
};

TEST_F(EffectMatch, TheNullAndTheFullPresentationPlayTheSameMatch)
{
    Nubi::Effect::Null silent;
    auto play = [&](bool full) {
        FirstGame out;
        startSystems();
        matchSetupLocal(1, 2, 2);
        static constexpr int kStrength[2] = {9, 8};
        for (int slot = 0; slot < 2; ++slot) {
            MatchEntry& e = matchSettings.entries[slot];
            e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
            e.comFlags = static_cast<uint16_t>(kStrength[slot] * 4);
        }
        beforeTasks = [&] {
            drawListClearHeads();
            cNubi2P* scene = sceneNine();
            if (!full && scene && scene->getManager()) scene->getManager()->setEffectDispatcher(&silent);
        };
        EXPECT_TRUE(sceneSwitchStart(SceneId::Match2P));
        EXPECT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 400));
        cNubi2P* scene = sceneNine();
        if (!scene) return out;
        Nubi::Manager* manager = scene->getManager();
        // The first game, until its winner is known (at most a minute of play).
        for (int f = 0; f < 3600 && manager->getWinnerTeam() < 0; ++f) {
            frame();
            // Every player's state on this tick.
            uint64_t tick = 0;
            for (int slot = 0; slot < 2; ++slot)
                if (const Nubi::Player::NubiPlayerBase* p = manager->getMatchPlayer(slot))
                    tick = tick * 1099511628211ull ^ Nubi::hashPlayerState(*p);
            out.hashes.push_back(tick);
            for (int slot = 0; slot < 2; ++slot)
                if (TaskBase* view = scene->getFieldView(slot))
                    for (TaskBase* c = view->firstChild; c; c = c->nextSibling) ++out.effectsMade;
        }
        if (Nubi::Replay::Record* record = Nubi::Replay::Record::instance()) {
            const auto& stream = record->getStream();
            out.replay.assign(stream.kDataBytes, 0);
            stream.serialise(out.replay.data(), stream.gameCount());
        }
        stopSystems();
        return out;
    };
    stopSystems();
    const FirstGame shown = play(true);
    const FirstGame silentRun = play(false);
    ASSERT_FALSE(shown.hashes.empty());
    EXPECT_GT(shown.effectsMade, 0) << "the full presentation showed effects";
    EXPECT_EQ(silentRun.effectsMade, 0);
    ASSERT_EQ(shown.hashes.size(), silentRun.hashes.size());
    for (size_t i = 0; i < shown.hashes.size(); ++i) ASSERT_EQ(shown.hashes[i], silentRun.hashes[i]) << "tick " << i;
    EXPECT_EQ(shown.replay, silentRun.replay);
    startSystems();
}

} // namespace

} // namespace effect_determinism_test
