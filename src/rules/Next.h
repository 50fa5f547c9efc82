#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// Each player's next-piece queue: turns the player's walk through the shared colour
// sequence and the rule family's shape list into pieces, keeps the piece in play and the
// three that follow, and runs the shift with which the following pieces move up.

namespace Nubi::ColorBuf { class Base; }
namespace Nubi::Player { class IPlayer; }

// A piece: shape 0x2xx pair, 0x3xx three blobs, 0x4xx four (form in the low four bits)
// and its four colour ids.
struct NextPiece {
    uint32_t shape = 0;
    int32_t colours[4] = {};
    uint8_t reserved[20] = {};
};

namespace Nubi::Next {

constexpr int kShapeCount = 16;
constexpr int kFollowing = 3;

// Whether a code is a shape the queue can colour and the operator move: a pair (0x200), a
// three-blob form 0 or 1 (0x300, 0x301) or a four-blob form 0 to 4 (0x400 to 0x404).
inline bool isPieceShape(uint32_t shape)
{
    const uint32_t blobs = shape >> 8;
    const uint32_t form = shape & 0xFF;
    return (blobs == 2 && form == 0) || (blobs == 3 && form <= 1) || (blobs == 4 && form <= 4);
}

// The queue as the player, the operator and the display use it.
class IBase {
public:
    virtual ~IBase() = default;
    // Stop the shift and make the first two following pieces.
    virtual void reset() = 0;
    // Advance the shift animation (once a frame).
    virtual void updateShift() = 0;
    // Start the shift and make the third following piece; skipAnimation ends it next frame.
    virtual void advance(bool skipAnimation) = 0;
    virtual bool isShifting() const = 0;
    virtual float getShiftProgress() const = 0;
    virtual void setColourCount(int n) = 0;
    virtual int getColourCount() const = 0;
    // Following piece 0, 1 or 2.
    virtual const NextPiece& followingPiece(int index) const = 0;
    // Set both positions, then reset.
    virtual void restartAt(uint32_t colourPos, uint32_t shapeIndex) = 0;
    // Draw from another buffer; none is ignored.
    virtual void setColourBuffer(ColorBuf::Base* buffer) = 0;
    virtual const NextPiece& currentPiece() const = 0;
    virtual ColorBuf::Base* colourBuffer() const = 0;
};

// The work-item side of the queue: drawing colours, shapes and pieces.
class Base : public TaskBase::WorkClass, public IBase {
public:
    // A queue attached to its player's task (or to none) drawing from the match's buffer 0.
    Base(TaskBase* owner, Player::IPlayer* player);

    // Copy a shape list of sixteen codes.
    virtual void setShapeList(const uint32_t* shapes16);
    virtual ColorBuf::Base* getColourBuffer() const { return buffer; }
    virtual void setFlag2(uint8_t value) { flag2 = value; }
    virtual uint8_t getFlag2() const { return flag2; }
    // The next colour id of the player's walk.
    virtual int drawColour() = 0;
    // Build the next piece.
    virtual void makePiece(NextPiece& out) = 0;
    // The next shape code.
    virtual uint32_t drawShape() = 0;

    bool isShifting() const override { return shifting == 1; }
    float getShiftProgress() const override { return shiftProgress; }
    void setColourCount(int n) override;
    int getColourCount() const override { return colourCount; }
    void setColourBuffer(ColorBuf::Base* newBuffer) override;
    const NextPiece& currentPiece() const override { return current; }
    ColorBuf::Base* colourBuffer() const override { return buffer; }

    Player::IPlayer* player;
    ColorBuf::Base* buffer;
    int32_t shifting = 0;
    float shiftStart = 0.0f;
    float shiftProgress = 0.0f;
    uint32_t shapes[kShapeCount];
    uint8_t colourCount = 4;
    uint8_t shapeIndex = 0;
    uint16_t colourPos = 0;
    NextPiece current;
    uint8_t renewBuffer = 0;  // regenerate the colour buffer after every 256 colours
    uint8_t flag2 = 0;
};

// The queue every player has.
class Normal : public Base {
public:
    Normal(TaskBase* owner, Player::IPlayer* player);
    // Frees the override lists.
    ~Normal() override;

    int drawColour() override;
    void makePiece(NextPiece& out) override;
    uint32_t drawShape() override;
    // Overwrite following piece 0..2.
    virtual void setFollowing(int index, const NextPiece& piece);
    // Take the next colours / shapes from a copy of a list (an empty list ends an override).
    virtual void setColourOverride(int count, const int32_t* list);
    virtual void setShapeOverride(int count, const uint32_t* list);

    void reset() override;
    void updateShift() override;
    void advance(bool skipAnimation) override;
    const NextPiece& followingPiece(int index) const override;
    void restartAt(uint32_t colourPos, uint32_t shapeIndex) override;

    NextPiece following[kFollowing];
    int32_t* colourOverride = nullptr;
    int32_t colourOverrideCount = 0;
    uint32_t* shapeOverride = nullptr;
    int32_t shapeOverrideCount = 0;

private:
    // Move a drawn colour on in the buffer's order until it differs from the forbidden ones.
    int makeDifferent(int id, const int* forbidden, int forbiddenCount) const;
    void freeColourOverride();
    void freeShapeOverride();
};

} // namespace Nubi::Next
