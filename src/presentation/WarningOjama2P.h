#pragma once

#include "graphic/DrawList.h"

class Graphic_if;
namespace Nubi::OjamaGauge { class NubiOjamaGaugeBase; }

// The row of icons above a field that announces the garbage on its way (draw-list layer
// 75): up to six icons of 1440, 720, 360, 180, 30, 6 and 1 blobs (codes 1 to 7). Under the
// Blaze rule a field has two rows, one per gauge, which trade places.

namespace Nubi::P2P {

class NubiField2P;
struct Vec2f;

class WarningOjama2P : public DrawList::Obj {
public:
    static constexpr int kLayer = 75;
    static constexpr int kMaxIcons = 6;

    WarningOjama2P(NubiField2P* owner, int gaugeIndex);

    void draw() override;
    void setIconSize(float width, float height);
    void setPosition(float x, float y) { posX = x, posY = y; }
    OjamaGauge::NubiOjamaGaugeBase* getGauge() const;
    void drawIcon(Graphic_if& g, int code, float x, float y, float z);
    // The two rest places of the rows (gauge 0's, gauge 1's) from the row's centre: the
    // right-hand field's rows trade places towards the other side.
    virtual const Vec2f* getAnchors() const;
    // The grey level (16..31) of a row at transition t.
    static int greyLevel(int gaugeIndex, float t);

    NubiField2P* owner;
    int gaugeIndex;
    float iconWidth = 64.0f;
    float iconHeight = 60.0f;
    float rowWidth = 384.0f;
    float posX = 0.0f, posY = 0.0f;
    float singleX = 0.0f, singleY = 0.0f, singleSpacing = 0.0f;
};

} // namespace Nubi::P2P
