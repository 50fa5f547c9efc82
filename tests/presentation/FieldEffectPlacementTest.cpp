// Where the match's four layout-scene field effects land on the screen, on the generated asset
// root and drawn by the real renderer: the dispatcher raises each effect at its point in the
// 2-player and in the 8-player scene, on a field on the left and one on the right; the
// effect's scene player alone is drawn on its first shown frame and the pixels it drew must
// stand round the effect's point.
#include "RendererSceneFixture.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/GraphicDevice.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/Effect2P.h"
#include "presentation/EffectAttack.h"
#include "presentation/EffectBigChain.h"
#include "presentation/EffectDamageField.h"
#include "presentation/EffectOjamaDrop.h"
#include "presentation/FireHitEffectNubiTask1.h"
#include "presentation/NubiField2P.h"
#include "presentation/TaskChainFontTask.h"
#include "presentation/cNubi2P.h"
#include "runtime/SceneId.h"
#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace field_effect_placement_test {
namespace {

using namespace Nubi::P2P;

enum class Effect { Attack, BigChain, DamageField, GarbageDrop };

const char* nameOf(Effect e)
{
    switch (e) {
    case Effect::Attack: return "attack splash";
    case Effect::BigChain: return "big-chain burst";
    case Effect::DamageField: return "damage effect";
    case Effect::GarbageDrop: return "garbage-drop splash";
    }
    return "?";
}

// The box of the pixels that a draw changed, in screen pixels (y down).
struct Drawn {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool any() const { return right >= left; }
    float centreX() const { return (left + right + 1) / 2.0f; }
    float centreY() const { return (top + bottom + 1) / 2.0f; }
};

std::string toText(const Drawn& d)
{
    if (!d.any()) return "nothing";
    return "[" + std::to_string(d.left) + ".." + std::to_string(d.right) + " x " + std::to_string(d.top) + ".." +
           std::to_string(d.bottom) + "]";
}

// The effect layouts are made with the game's UI allocator, as start-up installs it.
class FieldEffectPlacement : public MatchRendererSceneFixture {
protected:

    // Two players at the controls in the 2-player scene, or four computers in the 8-player
    // scene; all held, so that only the effects the test raises play.
    void startScene(int players)
    {
        stopSystems();
        startSystems();
        matchSetupLocal(1, players, players > 2 ? players : 0);
        ASSERT_TRUE(sceneSwitchStart(players > 2 ? SceneId::Match8P : SceneId::Match2P));
        ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 900));
        for (int slot = 0; slot < players; ++slot) Nubi::managerInstance->getMatchPlayer(slot)->setHalted(true);
        fx = effect2P;
        ASSERT_NE(fx, nullptr);
    }

    // The newest living child of a task of type T.
    template <typename T>
    static T* newest(TaskBase* parent)
    {
        for (TaskBase* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling)
            if (auto* t = dynamic_cast<T*>(c); t && !(c->flags & TaskBase::kFlagKilled)) return t;
        return nullptr;
    }

    // Raises the effect through the dispatcher on a slot; gives the task (its parent is the
    // field view or the player) and the point where the effect belongs.
    EffectFlitmarkBase* raise(Effect e, int slot, Vec2f* point)
    {
        NubiField2P* view = fx->fieldView(slot);
        if (!view) return nullptr;
        const Vec2f origin = view->getOrigin();
        switch (e) {
        case Effect::Attack: {
            fx->fireHit(1 - slot, slot, 0, 3, 0);
            auto* burst = newest<FireHitEffectNubiTask1>(view);
            if (!burst) return nullptr;
            // The splash starts at the burst's first particle, placed on the burst's first
            // frame: the burst's centre plus that frame's share of the particle's way.
            const FireHitEffectBaseTask::Particle& p = burst->table[0];
            EXPECT_EQ(p.delay, 0);
            const float f = 1.0f / static_cast<float>(p.duration);
            *point = {view->topAnchor.x + p.startX + (p.endX - p.startX) * f,
                      view->topAnchor.y + p.startY + (p.endY - p.startY) * f};
            for (int frames = 0; frames < 4 && !newest<EffectAttack>(view); ++frames) frame();
            return newest<EffectAttack>(view);
        }
        case Effect::BigChain: {
            TaskBase* owner = fx->playerTask(slot);
            fx->chainFont(slot, 2.0f, 6.0f, 5, 0, 0);
            auto* font = newest<TaskChainFontTask>(owner);
            if (!font) return nullptr;
            *point = {font->x + origin.x, font->y + origin.y};
            return newest<EffectBigChain>(owner);
        }
        case Effect::DamageField:
            fx->damageField(slot);
            *point = {origin.x + view->scale.x * view->size.x / 2.0f, origin.y + view->scale.y * view->size.y};
            return newest<EffectDamageField>(view);
        case Effect::GarbageDrop:
            fx->ojamaDrop(slot, 1.0f, 9.0f);
            *point = view->cellToScreen(1.5f, 9.5f);
            return newest<EffectOjamaDrop>(view);
        }
        return nullptr;
    }

    // Frames until the effect shows its scene (it starts hidden); false when it never does.
    bool shown(EffectFlitmarkBase* effect)
    {
        TaskHandle alive;
        alive.set(effect);
        for (int frames = 0; frames < 4 && alive.get() && !(effect->player && !effect->player->isHidden()); ++frames)
            frame();
        return alive.get() && effect->player && !effect->player->isHidden();
    }

    // The player alone drawn on a cleared screen: the box of what changed.
    static Drawn drawnAlone(FlitmarkScenePlayer* player)
    {
        graphic->selectTarget(0, true);
        GraphicDevice::finish();
        int width = 0, height = 0;
        const std::vector<uint8_t> before = screenReadTopDown(&width, &height);
        player->draw();
        GraphicDevice::finish();
        const std::vector<uint8_t> after = screenReadTopDown(&width, &height);
        Drawn d;
        d.left = width;
        d.top = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                int change = 0;
                for (int c = 0; c < 3; ++c) change = std::max(change, std::abs(after[at + c] - before[at + c]));
                if (change < 16) continue;
                d.left = std::min(d.left, x);
                d.right = std::max(d.right, x);
                d.top = std::min(d.top, y);
                d.bottom = std::max(d.bottom, y);
            }
        return d;
    }

    static std::string describe(const Drawn& d, Vec2f point)
    {
        return "drawn " + toText(d) + ", point (" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
    }

    Effect2P* fx = nullptr;
};

// Each effect is drawn round its point: the middle of what it drew is the point (the damage
// effect's wave is faint towards its top, so only its width is taken for its middle; the
// point must lie inside what it drew). The attack splash turns by a random angle, which
// must not move it off its point either.
TEST_F(FieldEffectPlacement, EachEffectIsDrawnOnItsPoint)
{
    if (!opened_) return;
    struct Case {
        int players;
        int slot;
    };
    for (const Case scene : {Case{2, 0}, Case{2, 1}, Case{4, 0}, Case{4, 3}}) {
        startScene(scene.players);
        for (Effect e : {Effect::Attack, Effect::BigChain, Effect::DamageField, Effect::GarbageDrop}) {
            SCOPED_TRACE(std::string(nameOf(e)) + ", " + std::to_string(scene.players) + " players, slot " +
                         std::to_string(scene.slot));
            Vec2f point;
            EffectFlitmarkBase* effect = raise(e, scene.slot, &point);
            ASSERT_NE(effect, nullptr);
            ASSERT_TRUE(shown(effect));
            const Drawn d = drawnAlone(effect->player);
            const std::string where = describe(d, point);
            EXPECT_TRUE(d.any()) << where;
            if (d.any()) {
                EXPECT_NEAR(d.centreX(), point.x, 4.0f) << where;
                if (e == Effect::DamageField)
                    EXPECT_TRUE(d.top <= point.y && point.y <= d.bottom) << where;
                else
                    EXPECT_NEAR(d.centreY(), point.y, 4.0f) << where;
            }
            for (int frames = 0; frames < 60; ++frames) frame();
        }
    }
}

// The attack splash turns by a random angle; at any angle it stays on its point.
TEST_F(FieldEffectPlacement, TheAttackSplashStaysOnItsPointAtAnyAngle)
{
    if (!opened_) return;
    startScene(2);
    Vec2f point;
    EffectFlitmarkBase* effect = raise(Effect::Attack, 1, &point);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(shown(effect));
    for (int angle : {0, 0x2000, 0x4000, 0x9000, 0xE000}) {
        SCOPED_TRACE(angle);
        effect->player->rotation = static_cast<int16_t>(angle);
        const Drawn d = drawnAlone(effect->player);
        EXPECT_NEAR(d.centreX(), point.x, 4.0f) << describe(d, point);
        EXPECT_NEAR(d.centreY(), point.y, 4.0f) << describe(d, point);
    }
}

} // namespace
} // namespace field_effect_placement_test
