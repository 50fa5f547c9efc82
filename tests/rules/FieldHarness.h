#pragma once

#include "FieldDoubles.h"
#include "RulesFixture.h"

#include "match/NubiManager.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldBase.h"
#include "rules/NubiFieldClassic.h"
#include "rules/OjamaGauge.h"
#include "rules/RuleTables.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <memory>
#include <string>
#include <vector>

// A field driven tick by tick as a match drives it: a manager, the field player of
// FieldDoubles.h, the field, a scripted piece operator, and the recording doubles.

class FieldHarness : public MatchFixture, public FieldPlayer {
protected:
    void SetUp() override { MatchFixture::SetUp(); }

    // Build the player, score, gauge and a field of the base or the classic class.
    void build(bool classic = false, RuleRecord rule = Nubi::GameMode::classicDefaultRuleRecord())
    {
        effect.fonts.clear();
        effect.blownAway.clear();
        effect.garbageDrops.clear();
        effect.pops = effect.allClearFonts = effect.allClearClassicFonts = effect.damageEffects = 0;
        listener.log.clear();
        sequence.clear();
        effect.sequence.log = listener.sequence.log = &sequence;
        manager->setEffectDispatcher(&effect);
        launcher = new RecordingLauncher(scene);
        launcher->sequence.log = &sequence;
        buildPlayer(rule);
        field = classic ? new Nubi::Field::NubiFieldClassic(scene, player.get(), 6, 12)
                        : new Nubi::Field::NubiFieldBase(scene, player.get(), 6, 12);
        player->field = field;
        op = std::make_unique<ScriptedOperator>(field);
        player->pieceOperator = op.get();
        manager->attachPlayer(0, player.get());
        field->addListener(&listener);
    }

    void TearDown() override
    {
        if (field) field->removeListener(&listener);
        manager->attachPlayer(0, nullptr);
        MatchFixture::TearDown();
        // The task tree deleted the field.
        field = nullptr;
    }

    void load(const Layout& rows) { loadLayout(field, rows); }

    // One match tick: the player's frame moves on, then the field steps.
    bool tick()
    {
        ++player->frame;
        return field->tick();
    }

    // Whether the field waits for a piece that the script no longer has.
    bool idle() const
    {
        return field->isPieceMachineEnabled() && field->getPiecePhase() == Nubi::Field::kPieceFalling && !op->isActive();
    }

    // Tick until the field is idle (or a limit); the number of ticks run.
    int runUntilIdle(int limit = 3000)
    {
        int n = 0;
        while (n < limit && !idle()) {
            tick();
            ++n;
        }
        return n;
    }

    // The kinds of the cells as layout rows (hidden row to row 14).
    Layout grid()
    {
        static const char kChars[] = ".RGBYPoh";
        Layout rows;
        for (int r = 2; r <= 14; ++r) {
            std::string s;
            for (int c = 1; c <= 6; ++c) {
                const int k = field->cellAt(c, r)->kind;
                s += k >= 0 && k <= 7 ? kChars[k] : '?';
            }
            rows.push_back(s);
        }
        return rows;
    }

    std::vector<std::string> sequence;
    RecordingEffect effect;
    RecordingListener listener;
    RecordingLauncher* launcher = nullptr;
    std::unique_ptr<ScriptedOperator> op;
    Nubi::Field::NubiFieldBase* field = nullptr;
};
