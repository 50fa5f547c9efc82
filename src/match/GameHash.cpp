#include "match/GameHash.h"

#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "rules/BlazeGauge.h"
#include "rules/Next.h"
#include "rules/NubiFieldBase.h"
#include "rules/NubiObjBase.h"
#include "rules/OjamaGauge.h"
#include "rules/Score.h"

namespace Nubi {

namespace {

struct StateHasher : Fnv1a {
    void addPiece(const NextPiece& piece)
    {
        add(piece.shape);
        for (int32_t colour : piece.colours) add(colour);
    }
};

void addField(StateHasher& hs, const Field::NubiFieldBase& f)
{
    hs.add(f.fieldState);
    hs.add(f.chainPhase);
    hs.add(f.piecePhase);
    hs.add(f.chainCount);
    hs.add(f.maxChain);
    hs.add(f.allClearCount);
    hs.add(f.chainGarbageTotal);
    for (const FieldCell& cell : f.cells) {
        hs.add(cell.kind);
        const Obj::NubiObjBase* o = cell.object;
        hs.add(o != nullptr);
        if (!o) continue;
        // The object's place and motion, not how it is drawn.
        hs.add(o->kind);
        hs.add(o->state);
        hs.add(o->column);
        hs.add(o->row);
        hs.add(o->links);
        hs.add(o->position.x);
        hs.add(o->position.y);
        hs.add(o->fallSpeed);
    }
}

void addGauge(StateHasher& hs, const OjamaGauge::NubiOjamaGaugeBase* gauge, uint32_t now)
{
    hs.add(gauge != nullptr);
    if (!gauge) return;
    for (const auto& s : gauge->sources) {
        hs.add(s.hold);
        hs.add(s.incoming);
        hs.add(s.waiting);
        hs.add(s.falling);
        hs.add(s.credit);
        hs.add(s.dueFrame ? s.dueFrame - now : 0u);
    }
}

} // namespace

uint64_t hashPlayerState(const Player::NubiPlayerBase& p)
{
    StateHasher hs;
    // Frame numbers are left out where they count from the game's start: a scene starts its
    // players' counters a few frames from where a headless match does, with the same game.
    // Those that count forward from now are kept as the frames left.
    const uint32_t now = p.getFrame();
    hs.add(p.slot);
    hs.add(p.phase);
    hs.add(p.seed);  // the random source moves with every draw
    if (const Score::IBase* score = p.score) {
        hs.add(score->getScore());
        hs.add(score->getGarbagePoints());
    }
    if (const Field::NubiFieldBase* f = p.getFieldConst()) addField(hs, *f);
    if (const Operate::NubiOperateBase* op = p.pieceOperator) {
        hs.add(op->active);
        hs.add(op->pieceCounter);
        hs.add(op->column);
        hs.add(op->row);
        hs.add(op->rotation);
        hs.add(op->x);
        hs.add(op->y);
        hs.addPiece(op->descriptor);
    }
    if (const auto* queue = dynamic_cast<const Next::Base*>(p.nextQueue)) {
        hs.add(queue->colourPos);
        hs.add(queue->shapeIndex);
        hs.addPiece(queue->currentPiece());
        // The pieces dealt show the match's colour sequence; the sequence itself is shared by
        // the players and renewed as the one furthest ahead walks it, so it is left out.
        for (int i = 0; i < Next::kFollowing; ++i) hs.addPiece(queue->followingPiece(i));
    }
    for (const OjamaGauge::NubiOjamaGaugeBase* gauge : p.gauges) addGauge(hs, gauge, now);
    hs.add(p.activeGauge);
    if (const auto* blaze = dynamic_cast<const Player::BlazePlayer*>(&p)) {
        hs.add(blaze->inBlazeTime);
        hs.add(blaze->blazeTimeUp);
        if (const BlazeGauge* g = blaze->blazeGauge) {
            hs.add(g->level);
            hs.add(g->pendingLevel);
            hs.add(g->time);
            hs.add(g->counting ? g->endFrame - now : 0u);
            hs.add(g->counting);
            hs.add(g->frozen);
        }
    }
    return hs.h;
}

uint64_t hashGame(const Manager& manager) { return manager.getGameHash(); }

void Manager::noteEndState(Player::NubiPlayerBase* player, int slot)
{
    if (!player || slot < 0 || slot >= kMaxPlayers || endNoted[slot]) return;
    // A computer halted by the halt agreement stops wherever its cabinet had run it when the
    // agreement came, which differs between cabinets; nothing it does from there reaches the
    // others, and what it did before is in their states. Only the halt itself is kept.
    endStates[slot] = player->isHalted() ? 0x48414C54u : hashPlayerState(*player);
    endNoted[slot] = 1;
}

void Manager::sealGameHash()
{
    StateHasher hs;
    hs.add(winnerTeam);
    hs.add(setDecided);
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        hs.add(gameWins[slot]);
        hs.add(matchPlayers[slot] != nullptr);
        hs.add(endNoted[slot]);
        if (endNoted[slot]) hs.add(endStates[slot]);
    }
    gameHash = hs.h;
}

} // namespace Nubi
