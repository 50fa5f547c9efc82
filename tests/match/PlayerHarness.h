#pragma once

#include <cstddef>
#include "match/Input.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "rules/GameMode.h"
#include "rules/Next.h"
#include "rules/NubiFieldClassic.h"
#include "rules/OjamaGauge.h"
#include "rules/PairObj.h"
#include "rules/Score.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

void taskSystemInit();
void taskSystemTerm();

// A scene task standing in for the match scene.
class HarnessScene : public TaskBase {
public:
    HarnessScene() : TaskBase(0, nullptr) {}
};

// A match as the game mode would build it: a manager, the classic game mode, and players
// with a classic field, next queue, gauge, score, local input source and piece operator,
// all hung on the player's task. Button words go straight into the input service's
// records, so players are steered exactly as a cabinet steers them.
class PlayerHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        for (auto& state : ::Input::inputPlayerStates) state = {};
        playerTable.entries[0].game.profileFlags = 0;  // key layout normalA, options off
        scene = new HarnessScene();
        manager = new Nubi::Manager(scene, 1, matchPlayers);
        mode = new Nubi::GameMode::Nubi2Mode(scene);
        manager->setupRuleRecord();
    }

    void TearDown() override
    {
        for (int s = 0; s < 4; ++s) manager->attachPlayer(s, nullptr);
        taskSystemTerm();
        for (auto& state : ::Input::inputPlayerStates) state = {};
    }

    // A player of a slot with every part; the operator is the kind asked for.
    template <class Op = Nubi::Operate::NubiOperateBase, class P = Nubi::Player::NubiPlayer>
    P* addPlayer(int slot, int team = 0, bool withOperator = true)
    {
        P* player;
        if constexpr (std::is_same_v<P, Nubi::Player::Dummy>) player = new P(scene, slot);
        else player = new P(scene, slot, team, slot);
        auto* field = new Nubi::Field::NubiFieldClassic(player, player, 6, 12);
        player->setField(field);
        auto* queue = new Nubi::Next::Normal(player, player);
        player->setNextQueue(queue);
        auto* gauge = new Nubi::OjamaGauge::NubiOjamaGaugeBase(player, player, true, 0);
        player->setGauge(0, gauge);
        auto* score = new Nubi::Score::Base(player, player);
        player->setScore(score);
        player->setInput(new Nubi::Input::NubiInputBase(player, static_cast<uint32_t>(slot)));
        if (withOperator) player->setOperator(new Op(player, field));
        player->setSeed(1000 + static_cast<uint32_t>(slot));
        manager->attachPlayer(slot, player);
        return player;
    }

    // Set-up and start of every attached player, the manager running.
    void startAll()
    {
        manager->resetColourBuffers();
        for (int s = 0; s < 4; ++s)
            if (auto* p = dynamic_cast<Nubi::Player::NubiPlayerBase*>(manager->getPlayer(s))) {
                p->setupForMatch();
                // An empty field whose machines run, as a new game gives it.
                if (p->getField()) p->getField()->loadCells(kEmptyField);
                p->start();
            }
        manager->start();
    }

    // One frame of a slot's player with a button word held on its input record.
    static void press(int device, uint32_t buttons) { ::Input::inputPlayerStates[device].held = buttons; }

    // Frame every player once (slot order), as the manager's tick does.
    void frame()
    {
        for (int s = 0; s < 4; ++s)
            if (auto* p = dynamic_cast<Nubi::Player::NubiPlayerBase*>(manager->getPlayer(s)))
                while (p->stepFrame()) {
                }
    }

    static constexpr int32_t kEmptyField[13][6] = {};
    int matchPlayers = 2;
    HarnessScene* scene = nullptr;
    Nubi::Manager* manager = nullptr;
    Nubi::GameMode::Nubi2Mode* mode = nullptr;
};

// Layout rows from the hidden row (2) down to row 14: '.' empty, R G B Y P colours, o garbage.
inline void loadField(Nubi::Field::NubiFieldBase* field, const std::vector<std::string>& rows)
{
    int32_t kinds[13][6] = {};
    for (size_t r = 0; r < rows.size() && r < 13; ++r)
        for (size_t c = 0; c < rows[r].size() && c < 6; ++c) {
            switch (rows[r][c]) {
            case 'R': kinds[r][c] = 1; break;
            case 'G': kinds[r][c] = 2; break;
            case 'B': kinds[r][c] = 3; break;
            case 'Y': kinds[r][c] = 4; break;
            case 'P': kinds[r][c] = 5; break;
            case 'o': kinds[r][c] = 6; break;
            default: break;
            }
        }
    field->loadCells(kinds);
}
