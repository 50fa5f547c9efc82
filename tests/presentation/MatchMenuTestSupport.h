#pragma once

// What the pause and handicap menu tests share: a match scene that does nothing by itself,
// one cabinet of a linked pair (matching object, exchange and scene), and a recorder of the
// sound effects played.

#include "match/InGameScene.h"
#include "match/NetPlay.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "runtime/SceneId.h"
#include "support/RecordingNetworkManager.h"
#include "platform/AssetReport.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"
#include "support/NetPlayLoop.h"

#include <cstring>
#include <memory>
#include <vector>

namespace menutest {

// The scene base without its course of a match: the menus are driven by the test.
class StillScene : public Nubi::Main::Base {
public:
    using Base::Base;
    void update() override {}
};

class NoHooks : public Nubi::NetPlay::ExchangeHooks {
public:
    void onSeed(uint32_t) override {}
    void onRuleOptions(const uint8_t[12]) override {}
    void setPlayerFrame(int, uint32_t) override {}
    void syncOperatorFrame(int, uint32_t) override {}
    void requestFieldOver(int) override {}
    bool playerFrame(int, uint32_t* frame) override
    {
        *frame = 0;
        return true;
    }
};

// The sound effects played while installed.
class SoundLog : public AssetLookupRecorder {
public:
    SoundLog() { assetLookupRecorder = this; }
    ~SoundLog() override { assetLookupRecorder = nullptr; }
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Sound) ids.push_back(l.index);
    }
    bool played(int id) const
    {
        for (int i : ids)
            if (i == id) return true;
        return false;
    }
    std::vector<int> ids;
};

// Two human slots (or `computers` computer slots after the humans), versus play.
inline void setUpEntries(int players, int computers, int localSlot)
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    matchSettings.sceneKind = SceneKind::Versus;
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.rule = 1;
    matchSettings.localSlot = static_cast<uint8_t>(localSlot);
    matchSettings.playerCount = static_cast<uint8_t>(players);
    for (int slot = 0; slot < MatchSettings::kEntries; ++slot) {
        MatchEntry& e = matchSettings.entries[slot];
        e.character = slot;
        if (slot >= players) e.slotFlags = kSlotEmpty;
        else if (slot >= players - computers) e.slotFlags = static_cast<uint16_t>(2 | (1u << kSlotComputerShift));
        else e.slotFlags = 2;
    }
}

// One cabinet of a linked pair.
struct Cabinet {
    Cabinet(int slot, int players)
    {
        matching.own = slot;
        matching.machines = 2;
        Nubi::NetPlay::ExchangeConfig config;
        config.playerCount = players;
        config.localSlot = slot;
        for (int i = 0; i < 4; ++i) config.slotFlags[i] = matchSettings.entries[i].slotFlags;
        config.matching = &matching;
        config.network = &network;
        config.hooks = &hooks;
        exchange = std::make_unique<Nubi::NetPlay::Exchange>(nullptr, 0, config);
        scene = new StillScene(nullptr);
        scene->localSlot = slot;
        scene->playerCount = players;
    }
    // Send what waits and hand it to the peer.
    void pump()
    {
        exchange->update();
        matching.pump();
    }

    support::LoopMatching matching;
    support::RecordingNetworkManager network;
    NoHooks hooks;
    std::unique_ptr<Nubi::NetPlay::Exchange> exchange;
    StillScene* scene = nullptr;
};

inline std::vector<uint8_t> bytesOf(const Nubi::NetPlay::Message& m) { return {m.bytes, m.bytes + m.length}; }

// A menu test's start: no key down, player 1 at the menus, the task system, two human slots.
inline void startMenuTest()
{
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    menuInputPlayer = 0;
    taskSystemInit();
    setUpEntries(2, 0, 0);
}

// One frame of the task system with the given fresh presses and held keys of player 1.
inline void pressFor(int player, uint32_t trigger, uint32_t repeat, uint32_t held)
{
    ::Input::InputPlayerState& in = ::Input::inputPlayerStates[player];
    in.trigger = trigger;
    in.repeat = repeat;
    in.held = held;
}

} // namespace menutest
