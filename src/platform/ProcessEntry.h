#pragma once

// The whole game after the window and the device exist; returns when the game is to end.
using GameMainFunc = void (*)();

// The process entry: warms the program's pages, takes the component start-up holder, opens
// the window, makes the graphics device (hardware, else the reference device), shows the
// window and runs `gameMain`; then releases the device and the window. When no device can be
// made, `gameMain` is not called. SIGINT and SIGTERM post the quit message while it runs.
// Returns 0 in every case.
int processEntry(GameMainFunc gameMain);
