#pragma once

// The build and the release every online lobby screen shares: its layout project and the
// scene player of one scene on the screens' draw layer (the archive closed once built), and
// at the end its popups, player and project deleted, the sound-effect group list emptied and
// the voice banks unloaded.

class CommonPopupOwnerMenuTask;

// Load `archive`'s project (entry 0, textures entry 1) and play `scene` for `screen`, which
// observes the player's draw; nothing when the archive cannot be opened.
void lobbySceneLoad(CommonPopupOwnerMenuTask* screen, const char* archive, const char* scene);
// Delete what lobbySceneLoad made and the screen's popups; let go of the screen's sounds.
void lobbySceneRelease(CommonPopupOwnerMenuTask* screen);
