#pragma once

class Graphic_if;

// The renderer the match presentation draws through: the program's renderer, or the one a
// test or a benchmark put in its place to record what was drawn.
Graphic_if* presentGfx();
// Put a renderer in place of the program's one (null: the program's renderer again).
void setPresentGfx(Graphic_if* renderer);
