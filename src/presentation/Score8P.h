#pragma once

#include "presentation/Score2P.h"

namespace Nubi::P8P {

// The score of an 8-player field: eight small digits of the 8-player digit table in the gap
// between the field and its name plate, centred under the field.
class Score8P : public P2P::Score2P {
public:
    static constexpr float kAdvance = 24.0f;

    explicit Score8P(P2P::NubiField2P* owner);
};

} // namespace Nubi::P8P
