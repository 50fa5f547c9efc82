#include "presentation/Field8P.h"

#include "presentation/FieldBg8P.h"
#include "presentation/FieldBgBlaze8P.h"
#include "presentation/FieldNubi8P.h"
#include "presentation/Layout8PCells.h"
#include "presentation/NextNubi8P.h"
#include "presentation/Score8P.h"
#include "presentation/WarningOjama8P.h"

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
    // Six columns of 63 pixels fill 378 of the field's 380 from its left edge: no inset, or
    // the last column would reach into the stage frame.
    columnStart = 0.0f;
}

P2P::FieldNubi2P* Field8P::newPieces() { return new FieldNubi8P(this); }
P2P::FieldBg2P* Field8P::newBackground(bool blaze) { return blaze ? new FieldBgBlaze8P(this) : new FieldBg8P(this); }
P2P::WarningOjama2P* Field8P::newWarning(int gauge) { return new WarningOjama8P(this, gauge); }
P2P::Score2P* Field8P::newScore() { return new Score8P(this); }
P2P::NextNubi2P* Field8P::newNext() { return new NextNubi8P(this); }

} // namespace Nubi::P8P
