#pragma once

// Hands the lower subsystems what only the shell can give them, since it alone sees every
// subsystem: the scene table to the scene switcher, the menu screen table to the menu
// sequencer, the match settings' scene kind and the network manager's online-match answer
// to the runtime, the replay-save dialog and the cabinet's overlays to the match, the online
// services' league answer to the result displays. The game main's start runs it first; test
// and benchmark programs that make scenes without the game's start run it once before.
void shellConnect();
