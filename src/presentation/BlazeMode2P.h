#pragma once

#include "presentation/NubiField2P.h"
#include "rules/GameMode.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Graphic_if;
class ResTex;

// The match scene's Blaze rule mode: the rules engine's Blaze mode with what a person sees of
// it. It creates the gauge and the timer of every field, owns the textures they and the
// Blaze field background use, and answers the mode's presentation hooks with the sparks that
// fly to a gauge or a timer, the time bonus number and the timer's flight into the field.
// The 8-player scene derives its own mode from it with its own segment places and rows.

namespace Nubi::P2P {

class cNubi2P;

// One row of the gauge's segment table: the texel rectangle of the segment's shape and the
// point of it that sits on the segment's position.
struct BlazeSegmentRow {
    float u, v, width, height;
    float anchorX, anchorY;
};

// One point of the Blaze background's ring tunnel.
struct BlazeRingPoint {
    float x, y, u, v, alpha;
};

// What the Blaze background of a field is drawn from: the field's Blaze colour, its two scroll
// counters and the centre offset of its tunnel (cells), the field's size and cell size.
struct BlazeTunnel {
    int colour = 0;
    int32_t scrollNear = 0;
    int32_t scrollFar = 0;
    Vec2f centreOffset;
    Vec2f size{NubiField2P::kWidth, NubiField2P::kHeight};
    Vec2f cellSize{64.0f, 60.0f};
};

class BlazeMode2P : public GameMode::BlazeMode {
public:
    static constexpr int kSegments = 7;
    static constexpr int kMaxLevel = 7;
    static constexpr int kColours = 6;
    static constexpr int kTexturedColours = 5;
    static constexpr int kRings = 4;
    static constexpr int kRingPoints = 17;
    static constexpr uint8_t kGaugeLayer = 89;
    static constexpr uint8_t kSparkLayer = 40;

    // The mode of a match scene (created in its set-up); loads its textures at once.
    explicit BlazeMode2P(cNubi2P* scene);
    // Releases the handles; the base clears the current-mode pointer.
    ~BlazeMode2P() override;

    // Every timer back beside its next-piece window.
    void resetTimers() override;
    // Three gauge sparks from the player's field to its gauge, landing in `frames`.
    void onGaugeAdd(int player, int frames) override;
    // A time spark from one player's field to another player's timer in `frames`.
    void onTimeAdd(int from, int to, float frames) override;
    // The "+N" time bonus rises from the player's timer.
    void showTimeAdd(int player, int amount) override;
    // The player's timer flies into its field, or back home, in `frames`.
    void onBlazeStateChange(int player, float frames) override;

    // The Blaze background of a field view in the Blaze state, under the field's transform.
    virtual void drawBlazeField(Graphic_if& g, NubiField2P& field);
    // The screen point of a gauge segment of a display position (segments outside 0..6 are
    // taken as the nearest one).
    virtual Vec2f getSegmentPosition(int displayPosition, int segment) const;
    virtual const BlazeSegmentRow& getSegmentRow(int segment) const;
    // The texel step from a segment's unlit shape to its lit shape and on to its highlight.
    virtual float getSegmentWidth(int segment) const;
    // The size factor of the charge flash.
    virtual float getChargeScale() const { return 1.0f; }
    // Make the textures again (after the device lost them).
    virtual void reloadTextures();

    // Create a field view's gauge and timer (the field view's createViews calls it).
    void addField(NubiField2P* field);

    ResTex* getGaugeTexture() const { return textures[0]; }
    ResTex* getSparkTexture() const { return textures[1]; }
    // The Blaze background of a colour (null for a colour without its own texture).
    ResTex* getBackground(int colour) const;
    TaskBase* getGauge(int player) const;
    TaskBase* getTimer(int player) const;
    // The ring mesh as drawBlazeField last built it.
    const BlazeRingPoint* getRingMesh() const { return ringMesh; }

    // The fill of a tunnel's colour and its rings (kRings x kRingPoints built into `mesh`)
    // textured with `texture`, under the field's transform; false for a refused colour.
    static bool drawTunnel(Graphic_if& g, const BlazeTunnel& tunnel, ResTex* texture, BlazeRingPoint* mesh);
    // The fill colour (0..1) of a Blaze colour; colours outside 0..5 are refused (false).
    static bool blazeColour(int colour, float rgb[3]);
    // The two scroll values of a background texture `textureWidth` wide (both 0 without a
    // texture).
    static float scrollU(int32_t counter, float textureWidth);
    static float scrollV(int32_t counter, float textureWidth);

protected:
    // The archive and its members the textures come from.
    virtual uint32_t textureArchive() const;
    void releaseTextures();

    cNubi2P* scene;
    // 0 the gauge, 1 the spark, 2..6 the backgrounds of colours 0..4.
    ResTex* textures[7] = {};
    TaskHandle gauges[4];
    TaskHandle timers[4];
    // The mode's work buffer: the rings of the background tunnel, rebuilt on each draw.
    BlazeRingPoint ringMesh[kRings * kRingPoints] = {};
};

// The live Blaze display mode of the match (null under the classic rule or without a match).
BlazeMode2P* blazeMode2P();

} // namespace Nubi::P2P
