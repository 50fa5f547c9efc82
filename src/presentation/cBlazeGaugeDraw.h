#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class Graphic_if;

// The drawn Blaze gauge of one field: seven segments in an arc beside the field. An unlit
// segment twinkles now and then, a lit one shows the frame colour of its level, and in the
// Blaze state the segments run through the seven colours of the Blaze cycle one after the
// other. The gauge task steps it once a frame; it draws while the player's gauge is shown.

namespace Nubi::P2P {

class NubiField2P;

class cBlazeGaugeDraw : public DrawList::Obj {
public:
    static constexpr int kSegments = 7;
    static constexpr int kFrames = 13;
    static constexpr float kTwinklePeriod = 180.0f;
    static constexpr float kTwinkleStagger = 12.0f;
    static constexpr float kTwinkleFrames = 18.0f;
    static constexpr float kCycleFrames = 49.0f;
    static constexpr float kCycleStep = 7.0f;

    // The animation of one segment.
    struct Segment {
        float phase = 0.0f;
        float twinkle = 0.0f;
        uint8_t frame = 0;
        uint8_t twinkleState = 0;
        uint8_t lit = 0;
    };

    // The colour of a frame (0..12) and whether it is drawn with the glow pass; frames above
    // 12 read as 12.
    struct FrameLook {
        uint8_t r, g, b;
        bool glow;
    };
    static const FrameLook& frameLook(int frame);

    // The gauge of a field view (a work item of `owner`), on its screen side and layer 89.
    cBlazeGaugeDraw(TaskBase* owner, NubiField2P* field);

    // One frame of `dt`: in the Blaze state or not, at a gauge level (clamped to 0..7).
    // Answers the segments that want a charge flash (bit i for segment i).
    uint32_t step(float dt, bool blazeState, int level);
    // One segment's step: true when it wants a charge flash.
    static bool stepSegment(Segment& s, int index, float dt, bool blazeState, bool wasBlazeState, int level,
                            bool firstStep);
    void draw() override;
    // The drawing itself, at a display position, with the bound gauge texture.
    void drawSegments(Graphic_if& g, int displayPosition) const;

    NubiField2P* field;
    uint8_t wasBlazeState = 0;
    uint8_t stepped = 0;
    Segment segments[kSegments];
};

} // namespace Nubi::P2P
