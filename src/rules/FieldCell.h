#pragma once

#include <cstdint>

// The shared vocabulary of a playfield: what a cell holds, the kinds of objects, their
// states and the link bits between equal neighbours.

namespace Nubi::Obj { class NubiObjBase; }

namespace Nubi {

// What occupies a cell (also the kind an object carries).
enum ObjKind : int32_t {
    kKindEmpty = 0,
    kKindColour1 = 1,   // colours 1 to 5
    kKindColour5 = 5,
    kKindOjama = 6,     // garbage
    kKindHardOjama = 7,
    kKindHardColour1 = 9,  // hard colours 9 to 13 (colour kind - 8)
    kKindHardColour5 = 13,
    kKindWall = 20,
    kKindBigOjama = 22,  // a quarter of a 2 x 2 garbage block
};

// The state of a field object.
enum ObjState : int32_t {
    kStateRest = 0,
    kStateLand = 1,
    kStateFall = 2,
    kStateCarried = 3,  // the previous state's routine keeps running
    kStateErase = 4,
    kStateScatter = 5,
    kStateRemoved = 6,  // the field removes the object in the tick it is set
    kStateParked = 7,
};

// Links of a blob to equal neighbours. Rows grow downwards.
enum LinkMask : uint8_t {
    kLinkDown = 1,
    kLinkUp = 2,
    kLinkRight = 4,
    kLinkLeft = 8,
};

// One cell of a field's grid. A falling object has no cell until it lands.
struct FieldCell {
    int32_t kind = kKindEmpty;
    Obj::NubiObjBase* object = nullptr;
    uint8_t column = 0;
    uint8_t row = 0;
    uint16_t index = 0;
};

inline bool isColourKind(int32_t kind) { return kind >= kKindColour1 && kind <= kKindColour5; }

// Sprite codes of the piece-skin sheet by kind (kinds outside 0..23 give 0).
uint16_t plainSprite(int32_t kind);
uint16_t eraseSprite(int32_t kind);

// The sine of a 16-bit angle (65536 a full turn) from the 4096-step table the field motion
// uses: entry i is sin(2 pi i / 4096) rounded to three decimals, indexed by the angle >> 4.
float tableSine(uint16_t angle);

} // namespace Nubi
