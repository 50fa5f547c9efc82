#pragma once

#include "presentation/FieldBg2P.h"

namespace Nubi::P2P {

// The field background under the Blaze rule: the classic background, and while the field
// shows its Blaze side, the Blaze background of the rule's display inside the Blaze frame.
class FieldBgBlaze2P : public FieldBg2P {
public:
    explicit FieldBgBlaze2P(NubiField2P* owner);

    void draw() override;
    // The Blaze side draws no flat picture: only the classic side promises its cover.
    void promiseCovers() override;
    // Whether the player's field shows its Blaze side.
    bool inBlazeState() const { return showsBlazeSide(*owner); }
    static bool showsBlazeSide(const NubiField2P& field);
    // The Blaze side under the field's transform: the Blaze display's scrolling background,
    // then the Blaze frame.
    void drawBlazeState(Graphic_if& g);
    void drawBlazeFrame(Graphic_if& g);
};

} // namespace Nubi::P2P
