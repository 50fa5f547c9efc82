#pragma once

// Game controllers attached to the machine, as the input service enumerates them.

// How many attached devices are game controllers, at most `max`. 0 while the window layer
// has not started SDL's controller support (the service never starts it itself).
int sysCountGameControllers(int max);
