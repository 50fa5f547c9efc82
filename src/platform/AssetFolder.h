#pragma once

#include <string>

// Where the game's assets are. Every asset path of the game is relative to the working
// directory (the asset root "gameAsset/ps4/gameAsset/" and the sound folder "gameAsset/sound/"
// under it). A program started from another folder finds them beside itself instead: in the
// program's own folder or one of the two above it (the build puts the program in build/src/
// and the assets in build/). The working directory then becomes the folder that holds them;
// the data folder (its default "savedata/", or a relative TUMBALO_DATA_DIR, both under the
// folder the program was started from) is made absolute first, so it stays where it was.

// The folder, relative to a candidate, whose presence says the assets are there.
constexpr const char* kAssetMarkFolder = "gameAsset/ps4/gameAsset";

// Look for the assets from `startFolder` (the working directory) and then from the folder of
// the program at `programPath`; change to the folder that holds them. False, with one line on
// stderr naming every folder looked in, when none does: the game cannot show anything then.
bool findAssetFolder(const std::string& startFolder, const std::string& programPath);

// findAssetFolder from the working directory and the running program's own path.
bool findAssetFolderOfThisProgram();
