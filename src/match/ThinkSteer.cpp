// The computer opponent's steering (the command bits that bring a piece to the decided
// target with the level's waits) and the think of a live player.

#include "match/Think.h"

#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "rules/ColorBuf.h"
#include "rules/NubiFieldBase.h"
#include "rules/PairObj.h"

#include <algorithm>

namespace Nubi::Think {

namespace {

// Turns the decided target into pad bits for each frame and lets the think read a live player.
// PlayerThink::commands() wraps the player's current operator in a piece view and passes it to
// steer(), which presses toward the target column, turns the piece, and drops it once both match.
// The wait counters are kept between calls, so steer() must run once per frame for the level's
// delays to count frames. Source looks up the player's field, queue and simulator again on each
// call, so none of those pointers outlive the call.
constexpr uint16_t kLeft = 0x01, kRight = 0x02, kUp = 0x04, kDown = 0x08, kCcw = 0x10, kCw = 0x20;

// Turn from a rotation (row) to a target rotation (column): 1 clockwise, 2 counter-clockwise.
constexpr uint8_t kTurnTable[4][4] = {{0, 1, 1, 2}, {2, 0, 1, 1}, {1, 2, 0, 1}, {1, 1, 2, 0}};

} // namespace

uint16_t Base::steer(IPieceView& piece)
{
    if (waitCounter) --waitCounter;
    analyseSituation();
    const NextPiece& d = piece.descriptor();
    const int count = std::clamp(static_cast<int>(d.shape >> 8), 2, 4);
    const bool single = d.shape == 0x400;
    // The position packs row * width + column: at width 8, position 43 is column 3, row 5.
    int targetColumn = target.position % width;
    const int targetRow = target.position / width;
    // The field is stored one higher than the rotation, so 0 reads as -1, which no rotation
    // matches. For the big single-colour piece this number is the wanted colour instead.
    const int targetRotation = target.rotationField() - 1;
    int dropDelay = row.dropDelay() + extraDelay / 2;
    int moveDelay = row.moveDelay();
    if (situationMode >= 1) {
        dropDelay = dropDelay * row.delayPercent() / 100;
        moveDelay = moveDelay * row.delayPercent() / 100;
    }
    // Flag A alone replaces the wait, even one already scaled by the percentage, while flag B
    // alone or both together add to it.
    if (moveFlagA && !moveFlagB) moveDelay = 30;
    else if (moveFlagB && !moveFlagA) moveDelay += 5;
    else if (moveFlagA && moveFlagB) moveDelay += 15;
    const bool marked = target.flags & 0x02;
    if (marked) dropDelay = moveDelay = 0;
    const bool dropAllowed = !(flags & 0x0002) || marked;
    uint16_t out = 0;
    if (finishing) {
        dropDelay = 0xFFFF;
        // While finishing, a grounded piece gets one clockwise turn every nine frames: the counter
        // set to 9 here is back at 0 on the ninth frame after.
        if (!single && !piece.canMoveTo(0, 1) && waitCounter == 0) {
            out = kCw;
            waitCounter = 9;
        }
    }
    if (dropWait < dropDelay) ++dropWait;
    ++moveWait;
    // Since moveWait returns to 0 after each steering press below, this spaces the presses
    // moveDelay frames apart: with 5, four frames are held and the fifth acts. The wait is skipped
    // for a target in the upper rows (above row 6 at height 16) or when the spawn space is down to
    // 3 or less.
    if (moveWait < moveDelay && targetRow >= (height - 4) / 2 && spawnEmptyMin > 3) return out;
    if (count >= 3) {
        // Bigger pieces have their target pulled in from the edge columns. If the piece could not
        // enter the column aimed at, column and target would never match and the drop below would
        // not be reached.
        if (targetColumn == 1 && count == 3 && (targetRotation == 2 || targetRotation == 3)) targetColumn = 2;
        if (targetColumn == 6 && (count == 4 || targetRotation == 0 || targetRotation == 1)) targetColumn = 5;
    }
    const int column = piece.column();
    const int rotation = piece.rotation();
    const bool canTurnPast = count <= 3 && !(flags & 0x0001);
    const bool stepped = rules.flags & kRuleSteppedFall;
    // Rotation 2 is entered only from 1 or 3. Under stepped fall, down to row 2, both of those
    // turns are reversed so that they lead back to 0 instead.
    auto fixTurn = [&](uint16_t bits) {
        if (!stepped || piece.row() > 2) return bits;
        if ((bits & kCcw) && rotation == 3) bits = static_cast<uint16_t>((bits & ~kCcw) | kCw);
        else if ((bits & kCw) && rotation == 1) bits = static_cast<uint16_t>((bits & ~kCw) | kCcw);
        return bits;
    };
    if (column < targetColumn) {
        out |= kRight;
        // A blocked piece stops pressing sideways. Once it also rests on something, it turns
        // counter-clockwise with the press until it reaches rotation 1, so from 0 it goes through
        // 3 and 2. The left side mirrors this with clockwise turns up to rotation 3.
        if (canTurnPast && !piece.canMoveTo(1, 0)) {
            out = static_cast<uint16_t>(out & ~kRight);
            if (rotation != 1 && !piece.canMoveTo(0, 1)) out |= fixTurn(kCcw | kRight);
        }
    } else if (column > targetColumn) {
        out |= kLeft;
        if (canTurnPast && !piece.canMoveTo(-1, 0)) {
            out = static_cast<uint16_t>(out & ~kLeft);
            if (rotation != 3 && !piece.canMoveTo(0, 1)) out |= fixTurn(kCw | kLeft);
        }
    }
    if (finishing || waitCounter) return out;
    if (single) {
        const int current = piece.colour();
        if (current != targetRotation) {
            waitCounter = 2;
            // Steps forward through the colours, wrapping past the last. With 4 colours, going
            // from 4 to 1 is 1 step and turns clockwise; from 1 to 4 is 3 steps, more than half,
            // so it turns counter-clockwise.
            const int dd = current < targetRotation ? targetRotation - current : colours + targetRotation - current;
            out |= dd > colours / 2 ? kCcw : kCw;
            moveWait = 0;
            return out;
        }
    } else if (rotation != targetRotation) {
        // Turning toward the target waits for a frame without a sideways press, so it cannot
        // disturb a move or a climbing turn chosen above.
        if (!(out & (kLeft | kRight))) {
            const int turn = kTurnTable[rotation & 3][targetRotation & 3];
            if (turn == 1) out |= fixTurn(kCw);
            else if (turn == 2) out |= fixTurn(kCcw);
        }
        moveWait = 0;
        return out;
    }
    if (column != targetColumn) {
        moveWait = 0;
        return out;
    }
    finishedFlag = 1;
    // The piece is in place from here on, but the drop still waits for dropDelay and is held back
    // by flag 0x0002 unless the target carries the drop mark.
    if (dropWait >= dropDelay && dropAllowed)
        out |= ((flags & 0x4000) && (rules.flags & kRuleUpHardDrop)) ? kUp : kDown;
    return out;
}

// ---------------------------------------------------------------------------------------
// The think of a live player
// ---------------------------------------------------------------------------------------

class PlayerThink::Source : public IThinkSource {
public:
    explicit Source(Player::NubiPlayerBase& p) : player(p) {}

    const RuleRecord& ruleRecord() override { return player.getRuleRecord(); }
    NextPiece followingPiece(int index) override
    {
        Next::IBase* q = player.getNextQueue();
        return q ? q->followingPiece(index) : NextPiece{};
    }
    int colourCount() override
    {
        Next::IBase* q = player.getNextQueue();
        return q ? q->getColourCount() : 4;
    }
    int nextColourId(int count, int id) override
    {
        Next::IBase* q = player.getNextQueue();
        ColorBuf::Base* b = q ? q->colourBuffer() : nullptr;
        // Without a buffer the ids cycle from 1 to count: with 4, id 3 gives 4 and id 4 gives 1.
        return b ? b->nextColourId(count, id) : (id % std::max(count, 1)) + 1;
    }
    uint32_t pendingTotal() override { return player.pendingTotal(); }
    uint32_t activeFallingTotal() override { return player.activeFallingTotal(); }
    void copyField(ChainSimulate::NubiChainSimulateBase& sim) override
    {
        if (Field::NubiFieldBase* f = player.getField()) sim.copyFromField(f);
    }
    void copyChainResult(ChainSimulate::NubiChainSimulateBase& sim) override
    {
        if (ChainSimulate::NubiChainSimulateBase* played = player.getChainSimulator()) sim.loadCells(played->getCells());
        else copyField(sim);
    }
    bool isSpawnColumn(int column) override
    {
        Field::NubiFieldBase* f = player.getField();
        return f ? f->isSpawnColumn(column) : column == 3;
    }
    int objectCount() override
    {
        Field::NubiFieldBase* f = player.getField();
        return f ? f->getObjectCount() : 0;
    }
    int playerCount() override { return managerInstance ? managerInstance->getPlayerCount() : 2; }
    bool classicFamily() override { return !(player.getRuleRecord().flags & 0x2) ; }
    bool opponentsFinishable(int width, int height) override
    {
        if (!managerInstance) return true;
        for (int s = 0; s < 4; ++s) {
            Player::IPlayer* other = managerInstance->getPlayer(s);
            if (!other || other == &player || other->hasLost() || other->getTeam() == player.getTeam()) continue;
            auto* base = dynamic_cast<Player::NubiPlayerBase*>(other);
            Field::NubiFieldBase* f = base ? base->getField() : nullptr;
            if (!f) continue;
            // Pending garbage in rows, rounded up: at width 8, 13 pieces give (8 + 13 - 3) / 6 =
            // 3. At height 16 a spawn column 9 high then qualifies, as 16 - 9 - 4 = 3. A single
            // opponent who fails the test makes the whole answer false.
            const int t = (width + static_cast<int>(other->pendingTotal()) - 3) / (width - 2);
            bool reachable = false;
            for (int c = 1; c <= width - 2; ++c)
                if (f->isSpawnColumn(c) && t >= height - f->getColumnHeight(c) - 4) reachable = true;
            if (!(t > 2 && reachable)) return false;
        }
        return true;
    }

private:
    Player::NubiPlayerBase& player;
};

// The source is created before delegating because Base needs a reference to it while it is being
// constructed.
PlayerThink::PlayerThink(Player::NubiPlayerBase& p, const GameMode::ComParameterRow& parameters, uint32_t seedValue)
    : PlayerThink(p, new Source(p), parameters, seedValue)
{
}

PlayerThink::PlayerThink(Player::NubiPlayerBase& p, Source* src, const GameMode::ComParameterRow& parameters,
                         uint32_t seedValue)
    : Base(*src, parameters, seedValue, p.getCharacter(), GameMode::characterStyleByte(p.getCharacter()),
           p.getField() ? p.getField()->getStoredWidth() : 8, p.getField() ? p.getField()->getStoredHeight() : 16, &p),
      WorkClass(&p), ownedSource(src), player(p)
{
}

// This runs before Base's destructor, which therefore must not touch its source.
PlayerThink::~PlayerThink() { delete ownedSource; }

uint16_t PlayerThink::commands()
{
    Operate::NubiOperateBase* op = player.getOperator();
    if (!op) return 0;
    struct View : IPieceView {
        Operate::NubiOperateBase& op;
        explicit View(Operate::NubiOperateBase& o) : op(o) {}
        const NextPiece& descriptor() const override { return op.getDescriptor(); }
        int column() const override { return op.getColumn(); }
        int row() const override { return op.getRow(); }
        int rotation() const override { return op.getRotation(); }
        bool canMoveTo(int dx, int dy) override { return op.canMoveTo(dx, dy); }
        int colour() const override
        {
            const Obj::PairObj* axis = op.getPiece(0);
            return axis ? axis->getKind() : op.getDescriptor().colours[0];
        }
    } view(*op);
    return steer(view);
}

uint32_t thinkSeedFor(int slot)
{
    // The think is seeded from the match's seeded source, which every cabinet of a network
    // match shares and a replay restores, so the think plays back the same. In a network
    // match only the owner of a computer player creates its think: it reads the source's
    // next value without drawing it, so the peers' sources stay in step; the match's replay,
    // which plays by the network rules, reads it the same way.
    if (!managerInstance) return static_cast<uint32_t>(slot);
    uint32_t base;
    if (NetPlay::messageExchange() != nullptr || NetPlay::isExchangeRunning())
        base = (managerInstance->getSeed() * 1566083941u + 2531011u) >> 16;
    else
        base = managerInstance->random(0);
    // The network branch draws nothing, so two computer players can get the same base; the slot
    // keeps their seeds apart.
    return base + static_cast<uint32_t>(slot);
}

} // namespace Nubi::Think
