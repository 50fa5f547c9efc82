#include "presentation/Field8P.h"

#include "presentation/Layout8PCells.h"

namespace Nubi::P8P {

Field8P::Field8P(TaskBase* parent, int player, int position) : NubiField2P(parent, player, position & 3)
{
    origin = Layout8PCells::fieldOrigin(position);
    scale = {1.0f, 1.0f};
    extraScale = {0.984375f, 0.95f};
    size = {kWidth, kHeight};
    pivot = {kWidth * 0.5f, kHeight};
    screenSide = static_cast<uint8_t>((position / 4) & 1);
}

void Field8P::placeViews()
{
    nextPosition = {static_cast<float>((displayPosition & 3) * 417 + 327), 99.0f};
    setLayoutType(2);
    cellSize = {63.0f, 57.0f};
}

} // namespace Nubi::P8P
