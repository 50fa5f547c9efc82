#pragma once

#include "rules/Fire.h"
#include "rules/PooledWork.h"

#include <cstdint>

// Small work items a field hangs on its Work hosts. They step on match ticks (the field runs
// its hosts itself) and delete themselves when done; each is made in the pool of the field
// that hosts it.

namespace Nubi::Player { class IPlayer; }

namespace Nubi::Field {

class NubiFieldBase;

// The presentation and delivery of one chain link: after the sound wait the link's sound and
// chain voice, after the effect wait the chain number and the level count, then the offset or
// attack launch; after the fire wait the field's chain machine may go on.
class ChainEffectTask : public PooledWork {
public:
    struct Inputs {
        Fire::AttackRecord record;
        Player::IPlayer* player = nullptr;
        NubiFieldBase* field = nullptr;
        float position[2] = {};
        uint8_t reversal = 0;
        uint32_t startTick = 0;
        float speed = 1.0f;
        int32_t seWait = 22;
        int32_t effectWait = 24;
        int32_t fireWait = 30;
    };

    // The phase that shows the link once no other player is behind this one.
    static constexpr int32_t kPhaseWaitForOthers = 3;

    ChainEffectTask(TaskBase* host, const Inputs& inputs);
    void update() override;

    Inputs in;
    int32_t phase = 0;

private:
    // Whether the player's tick has reached start + ticks / speed.
    bool reached(int32_t ticks) const;
};

// Releases the garbage a source held at a target once the target's frame has reached the
// frame at which the source's chain ended.
class EndChainTask : public PooledWork {
public:
    EndChainTask(TaskBase* host, uint32_t frame, int sourceSlot, int targetSlot);
    void update() override;

    uint32_t frame;
    uint8_t source;
    uint8_t target;
    uint8_t done = 0;
};

// Sixteen frames after an all clear of a Blaze player: 300 frames of Blaze time (unless the
// gauge is frozen or its time has run out).
class AllClearExecTask : public PooledWork {
public:
    static constexpr uint32_t kDelay = 16;
    static constexpr uint32_t kTimeGain = 300;

    AllClearExecTask(TaskBase* host, Player::IPlayer* player, uint32_t frame);
    void update() override;

    Player::IPlayer* player;
    uint32_t frame;
};

// A character voice that waits until the player's own voice is free: from 20 frames after
// its creation, at most until 240 frames after it.
class VoicePlayTask : public PooledWork {
public:
    VoicePlayTask(TaskBase* host, Player::IPlayer* player, int voice);
    void update() override;

    Player::IPlayer* player;
    int32_t voice;
    uint32_t firstFrame;
    uint32_t lastFrame;
};

} // namespace Nubi::Field
