#pragma once

// Something drawn beside the win points of one side of the screen, relative to the centre of
// the win-point bar (the renderer's matrix is moved there).

namespace Nubi::P2P {

class WinBaseExtension {
public:
    virtual ~WinBaseExtension() = default;
    virtual void draw(int side) = 0;
};

} // namespace Nubi::P2P
