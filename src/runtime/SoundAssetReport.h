#pragma once

// Reports a sound file (or a bank entry) that is missing or cannot be used, once per name
// for the life of the process, on stderr. The game goes on silent for that sound; the line
// tells a developer or an operator which file to look at. Safe from any thread: the music
// decoder reports from its own.

// Print "sound: <name> <problem>" unless this name was reported before.
void soundReportAsset(const char* name, const char* problem);

// Forget every name reported so far (tests).
void soundReportAssetReset();
