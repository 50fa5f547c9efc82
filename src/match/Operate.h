#pragma once

#include "match/MatchLinks.h"
#include "rules/FieldCell.h"
#include "rules/Next.h"
#include "rules/PlayerInterface.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The piece operator of a player: takes the next piece from the player's queue, turns the
// commands of the frame into sideways moves, rotations with wall and floor kicks, quick
// turns, soft and hard drops, lets the piece fall at the field's speed, decides when it
// locks and hands its blobs to the field. The field calls `bufferInput` while a new piece
// waits, `newPiece` when it enters and `step` every frame while it is in play.
//
// [SECTION] index of the sources:
//   Operate.cpp        construction, commands, step, moves, fall, landing and lock
//   OperateTurn.cpp    rotation, the kick tables, quick and half turns
//   OperateNetwork.cpp the computer and network operators

namespace Nubi::Field { class NubiFieldBase; }
namespace Nubi::Obj { class PairObj; }
namespace Nubi::Player { class NubiPlayerBase; }

namespace Nubi::Operate {

// The turn flags of a piece.
enum TurnFlag : uint16_t {
    kTurnClockwise = 0x01,
    kTurnCounterClockwise = 0x02,
    kHalfTurnClockwise = 0x04,
    kHalfTurnCounterClockwise = 0x08,
    kPushedRight = 0x10,
    kPushedLeft = 0x20,
    kLifted = 0x40,
    kQuarterTurnMask = 0x03,
    kHalfTurnMask = 0x0C,
};

// Column and row offsets of pieces 1-3 from the axis by rotation state.
struct PieceOffset {
    int8_t column;
    int8_t row;
};
extern const PieceOffset kPieceOffsets[4][3];
// The order (pieces 1-4) in which the pieces of a rotation state enter the field.
extern const uint8_t kPlacementOrder[4][4];
// The lowest cell row a blob whose top is at y overlaps (y = row - 3 on the grid).
int pieceRowOfY(float y);

class NubiOperateBase : public TaskBase::WorkClass, public IOperator {
public:
    static constexpr int kPieces = 4;
    static constexpr uint16_t kQuarter = 0x4000;
    static constexpr uint16_t kTurnSpeed = 2048;
    static constexpr float kSoftDropSpeed = 0.5f;
    static constexpr int kMaxKicks = 8;

    // Attached to the player's task, with its four piece blobs.
    NubiOperateBase(Player::NubiPlayerBase* player, Field::NubiFieldBase* field);
    // Deletes the four piece blobs.
    ~NubiOperateBase() override;

    NubiOperateBase(const NubiOperateBase&) = delete;
    NubiOperateBase& operator=(const NubiOperateBase&) = delete;

    // -- the field's calls --------------------------------------------------------------
    // One frame of the spawn wait: the turn and move buffers.
    void bufferInput() override;
    // The queue's current piece enters at the start cell.
    void newPiece() override;
    // One frame of the piece; true in the frame it locked.
    bool step() override;
    bool isActive() const override { return active != 0; }
    void setActive(bool on) override;
    int getPieceCount() const override { return pieceCount; }
    Obj::PairObj* getPiece(int index) override;
    int getRotation() const override { return rotation; }
    // After a pause: the buttons the player holds now count as held before it, so a turn key
    // pressed during the pause (the decide key that closed the menu) neither turns the piece
    // nor is buffered for the next one until it is pressed again. A sideways key held moves
    // the piece as it does at the start.
    void resume() override;

    // -- queries --------------------------------------------------------------------------
    virtual const NextPiece& getDescriptor() const { return descriptor; }
    virtual int getPieceSource(int index) const;
    // Whether every piece can move by (dx, dy) cells.
    virtual bool canMoveTo(int dx, int dy);
    // The drawn position of the axis.
    virtual void getPosition(float* outX, float* outY) const;
    virtual uint16_t getAngle() const { return angle; }
    virtual int getColumn() const { return column; }
    virtual int getRow() const { return row; }
    // Command bits requested from outside for the next frame.
    virtual void addCommands(uint16_t bits) { extraCommands = static_cast<uint16_t>(extraCommands | bits); }
    // Arm the quick turn (two blocked presses).
    virtual void armQuickTurn() { blockedRotations = 2; }
    virtual uint32_t getPieceCounter() const { return pieceCounter; }
    virtual void setRemoteFrame(uint32_t) {}

    // -- the frame's steps ----------------------------------------------------------------
    virtual void readCommands();
    // Put every piece at the axis position plus its offset for the current angle.
    virtual void placePieces();
    virtual void snapToGrid();
    virtual void showFallEffects();
    virtual bool isLockDue() const;
    virtual bool stepMove();
    virtual void snapIntoField();
    virtual void unsnap();
    virtual bool checkLanding();
    virtual bool canPieceShift(int index, int dx, int dy);
    virtual bool isCellFree(int index, int dx, int dy, float* out);
    virtual void fall();
    virtual void lock();
    virtual void moveSideways();
    virtual void rotate();
    virtual void quickTurn();
    virtual void stepRotation();
    virtual void stepHalfTurn();
    virtual bool turnPairClockwise();
    virtual bool turnPairCounterClockwise();
    virtual bool turnThreeClockwise();
    virtual bool turnThreeCounterClockwise();
    virtual bool turnFourClockwise();
    virtual bool turnFourCounterClockwise();
    // Start a turn in a direction (+1 clockwise, -1 counter-clockwise); true when it began.
    virtual bool turnBy(int direction);
    virtual float softDropSpeed() const { return kSoftDropSpeed; }
    virtual void notifyFieldTurn(int direction);
    virtual void showPieceFall(int slot, int piece, float x);
    virtual bool allowsExtraCommands() const { return false; }

    // -- state, read by tests and the display ----------------------------------------------
    uint16_t getCommands() const { return commands; }
    uint16_t getUsedCommands() const { return usedCommands; }
    uint16_t getTurnFlags() const { return turnFlags; }
    int getKickCount() const { return kickCount; }
    int getLockTimer() const { return lockTimer; }
    int getBlockedRotations() const { return blockedRotations; }
    int8_t getRotationBuffer() const { return rotationBuffer; }
    int8_t getMoveBuffer() const { return moveBuffer; }
    float getX() const { return x; }
    float getY() const { return y; }
    bool isSliding() const { return slideFrames != 0; }
    bool isTurning() const { return (turnFlags & (kQuarterTurnMask | kHalfTurnMask)) != 0; }
    void setTurningDisabled(bool on) { turningDisabled = on ? 1 : 0; }
    Player::NubiPlayerBase* getPlayer() const { return player; }

protected:
    // Whether the player's rule record has a flag.
    bool rule(uint32_t flag) const;
    // The input source's three words (0 without one).
    uint16_t inputHeld() const;
    uint16_t inputPressed() const;
    uint16_t inputRepeat() const;
    // Every piece's cell from the axis cell and the rotation's offsets.
    void setPieceCells();
    // A finished quarter turn: angle, pieces and flags back to rest.
    void finishQuarterTurn();
    // Lift (or lower) the piece so that piece `alignPiece` ends at y `target`.
    void liftTo(float target, int alignPiece);
    // One frame of a running lift; it ends with the turn that started it.
    void stepLift();
    // Bring the running lift to its end at once.
    void finishLift();
    // Where the axis ends when the running lift is done.
    float liftedAxisY() const;
    // A ground contact of a turn: kick counted, lock timer restarted.
    void groundContact();
    // The kicks of a pair and of a three-blob shape, either way round.
    bool turnPair(bool clockwise);
    bool turnThree(bool clockwise);
    // The exact y of piece i (axis y plus its row offset).
    float pieceY(int index) const;
    // The field's column shake beside the pair after a turn began.
    void shakeAfterTurn(bool clockwise);
    bool voicesAllowed() const;
    void recordUsedCommands();

public:
    Player::NubiPlayerBase* player;
    Field::NubiFieldBase* field;
    Obj::PairObj* pieces[kPieces] = {};
    FieldCell* placedCells[kPieces] = {};
    int32_t pieceSources[kPieces] = {};
    uint16_t commands = 0;
    int8_t rotationBuffer = 0;
    int8_t moveBuffer = 0;
    uint8_t pieceCount = 2;
    uint8_t active = 0;
    uint32_t pieceCounter = 0;
    NextPiece descriptor;
    float x = 0.0f;
    float y = 0.0f;
    float previousX = 0.0f;
    float previousY = 0.0f;
    float shownX = 0.0f;
    float shownY = 0.0f;
    uint16_t angle = 0;
    int32_t rotation = 0;
    uint8_t column = 3;
    uint8_t row = 3;
    float fallStep = 0.0f;
    float fallAmount = 0.0f;
    uint8_t slideFrames = 0;
    uint8_t kickCount = 0;
    uint16_t lockTimer = 0;
    float slideStep = 0.0f;
    uint16_t turnFlags = 0;
    float liftTarget = 0.0f;
    uint8_t blockedRotations = 0;
    uint16_t rotationSpeed = 0;
    uint8_t softDropScoring = 1;
    uint8_t snapped = 0;
    uint16_t extraCommands = 0;
    uint16_t usedCommands = 0;
    uint16_t previousHeld = 0;
    uint8_t landed = 0;
    int8_t halfTurnCount = 0;
    uint8_t turningDisabled = 0;
    uint8_t hardDropped = 0;
    int8_t lastTurnDirection = 0;  // the direction last told to the field
    uint8_t liftFrames = 0;        // frames left of a running lift
};

// The operator of a computer player: its commands come from the computer opponent.
class Com : public NubiOperateBase {
public:
    Com(Player::NubiPlayerBase* player, Field::NubiFieldBase* field) : NubiOperateBase(player, field) {}

    void bufferInput() override {}
    void readCommands() override;
    float softDropSpeed() const override;
};

// The operator of every player of a match that runs the message exchange: the owner of a
// slot sends its commands, the other machines replay them.
class Network : public NubiOperateBase {
public:
    static constexpr uint8_t kSkipStep = NetPlay::IMessageExchange::kComputerWaitByte;

    Network(Player::NubiPlayerBase* player, Field::NubiFieldBase* field);

    void bufferInput() override;
    void newPiece() override;
    bool step() override;
    void setRemoteFrame(uint32_t frame) override { remoteFrame = frame; }
    void readCommands() override;
    bool checkLanding() override;
    void lock() override;

    uint32_t getRemoteFrame() const { return remoteFrame; }
    int getWaitCounter() const { return waitCounter; }
    uint8_t getPieceSerial() const { return pieceSerial; }

    int32_t waitCounter = 0;
    uint8_t pieceSerial = 0;
    uint32_t remoteFrame = 0;
    uint8_t remoteCommand = 0;
    uint8_t abortLatched = 0;

private:
    bool ownedHere() const;
};

} // namespace Nubi::Operate
